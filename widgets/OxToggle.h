#pragma once

#include "widgets/OxButton.h"

/** The on/off button the module creates with host entry 190; with a radio
    group number it is one of a set of radio buttons (JUCE keeps the group
    among the toggles of one parent).

    The click happens on the press: a toggle without a group flips, a radio
    toggle turns on (or stays on) and JUCE switches the rest of its group off.
    A radio toggle sends 1.0 to the module at the press; the toggles its group
    switches off always send 0.0. A toggle without a group sends its new value
    at the release. With "AddUndoForControls" on, a press begins the undo
    transaction "Push " + the display name and every toggle the click changed
    records one step in it (clicking a radio toggle that is already on records
    none); with it off, the patch is marked modified.

    It paints the face "button" while off and "buttonDown" while on, and has
    overlay pictures and text colours of its own for the on state. It saves
    its state as a boolean under its name. Message thread, except the value
    setters' module notification and the value getters (any thread).
*/
class OxToggle : public OxButton
{
public:
    /** Message thread. A radio group of 0 or less is none. */
    OxToggle (OxCore* owner, int radioGroup);

    //==============================================================================
    // What the host entries do. Message thread.

    /** The creation state: on or off without notifications (a radio toggle
        made on switches the others of its group off silently); the value and
        the default follow it. */
    void SetInitialState (bool on);

    /** An on-overlay picture for a state 0..3 (as OxButton::SetOverlayArt);
        a successful load also makes the overlay visible. */
    void SetOnOverlayArt (const juce::Uuid& id, int state);

    /** Entry 191: an on-overlay picture by name (lookup table "overlay"
        only); for states 1..3 an unknown name clears it. */
    void SetOnStateOverlay (const juce::String& name, int state);

    /** A state's text colour while on (0..3; others ignored). No repaint. */
    void SetOnTextColour (juce::uint32 argb, int state);

    /** Copies ready image sets into the off and on faces. */
    void SetFaceArts (const StateImageSet& offArt, const StateImageSet& onArt);

    /** Radio toggles take no sweep mode. */
    void SetSweepMode (bool on) override;
    void UpdateHasOverlayArt() override;

    int GetStateIndex (bool highlighted, bool down) const override;
    StateImageSet* ChooseOverlay (int stateIndex) override;
    juce::Colour GetTextColour (int stateIndex) const override;

    bool IsRadio() const noexcept { return getRadioGroupId() != 0; }
    const juce::Uuid& GetOnOverlayArtId (int state) const { return onOverlayArtId[(size_t) juce::jlimit (0, 3, state)]; }
    const StateImageSet& GetOnOverlayArt (int state) const { return onOverlayArt[(size_t) juce::jlimit (0, 3, state)]; }
    const StateImageSet& GetOnFaceArt() const noexcept { return onFaceArt; }
    juce::uint32 GetOnStateTextColour (int state) const { return onTextColours[(size_t) juce::jlimit (0, 3, state)]; }

    //==============================================================================
    // OxComponent

    bool SavesState() override { return true; }
    void SaveState (juce::ValueTree& state) override;
    void RestoreState (const juce::ValueTree& state) override;
    void CollectUsedResources (juce::Array<BrenResource*>& used) override;
    void LoadImages (SkinDescription& skin) override;
    juce::String GetSkinType() override { return "toggle"; }

    /** 0.5 and above is on. With updateDisplay a radio toggle given 1.0 turns
        on with its click (the rest of its group switches off); given 0.0 it
        stays as it is; a toggle without a group takes the state quietly.
        With notifyModule the module hears the value when its own differs and
        the host hears it too. Any thread for the module notification alone. */
    void SetValue (double value, bool updateDisplay, bool notifyModule, bool notifyListeners) override;

    /** Only while the toggle and its parents are enabled; a radio toggle
        cannot be switched off this way. */
    void SetNormalizedValue (double proportion, bool updateDisplay, bool notifyModule, bool notifyListeners) override;

    /** The base behaviour; with markGroup, the radio toggles it switches off
        record no undo steps of their own. The marking is done on the message
        thread, right around the change of display that switches them off. */
    void SetValueThreadSafe (double value, bool updateDisplay, bool notifyModule, bool markGroup,
                             bool notifyListeners) override;

    bool IsValueControl() override { return true; }
    bool IsRadioButton() override { return IsRadio(); }

    //==============================================================================
    // juce::Button

    void mouseMove (const juce::MouseEvent&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    using OxButton::clicked;
    void clicked() override;
    void paintButton (juce::Graphics&, bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;
    void buttonStateChanged() override;
    void enablementChanged() override;
    void parentHierarchyChanged() override;

private:
    void markPatchModified();
    void markRadioSiblings (bool skip);
    void updateEnabledWithParents();

    StateImageSet onFaceArt;
    std::array<StateImageSet, 4> onOverlayArt;
    std::array<juce::Uuid, 4> onOverlayArtId;
    std::array<juce::uint32, 4> onTextColours { 0xff000000, 0, 0, 0 };

    // The toggle state the last completed change left (JUCE tells every
    // change after the click it makes): a click that finds the toggle as it
    // was has changed nothing.
    bool reportedOn = false;

    // Set while a change of display that may switch the group off should
    // mark the other members first; consumed on the message thread.
    std::atomic<bool> markGroupPending { false };

    // Whether the toggle and every parent are enabled, for values from the
    // host on other threads.
    std::atomic<bool> enabledWithParents { true };

    JUCE_DECLARE_NON_COPYABLE (OxToggle)
};
