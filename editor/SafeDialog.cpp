/*
 * Frames a caller's content as a child of the editor and takes it through opening, dragging,
 * resizing and closing. ShowCentred() works out a provisional place and hands over to Open(),
 * which attaches the content, sizes the frame around it, reports to the dialog manager and leaves
 * the keyboard focus to handleAsyncUpdate(). The close button and its key both go through
 * buttonClicked(), where the listener may refuse; Close() itself asks nobody. Bounds count the
 * content plus title bar, border and, on a resizable frame, a grip at the left, right and bottom.
 * Editor, content and previous focus are held by SafePointers, since they may be deleted while the
 * frame is open.
 */
#include "editor/SafeDialog.h"

#include "core/OxCore.h"
#include "editor/GuiManager.h"
#include "editor/SafeDialogManager.h"
#include "widgets/OxLookAndFeel.h"

#include <cmath>

namespace
{
// How much of a frame stays inside its owner at least.
constexpr int minimumVisible = 40;

// Hands the frame's focus traversal to a content that chooses its own
// default focus target (the message box does).
class ContentTraverser : public juce::ComponentTraverser
{
public:
    ContentTraverser (juce::Component* contentComponent, juce::ComponentTraverser& contentTraverser)
        : content (contentComponent), target (contentTraverser)
    {
    }

    juce::Component* getDefaultComponent (juce::Component* parent) override
    {
        return content != nullptr ? target.getDefaultComponent (parent) : fallback.getDefaultComponent (parent);
    }

    juce::Component* getNextComponent (juce::Component* current) override
    {
        return content != nullptr ? target.getNextComponent (current) : fallback.getNextComponent (current);
    }

    juce::Component* getPreviousComponent (juce::Component* current) override
    {
        return content != nullptr ? target.getPreviousComponent (current) : fallback.getPreviousComponent (current);
    }

    std::vector<juce::Component*> getAllComponents (juce::Component* parent) override
    {
        return content != nullptr ? target.getAllComponents (parent) : fallback.getAllComponents (parent);
    }

private:
    // The same object as target, seen as a component. The SafePointer turns null when the content
    // is deleted, which is the sign not to touch the reference any more and to use the fallback.
    juce::Component::SafePointer<juce::Component> content;
    juce::ComponentTraverser& target;
    juce::KeyboardFocusTraverser fallback;
};

// Keeps value within [low, high]; the lower limit wins when they cross.
int limitTo (int low, int high, int value) noexcept
{
    // With low 40, high 30 and value 35, jmin gives 30 and jmax then gives 40.
    return juce::jmax (low, juce::jmin (high, value));
}
} // namespace

//==============================================================================
bool IsDialogShortcut (const juce::Button& button, const juce::KeyPress& key)
{
    const auto mods = key.getModifiers();

    // Shift is not tested here, so a capital letter still matches.
    if (mods.isCommandDown() || mods.isCtrlDown() || mods.isAltDown())
        return false;

    // Shortcuts are registered without modifiers; letters in either case.
    const int code = key.getKeyCode();
    // Codes from 256 up are tried unchanged, as they are not letters to fold. A 'y' (121) gives
    // 121, 89 and 121; Escape (27) stays 27 in all three places.
    const int folded[] = { code,
                           code < 256 ? (int) juce::CharacterFunctions::toUpperCase ((juce::juce_wchar) code) : code,
                           code < 256 ? (int) juce::CharacterFunctions::toLowerCase ((juce::juce_wchar) code) : code };

    for (int candidate : folded)
        if (button.isRegisteredForShortcut (juce::KeyPress (candidate)))
            return true;

    return false;
}

//==============================================================================
SafeDialog::SafeDialog (OxCore* c, bool modal, bool follows, bool resizable)
    : core (c), isModal (modal), isResizable (resizable), followsContent (follows)
{
    closeButton = std::make_unique<DialogKeyButton<juce::ImageButton>> ("Go Away");
    // The first true sizes the button to its picture, 29 by 29, and resized() places the button by
    // that width.
    closeButton->setImages (true, true, true,
                            MakeCloseButtonImage (0), 1.0f, juce::Colours::transparentBlack,
                            MakeCloseButtonImage (1), 1.0f, juce::Colours::transparentBlack,
                            MakeCloseButtonImage (2), 1.0f, juce::Colours::transparentBlack);
    closeButton->addShortcut (juce::KeyPress (juce::KeyPress::escapeKey));
    // Clicking the button leaves the focus where it was, so the content keeps it when the listener
    // refuses to close.
    closeButton->setWantsKeyboardFocus (false);
    closeButton->setMouseClickGrabsKeyboardFocus (false);
    closeButton->addListener (this);
    addAndMakeVisible (*closeButton);

    setOpaque (! isResizable); // the grip margins of a resizable frame are see-through
    // Tab traversal started inside the frame stays among its own children.
    setFocusContainerType (FocusContainerType::keyboardFocusContainer);
    // The frame takes the focus itself only when its content has nothing to
    // focus, so that Escape still reaches it; a click on the title bar keeps
    // the focus where it is.
    setWantsKeyboardFocus (true);
    setMouseClickGrabsKeyboardFocus (false);
}

SafeDialog::~SafeDialog()
{
    // An opening may still have its focus step queued, and that must not run on a frame being
    // destroyed.
    cancelPendingUpdate();

    if (open)
        Close();

    if (owner != nullptr)
        owner->removeComponentListener (this);
}

//==============================================================================
SafeDialogManager* SafeDialog::GetDialogManager() const
{
    // The core and its editor may both be absent; callers then skip the report and carry on.
    if (core != nullptr)
        if (auto* gui = core->GetGuiManager())
            return gui->GetDialogManager();

    return nullptr;
}

float SafeDialog::ScaleOf (const juce::Component& component)
{
    if (! component.isTransformed())
        return 1.0f;

    // Scales of 1.0 and 2.0 give 1.5. The off-diagonal terms are not read, so the result describes
    // scaling and not rotation.
    const auto t = component.getTransform();
    return (std::abs (t.mat00) + std::abs (t.mat11)) * 0.5f;
}

juce::Component* SafeDialog::FindEditor (juce::Component* component)
{
    if (component == nullptr)
        return nullptr;

    if (auto* gui = component->findParentComponentOfClass<GuiManager>())
        return gui;

    // The search above starts at the parent, so the component itself has to be tested separately.
    // An editor nested in another one yields the outer one.
    if (dynamic_cast<GuiManager*> (component) != nullptr)
        return component;

    return component->getTopLevelComponent();
}

//==============================================================================
void SafeDialog::Open (juce::Component* parent, juce::Component* newContent, const juce::String& newTitle,
                       juce::Rectangle<int> bounds, const juce::String& newDialogId)
{
    if (parent == nullptr)
        return;

    // Reopening goes through a full close, so the old content, the listeners and the manager's
    // record are released before new ones are set.
    if (open)
        Close();

    // A shrink left from an earlier opening would distort the measurement for the new one further
    // down.
    if (fitToOwner)
        setTransform ({});

    // Taken before the content is added and focused, while the focus is still where Close() should
    // return it.
    previousFocus = getCurrentlyFocusedComponent();
    title = newTitle;
    dialogId = newDialogId;

    // The owner is the whole editor and may differ from the parent, which can be a layer inside
    // it. Its size changes lead to KeepInsideOwner().
    owner = FindEditor (parent);

    if (owner != nullptr)
        owner->addComponentListener (this);

    setVisible (true);
    parent->addAndMakeVisible (this);
    // Passing false raises the frame without taking the focus, which handleAsyncUpdate() places
    // later.
    toFront (false);

    if (newContent != nullptr)
    {
        if (followsContent)
            newContent->addComponentListener (this);

        content = newContent;
        addAndMakeVisible (newContent);
        // The content starts at 1, 30, or at 7, 30 in a resizable frame. This counts as a move,
        // which componentMovedOrResized() ignores.
        newContent->setTopLeftPosition (borderWidth + gripWidth(), borderWidth + titleBarHeight);
    }

    // A modeless frame stays above the ordinary siblings in its parent.
    if (! isModal)
        setAlwaysOnTop (true);

    if (followsContent && content != nullptr)
    {
        // At this point the bounds still mean title bar plus content; border and grips are added
        // below for both kinds of frame.
        bounds.setSize (content->getWidth(), titleBarHeight + content->getHeight());

        if (isCentred && owner != nullptr)
        {
            const int x = owner->getWidth() / 2 - content->getWidth() / 2;
            const int y = owner->getHeight() / 2 - (titleBarHeight + content->getHeight()) / 2;
            bounds.setPosition (juce::jmax (0, x), juce::jmax (0, y));
        }
    }

    // There is no grip above the title bar, so the height gets one grip and the width two. A
    // resizable frame around 300 x 200 content goes from 300 x 229 to 314 x 237.
    bounds.setSize (bounds.getWidth() + 2 * borderWidth + 2 * gripWidth(),
                    bounds.getHeight() + 2 * borderWidth + gripWidth());

    if (owner == nullptr || parent == owner)
    {
        setBounds (bounds);
    }
    else
    {
        // Bounds are given in the owner's coordinates.
        const auto scale = ScaleOf (*parent);
        // The corner is converted through the transforms between the two components, while the
        // size is divided by the parent's own scale: a width of 302 at scale 2 becomes 151.
        const auto position = parent->getLocalPoint (owner, bounds.getPosition());
        setBounds (position.x, position.y, (int) ((float) bounds.getWidth() / scale),
                   (int) ((float) bounds.getHeight() / scale));
    }

    if (fitToOwner)
    {
        auto* top = parent->getTopLevelComponent();
        // Both areas are measured in the top-level component's coordinates, so they compare at the
        // same zoom.
        const auto parentArea = top->getLocalArea (parent, parent->getLocalBounds()).toFloat();
        const auto frameArea = top->getLocalArea (parent, getBounds()).toFloat();

        if (frameArea.getWidth() > parentArea.getWidth() || frameArea.getHeight() > parentArea.getHeight())
        {
            // The tighter direction decides. A 500 x 330 frame in a 400 x 300 parent has ratios of
            // 0.8 and about 0.91, and is scaled by 0.8.
            const auto scale = juce::jmin (parentArea.getWidth() / frameArea.getWidth(),
                                           parentArea.getHeight() / frameArea.getHeight());

            // A parent without a size gives 0, which would make the frame vanish.
            if (scale > 0.0f)
            {
                setTransform (juce::AffineTransform::scale (scale));
                setTopLeftPosition (getX(), 0);
            }
        }
    }

    // Set before the manager is told, so IsOpen() already answers true during that call.
    open = true;

    if (auto* manager = GetDialogManager())
        manager->OnDialogShown (this);

    KeepInsideOwner (true);
    // The focus waits for the message loop, by which time the frame may be showing. Close()
    // cancels the wait.
    triggerAsyncUpdate();
}

void SafeDialog::ShowCentred (juce::Component* ownerComponent, juce::Component* newContent,
                              const juce::String& newTitle, const juce::String& newDialogId)
{
    if (ownerComponent == nullptr)
        return;

    // Closing has to come before isCentred is set, because Close() clears that flag. Open() then
    // finds the frame closed and leaves the flag alone.
    if (open)
        Close();

    previousFocus = getCurrentlyFocusedComponent();
    isCentred = true;

    const int contentWidth = newContent != nullptr ? newContent->getWidth() : 0;
    const int contentHeight = newContent != nullptr ? newContent->getHeight() : 0;
    const auto scale = ScaleOf (*ownerComponent);

    // An 800 x 600 owner at 0, 0 with 300 x 200 content gives 250, 186 at scale 1. Content larger
    // than the owner can give negative values, which become 0 below.
    auto x = (int) ((float) (ownerComponent->getX() + ownerComponent->getWidth() / 2 - contentWidth / 2) * scale);
    auto y = (int) ((float) (ownerComponent->getY() + ownerComponent->getHeight() / 2
                             - (titleBarHeight + contentHeight) / 2) * scale);

    if (x < 1)
        x = 0;

    if (y < 1)
        y = 0;

    // The final place comes from KeepInsideOwner at the end of the opening.
    Open (ownerComponent, newContent, newTitle, { x, y, contentWidth, titleBarHeight + contentHeight }, newDialogId);
}

void SafeDialog::Close()
{
    if (! open)
        return;

    // Without this the listener could hear OnDialogOpened() after the frame has closed.
    cancelPendingUpdate();
    // Being centred belongs to one opening; a later plain Open() keeps the position it is given.
    isCentred = false;

    if (content != nullptr)
    {
        if (followsContent)
            content->removeComponentListener (this);

        // Someone else may have taken the content into another parent meanwhile, and it must not
        // be pulled out of there.
        if (content->getParentComponent() == this)
            removeChildComponent (content);
    }

    content = nullptr;

    if (owner != nullptr)
        owner->removeComponentListener (this);

    owner = nullptr;
    // Cleared before the manager is called, so a Close() made from inside that call returns at
    // once.
    open = false;

    if (auto* manager = GetDialogManager())
        manager->OnDialogClosed (this);

    // The focus goes back once the manager has enabled what lies under this
    // frame again (a disabled dialog cannot take it).
    auto* focusTarget = previousFocus.getComponent();
    previousFocus = nullptr;

    // A target that was deleted or hidden is skipped, and so is one inside this frame, which is
    // about to leave the screen itself.
    if (focusTarget != nullptr && focusTarget->isShowing() && ! isParentOf (focusTarget))
        focusTarget->grabKeyboardFocus();

    if (auto* parent = getParentComponent())
        parent->removeChildComponent (this);
}

//==============================================================================
juce::Rectangle<int> SafeDialog::GetInnerBounds() const
{
    // A 314 x 237 frame gives 302 x 231. Only the size shrinks; the corner stays at 0, 0.
    if (isResizable)
        return { 0, 0, getWidth() - 2 * resizeMargin, getHeight() - resizeMargin };

    return { 0, 0, getWidth(), getHeight() };
}

void SafeDialog::KeepInsideOwner (bool recentre)
{
    if (owner == nullptr)
        return;

    // The frame lives in the owner's own coordinates, whatever the owner's
    // transform (the editor's zoom) makes of them on screen.
    const int ownerWidth = owner->getWidth();
    const int ownerHeight = owner->getHeight();
    const int w = getWidth();
    const int h = getHeight();
    int x = getX();
    int y = getY();

    // When the editor changes size, recentre is false: a modal frame returns to the centre, while
    // a modeless one stays where the user put it.
    if (isCentred && (isModal || recentre))
    {
        x = juce::jmax (0, ownerWidth / 2 - w / 2);
        // Counting the title bar twice puts the frame slightly above the middle: 231 high in a 600
        // high owner gives 170, where the exact middle would be 185.
        y = juce::jmax (0, ownerHeight / 2 - (h + titleBarHeight) / 2);
    }

    // The grip is see-through, so a resizable frame needs 46 pixels inside for 40 of them to be
    // seen.
    const int grip = minimumVisible + gripWidth();

    if (x + grip > ownerWidth)
        x = ownerWidth - grip;

    if (y + minimumVisible > ownerHeight)
        y = ownerHeight - minimumVisible;

    // At the left, a 314 wide resizable frame may go as far as -268. The top limit is applied last
    // and wins in a very low owner, so the title bar is not pushed above the edge.
    x = juce::jmax (x, grip - w);
    y = juce::jmax (y, 0);

    setBounds (x, y, w, h);
}

// Unlike KeepInsideOwner() this never recentres, and it counts a resizable frame's see-through
// grip towards the 40 pixels.
void SafeDialog::ConstrainToOwner()
{
    if (owner == nullptr)
        return;

    const int w = getWidth();
    int x = getX();
    int y = getY();

    if (x + minimumVisible > owner->getWidth())
        x = owner->getWidth() - minimumVisible;

    if (y + minimumVisible > owner->getHeight())
        y = owner->getHeight() - minimumVisible;

    setTopLeftPosition (juce::jmax (x, minimumVisible - w), juce::jmax (y, 0));
}

//==============================================================================
SafeDialog::DragZone SafeDialog::GetDragZone (juce::Point<int> position) const
{
    const int x = position.x;
    const int y = position.y;
    const int m = resizeMargin;
    const int w = getWidth();
    const int h = getHeight();

    // Tested first, so the upper ends of the side grips move the frame instead of resizing it.
    if (y <= titleBarHeight)
        return Move;

    if (! isResizable)
        return None;

    // Without a listener both directions report a zone, but mouseDrag() then resizes nothing.
    const bool horizontally = listener == nullptr || listener->CanResizeHorizontally();
    const bool vertically = listener == nullptr || listener->CanResizeVertically();

    // The corner comes before the edges it belongs to. In a 314 x 237 frame, 310, 235 is the
    // corner, 310, 100 is Right and 3, 100 is Left.
    if (horizontally && vertically && y >= h - m && x >= w - m)
        return BottomRight;

    if (horizontally)
    {
        // The sides are tested before the bottom, so the lower left corner counts as Left when the
        // width may change.
        if (x >= w - m)
            return Right;

        if (x >= 0 && x <= m)
            return Left;
    }

    if (vertically && y >= h - m)
        return Bottom;

    return None;
}

void SafeDialog::SetDragCursor (DragZone zone)
{
    switch (zone)
    {
        case BottomRight: setMouseCursor (juce::MouseCursor::BottomRightCornerResizeCursor); break;
        case Left:
        case Right:       setMouseCursor (juce::MouseCursor::RightEdgeResizeCursor); break;
        case Bottom:      setMouseCursor (juce::MouseCursor::BottomEdgeResizeCursor); break;
        case None:
        case Move:
        default:          setMouseCursor (juce::MouseCursor::ParentCursor); break;
    }
}

void SafeDialog::mouseMove (const juce::MouseEvent& e)
{
    dragZone = GetDragZone (e.getPosition());
    SetDragCursor (dragZone);
}

void SafeDialog::mouseDown (const juce::MouseEvent& e)
{
    dragZone = GetDragZone (e.getPosition());
    SetDragCursor (dragZone);
    // Each drag step is computed from these starting values and not from the previous step, so
    // limits reached on the way leave no drift.
    dragStartPosition = getPosition();
    dragStartBounds = getBounds();

    auto* parent = getParentComponent();
    dragStartPointer = parent != nullptr ? parent->getLocalPoint (this, e.position).roundToInt()
                                         : e.getPosition();

    // JUCE delivers presses to disabled components too. A modal frame behind
    // the front one is disabled and takes no input: a press on what shows of
    // it neither brings it forward nor announces it again.
    if (open && isEnabled())
        if (auto* manager = GetDialogManager())
            manager->OnDialogShown (this); // brings it to the front
}

void SafeDialog::mouseDrag (const juce::MouseEvent& e)
{
    auto* parent = getParentComponent();

    if (parent == nullptr || ! isEnabled() || ! parent->isEnabled())
        return;

    // The pointer's travel in the parent's coordinates, which the frame's
    // bounds are in (the frame itself moves during the drag).
    const auto pointer = parent->getLocalPoint (this, e.position);
    int dx = juce::roundToInt (pointer.x - (float) dragStartPointer.x);
    int dy = juce::roundToInt (pointer.y - (float) dragStartPointer.y);

    if (dragZone == Move)
    {
        auto* area = owner != nullptr ? owner.getComponent() : parent;
        // In an 800 x 600 owner a 314 wide frame can go from -274 to 760 across and from 0 to 571
        // down, which keeps the full height of the title bar inside.
        const int x = limitTo (minimumVisible - getWidth(), area->getWidth() - minimumVisible,
                               dragStartPosition.x + dx);
        const int y = limitTo (0, juce::jmax (0, area->getHeight() - titleBarHeight), dragStartPosition.y + dy);
        setTopLeftPosition (x, y);
        return;
    }

    // Resizing needs the listener for its limits; moving works without one.
    if (dragZone == None || listener == nullptr)
        return;

    const int b = borderWidth;
    const int m = gripWidth();
    // Takes the frame's parts off again to get the content area: a 314 x 237 frame at 100, 50
    // gives 300 x 200 at 107, 80.
    const juce::Rectangle<int> startContent (dragStartBounds.getX() + b + m,
                                             dragStartBounds.getY() + b + titleBarHeight,
                                             dragStartBounds.getWidth() - 2 * b - 2 * m,
                                             dragStartBounds.getHeight() - 2 * b - titleBarHeight - m);

    if (dragZone == Left || dragZone == Right)
        dy = 0;

    if (dragZone == Bottom)
        dx = 0;

    // These two areas supply the smallest and largest content size; should they cross, the
    // smallest wins.
    const auto smallest = listener->GetContentArea();
    const auto largest = listener->GetEditorArea();
    const int width = limitTo (smallest.getWidth(), largest.getWidth(),
                               dragZone == Left ? startContent.getWidth() - dx : startContent.getWidth() + dx);
    const int height = limitTo (smallest.getHeight(), largest.getHeight(), startContent.getHeight() + dy);

    auto newContent = startContent.withSize (width, height);

    // The right edge stays put. Content at 107 with width 300 ends at 407, so dragging left by 20
    // gives width 320 at 87.
    if (dragZone == Left)
        newContent.setX (startContent.getRight() - width);

    // The listener may delete the frame during the call, so self is checked before any member is
    // used again.
    const SafePointer<SafeDialog> self (this);
    listener->OnContentResized (newContent);

    if (self == nullptr)
        return;

    setBounds (newContent.getX() - b - m, newContent.getY() - b - titleBarHeight,
               width + 2 * b + 2 * m, height + 2 * b + titleBarHeight + m);
}

void SafeDialog::mouseUp (const juce::MouseEvent& e)
{
    dragZone = GetDragZone (e.getPosition());
    SetDragCursor (dragZone);
}

//==============================================================================
juce::Colour SafeDialog::lookAndFeelColour (int colourId, juce::uint32 fallback) const
{
    // The fallback is needed because JUCE answers findColour() with black for an id that nobody
    // has set.
    if (isColourSpecified (colourId) || getLookAndFeel().isColourSpecified (colourId))
        return findColour (colourId);

    return juce::Colour (fallback);
}

void SafeDialog::paint (juce::Graphics& g)
{
    // The grip margins are left unpainted, so what lies behind them shows through. The limits at 0
    // keep a frame smaller than its margins from giving negative sizes.
    const int m = gripWidth();
    const int frameWidth = juce::jmax (0, getWidth() - 2 * m);
    const int frameHeight = juce::jmax (0, getHeight() - m);
    const int t = juce::jmin (frameHeight, titleBarHeight);

    g.setColour (lookAndFeelColour (OxLookAndFeel::titleBarActiveColourId, OxLookAndFeel::Palette::accent));
    g.fillRect (m, 0, frameWidth, t);

    g.setColour (lookAndFeelColour (OxLookAndFeel::titleTextColourId, OxLookAndFeel::Palette::ink));
    g.drawText (title, juce::Rectangle<int> (m + 5, 1, juce::jmax (0, frameWidth - 10), juce::jmax (0, t - 2)),
                juce::Justification::centredLeft, true);

    g.setColour (lookAndFeelColour (OxLookAndFeel::dialogBodyColourId, OxLookAndFeel::Palette::panel));
    g.fillRect (m, t, frameWidth, frameHeight - t);

    g.setColour (juce::Colour (0xff808080));
    g.drawRect (m, 0, frameWidth, t, 1);
    g.drawRect (m, 0, frameWidth, frameHeight, 1);
}

void SafeDialog::resized()
{
    // One pixel is left free at the visible right edge: a 314 wide resizable frame puts the 29
    // wide button at 278.
    if (closeButton != nullptr)
        closeButton->setTopLeftPosition ((getWidth() - gripWidth()) - closeButton->getWidth() - 1, 0);
}

bool SafeDialog::keyPressed (const juce::KeyPress& key)
{
    if (closeButton != nullptr && isEnabled() && IsDialogShortcut (*closeButton, key))
    {
        // Takes the same path as a click, so the listener is asked here too. The key counts as
        // used even when the listener keeps the frame open.
        buttonClicked (closeButton.get());
        return true;
    }

    return false;
}

std::unique_ptr<juce::ComponentTraverser> SafeDialog::createKeyboardFocusTraverser()
{
    // The content opts in by also being a ComponentTraverser. JUCE uses the result for Tab, and
    // handleAsyncUpdate() uses it to find the first focus target.
    if (auto* traverser = dynamic_cast<juce::ComponentTraverser*> (content.getComponent()))
        return std::make_unique<ContentTraverser> (content.getComponent(), *traverser);

    return std::make_unique<juce::KeyboardFocusTraverser>();
}

void SafeDialog::buttonClicked (juce::Button* button)
{
    if (button != closeButton.get() || ! open)
        return;

    const SafePointer<SafeDialog> self (this);
    // The listener answers whether the frame may close; without one it may. It could also have
    // closed or deleted the frame itself, hence the checks below.
    const bool mayClose = listener == nullptr || listener->OnDialogClosed (dialogId);

    if (self != nullptr && mayClose && open)
        Close();
}

void SafeDialog::componentMovedOrResized (juce::Component& component, bool, bool wasResized)
{
    if (! wasResized)
        return;

    if (&component == content.getComponent() && followsContent)
        followContentSize();
    else if (&component == owner.getComponent())
        KeepInsideOwner (false);
}

void SafeDialog::followContentSize()
{
    // The same sum as in Open(), with the top left corner left in place. The caller has already
    // matched the content, so it is not null here.
    setSize (content->getWidth() + 2 * borderWidth + 2 * gripWidth(),
             content->getHeight() + titleBarHeight + 2 * borderWidth + gripWidth());
}

void SafeDialog::handleAsyncUpdate()
{
    // A frame that is not on screen by now gets neither the focus nor the listener's
    // OnDialogOpened().
    if (! open || ! isShowing())
        return;

    // True includes the children, so a focus the content has already taken is not moved.
    if (! hasKeyboardFocus (true))
    {
        auto* target = createKeyboardFocusTraverser()->getDefaultComponent (this);

        if (target != nullptr)
            target->grabKeyboardFocus();
        else
            grabKeyboardFocus();
    }

    // Comes last, when the focus is placed, and no member is used after it.
    if (listener != nullptr)
        listener->OnDialogOpened();
}

//==============================================================================
juce::Image SafeDialog::MakeCloseButtonImage (int state)
{
    const float size = (float) closeButtonSize;
    juce::Image image (juce::Image::ARGB, closeButtonSize, closeButtonSize, true);
    juce::Graphics g (image);

    // The square is 19 wide and starts at 5; the cross inside it runs from 9 to 20. The normal
    // state draws no square, so the title bar shows behind the cross.
    const auto square = juce::Rectangle<float> (0.0f, 0.0f, size, size).reduced (5.0f);

    if (state > 0)
    {
        g.setColour (juce::Colour (state == 2 ? 0xff5a3f78 : 0xffb293d0));
        g.fillRoundedRectangle (square.expanded (1.0f), 3.0f);
    }

    const auto cross = square.reduced (4.0f);
    juce::Path path;
    path.startNewSubPath (cross.getTopLeft());
    path.lineTo (cross.getBottomRight());
    path.startNewSubPath (cross.getTopRight());
    path.lineTo (cross.getBottomLeft());

    g.setColour (juce::Colour (state == 2 ? 0xffffffff : 0xff1a1a1a));
    g.strokePath (path, juce::PathStrokeType (2.5f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
    return image;
}

//==============================================================================
SafeBackground::SafeBackground()
{
    SetOpacity (0.6f);
}

void SafeBackground::SetOpacity (float newOpacity)
{
    opacity = newOpacity;
    repaint();
}

void SafeBackground::paint (juce::Graphics& g)
{
    // The grey is opaque before the opacity is applied; 0.6 gives an alpha of about 153 out of
    // 255.
    g.setColour (juce::Colour (0xff555555).withMultipliedAlpha (opacity));
    g.fillAll();
}
