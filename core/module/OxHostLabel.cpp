// The host object: the label and number editor block (entries 75 to 97).
//
// Entry 76 may come from any of the module's threads: the label is found in
// the registry without waiting and its text setter queues the text off the
// message thread. The other setters change the component: they run on the
// message thread, at once there, otherwise posted (looking the label up
// again). An id that names no label makes an entry do nothing.

#include "core/module/OxHost.h"

#include "core/module/ModuleInterface.h"
#include "core/module/WidgetEntries.h"
#include "widgets/OxLabel.h"

namespace
{
// Whatever change captures must be held by value, since a posted change runs after the entry's
// arguments are gone.
template <typename Function>
void changeLabel (OxCore* core, int id, Function change)
{
    WidgetEntries::ChangeWidget<OxLabel> (core, id, change);
}

// Packs the four components on the calling thread, so only one number travels with the change,
// then calls change (label, argb) on the message thread. The packed value must have the layout
// juce::Colour reads, alpha in the highest byte: opaque red (255, 0, 0, 255) is 0xffff0000.
template <typename Function>
void changeColour (OxCore* core, int id, int red, int green, int blue, int alpha, Function change)
{
    const auto argb = OxLabel::PackColour (red, green, blue, alpha);
    changeLabel (core, id, [argb, change] (OxLabel& label) { change (label, argb); });
}

// For the colours juce::Label looks up by id when it draws. The label's setColour also triggers
// the repaint when the colour really changes, so the entries using this need no repaint of their
// own.
void setColourId (OxCore* core, int id, int colourId, int red, int green, int blue, int alpha)
{
    changeColour (core, id, red, green, blue, alpha, [colourId] (OxLabel& label, juce::uint32 argb)
    {
        label.setColour (colourId, juce::Colour (argb));
    });
}
} // namespace

int OxHost::CreateLabel (ModuleLabelControl* control, const char* text)                              // 75
{
    if (! WidgetEntries::CanCreateControl (core, control))
        return -1;

    auto label = std::make_unique<OxLabel> (core);
    // Taken before the move, which leaves the unique_ptr empty. The pointer may be used only when
    // the id is not negative: after a failed add nothing here keeps the label alive.
    auto* made = label.get();
    const int id = WidgetEntries::AddCreatedControl (core, std::move (label), control);

    // The module gave the text: it is not told of it again.
    if (id >= 0)
        made->SetText (WidgetEntries::ModuleText (text), true);

    // A negative id from a failed add is passed on to the module unchanged.
    return id;
}

void OxHost::SetLabelText (int id, const char* text)                                                 // 76
{
    auto* container = core != nullptr ? core->GetContainer() : nullptr;

    if (container == nullptr)
        return;

    // Made before the lookup, so the conversion does not run while the control is being held. The
    // cost is a text made for nothing when the id turns out to be unknown.
    const auto newText = WidgetEntries::ModuleText (text);

    // A reference to newText is enough, because WithControlById calls the function before it
    // returns. The posted setters below cannot do this and copy their text into the lambda.
    container->WithControlById (id, [&newText] (OxComponent& control)
    {
        // The id may name a control of another kind. The cast then gives null and the text is
        // dropped.
        if (auto* label = dynamic_cast<OxLabel*> (&control))
            label->SetText (newText, false);
    });
}

void OxHost::SetLabelTextColour (int id, int red, int green, int blue, int alpha)                    // 77
{
    // The normal and the hover text colour (entry 83) go through the label's own setters, not
    // through setColourId. Setting the JUCE text colour id directly here would pass OxLabel by.
    changeColour (core, id, red, green, blue, alpha, [] (OxLabel& label, juce::uint32 argb) { label.SetTextColour (argb); });
}

void OxHost::SetLabelBackgroundColour (int id, int red, int green, int blue, int alpha)              // 78
{
    setColourId (core, id, juce::Label::backgroundColourId, red, green, blue, alpha);
}

void OxHost::SetLabelOutlineColour (int id, int red, int green, int blue, int alpha)                 // 79
{
    setColourId (core, id, juce::Label::outlineColourId, red, green, blue, alpha);
}

void OxHost::SetLabelEditingBackgroundColour (int id, int red, int green, int blue, int alpha)       // 80
{
    // The colours for editing (entries 80, 89 and 90) are separate ids from the resting ones, so
    // each pair has to be set on its own. A juce::Label copies them into its text editor when it
    // creates it, so a change made during an edit shows at the next one.
    setColourId (core, id, juce::Label::backgroundWhenEditingColourId, red, green, blue, alpha);
}

void OxHost::SetLabelFont (int id, const char* fontName, int size, bool bold, bool italic)           // 81
{
    // Copied on the calling thread, since the module's font name need not outlive the call. Name,
    // size and style then go into one change, so no half-changed font is shown.
    const auto name = WidgetEntries::ModuleText (fontName);
    changeLabel (core, id, [name, size, bold, italic] (OxLabel& label) { label.SetFont (name, size, bold, italic); });
}

void OxHost::SetLabelJustification (int id, int flags)                                              // 82
{
    changeLabel (core, id, [flags] (OxLabel& label) { label.SetLabelJustification (flags); });
}

void OxHost::SetLabelHoverTextColour (int id, int red, int green, int blue, int alpha)               // 83
{
    changeColour (core, id, red, green, blue, alpha, [] (OxLabel& label, juce::uint32 argb) { label.SetHoverTextColour (argb); });
}

void OxHost::SetLabelHoverHighlight (int id, bool on)                                                // 84
{
    changeLabel (core, id, [on] (OxLabel& label) { label.SetHoverHighlight (on); });
}

void OxHost::SetLabelNumberEditing (int id, bool on)                                                 // 85
{
    changeLabel (core, id, [on] (OxLabel& label) { label.SetNumberEditing (on); });
}

void OxHost::SetLabelNumberRange (int id, int min, int max)                                          // 86
{
    // Both ends travel in one call, so the label never holds a new minimum with an old maximum.
    // Going from 0..10 to 20..30 one end at a time would pass through 20..10.
    changeLabel (core, id, [min, max] (OxLabel& label) { label.SetRange (min, max); });
}

void OxHost::SetLabelNumberStep (int id, int step)                                                   // 87
{
    changeLabel (core, id, [step] (OxLabel& label) { label.SetStep (step); });
}

void OxHost::SetLabelNumberWheel (int id, bool on)                                                   // 88
{
    // A plain field, yet still written through changeLabel: written directly from another thread
    // it could race with the message thread, where wheel events arrive.
    changeLabel (core, id, [on] (OxLabel& label) { label.wheelEnabled = on; });
}

void OxHost::SetLabelEditingTextColour (int id, int red, int green, int blue, int alpha)             // 89
{
    setColourId (core, id, juce::Label::textWhenEditingColourId, red, green, blue, alpha);
}

void OxHost::SetLabelEditingOutlineColour (int id, int red, int green, int blue, int alpha)          // 90
{
    setColourId (core, id, juce::Label::outlineWhenEditingColourId, red, green, blue, alpha);
}

void OxHost::SetLabelBorder (int id, int size)                                                       // 91
{
    changeLabel (core, id, [size] (OxLabel& label) { label.SetBorder (size); });
}

void OxHost::SetLabelEditable (int id, bool onSingleClick, bool onDoubleClick)                       // 92
{
    // Two flags of the same type: swapping them still compiles, so keep single click first, here
    // and in the call to SetEditable.
    changeLabel (core, id, [onSingleClick, onDoubleClick] (OxLabel& label) { label.SetEditable (onSingleClick, onDoubleClick); });
}

void OxHost::SetLabelMultiLine (int id, bool on)                                                     // 93
{
    changeLabel (core, id, [on] (OxLabel& label) { label.SetMultiLine (on); });
}

void OxHost::SetLabelHorizontalScale (int id, double scale)                                          // 94
{
    changeLabel (core, id, [scale] (OxLabel& label) { label.SetHorizontalScale (scale); });
}

void OxHost::SetLabelKerning (int id, float kerning)                                                 // 95
{
    changeLabel (core, id, [kerning] (OxLabel& label) { label.SetKerning (kerning); });
}

void OxHost::SetLabelLineSpacing (int id, float spacing)                                             // 96
{
    changeLabel (core, id, [spacing] (OxLabel& label) { label.SetLineSpacing (spacing); });
}

void OxHost::SetLabelMaxLines (int id, int lines)                                                    // 97
{
    // The count goes on as the module gave it, zero and negative included; this entry sets no
    // limit, so any limit has to come from SetMaxLines.
    changeLabel (core, id, [lines] (OxLabel& label) { label.SetMaxLines (lines); });
}
