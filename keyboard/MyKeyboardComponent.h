#pragma once

#include "keyboard/BrenmarkKeyboardListener.h"
#include "keyboard/MyMidiKeyboardComponent.h"
#include "skin/SkinDescription.h"
#include "skin/StateImageSet.h"

#include <atomic>
#include <map>
#include <memory>

/** The keyboard component every on-screen keyboard shows: keys drawn from
    skin pictures (one per pitch class and one for a top C) or from colours,
    text labels on keys, the letters of mapped computer keys, a sustain mode
    that holds played notes, the report of every played and released note to
    its owner, skinned scroll arrows, and a mouse wheel handed to another
    component instead of scrolling.

    Message thread, except the two listener callbacks: they run on the thread
    that changed the note state, with its lock held (the held-note list is
    guarded by that lock and never allocates there).
*/
class MyKeyboardComponent : public MyMidiKeyboardComponent
{
public:
    /** Message thread. */
    MyKeyboardComponent (MyMidiKeyboardState& state, int orientation);
    ~MyKeyboardComponent() override;

    /** Message thread: key pictures, shapes and colours from a skin (a skin
        without entries changes nothing). */
    virtual void LoadSkin (SkinDescription& skin);

    void SetKeyLabel (int note, const juce::String& text);
    void RemoveKeyLabel (int note);
    void ClearKeyLabels();
    juce::String GetKeyLabel (int note) const;

    void SetKeyMapping (const juce::KeyPress& key, int noteOffset);
    void RemoveKeyMapping (int noteOffset);
    void SetKeyPressBaseOctave (int octave);
    int GetHighestMappedNote() const;
    int GetLowestMappedNote() const;

    /** Any thread; take the note state's lock. */
    bool IsNoteHeld (int channel, int note) const;
    bool IsNoteNumberHeld (int note) const;
    int GetNumHeldNotes() const;

    /** Message thread. Turning it off releases every held note, last played first. */
    void SetSustain (bool on);
    bool GetSustain() const noexcept { return sustain; }

    void SetOwner (BrenmarkKeyboardListener* newOwner) noexcept { owner = newOwner; }
    BrenmarkKeyboardListener* GetOwner() const noexcept { return owner; }

    bool IsKeyImageMode() const noexcept { return keyImageMode; }
    bool IsBackgroundTransparent() const noexcept { return transparentBackground; }
    juce::Colour GetPlayOverlayColour() const noexcept { return playOverlayColour; }

    // Set directly by the owner.
    juce::Colour blackKeyTextColour { 0xffffffff };
    bool showKeyLetters = false;
    juce::Component* wheelTarget = nullptr;
    std::unique_ptr<juce::Font> customFont;

    //==============================================================================
    void mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails&) override;
    void colourChanged() override;
    void PaintBackground (juce::Graphics& g) override;
    void drawWhiteNote (int midiNoteNumber, juce::Graphics& g, juce::Rectangle<float> area,
                        bool isDown, bool isOver, juce::Colour lineColour, juce::Colour textColour) override;
    void drawBlackNote (int midiNoteNumber, juce::Graphics& g, juce::Rectangle<float> area,
                        bool isDown, bool isOver, juce::Colour noteFillColour) override;
    juce::String getWhiteNoteText (int midiNoteNumber) override;
    void drawUpDownButton (juce::Graphics& g, int w, int h, bool isMouseOver, bool isButtonPressed, bool movesOctavesUp) override;

    void handleNoteOn (MyMidiKeyboardState*, int midiChannel, int midiNoteNumber, float velocity) override;
    void handleNoteOff (MyMidiKeyboardState*, int midiChannel, int midiNoteNumber, float velocity) override;

    /** A note-on's velocity byte: velocity x 127 rounded, within 1..127 (a
        note-on with velocity 0 would mean note-off). */
    static juce::uint8 NoteOnVelocityByte (float velocity) noexcept;

private:
    struct HeldNote
    {
        juce::uint8 status, note, velocity;
    };

    static int channelOf (const HeldNote& held) noexcept;
    void repaintKeyFromAnyThread (int note);
    void timerCallback() override;
    void selectCustomFont (juce::Graphics& g);
    void drawKeyLetter (int note, juce::Graphics& g, juce::Rectangle<float> area, float trim);
    StateImageSet* imageSetFor (int note, bool allowTopC);

    std::map<int, juce::String> keyLabels;
    juce::Colour playOverlayColour { 0x80ffa500 };
    juce::Colour arrowHoverColour { 0xffffffff }, arrowPushedColour { 0xffffffff }, arrowBorderColour { 0xff828182 };
    std::map<int, juce::KeyPress> keyLetters;
    int keyLetterOctave = 6;
    bool sustain = false;
    juce::Array<HeldNote> heldNotes; // room for every note on every channel, made at construction
    BrenmarkKeyboardListener* owner = nullptr;
    bool keyImageMode = false, transparentBackground = false;
    std::unique_ptr<StateImageSet> keyImages[12];
    std::unique_ptr<StateImageSet> topCImage;
    std::atomic<bool> repaintAllPending { false };

    JUCE_DECLARE_NON_COPYABLE (MyKeyboardComponent)
};
