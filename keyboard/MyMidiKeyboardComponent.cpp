/*
 * Lays out, draws and plays a piano keyboard against a shared note state. Mouse and computer-key
 * input becomes noteOn and noteOff calls on that state; the state's listener callbacks just raise
 * a flag, and a timer compares the state with what is drawn and repaints the keys that differ.
 * KeyPosition is the base of the geometry, and both drawing and hit testing go through it, so a
 * key is played where it is seen. The setters that change the geometry end in resized, which works
 * out the scroll offset again. Subclasses change the look and the input through the virtual
 * drawing and mouse hooks.
 */
#include "keyboard/MyMidiKeyboardComponent.h"

#include <cmath>

namespace
{
constexpr int whiteNotes[] = { 0, 2, 4, 5, 7, 9, 11 };
constexpr int blackNotes[] = { 1, 3, 6, 8, 10 };
// One slot per pointer, so several fingers can each hold a key. updateNoteUnderMouse ignores
// sources with a higher index.
constexpr int numMouseSources = 32;

// Letters are stored and compared in upper case: on Linux a key event
// carries the typed character ('a'), elsewhere the key's code ('A').
juce::KeyPress normalised (const juce::KeyPress& key)
{
    const int code = key.getKeyCode();

    // Just a to z are changed; a key such as the semicolon passes through as it is. Modifiers and
    // text character are kept.
    if (code >= 'a' && code <= 'z')
        return juce::KeyPress (code - 'a' + 'A', key.getModifiers(), key.getTextCharacter());

    return key;
}
} // namespace

//==============================================================================
class MyMidiKeyboardComponent::UpDownButton : public juce::Button
{
public:
    UpDownButton (MyMidiKeyboardComponent& keyboard, int step)
        : juce::Button ({}), owner (keyboard), delta (step)
    {
    }

    void clicked() override
    {
        // Integer division truncates towards zero: from 0 the down button stays at 0.
        auto note = owner.getLowestVisibleKey();
        // Goes to the nearest C in the direction of travel. From 62, down gives 61 / 12 = 5, so
        // 60, and up gives 5 + 1 = 6, so 72. From 60, down gives 59 / 12 = 4, so 48.
        // setLowestVisibleKey then limits the result to the range.
        note = delta < 0 ? (note - 1) / 12 : note / 12 + 1;
        owner.setLowestVisibleKey (note * 12);
    }

    using juce::Button::clicked;

    void paintButton (juce::Graphics& g, bool isOver, bool isDown) override
    {
        owner.drawUpDownButton (g, getWidth(), getHeight(), isOver, isDown, delta > 0);
    }

private:
    MyMidiKeyboardComponent& owner;
    int delta;
};

//==============================================================================
MyMidiKeyboardComponent::MyMidiKeyboardComponent (MyMidiKeyboardState& stateToUse, int orientationToUse)
    : state (stateToUse),
      orientation (orientationToUse == 1 || orientationToUse == 2 ? orientationToUse : horizontalKeyboard)
{
    scrollDown = std::make_unique<UpDownButton> (*this, -1);
    scrollUp = std::make_unique<UpDownButton> (*this, 1);
    // Added without being shown: resized decides whether each arrow is visible.
    addChildComponent (*scrollDown);
    addChildComponent (*scrollUp);

    // The default map: the 17 characters and the terminating zero.
    int note = 0;

    for (char c : "awsedftgyhujkolp;")
        setKeyPressForNote (juce::KeyPress (c, 0, 0), note++);

    // -1 means no key. The slots must exist before the first mouse event, because they are read
    // without a bounds check.
    mouseOverNotes.insertMultiple (0, -1, numMouseSources);
    mouseDownNotes.insertMultiple (0, -1, numMouseSources);

    // A virtual call in a constructor reaches this class's own version, even when a subclass
    // overrides it.
    colourChanged();
    setWantsKeyboardFocus (true);
    state.addListener (this);
    // Changes made through the listener callbacks show up within about 50 ms.
    startTimer (50);
}

MyMidiKeyboardComponent::~MyMidiKeyboardComponent()
{
    state.removeListener (this);
}

//==============================================================================
juce::Range<float> MyMidiKeyboardComponent::KeyPosition (int midiNoteNumber, float width, float ratio) noexcept
{
    const float notePos[] = { 0.0f, 1.0f - ratio * 0.6f,
                              1.0f, 2.0f - ratio * 0.4f,
                              2.0f,
                              3.0f, 4.0f - ratio * 0.7f,
                              4.0f, 5.0f - ratio * 0.5f,
                              5.0f, 6.0f - ratio * 0.3f,
                              6.0f };

    const int octave = midiNoteNumber / 12;
    const int note = midiNoteNumber % 12;
    const float start = (float) octave * 7.0f * width + notePos[note] * width;
    const float length = IsBlackKey (note) ? ratio * width : width;
    return { start, start + length };
}

juce::Range<float> MyMidiKeyboardComponent::getKeyPosition (int midiNoteNumber, float targetKeyWidth) const
{
    return KeyPosition (midiNoteNumber, targetKeyWidth, blackNoteWidthRatio);
}

// Moves the position so that the start of the range lies at 0 when nothing is scrolled; xOffset
// then shifts everything back by the scrolled distance. With width 20 and a range from 36, note 60
// is at 280, or at 140 once xOffset is 140.
juce::Range<float> MyMidiKeyboardComponent::getKeyPos (int midiNoteNumber) const
{
    return getKeyPosition (midiNoteNumber, keyWidth) - xOffset - getKeyPosition (rangeStart, keyWidth).getStart();
}

// The long side of a key, which runs across the keyboard: the height when horizontal, the width
// when vertical.
float MyMidiKeyboardComponent::getWhiteNoteLength() const noexcept
{
    return orientation == horizontalKeyboard ? (float) getHeight() : (float) getWidth();
}

float MyMidiKeyboardComponent::getBlackNoteLength() const noexcept
{
    return getWhiteNoteLength() * blackNoteLengthRatio;
}

// Facing left, low notes are at the top and black keys grow from the right edge. Facing right, low
// notes are at the bottom, so the position is mirrored: in a height of 700, a key from 0 to 20
// gets y = 680. Black keys then grow from the left edge.
juce::Rectangle<float> MyMidiKeyboardComponent::getRectangleForKey (int note) const
{
    const auto pos = getKeyPos (note);
    const auto x = pos.getStart();
    const auto w = pos.getLength();

    if (IsBlackKey (note))
    {
        const auto length = getBlackNoteLength();

        switch (orientation)
        {
            case verticalKeyboardFacingLeft: return { (float) getWidth() - length, x, length, w };
            case verticalKeyboardFacingRight: return { 0.0f, (float) getHeight() - x - w, length, w };
            default: return { x, 0.0f, w, length };
        }
    }

    switch (orientation)
    {
        case verticalKeyboardFacingLeft: return { 0.0f, x, (float) getWidth(), w };
        case verticalKeyboardFacingRight: return { 0.0f, (float) getHeight() - x - w, (float) getWidth(), w };
        default: return { x, 0.0f, w, (float) getHeight() };
    }
}

MyMidiKeyboardComponent::NoteAndVelocity MyMidiKeyboardComponent::getNoteAndVelocityAtPosition (juce::Point<float> pos, bool includeChildren)
{
    // Points outside the component, or hidden behind something else, hit no key.
    if (! reallyContains (pos, includeChildren))
        return { -1, 0.0f };

    auto p = pos;

    if (orientation != horizontalKeyboard)
    {
        // Turns the point into the horizontal layout: x runs along the keyboard from the low end,
        // and y runs from the edge where the black keys start. Facing left, that makes x the old y
        // and y the distance from the right edge; facing right, x is the distance from the bottom
        // and y the old x.
        p = { p.y, p.x };

        if (orientation == verticalKeyboardFacingLeft)
            p = { p.x, (float) getWidth() - p.y };
        else
            p = { (float) getHeight() - p.x, p.y };
    }

    return remappedXYToNote (p + juce::Point<float> (xOffset, 0.0f));
}

// Expects x with xOffset added, and takes it off again before comparing with getKeyPos. Gives note
// -1 when no key in the range is hit.
MyMidiKeyboardComponent::NoteAndVelocity MyMidiKeyboardComponent::remappedXYToNote (juce::Point<float> pos) const
{
    const auto blackNoteLength = getBlackNoteLength();

    // Black keys overlap the white ones, so they are tried first, and just within their own
    // length.
    if (pos.y < blackNoteLength)
    {
        // Starts at the C at or below the range: a range from 41 starts at 36, and the range check
        // drops 36 to 40.
        for (int octaveStart = 12 * (rangeStart / 12); octaveStart <= rangeEnd; octaveStart += 12)
            for (auto offset : blackNotes)
            {
                const int note = octaveStart + offset;

                // The velocity grows from 0 at the black-key edge to 1 at the key's own front end.
                // At y = 35, a black key 70 long gives 0.5, while a white key 100 long gives 0.35.
                if (rangeStart <= note && note <= rangeEnd && getKeyPos (note).contains (pos.x - xOffset))
                    return { note, juce::jmax (0.0f, pos.y / blackNoteLength) };
            }
    }

    for (int octaveStart = 12 * (rangeStart / 12); octaveStart <= rangeEnd; octaveStart += 12)
        for (auto offset : whiteNotes)
        {
            const int note = octaveStart + offset;

            if (rangeStart <= note && note <= rangeEnd && getKeyPos (note).contains (pos.x - xOffset))
                return { note, juce::jmax (0.0f, pos.y / getWhiteNoteLength()) };
        }

    return { -1, 0.0f };
}

//==============================================================================
void MyMidiKeyboardComponent::setVelocity (float newVelocity, bool useMousePosition)
{
    velocitySetting = juce::jlimit (0.0f, 1.0f, newVelocity);
    useMousePositionForVelocity = useMousePosition;
}

void MyMidiKeyboardComponent::setMidiChannel (int midiChannelNumber)
{
    if (midiChannel != midiChannelNumber)
    {
        // The keys must be released before the channel changes: resetAnyKeysInUse sends its
        // note-offs on midiChannel, and on the new channel they would not end the notes begun on
        // the old one.
        resetAnyKeysInUse();
        midiChannel = juce::jlimit (1, 16, midiChannelNumber);
    }
}

void MyMidiKeyboardComponent::setMidiChannelsToDisplay (int midiChannelMask)
{
    midiInChannelMask = midiChannelMask;
    // Another mask can change which keys count as down without any note changing, so the next
    // timer tick is made to compare them all.
    stateChanged = true;
}

// The ends are limited to 0..127 but not swapped, so the caller passes the lower one first.
// firstKey is brought into the new range before resized uses it.
void MyMidiKeyboardComponent::setAvailableRange (int lowestNote, int highestNote)
{
    lowestNote = juce::jlimit (0, 127, lowestNote);
    highestNote = juce::jlimit (0, 127, highestNote);

    if (rangeStart != lowestNote || rangeEnd != highestNote)
    {
        rangeStart = lowestNote;
        rangeEnd = highestNote;
        firstKey = juce::jlimit ((float) rangeStart, (float) rangeEnd, firstKey);
        resized();
    }
}

void MyMidiKeyboardComponent::setLowestVisibleKey (int noteNumber)
{
    setLowestVisibleKeyFloat ((float) noteNumber);
}

void MyMidiKeyboardComponent::setLowestVisibleKeyFloat (float noteNumber)
{
    // A scroll by a key width that is no number (the module sets the widths)
    // moves nothing: the key is made an int below.
    if (std::isnan (noteNumber))
        return;

    noteNumber = juce::jlimit ((float) rangeStart, (float) rangeEnd, noteNumber);

    if (noteNumber != firstKey)
    {
        const bool hasMoved = (int) firstKey != (int) noteNumber;
        firstKey = noteNumber;

        if (hasMoved)
            sendChangeMessage();

        resized();
    }
}

void MyMidiKeyboardComponent::setKeyWidth (float widthInPixels)
{
    // The width comes from the module or the skin: only a finite positive one
    // lays the keys out (key positions are made ints).
    if (std::isfinite (widthInPixels) && widthInPixels > 0.0f && keyWidth != widthInPixels)
    {
        keyWidth = widthInPixels;
        resized();
    }
}

void MyMidiKeyboardComponent::setBlackNoteLengthProportion (float ratio)
{
    if (blackNoteLengthRatio != ratio)
    {
        blackNoteLengthRatio = ratio;
        resized();
    }
}

// The ratio affects where black keys start as well as how wide they are, since KeyPosition uses it
// for both.
void MyMidiKeyboardComponent::setBlackNoteWidthProportion (float ratio)
{
    if (blackNoteWidthRatio != ratio)
    {
        blackNoteWidthRatio = ratio;
        resized();
    }
}

void MyMidiKeyboardComponent::setScrollButtonWidth (int widthInPixels)
{
    if (widthInPixels > 0 && scrollButtonWidth != widthInPixels)
    {
        scrollButtonWidth = widthInPixels;
        resized();
    }
}

void MyMidiKeyboardComponent::setScrollButtonsVisible (bool newCanScroll)
{
    if (canScroll != newCanScroll)
    {
        canScroll = newCanScroll;
        resized();
    }
}

void MyMidiKeyboardComponent::setOrientation (int newOrientation)
{
    if (newOrientation != verticalKeyboardFacingLeft && newOrientation != verticalKeyboardFacingRight)
        newOrientation = horizontalKeyboard;

    if (orientation != newOrientation)
    {
        orientation = newOrientation;
        resized();
    }
}

void MyMidiKeyboardComponent::setOctaveForMiddleC (int octaveNumber)
{
    octaveNumForMiddleC = octaveNumber;
    repaint();
}

void MyMidiKeyboardComponent::setKeyPressBaseOctave (int newOctaveNumber)
{
    keyMappingOctave = newOctaveNumber;
}

// An offset has one key at most, so the former one goes first. keyPressNotes and keyPresses are
// parallel arrays: the entries at one index belong together, and additions and removals must touch
// both.
void MyMidiKeyboardComponent::setKeyPressForNote (const juce::KeyPress& key, int midiNoteOffsetFromC)
{
    removeKeyPressForNote (midiNoteOffsetFromC);
    keyPressNotes.add (midiNoteOffsetFromC);
    keyPresses.add (normalised (key));
}

void MyMidiKeyboardComponent::removeKeyPressForNote (int midiNoteOffsetFromC)
{
    // Backwards, so that a removal does not shift entries still to be visited.
    for (int i = keyPressNotes.size(); --i >= 0;)
    {
        if (keyPressNotes.getUnchecked (i) == midiNoteOffsetFromC)
        {
            keyPressNotes.remove (i);
            keyPresses.remove (i);
        }
    }
}

void MyMidiKeyboardComponent::clearKeyMappings()
{
    // Has to come before the arrays are emptied: keyStateChanged looks at mapped keys alone, so a
    // note still sounding would get no note-off once its key had left the list.
    resetAnyKeysInUse();
    keyPressNotes.clear();
    keyPresses.clear();
}

// Ends the notes this component started, from computer keys and from pointers, and leaves other
// notes in the state alone. Hover marks are cleared too. The note-offs use the current
// midiChannel, so callers run this before changing it.
void MyMidiKeyboardComponent::resetAnyKeysInUse()
{
    if (! keysPressed.isZero())
    {
        for (int i = 128; --i >= 0;)
            if (keysPressed[i])
                state.noteOff (midiChannel, i, 0.0f);

        keysPressed.clear();
    }

    for (int i = mouseDownNotes.size(); --i >= 0;)
    {
        const auto noteDown = mouseDownNotes.getUnchecked (i);

        if (noteDown >= 0)
        {
            state.noteOff (midiChannel, noteDown, 0.0f);
            mouseDownNotes.set (i, -1);
        }

        mouseOverNotes.set (i, -1);
    }
}

//==============================================================================
void MyMidiKeyboardComponent::PaintBackground (juce::Graphics& g)
{
    g.fillAll (findColour (whiteNoteColourId));
}

// White keys go first, then the shadow and the edge line, and the black keys last because they lie
// over their white neighbours.
void MyMidiKeyboardComponent::paint (juce::Graphics& g)
{
    PaintBackground (g);

    const auto mouseOver = [this] (int note) { return mouseOverNotes.contains (note); };

    for (int octave = 0; octave < 128; octave += 12)
        for (auto offset : whiteNotes)
        {
            // The last octave starts at 120 and would run to 131; the range check drops what lies
            // outside the keyboard, including everything above 127.
            const int note = octave + offset;

            if (rangeStart <= note && note <= rangeEnd)
                drawWhiteNote (note, g, getRectangleForKey (note), state.isNoteOnForChannels (midiInChannelMask, note),
                               mouseOver (note), findColour (keySeparatorLineColourId), findColour (textLabelColourId));
        }

    // The shadow where the black keys start, and a line along the other edge.
    const auto width = (float) getWidth();
    const auto height = (float) getHeight();
    const auto lastKey = getRectangleForKey (rangeEnd);
    const auto reach = orientation == horizontalKeyboard ? lastKey.getRight()
                                                         : (orientation == verticalKeyboardFacingLeft ? lastKey.getBottom()
                                                                                                     : height);
    const auto shadowColour = findColour (shadowColourId);

    if (! shadowColour.isTransparent())
    {
        juce::Point<float> from, to;

        if (orientation == verticalKeyboardFacingLeft)
        {
            from.x = width - 1.0f;
            to.x = width - 5.0f;
        }
        else if (orientation == verticalKeyboardFacingRight)
            to.x = 5.0f;
        else
            to.y = 5.0f;

        // The shadow fades to nothing over about 5 pixels, starting from the edge where the black
        // keys begin: top when horizontal, right when facing left, left when facing right.
        g.setGradientFill ({ shadowColour, from, shadowColour.withAlpha (0.0f), to, false });

        switch (orientation)
        {
            case verticalKeyboardFacingLeft: g.fillRect (width - 5.0f, 0.0f, 5.0f, reach); break;
            case verticalKeyboardFacingRight: g.fillRect (0.0f, height - reach, 5.0f, reach); break;
            default: g.fillRect (0.0f, 0.0f, reach, 5.0f); break;
        }
    }

    const auto lineColour = findColour (keySeparatorLineColourId);

    if (! lineColour.isTransparent())
    {
        g.setColour (lineColour);

        switch (orientation)
        {
            case verticalKeyboardFacingLeft: g.fillRect (0.0f, 0.0f, 1.0f, reach); break;
            case verticalKeyboardFacingRight: g.fillRect (width - 1.0f, height - reach, 1.0f, reach); break;
            default: g.fillRect (0.0f, height - 1.0f, reach, 1.0f); break;
        }
    }

    for (int octave = 0; octave < 128; octave += 12)
        for (auto offset : blackNotes)
        {
            const int note = octave + offset;

            if (rangeStart <= note && note <= rangeEnd)
                drawBlackNote (note, g, getRectangleForKey (note), state.isNoteOnForChannels (midiInChannelMask, note),
                               mouseOver (note), findColour (blackNoteColourId));
        }
}

// The key's body is the background already painted, so a resting key adds nothing but its text and
// lines. Pressed and hovered overlays are combined into one colour before filling.
void MyMidiKeyboardComponent::drawWhiteNote (int midiNoteNumber, juce::Graphics& g, juce::Rectangle<float> area,
                                             bool isDown, bool isOver, juce::Colour lineColour, juce::Colour textColour)
{
    auto c = juce::Colours::transparentWhite;

    if (isDown)
        c = findColour (keyDownOverlayColourId);

    if (isOver)
        c = c.overlaidWith (findColour (mouseOverKeyOverlayColourId));

    g.setColour (c);
    g.fillRect (area);

    const auto text = getWhiteNoteText (midiNoteNumber);

    if (text.isNotEmpty())
    {
        g.setColour (textColour);
        // The text shrinks with narrow keys: a key width of 10 gives a height of 9, and from about
        // 13.3 upwards it stays at 12.
        g.setFont (juce::Font (juce::jmin (12.0f, keyWidth * 0.9f)).withHorizontalScale (0.8f));

        switch (orientation)
        {
            case verticalKeyboardFacingLeft: g.drawText (text, area.reduced (2.0f), juce::Justification::centredLeft, false); break;
            case verticalKeyboardFacingRight: g.drawText (text, area.reduced (2.0f), juce::Justification::centredRight, false); break;
            default: g.drawText (text, area.withTrimmedLeft (1.0f).withTrimmedBottom (2.0f), juce::Justification::centredBottom, false); break;
        }
    }

    if (! lineColour.isTransparent())
    {
        g.setColour (lineColour);

        switch (orientation)
        {
            case verticalKeyboardFacingLeft: g.fillRect (area.withHeight (1.0f)); break;
            case verticalKeyboardFacingRight: g.fillRect (area.removeFromBottom (1.0f)); break;
            default: g.fillRect (area.withWidth (1.0f)); break;
        }

        // The other lines mark the low-note side of each key, so the end of the keyboard needs one
        // more, drawn just past the last key.
        if (midiNoteNumber == rangeEnd)
        {
            switch (orientation)
            {
                case verticalKeyboardFacingLeft: g.fillRect (area.expanded (0.0f, 1.0f).removeFromBottom (1.0f)); break;
                case verticalKeyboardFacingRight: g.fillRect (area.expanded (0.0f, 1.0f).removeFromTop (1.0f)); break;
                default: g.fillRect (area.expanded (1.0f, 0.0f).removeFromRight (1.0f)); break;
            }
        }
    }
}

void MyMidiKeyboardComponent::drawBlackNote (int, juce::Graphics& g, juce::Rectangle<float> area,
                                             bool isDown, bool isOver, juce::Colour noteFillColour)
{
    auto c = noteFillColour;

    if (isDown)
        c = c.overlaidWith (findColour (keyDownOverlayColourId));

    if (isOver)
        c = c.overlaidWith (findColour (mouseOverKeyOverlayColourId));

    g.setColour (c);
    g.fillRect (area);

    // A pressed key is drawn flat, with a plain outline in the fill colour. Returning here skips
    // the lighter raised face that a resting key gets.
    if (isDown)
    {
        g.setColour (noteFillColour);
        g.drawRect (area);
        return;
    }

    g.setColour (c.brighter());
    // The raised face leaves an eighth free on either side and at the front end. For a horizontal
    // key 16 by 80, it is 12 wide and 70 long, starting 2 in from the side.
    const auto sideIndent = 1.0f / 8.0f;
    const auto topIndent = 7.0f / 8.0f;
    const auto w = area.getWidth();
    const auto h = area.getHeight();

    switch (orientation)
    {
        case verticalKeyboardFacingLeft: g.fillRect (area.reduced (0.0f, h * sideIndent).removeFromRight (w * topIndent)); break;
        case verticalKeyboardFacingRight: g.fillRect (area.reduced (0.0f, h * sideIndent).removeFromLeft (w * topIndent)); break;
        default: g.fillRect (area.reduced (w * sideIndent, 0.0f).removeFromTop (h * topIndent)); break;
    }
}

// Names the C keys alone. With middle C set to octave 3, note 60 reads C3 and note 72 reads C4.
juce::String MyMidiKeyboardComponent::getWhiteNoteText (int midiNoteNumber)
{
    if (midiNoteNumber % 12 == 0)
        return juce::MidiMessage::getMidiNoteName (midiNoteNumber, true, true, octaveNumForMiddleC);

    return {};
}

void MyMidiKeyboardComponent::drawUpDownButton (juce::Graphics& g, int w, int h, bool isMouseOver, bool isButtonPressed, bool movesOctavesUp)
{
    g.fillAll (findColour (upDownButtonBackgroundColourId));

    // The angle is in full turns, clockwise from an arrow pointing right. Facing left, higher
    // notes are further down, so the up arrow takes a quarter turn to point down; facing right, it
    // takes three quarters to point up.
    float angle = 0.0f;

    switch (orientation)
    {
        case verticalKeyboardFacingLeft: angle = movesOctavesUp ? 0.25f : 0.75f; break;
        case verticalKeyboardFacingRight: angle = movesOctavesUp ? 0.75f : 0.25f; break;
        default: angle = movesOctavesUp ? 0.0f : 0.5f; break;
    }

    juce::Path path;
    path.addTriangle (0.0f, 0.0f, 0.0f, 1.0f, 1.0f, 0.5f);
    path.applyTransform (juce::AffineTransform::rotation (juce::MathConstants<float>::twoPi * angle, 0.5f, 0.5f));

    g.setColour (findColour (upDownButtonArrowColourId).withAlpha (isButtonPressed ? 1.0f : (isMouseOver ? 0.6f : 0.4f)));
    // Scales the unit triangle to the button with a margin of one pixel, keeping its proportions.
    g.fillPath (path, path.getTransformToScaleToFit (1.0f, 1.0f, (float) w - 2.0f, (float) h - 2.0f, true));
}

// Hooks for subclasses. Returning false from this one or from mouseDraggedToKey keeps the event
// from reaching updateNoteUnderMouse, so no note is played.
bool MyMidiKeyboardComponent::mouseDownOnKey (int, const juce::MouseEvent&) { return true; }
bool MyMidiKeyboardComponent::mouseDraggedToKey (int, const juce::MouseEvent&) { return true; }
void MyMidiKeyboardComponent::mouseUpOnKey (int, const juce::MouseEvent&) {}

//==============================================================================
void MyMidiKeyboardComponent::resized()
{
    auto w = getWidth();
    auto h = getHeight();

    if (w <= 0 || h <= 0)
        return;

    // From here on w is the length along the keyboard, whichever way it faces.
    if (orientation != horizontalKeyboard)
        std::swap (w, h);

    const auto kx2 = getKeyPos (rangeEnd).getEnd();

    if ((int) firstKey != rangeStart)
    {
        const auto kx1 = getKeyPos (rangeStart).getStart();

        // Both ends include the old xOffset, which cancels out in the difference. When the whole
        // range fits, there is no reason to stay scrolled, so the view goes back to the start.
        if (kx2 - kx1 <= (float) w)
        {
            firstKey = (float) rangeStart;
            sendChangeMessage();
            repaint();
        }
    }

    scrollDown->setVisible (canScroll && firstKey > (float) rangeStart);
    // Must be zero for the steps below: getKeyPos and remappedXYToNote then measure from the start
    // of the range rather than from the old scroll position.
    xOffset = 0.0f;

    if (canScroll)
    {
        // At most half the length each, so that the two arrows never overlap.
        const auto buttonWidth = juce::jmin (scrollButtonWidth, w / 2);
        auto r = getLocalBounds();

        if (orientation == horizontalKeyboard)
        {
            scrollDown->setBounds (r.removeFromLeft (buttonWidth));
            scrollUp->setBounds (r.removeFromRight (buttonWidth));
        }
        else if (orientation == verticalKeyboardFacingLeft)
        {
            scrollDown->setBounds (r.removeFromTop (buttonWidth));
            scrollUp->setBounds (r.removeFromBottom (buttonWidth));
        }
        else
        {
            scrollDown->setBounds (r.removeFromBottom (buttonWidth));
            scrollUp->setBounds (r.removeFromTop (buttonWidth));
        }

        const auto endOfLastKey = getKeyPos (rangeEnd).getEnd();
        // Finds the first key from which the rest of the range fits. With range 36 to 96, width
        // 20, black ratio 0.7 and w = 400, the range is 720 long; the point 320 hits black key 63,
        // so the result is 64. That key starts at 320, which leaves exactly 400 to show.
        const auto lastStartKey = remappedXYToNote ({ endOfLastKey - (float) w, 0.0f }).note + 1;

        if (lastStartKey >= 0 && (int) firstKey > lastStartKey)
        {
            firstKey = (float) juce::jlimit (rangeStart, rangeEnd, lastStartKey);
            sendChangeMessage();
        }

        // Uses the whole-number part, so the view always begins at the start of a key even while
        // firstKey holds a fraction.
        xOffset = getKeyPos ((int) firstKey).getStart();
    }
    else
    {
        firstKey = (float) rangeStart;
    }

    // Measured with the new xOffset: the up arrow is offered while the last key begins beyond the
    // visible length.
    scrollUp->setVisible (canScroll && getKeyPos (rangeEnd).getStart() > (float) w);
    repaint();
}

//==============================================================================
void MyMidiKeyboardComponent::repaintNote (int note)
{
    if (rangeStart <= note && note <= rangeEnd)
        repaint (getRectangleForKey (note).getSmallestIntegerContainer());
}

void MyMidiKeyboardComponent::updateNoteUnderMouse (const juce::MouseEvent& e, bool isDown)
{
    // The event may be relative to another component, so its position is converted first.
    updateNoteUnderMouse (e.getEventRelativeTo (this).position, isDown, e.source.getIndex());
}

// Carries one pointer from its old key to its new one. The hover mark always follows the pointer;
// notes change only when it is pressed on a different key or let go.
void MyMidiKeyboardComponent::updateNoteUnderMouse (juce::Point<float> pos, bool isDown, int source)
{
    if (source < 0 || source >= numMouseSources)
        return;

    const auto info = getNoteAndVelocityAtPosition (pos);
    const auto newNote = info.note;
    const auto oldNote = mouseOverNotes.getUnchecked (source);
    const auto oldNoteDown = mouseDownNotes.getUnchecked (source);
    // With position-based velocity, the setting acts as a scale: halfway along a key (0.5) with a
    // setting of 0.8 gives 0.4.
    const auto eventVelocity = useMousePositionForVelocity ? info.velocity * velocitySetting : velocitySetting;

    if (oldNote != newNote)
    {
        repaintNote (oldNote);
        repaintNote (newNote);
        mouseOverNotes.set (source, newNote);
    }

    if (isDown)
    {
        if (newNote != oldNoteDown)
        {
            if (oldNoteDown >= 0)
            {
                // The slot is emptied before the search below, which would otherwise find this
                // pointer's own entry and hold back the note-off.
                mouseDownNotes.set (source, -1);

                if (! mouseDownNotes.contains (oldNoteDown))
                    state.noteOff (midiChannel, oldNoteDown, eventVelocity);
            }

            // A key already held by another pointer is not struck again. This pointer's slot then
            // stays at -1, so letting go of it sends nothing.
            if (newNote >= 0 && ! mouseDownNotes.contains (newNote))
            {
                state.noteOn (midiChannel, newNote, eventVelocity);
                mouseDownNotes.set (source, newNote);
            }
        }
    }
    else if (oldNoteDown >= 0)
    {
        mouseDownNotes.set (source, -1);

        if (! mouseDownNotes.contains (oldNoteDown))
            state.noteOff (midiChannel, oldNoteDown, eventVelocity);
    }
}

void MyMidiKeyboardComponent::mouseMove (const juce::MouseEvent& e) { updateNoteUnderMouse (e, false); }
void MyMidiKeyboardComponent::mouseEnter (const juce::MouseEvent& e) { updateNoteUnderMouse (e, false); }
void MyMidiKeyboardComponent::mouseExit (const juce::MouseEvent& e) { updateNoteUnderMouse (e, false); }

void MyMidiKeyboardComponent::mouseDown (const juce::MouseEvent& e)
{
    const auto note = getNoteAndVelocityAtPosition (e.position).note;

    if (note >= 0 && mouseDownOnKey (note, e))
        updateNoteUnderMouse (e, true);
}

void MyMidiKeyboardComponent::mouseDrag (const juce::MouseEvent& e)
{
    const auto note = getNoteAndVelocityAtPosition (e.position).note;

    // Off the keys, or when the hook refuses, nothing is updated: the last key stays down until
    // the pointer reaches another one or is released.
    if (note >= 0 && mouseDraggedToKey (note, e))
        updateNoteUnderMouse (e, true);
}

void MyMidiKeyboardComponent::mouseUp (const juce::MouseEvent& e)
{
    // The note-off goes out before mouseUpOnKey runs, and it goes out even when the pointer is let
    // go away from the keys, where the hook is not called.
    updateNoteUnderMouse (e, false);

    const auto note = getNoteAndVelocityAtPosition (e.position).note;

    if (note >= 0)
        mouseUpOnKey (note, e);
}

void MyMidiKeyboardComponent::mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails& wheel)
{
    const auto amount = (orientation == horizontalKeyboard && wheel.deltaX != 0.0f)
                            ? wheel.deltaX
                            : (orientation == verticalKeyboardFacingLeft ? wheel.deltaY : -wheel.deltaY);

    // The amount is scaled by the key width and counted in keys. On a horizontal keyboard with
    // width 20, deltaY = 0.1 gives an amount of -0.1, which moves the first key from 60 to 62.
    setLowestVisibleKeyFloat (firstKey - amount * keyWidth);
}

//==============================================================================
bool MyMidiKeyboardComponent::keyPressed (const juce::KeyPress& key)
{
    // Claims mapped keys without playing them; keyStateChanged does the playing. The key is
    // normalised in the same way as the stored ones, or a typed lower-case letter would not match.
    return keyPresses.contains (normalised (key));
}

// Checks every mapped key against its present state instead of relying on which key caused the
// call. keysPressed remembers which notes are on, so auto-repeat does not strike a note again.
bool MyMidiKeyboardComponent::keyStateChanged (bool)
{
    bool used = false;

    for (int i = keyPresses.size(); --i >= 0;)
    {
        // With base octave 6, offset 4 is note 76. Mappings that land outside 0..127 are passed
        // over.
        const int note = 12 * keyMappingOctave + keyPressNotes.getUnchecked (i);

        if (note < 0 || note > 127)
            continue;

        if (IsKeyCurrentlyDown (keyPresses.getReference (i)))
        {
            if (! keysPressed[note])
            {
                keysPressed.setBit (note);
                state.noteOn (midiChannel, note, velocitySetting);
                used = true;
            }
        }
        else if (keysPressed[note])
        {
            keysPressed.clearBit (note);
            state.noteOff (midiChannel, note, 0.0f);
            used = true;
        }
    }

    return used;
}

void MyMidiKeyboardComponent::focusLost (FocusChangeType)
{
    // Without the focus, the component may not hear of the keys being let go, and their notes
    // would keep sounding.
    resetAnyKeysInUse();
}

void MyMidiKeyboardComponent::colourChanged()
{
    setOpaque (findColour (whiteNoteColourId).isOpaque());
    repaint();
}

//==============================================================================
void MyMidiKeyboardComponent::handleNoteOn (MyMidiKeyboardState*, int, int, float)
{
    stateChanged = true;
}

void MyMidiKeyboardComponent::handleNoteOff (MyMidiKeyboardState*, int, int, float)
{
    stateChanged = true;
}

void MyMidiKeyboardComponent::timerCallback()
{
    // The flag is cleared before the state is read. A change that arrives during the scan sets it
    // again and is picked up on the next tick; clearing it afterwards could lose that change.
    if (! stateChanged.exchange (false))
        return;

    for (int note = rangeStart; note <= rangeEnd; ++note)
    {
        const bool isOn = state.isNoteOnForChannels (midiInChannelMask, note);

        // Compares with what was last recorded as drawn, so just the keys that changed are
        // repainted. A note that starts and ends between two ticks causes no repaint here.
        if (keysCurrentlyDrawnDown[note] != isOn)
        {
            keysCurrentlyDrawnDown.setBit (note, isOn);
            repaintNote (note);
        }
    }
}
