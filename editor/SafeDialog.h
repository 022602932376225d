#pragma once

#include "editor/SafeDialogListener.h"

#include <memory>

class OxCore;
class SafeDialogManager;

/** A button whose shortcut keys are pressed by the dialog that holds it,
    through the keyboard focus chain (keyPressed), instead of JUCE's
    window-wide key listener. That listener watches the physical key state:
    it would press every button in the window that shares a key, and press
    it again when the key is released after a listener kept the dialog open.
    The shortcuts stay registered, so isRegisteredForShortcut tells the
    dialog which button a key belongs to. */
template <typename ButtonType>
class DialogKeyButton : public ButtonType
{
public:
    using ButtonType::ButtonType;

    void parentHierarchyChanged() override {}
};

/** Whether a key press is a button's shortcut: letters match in either case
    (with or without shift); command, control and alt keys never match. */
bool IsDialogShortcut (const juce::Button& button, const juce::KeyPress& key);

/** The frame of an in-editor dialog: a child component of the editor with a
    title bar, a close button and a content component supplied by the caller
    (not owned). It can be moved by its title bar, optionally resized by its
    edges through its listener, follows its content's size when asked,
    re-centres itself when the editor changes size and keeps itself inside the
    editor. Opening and closing are reported to the editor's dialog manager.
    Message thread only. */
class SafeDialog : public juce::Component,
                   public juce::Button::Listener,
                   public juce::ComponentListener,
                   private juce::AsyncUpdater
{
public:
    /** What a mouse press on the frame drags. */
    enum DragZone
    {
        None = 0,
        Move = 1,        // the title bar
        BottomRight = 2, // the corner
        Left = 3,
        Right = 4,
        Bottom = 5
    };

    static constexpr int titleBarHeight = 29;
    static constexpr int resizeMargin = 6; // transparent grip left, right and below a resizable frame
    static constexpr int borderWidth = 1;

    /** Side of the close button's square images. */
    static constexpr int closeButtonSize = 29;

    SafeDialog (OxCore* core, bool isModal, bool followsContent, bool isResizable);

    /** Closes the frame first when it is open. */
    ~SafeDialog() override;

    /** Shows the frame as a child of parent with the content inside, at the
        given bounds (a content following frame takes the content's size),
        and reports it to the editor's dialog manager. The keyboard focus and
        the listener's OnDialogOpened follow asynchronously. */
    void Open (juce::Component* parent, juce::Component* content, const juce::String& title,
               juce::Rectangle<int> bounds, const juce::String& dialogId);

    /** Opens the frame centred over owner, as owner's child. */
    void ShowCentred (juce::Component* owner, juce::Component* content, const juce::String& title,
                      const juce::String& dialogId);

    /** Closes the frame: the focus goes back where it was before the frame
        opened, the content is detached (not deleted) and the frame leaves its
        parent. A frame that is not open is left alone. */
    void Close();

    /** The frame is open (from Open until Close). */
    bool IsOpen() const noexcept { return open; }

    /** The frame's area without a resizable frame's grip margins. */
    juce::Rectangle<int> GetInnerBounds() const;

    /** Centres the frame over its owner (when centred, and modal or asked
        to), then keeps at least a grip of it inside the owner. */
    void KeepInsideOwner (bool recentre);

    /** Keeps at least 40 pixels of the frame inside its owner, at the
        frame's current position. */
    void ConstrainToOwner();

    /** What a press at that point (frame coordinates) would drag. */
    DragZone GetDragZone (juce::Point<int> position) const;
    void SetDragCursor (DragZone zone);

    /** The drag zone of the last mouse movement, press or release. */
    DragZone GetCurrentDragZone() const noexcept { return dragZone; }

    bool IsModal() const noexcept { return isModal; }
    bool IsResizable() const noexcept { return isResizable; }
    bool FollowsContent() const noexcept { return followsContent; }
    bool IsCentred() const noexcept { return isCentred; }
    const juce::String& GetTitle() const noexcept { return title; }
    const juce::String& GetDialogId() const noexcept { return dialogId; }
    juce::Component* GetContent() const noexcept { return content.getComponent(); }
    juce::Component* GetOwner() const noexcept { return owner.getComponent(); }
    juce::Component* GetPreviousFocus() const noexcept { return previousFocus.getComponent(); }
    juce::ImageButton* GetCloseButton() const noexcept { return closeButton.get(); }
    OxCore* GetCore() const noexcept { return core; }

    /** The editor's dialog manager reached through the core (null without one). */
    SafeDialogManager* GetDialogManager() const;

    /** The close button's picture for a button state (0 normal, 1 mouse
        over, 2 pressed): a cross on a 29 x 29 image. */
    static juce::Image MakeCloseButtonImage (int state);

    /** Mean of the absolute horizontal and vertical scale of a component's
        transform; 1 without a transform. */
    static float ScaleOf (const juce::Component& component);

    /** The editor a component belongs to: the nearest editor shell above it,
        the component itself when it is one, else its top-level component. */
    static juce::Component* FindEditor (juce::Component* component);

    /** Set by the creator right after construction (not owned). */
    SafeDialogListener* listener = nullptr;

    /** Set by the creator: a frame larger than its parent is shrunk to fit. */
    bool fitToOwner = false;

    //==============================================================================
    void mouseMove (const juce::MouseEvent& e) override;
    void mouseDown (const juce::MouseEvent& e) override;
    void mouseDrag (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent& e) override;
    void paint (juce::Graphics& g) override;
    void resized() override;
    bool keyPressed (const juce::KeyPress& key) override;
    std::unique_ptr<juce::ComponentTraverser> createKeyboardFocusTraverser() override;

    void buttonClicked (juce::Button* button) override;
    void componentMovedOrResized (juce::Component& component, bool wasMoved, bool wasResized) override;

private:
    void handleAsyncUpdate() override;

    int gripWidth() const noexcept { return isResizable ? resizeMargin : 0; }
    void followContentSize();
    juce::Colour lookAndFeelColour (int colourId, juce::uint32 fallback) const;

    OxCore* core = nullptr;
    const bool isModal;
    const bool isResizable;
    const bool followsContent;
    bool open = false;
    juce::String title;
    std::unique_ptr<DialogKeyButton<juce::ImageButton>> closeButton;
    juce::Point<int> dragStartPosition;
    juce::Rectangle<int> dragStartBounds;
    juce::Point<int> dragStartPointer; // the press, in the parent's coordinates
    juce::String dialogId;
    juce::Component::SafePointer<juce::Component> content;
    juce::Component::SafePointer<juce::Component> owner;
    bool isCentred = false;
    juce::Component::SafePointer<juce::Component> previousFocus;
    DragZone dragZone = None;

    JUCE_DECLARE_WEAK_REFERENCEABLE (SafeDialog)
    JUCE_DECLARE_NON_COPYABLE (SafeDialog)
};

/** The dimming layer over the whole editor while a modal dialog is open;
    modal frames are its children. */
class SafeBackground : public juce::Component
{
public:
    SafeBackground();

    /** Stores the opacity and repaints. */
    void SetOpacity (float newOpacity);
    float GetOpacity() const noexcept { return opacity; }

    void paint (juce::Graphics& g) override;

private:
    float opacity = 0.6f;

    JUCE_DECLARE_NON_COPYABLE (SafeBackground)
};
