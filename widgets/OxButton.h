#pragma once

#include "skin/StateImageSet.h"
#include "widgets/OxComponent.h"

#include <array>
#include <atomic>
#include <vector>

/** The momentary push button the module creates with host entry 46 (and the
    base of the toggle, OxToggle).

    A left press sends 1.0 to the module's control object (entry 8) and opens
    the host automation gesture; the release sends 0.0 and closes it. With
    auto-repeat on (entry 49), every repeat tick while the button is held
    sends 0.0 then 1.0, and the release still sends 0.0 and closes the
    gesture. A click from the keyboard (or any click that no mouse press
    holds) at least 500 ms after the last mouse press sends a whole press and
    release, 1.0 then 0.0.

    In sweep mode (entry 55) the module hears event 13 on the press, 14 and
    15 as other sweep-mode buttons come under and leave the rectangle between
    the press and the pointer (sent to those buttons, carrying this button's
    object) and 16 on the release (module control entry 50).

    It paints its face ("button" in its skin), then, while the overlay is
    visible, an overlay picture per state (module resources named through the
    lookup tables "overlay" and "image") and a text with a colour per state.
    A right click opens the control menu and sends nothing to the module.

    While the editor's modal chooser is open the button sends nothing to the
    module and leaves its automation parameter alone; its own state still
    changes. Message thread, except the value setters' module notification
    (any thread, as the control base's thread-safe setters call it) and
    GetValue and GetNormalizedValue (any thread).
*/
class OxButton : public juce::Button,
                 public OxComponent
{
public:
    /** How long after a mouse press a click that no press holds is taken as
        a click of its own (keyboard activation). */
    static constexpr juce::int64 clickAfterPressMs = 500;

    /** Auto-repeat delays (entry 49). */
    static constexpr int repeatInitialDelayMs = 500;
    static constexpr int repeatIntervalMs = 150;

    /** Module control entry 50 event codes. */
    enum SweepEvent
    {
        sweepPressed = 13,
        sweptOnto = 14,
        sweptOff = 15,
        sweepReleased = 16
    };

    /** Message thread. The owner may be null (a button without a module,
        as the preset browser's). */
    explicit OxButton (OxCore* owner);
    ~OxButton() override;

    //==============================================================================
    // What the host entries do. Message thread.

    /** An overlay picture for a state 0..3 from a module resource (taking a
        reference on it); the null id clears that state's picture. A state
        outside 0..3, or an id whose resource is missing, changes nothing. */
    void SetOverlayArt (const juce::Uuid& id, int state);

    /** Entry 47: the normal overlay picture by name ("overlay", then "image"
        lookup table); an unknown name changes nothing. */
    void SetOverlay (const juce::String& name);

    /** Entry 48: an overlay picture by name ("overlay", then "image"); for
        states 1..3 an unknown name clears the picture, for state 0 it
        changes nothing. Other states: nothing. */
    void SetStateOverlay (const juce::String& name, int state);

    /** Entry 49: repeats (500 ms, then every 150 ms) while held, or not. */
    void SetAutoRepeat (bool repeat);

    void SetOverlayVisible (bool visible);
    bool IsOverlayVisible() const noexcept { return overlayVisible; }

    /** A width of 0 drops the bounds (the picture is centred and the text
        takes the whole button again). No repaint. */
    void SetOverlayBounds (juce::Rectangle<int> bounds);

    void SetFont (const juce::String& typefaceName, float height, bool bold, bool italic);
    void SetText (const juce::String& newText);
    void SetJustification (juce::Justification newJustification);

    /** The module's justification code (OxUtils::JustificationFromModuleCode). */
    void SetModuleJustification (int code);

    /** State 0's text colour; repaints when it changed. */
    void SetTextColour (juce::uint32 argb);

    /** A state's text colour (0..3; others ignored). No repaint. */
    void SetStateTextColour (juce::uint32 argb, int state);

    virtual void SetSweepMode (bool on);
    bool IsSweepMode() const noexcept { return sweepMode; }

    /** hasOverlayArt := any overlay picture is loaded. */
    virtual void UpdateHasOverlayArt();

    /** Copies a ready image set into the face. */
    void SetFaceArt (const StateImageSet& art);

    //==============================================================================
    // What painting chooses. Message thread.

    /** 3 disabled, 2 pushed, 1 hover, 0 normal. */
    virtual int GetStateIndex (bool highlighted, bool down) const;

    /** The overlay picture for a state index (null when none is drawn). */
    virtual StateImageSet* ChooseOverlay (int stateIndex);

    /** The text colour for a state index: that state's colour unless it is
        transparent, else state 0's. */
    virtual juce::Colour GetTextColour (int stateIndex) const;

    //==============================================================================
    // Accessors.

    const juce::String& GetText() const noexcept { return text; }
    const juce::Font& GetFont() const noexcept { return font; }
    juce::Justification GetJustification() const noexcept { return justification; }
    bool HasOverlayArt() const noexcept { return hasOverlayArt; }
    bool HasOverlayBounds() const noexcept { return hasOverlayBounds; }
    juce::Rectangle<int> GetOverlayBounds() const noexcept { return overlayBounds; }
    const juce::Uuid& GetOverlayArtId (int state) const { return overlayArtId[(size_t) juce::jlimit (0, 3, state)]; }
    const StateImageSet& GetOverlayArt (int state) const { return overlayArt[(size_t) juce::jlimit (0, 3, state)]; }
    const StateImageSet& GetFaceArt() const noexcept { return faceArt; }
    juce::uint32 GetStateTextColour (int state) const { return textColours[(size_t) juce::jlimit (0, 3, state)]; }
    bool IsPressedByMouse() const noexcept { return pressedByMouse; }
    int GetRepeatDelay() const noexcept { return repeatDelay; }
    int GetRepeatInterval() const noexcept { return repeatInterval; }

    /** The buttons the current sweep has entered (this one first). */
    std::vector<OxButton*> GetSweptButtons() const;

    bool showsValueTooltip = true;

    /** The clock of the press times, in milliseconds (tests replace it;
        null restores the wall clock). Message thread. */
    using Clock = juce::int64 (*)();
    static void SetClock (Clock clock) noexcept;

    //==============================================================================
    // OxComponent

    void DeleteSelf() override;
    void CollectUsedResources (juce::Array<BrenResource*>& used) override;
    void LoadImages (SkinDescription& skin) override;
    juce::String GetSkinType() override { return "button"; }
    bool ShowsValueTooltip() override { return showsValueTooltip; }

    /** 0.5 and above is 1.0, else 0.0. With updateDisplay the button shows
        pressed (1.0) or released; with notifyModule the module hears the value
        when its own differs. Any thread for the module notification alone. */
    void SetValue (double value, bool updateDisplay, bool notifyModule, bool notifyListeners) override;
    double ProportionToValue (double proportion) override { return proportion; }
    double ValueToProportion (double v) override { return v; }
    double GetNormalizedValue() override { return value.load(); }
    double GetValue() override { return value.load(); }
    bool ShowsControlMenu() override { return true; }
    bool AcceptsMouse() override { return true; }

    //==============================================================================
    // juce::Button

    void mouseMove (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void mouseDoubleClick (const juce::MouseEvent&) override;
    using juce::Button::clicked;
    void clicked() override;
    void paintButton (juce::Graphics&, bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;

    /** The module's text for the value, else the button's own tooltip. */
    juce::String getTooltip() override;

protected:
    /** Whether the editor's modal chooser is open (nothing goes to the module). */
    bool IsBlocked() const noexcept;

    /** The popup-menu release shared with the toggle. */
    void ReleaseForControlMenu (const juce::MouseEvent& e);

    /** Turns an overlay name into a resource id through the tables given. */
    juce::Uuid LookupOverlay (const juce::String& name, bool imageTableToo) const;

    /** Loads (or, with the null id, clears) one overlay picture of a set of
        four; true when the picture was loaded. */
    bool LoadOverlayPicture (std::array<StateImageSet, 4>& art, std::array<juce::Uuid, 4>& ids,
                             const juce::Uuid& id, int state);

    /** Adds the resources of four overlay ids. */
    static void CollectOverlayResources (const std::array<juce::Uuid, 4>& ids, juce::Array<BrenResource*>& used);

    static bool HoldsPicture (const StateImageSet& art) noexcept { return art.IsLoaded(); }

    /** Draws a chosen overlay picture centred (or into the overlay bounds). */
    void DrawOverlay (juce::Graphics& g, StateImageSet& art, int stateIndex);

    /** Face, overlay picture and text (while the overlay is visible), then
        the learn overlay. */
    void PaintLayers (juce::Graphics& g, StateImageSet& face, int stateIndex);

    /** The learn overlay while MIDI learn is on. */
    void PaintLearnOverlayIfLearning (juce::Graphics& g);

    static juce::int64 Now() noexcept;

    StateImageSet faceArt;
    std::array<StateImageSet, 4> overlayArt;
    std::array<juce::Uuid, 4> overlayArtId;
    bool hasOverlayArt = false;
    bool overlayVisible = false;
    juce::String text;
    juce::Font font;
    juce::String fontName;
    float fontSize = 0.0f;
    juce::Justification justification { juce::Justification::centred };
    std::array<juce::uint32, 4> textColours { 0xff000000, 0, 0, 0 };
    juce::Rectangle<int> overlayBounds;
    bool hasOverlayBounds = false;

    std::atomic<double> value { 0.0 }; // read by hosts on any thread
    bool pressedByMouse = false;
    juce::int64 pressTime = 0;

private:
    void sweepStep (const juce::MouseEvent& e);
    void sendSweepEvent (OxButton& target, int code, ModuleControl* from);

    // The left button holds the button down (between its press and release);
    // clicks meanwhile are auto-repeat ticks.
    bool mouseHolding = false;

    bool sweepMode = false;
    std::vector<juce::WeakReference<OxComponent>> sweptButtons;
    int repeatDelay = -1, repeatInterval = 0;

    JUCE_DECLARE_NON_COPYABLE (OxButton)
};
