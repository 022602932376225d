// The host object: the scrollbar block (entries 158 to 165).
//
// The create entry makes a component and so acts only on the message thread.
// The setters change the component: they run on the message thread, at once
// there, otherwise posted (looking the scrollbar up again), so a module timer
// or audio thread never touches it. None of them tells the module of the
// change. An id that names no scrollbar makes an entry do nothing.

#include "core/module/OxHost.h"

#include "core/module/WidgetEntries.h"
#include "widgets/OxScrollbar.h"

namespace
{
template <typename Function>
void changeScrollbar (OxCore* core, int id, Function change)
{
    WidgetEntries::ChangeWidget<OxScrollbar> (core, id, change);
}
} // namespace

int OxHost::CreateScrollbar (ModuleControl* control, int vertical, int autoHide)                     // 158
{
    if (! WidgetEntries::CanCreateControl (core, control))
        return -1;

    auto scrollbar = std::make_unique<OxScrollbar> (core, vertical != 0);

    // JUCE hides a bar whose whole range is visible unless told otherwise.
    scrollbar->setAutoHide (autoHide != 0);
    return WidgetEntries::AddCreatedControl (core, std::move (scrollbar), control);
}

void OxHost::SetScrollbarRange (int id, int minimum, int maximum)                                    // 159
{
    changeScrollbar (core, id, [minimum, maximum] (OxScrollbar& s) { s.SetRange (minimum, maximum); });
}

void OxHost::SetScrollbarVisibleSize (int id, int size)                                              // 160
{
    changeScrollbar (core, id, [size] (OxScrollbar& s) { s.SetVisibleSize (size); });
}

void OxHost::SetScrollbarStep (int id, int step)                                                     // 161
{
    changeScrollbar (core, id, [step] (OxScrollbar& s) { s.SetStep (step); });
}

void OxHost::SetScrollbarStart (int id, int start)                                                   // 162
{
    changeScrollbar (core, id, [start] (OxScrollbar& s) { s.SetStart (start); });
}

void OxHost::SetScrollbarThumbColour (int id, int red, int green, int blue, int alpha)               // 163
{
    const auto argb = WidgetEntries::PackColour (red, green, blue, alpha);
    changeScrollbar (core, id, [argb] (OxScrollbar& s) { s.SetThumbColour (argb); });
}

void OxHost::SetScrollbarBackgroundColour (int id, int red, int green, int blue, int alpha)          // 164
{
    const auto argb = WidgetEntries::PackColour (red, green, blue, alpha);
    changeScrollbar (core, id, [argb] (OxScrollbar& s) { s.SetBackgroundColour (argb); });
}

void OxHost::SetScrollbarCornerSize (int id, double cornerSize)                                      // 165
{
    changeScrollbar (core, id, [cornerSize] (OxScrollbar& s) { s.SetCornerSize (cornerSize); });
}
