// The host object: the button block (entries 46 to 57) and the toggle block
// (entries 190 to 192). The button entries work on toggles too.
//
// The module builds its panel and changes its buttons on the message thread.
// Setters called from another thread are carried out there later (looking
// the button up again); texts are copied before. An id that names no button
// (or, for 191 and 192, no toggle) makes an entry do nothing.

#include "core/module/OxHost.h"

#include "core/module/WidgetEntries.h"
#include "widgets/OxToggle.h"

namespace
{
template <typename Function>
void changeButton (OxCore* core, int id, Function change)
{
    WidgetEntries::ChangeWidget<OxButton> (core, id, change);
}

template <typename Function>
void changeToggle (OxCore* core, int id, Function change)
{
    WidgetEntries::ChangeWidget<OxToggle> (core, id, change);
}

// Each component cut to 8 bits, packed as ARGB.
juce::uint32 packColour (int red, int green, int blue, int alpha)
{
    return ((juce::uint32) (alpha & 0xff) << 24) | ((juce::uint32) (red & 0xff) << 16)
         | ((juce::uint32) (green & 0xff) << 8) | (juce::uint32) (blue & 0xff);
}
} // namespace

int OxHost::CreateButton (ModuleControl* control)                                                   // 46
{
    if (! WidgetEntries::CanCreateControl (core, control))
        return -1;

    return WidgetEntries::AddCreatedControl (core, std::make_unique<OxButton> (core), control);
}

void OxHost::SetButtonOverlay (int id, const char* name)                                            // 47
{
    SetButtonStateOverlay (id, name, 0);
}

void OxHost::SetButtonStateOverlay (int id, const char* name, int state)                            // 48
{
    const auto overlayName = WidgetEntries::ModuleText (name);
    changeButton (core, id, [overlayName, state] (OxButton& b) { b.SetStateOverlay (overlayName, state); });
}

void OxHost::SetButtonAutoRepeat (int id, bool repeat)                                              // 49
{
    changeButton (core, id, [repeat] (OxButton& b) { b.SetAutoRepeat (repeat); });
}

void OxHost::SetButtonOverlayVisible (int id, bool visible)                                         // 50
{
    changeButton (core, id, [visible] (OxButton& b) { b.SetOverlayVisible (visible); });
}

void OxHost::SetButtonOverlayBounds (int id, const int* bounds)                                     // 51
{
    if (bounds == nullptr)
        return;

    const juce::Rectangle<int> area (bounds[0], bounds[1], bounds[2], bounds[3]);
    changeButton (core, id, [area] (OxButton& b) { b.SetOverlayBounds (area); });
}

void OxHost::SetButtonFont (int id, const char* typefaceName, int height, bool bold, bool italic)    // 52
{
    const auto name = WidgetEntries::ModuleText (typefaceName);
    changeButton (core, id, [=] (OxButton& b) { b.SetFont (name, (float) height, bold, italic); });
}

void OxHost::SetButtonText (int id, const char* text)                                               // 53
{
    const auto newText = WidgetEntries::ModuleText (text);
    changeButton (core, id, [newText] (OxButton& b) { b.SetText (newText); });
}

void OxHost::SetButtonJustification (int id, int moduleJustificationCode)                           // 54
{
    changeButton (core, id, [moduleJustificationCode] (OxButton& b) { b.SetModuleJustification (moduleJustificationCode); });
}

void OxHost::SetButtonSweepMode (int id, bool on)                                                   // 55
{
    changeButton (core, id, [on] (OxButton& b) { b.SetSweepMode (on); });
}

void OxHost::SetButtonTextColour (int id, juce::uint32 argb)                                        // 56
{
    changeButton (core, id, [argb] (OxButton& b) { b.SetTextColour (argb); });
}

void OxHost::SetButtonStateTextColour (int id, juce::uint32 argb, int state)                        // 57
{
    changeButton (core, id, [argb, state] (OxButton& b) { b.SetStateTextColour (argb, state); });
}

//==============================================================================
int OxHost::CreateToggle (ModuleControl* control, bool on, int radioGroup)                          // 190
{
    if (! WidgetEntries::CanCreateControl (core, control))
        return -1;

    auto toggle = std::make_unique<OxToggle> (core, radioGroup);
    auto* made = toggle.get();
    made->moduleText = true;

    const int id = WidgetEntries::AddCreatedControl (core, std::move (toggle), control);

    // Among its siblings now, so a radio toggle made on switches the others
    // of its group off.
    if (id != -1)
        made->SetInitialState (on);

    return id;
}

void OxHost::SetToggleOnOverlay (int id, const char* name, int state)                               // 191
{
    const auto overlayName = WidgetEntries::ModuleText (name);
    changeToggle (core, id, [overlayName, state] (OxToggle& t) { t.SetOnStateOverlay (overlayName, state); });
}

void OxHost::SetToggleOnTextColour (int id, int red, int green, int blue, int alpha, int state)     // 192
{
    const auto argb = packColour (red, green, blue, alpha);
    changeToggle (core, id, [argb, state] (OxToggle& t) { t.SetOnTextColour (argb, state); });
}
