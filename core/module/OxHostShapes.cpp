// The host object: the drawn shapes, the ellipse block (entries 107 to 110),
// the line block (144 to 152) and the rectangle block (153 to 157).
//
// The create entries make a component and so act only on the message thread.
// The setters change components: they run on the message thread, at once
// there, otherwise posted (looking the shape up again), so a module timer or
// audio thread never touches a component. An id that names no shape of the
// entry's kind makes an entry do nothing.

#include "core/module/OxHost.h"

#include "core/module/WidgetEntries.h"
#include "editor/GuiManager.h"
#include "widgets/OxShapes.h"

namespace
{
// Shape has to be constructible from the core pointer alone. The entries below name it explicitly,
// since no argument lets the compiler deduce it.
template <typename Shape>
int createShape (OxCore* core, ModuleControl* control)
{
    // Checked before anything is constructed, so a refused call makes no component and the module
    // gets -1 instead of an id.
    if (! WidgetEntries::CanCreateControl (core, control))
        return -1;

    // Ownership of the new shape passes to AddCreatedControl with the unique_ptr; nothing here
    // keeps a pointer to it, so later entries reach the shape through its id.
    return WidgetEntries::AddCreatedControl (core, std::make_unique<Shape> (core), control);
}

// The change may run after the entry has returned, so the lambdas passed in hold their values by
// copy; a captured reference to an entry's parameter would dangle by then. A shape of another kind
// under the id is left alone: an ellipse's id given to a line entry changes nothing.
template <typename Shape, typename Function>
void changeShape (OxCore* core, int id, Function change)
{
    WidgetEntries::ChangeWidget<Shape> (core, id, change);
}

// Shared by the colour setters: change receives the shape and one packed colour, and only picks
// which of the shape's colours to set.
template <typename Shape, typename Function>
void changeColour (OxCore* core, int id, int red, int green, int blue, int alpha, Function change)
{
    // Packed on the calling thread, so a posted change carries a single 32-bit value instead of
    // four ints.
    const auto argb = WidgetEntries::PackColour (red, green, blue, alpha);
    // Both captures are copies, because this wrapper can outlive the call that made it.
    changeShape<Shape> (core, id, [argb, change] (Shape& shape) { change (shape, argb); });
}

// After a point moved on its own, the whole editor is repainted.
void repaintEditor (OxLine& line)
{
    // A line may have no GUI manager; its new point is kept and only the repaint is skipped.
    if (auto* gui = line.GetGuiManager())
        gui->repaint();
}
} // namespace

// Ellipse (107-110)
int OxHost::CreateEllipse (ModuleControl* control)                                                   // 107
{
    return createShape<OxEllipse> (core, control);
}

void OxHost::SetEllipseFillColour (int id, int red, int green, int blue, int alpha)                  // 108
{
    changeColour<OxEllipse> (core, id, red, green, blue, alpha, [] (OxEllipse& e, juce::uint32 argb) { e.SetFillColour (argb); });
}

void OxHost::SetEllipseOutlineColour (int id, int red, int green, int blue, int alpha)               // 109
{
    changeColour<OxEllipse> (core, id, red, green, blue, alpha, [] (OxEllipse& e, juce::uint32 argb) { e.SetOutlineColour (argb); });
}

void OxHost::SetEllipseOutlineThickness (int id, int thickness)                                      // 110
{
    changeShape<OxEllipse> (core, id, [thickness] (OxEllipse& e) { e.SetOutlineThickness (thickness); });
}

// Line (144-152)
int OxHost::CreateLine (ModuleControl* control)                                                      // 144
{
    return createShape<OxLine> (core, control);
}

void OxHost::SetLineColour (int id, int red, int green, int blue, int alpha)                         // 145
{
    changeColour<OxLine> (core, id, red, green, blue, alpha, [] (OxLine& line, juce::uint32 argb) { line.SetColour (argb); });
}

void OxHost::SetLineThickness (int id, float thickness)                                              // 146
{
    changeShape<OxLine> (core, id, [thickness] (OxLine& line) { line.SetThickness (thickness); });
}

void OxHost::SetLineStart (int id, int x1, int y1)                                                   // 147
{
    // The repaint sits inside the change, so it follows the move and runs on the message thread
    // too. Called after changeShape instead, it could come before a posted move.
    changeShape<OxLine> (core, id, [x1, y1] (OxLine& line)
    {
        line.SetStart (x1, y1);
        repaintEditor (line);
    });
}

void OxHost::SetLineEnd (int id, int x2, int y2)                                                     // 148
{
    changeShape<OxLine> (core, id, [x2, y2] (OxLine& line)
    {
        line.SetEnd (x2, y2);
        repaintEditor (line);
    });
}

// Moves both ends in one change. Going from (0,0)-(10,10) to (50,50)-(60,60) through entries 147
// and 148 would pass through (50,50)-(10,10). Unlike those two, this entry does not call
// repaintEditor.
void OxHost::SetLinePoints (int id, int x1, int y1, int x2, int y2)                                  // 149
{
    changeShape<OxLine> (core, id, [=] (OxLine& line) { line.SetPoints (x1, y1, x2, y2); });
}

void OxHost::SetLineArrow (int id, int arrow)                                                        // 150
{
    // Any nonzero value turns the arrow on, so 2 and -1 act like 1.
    changeShape<OxLine> (core, id, [arrow] (OxLine& line) { line.SetArrow (arrow != 0); });
}

void OxHost::SetLineArrowWidth (int id, float width)                                                 // 151
{
    changeShape<OxLine> (core, id, [width] (OxLine& line) { line.SetArrowWidth (width); });
}

void OxHost::SetLineArrowLength (int id, float length)                                               // 152
{
    changeShape<OxLine> (core, id, [length] (OxLine& line) { line.SetArrowLength (length); });
}

// Rectangle (153-157)
int OxHost::CreateRectangle (ModuleControl* control)                                                 // 153
{
    return createShape<OxRectangle> (core, control);
}

void OxHost::SetRectangleFillColour (int id, int red, int green, int blue, int alpha)                // 154
{
    changeColour<OxRectangle> (core, id, red, green, blue, alpha, [] (OxRectangle& r, juce::uint32 argb) { r.SetFillColour (argb); });
}

void OxHost::SetRectangleOutlineColour (int id, int red, int green, int blue, int alpha)             // 155
{
    changeColour<OxRectangle> (core, id, red, green, blue, alpha, [] (OxRectangle& r, juce::uint32 argb) { r.SetOutlineColour (argb); });
}

void OxHost::SetRectangleOutlineThickness (int id, int thickness)                                    // 156
{
    // Passed on as given, with no range check at this level; the same holds for the other sizes
    // and thicknesses in this block.
    changeShape<OxRectangle> (core, id, [thickness] (OxRectangle& r) { r.SetOutlineThickness (thickness); });
}

void OxHost::SetRectangleCornerSize (int id, int size)                                               // 157
{
    changeShape<OxRectangle> (core, id, [size] (OxRectangle& r) { r.SetCornerSize (size); });
}
