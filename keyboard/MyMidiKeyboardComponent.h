#pragma once

#include "keyboard/MyMidiKeyboardState.h"

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <atomic>

/** A piano keyboard drawn from a MyMidiKeyboardState: it draws the keys the
    state holds, plays notes on it from the mouse and from mapped computer
    keys, and scrolls by octaves with two arrow buttons at its ends.

    The key geometry, hit-testing, scrolling and default drawing follow
    JUCE's keyboard component; the offsets of the black keys are worked out
    on every call from the current black-key width ratio, and painting starts
    with PaintBackground.

    Message thread, except the two listener callbacks, which only raise a
    flag that the 50 ms timer turns into repaints.
*/
class MyMidiKeyboardComponent : public juce::Component,
                                public MyMidiKeyboardStateListener,
                                public juce::ChangeBroadcaster,
                                private juce::Timer
{
public:
    enum Orientation
    {
        horizontalKeyboard = 0,
        verticalKeyboardFacingLeft = 1,
        verticalKeyboardFacingRight = 2
    };

    enum ColourIds
    {
        whiteNoteColourId = 0x1005000,
        blackNoteColourId = 0x1005001,
        keySeparatorLineColourId = 0x1005002,
        mouseOverKeyOverlayColourId = 0x1005003,
        keyDownOverlayColourId = 0x1005004,
        textLabelColourId = 0x1005005,
        shadowColourId = 0x1005006,
        upDownButtonBackgroundColourId = 0x1004000,
        upDownButtonArrowColourId = 0x1004001
    };

    /** Message thread. Registers itself with the state (not owned). */
    MyMidiKeyboardComponent (MyMidiKeyboardState& state, int orientation);
    ~MyMidiKeyboardComponent() override;

    //==============================================================================
    // Key geometry, free of any component: where a note's key lies along the
    // keyboard for a key width and black-key width ratio.

    static juce::Range<float> KeyPosition (int midiNoteNumber, float keyWidth, float blackKeyWidthRatio) noexcept;
    static bool IsBlackKey (int midiNoteNumber) noexcept { return ((1 << (((midiNoteNumber % 12) + 12) % 12)) & 0x54a) != 0; }

    //==============================================================================
    void setVelocity (float velocity, bool useMousePositionForVelocity);
    float getVelocity() const noexcept { return velocitySetting; }
    bool getUsesMousePositionForVelocity() const noexcept { return useMousePositionForVelocity; }

    void setMidiChannel (int midiChannelNumber);
    int getMidiChannel() const noexcept { return midiChannel; }
    void setMidiChannelsToDisplay (int midiChannelMask);
    int getMidiChannelsToDisplay() const noexcept { return midiInChannelMask; }

    void setAvailableRange (int lowestNote, int highestNote);
    int getRangeStart() const noexcept { return rangeStart; }
    int getRangeEnd() const noexcept { return rangeEnd; }

    void setLowestVisibleKey (int noteNumber);
    void setLowestVisibleKeyFloat (float noteNumber);
    int getLowestVisibleKey() const noexcept { return (int) firstKey; }
    float getFirstKey() const noexcept { return firstKey; }

    void setKeyWidth (float widthInPixels);
    float getKeyWidth() const noexcept { return keyWidth; }
    void setBlackNoteLengthProportion (float ratio);
    float getBlackNoteLengthProportion() const noexcept { return blackNoteLengthRatio; }
    void setBlackNoteWidthProportion (float ratio);
    float getBlackNoteWidthProportion() const noexcept { return blackNoteWidthRatio; }
    float getBlackNoteLength() const noexcept;
    float getWhiteNoteLength() const noexcept;

    void setScrollButtonWidth (int widthInPixels);
    int getScrollButtonWidth() const noexcept { return scrollButtonWidth; }
    void setScrollButtonsVisible (bool canScroll);
    bool getScrollButtonsVisible() const noexcept { return canScroll; }
    void setOrientation (int newOrientation);
    int getOrientation() const noexcept { return orientation; }

    void setOctaveForMiddleC (int octaveNumber);
    int getOctaveForMiddleC() const noexcept { return octaveNumForMiddleC; }

    void setKeyPressBaseOctave (int newOctaveNumber);
    int getKeyPressBaseOctave() const noexcept { return keyMappingOctave; }
    void setKeyPressForNote (const juce::KeyPress& key, int midiNoteOffsetFromC);
    void removeKeyPressForNote (int midiNoteOffsetFromC);
    void clearKeyMappings();
    int getNumKeyMappings() const noexcept { return keyPresses.size(); }

    /** Note-offs for every note held by computer keys (127 down to 0) and by
        mouse sources. */
    void resetAnyKeysInUse();

    /** The key's rectangle in this component. */
    juce::Rectangle<float> getRectangleForKey (int midiNoteNumber) const;

    /** Along the keyboard, relative to the drawn start. */
    juce::Range<float> getKeyPos (int midiNoteNumber) const;

    struct NoteAndVelocity
    {
        int note;
        float velocity;
    };

    /** The note under a point of this component and the mouse-position
        factor there; note -1 when none (also where another component lies
        over the point). */
    NoteAndVelocity getNoteAndVelocityAtPosition (juce::Point<float> position, bool includeChildren = false);

    juce::Button* getScrollDownButton() const noexcept { return scrollDown.get(); }
    juce::Button* getScrollUpButton() const noexcept { return scrollUp.get(); }

    //==============================================================================
    // The operations subclasses change, in this order.

    virtual void PaintBackground (juce::Graphics& g);
    virtual void drawWhiteNote (int midiNoteNumber, juce::Graphics& g, juce::Rectangle<float> area,
                                bool isDown, bool isOver, juce::Colour lineColour, juce::Colour textColour);
    virtual void drawBlackNote (int midiNoteNumber, juce::Graphics& g, juce::Rectangle<float> area,
                                bool isDown, bool isOver, juce::Colour noteFillColour);
    virtual juce::String getWhiteNoteText (int midiNoteNumber);
    virtual void drawUpDownButton (juce::Graphics& g, int w, int h, bool isMouseOver, bool isButtonPressed, bool movesOctavesUp);
    virtual bool mouseDownOnKey (int midiNoteNumber, const juce::MouseEvent& e);
    virtual bool mouseDraggedToKey (int midiNoteNumber, const juce::MouseEvent& e);
    virtual void mouseUpOnKey (int midiNoteNumber, const juce::MouseEvent& e);
    virtual juce::Range<float> getKeyPosition (int midiNoteNumber, float targetKeyWidth) const;

    //==============================================================================
    void paint (juce::Graphics&) override;
    void resized() override;
    void mouseMove (const juce::MouseEvent&) override;
    void mouseEnter (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails&) override;
    bool keyPressed (const juce::KeyPress&) override;
    bool keyStateChanged (bool isKeyDown) override;
    void focusLost (FocusChangeType) override;
    void colourChanged() override;

    /** Any thread: only raises the state-changed flag. */
    void handleNoteOn (MyMidiKeyboardState*, int midiChannel, int midiNoteNumber, float velocity) override;
    void handleNoteOff (MyMidiKeyboardState*, int midiChannel, int midiNoteNumber, float velocity) override;

    /** Tests: the timer's work at once. */
    void UpdatePressedKeys() { timerCallback(); }

protected:
    void timerCallback() override;
    void repaintNote (int midiNoteNumber);

    /** Whether a computer key with this code and modifiers is down; tests
        replace it. */
    virtual bool IsKeyCurrentlyDown (const juce::KeyPress& key) const { return key.isCurrentlyDown(); }

    MyMidiKeyboardState& state;
    std::atomic<bool> stateChanged { false };

private:
    class UpDownButton;

    NoteAndVelocity remappedXYToNote (juce::Point<float> position) const;
    void updateNoteUnderMouse (const juce::MouseEvent& e, bool isDown);
    void updateNoteUnderMouse (juce::Point<float> position, bool isDown, int sourceIndex);
    void drawKeys (juce::Graphics& g);

    int orientation = horizontalKeyboard;
    float blackNoteLengthRatio = 0.7f, blackNoteWidthRatio = 0.7f;
    float keyWidth = 16.0f;
    int scrollButtonWidth = 12;
    int midiChannel = 1, midiInChannelMask = 0xffff;
    float velocitySetting = 1.0f;
    bool useMousePositionForVelocity = true;
    int rangeStart = 0, rangeEnd = 127;
    float firstKey = 12 * 4.0f;
    bool canScroll = true;
    float xOffset = 0.0f;

    juce::Array<int> mouseOverNotes, mouseDownNotes;
    juce::BigInteger keysPressed, keysCurrentlyDrawnDown;

    juce::Array<juce::KeyPress> keyPresses;
    juce::Array<int> keyPressNotes;
    int keyMappingOctave = 6, octaveNumForMiddleC = 3;

    std::unique_ptr<juce::Button> scrollDown, scrollUp;

    JUCE_DECLARE_NON_COPYABLE (MyMidiKeyboardComponent)
};
