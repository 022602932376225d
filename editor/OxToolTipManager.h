#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

class GuiManager;
class OxComponent;
class PointerAndScreen;
class OxToolTip;

/** The value bubbles of the controls of one editor, held by value inside its
    GuiManager.

    Controls report value changes (through GuiManager::ShowTooltipForControl,
    which applies the tooltip preferences first) and hovers (through the
    process's ModifiedTooltipWindow); the manager keeps one bubble per control
    and reuses it while the control exists. Every bubble is a child of the
    editor shell, so it floats above the control container. Inactive bubbles
    stay in the list until the sweep (every 5 s) deletes them; bubbles whose
    control went are deactivated and deleted by it too.

    Timers: 1 the sweep (5000 ms), 2 the hover delay (run once).
    Message thread only.
*/
class OxToolTipManager : private juce::MultiTimer
{
public:
    static constexpr int sweepTimerId = 1;
    static constexpr int sweepIntervalMs = 5000;
    static constexpr int hoverTimerId = 2;

    /** Mouse moves of this many pixels or more (integer part of the distance)
        cancel a hover request and fade a hover bubble. */
    static constexpr int hoverTolerancePixels = 2;

    /** The hover delay starts as the stored "tooltipDelayMils"; the mouse
        is read through pointer (the instance's). */
    OxToolTipManager (GuiManager& shell, PointerAndScreen& pointer);

    /** Deletes every bubble. */
    ~OxToolTipManager() override;

    /** Shows or refreshes the control's bubble. fromMouse: the value is being
        changed with the mouse; mode 0: the bubble expires once the value
        settles, mode 1: it stays until the mouse moves. */
    void ShowTipFor (OxComponent* control, bool fromMouse, int mode);

    /** Opens the inline value editor on the control's bubble, creating the
        bubble when needed. */
    void EditValue (OxComponent* control);

    /** Arms the hover timer for a control under the mouse; a request for the
        control already waiting, with the mouse still within 2 pixels, stands. */
    void RequestHoverTip (OxComponent* control);

    /** Deletes every bubble and empties the list. */
    void Clear();

    /** True: no bubble is shown and the sweep stops (shut-down); false: the
        sweep runs again. */
    void SetSuspended (bool shouldBeSuspended);
    bool IsSuspended() const noexcept { return suspended; }

    /** The hover delay in milliseconds (the Interface page's slider). */
    void SetHoverDelay (int milliseconds) noexcept { hoverDelayMs = milliseconds; }
    int GetHoverDelay() const noexcept { return hoverDelayMs; }

    /** Set while an inline value editor of this editor is open: no bubble is
        shown or refreshed meanwhile. */
    void SetEditorOpen (bool open) noexcept { editorOpen = open; }
    bool IsEditorOpen() const noexcept { return editorOpen; }

    /** The bubble of a control; null when it has none. */
    OxToolTip* FindTipFor (const OxComponent* control) const;

    /** How many bubbles the list holds (active or not). */
    int GetNumTips() const noexcept { return tips.size(); }

    /** The control waiting for its hover bubble; null when none. */
    OxComponent* GetHoverControl() const noexcept;

    GuiManager* GetShell() const noexcept;

    /** Notices for whoever drives the bubbles, each called when set: a
        bubble was asked for (ShowTipFor, before its conditions apply); the
        inline editor was asked for (EditValue). */
    std::function<void (OxComponent* control, bool fromMouse)> onTipRequest;
    std::function<void (OxComponent* control)> onEditRequest;

    /** Where a bubble goes for a control: the editor shell of the control's
        core, else the top-level ancestor of the control's component. */
    static juce::Component* ParentFor (OxComponent& control);

    /** The mouse position on the screen the bubbles and the hover rule read. */
    juce::Point<int> GetMousePosition() const;

    /** Whether a mouse position counts as moved away from where it was
        (integer part of the distance 2 or more). */
    static bool MovedAway (juce::Point<int> from, juce::Point<int> to) noexcept;

private:
    void timerCallback (int timerId) override;
    void sweep();
    OxToolTip* addTip (OxComponent& control, bool fromMouse, int mode);

    juce::Component::SafePointer<GuiManager> shell;
    PointerAndScreen& pointer;
    juce::Array<juce::WeakReference<OxToolTip>> tips;
    juce::WeakReference<OxComponent> hoverControl;
    juce::Point<int> hoverMousePos;
    int hoverDelayMs = 700;
    bool editorOpen = false;
    bool suspended = false;

    JUCE_DECLARE_NON_COPYABLE (OxToolTipManager)
};
