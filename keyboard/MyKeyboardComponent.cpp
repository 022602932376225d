/*
 * Draws an on-screen keyboard's keys from skin pictures or from colours, and keeps the list of
 * held notes that links playing to drawing. Note changes arrive through handleNoteOn and
 * handleNoteOff, which report to the owner, edit heldNotes and ask for a repaint; the paint
 * methods then read the list back to lay the play overlay over held keys. Several threads may
 * reach that list, so access to it relies on the note state's lock. While sustain is on, releases
 * leave the list as it is, and SetSustain (false) later sends the entries through handleNoteOff.
 * LoadSkin chooses between pictures and colours, and labels and key letters go over either.
 */
#include "keyboard/MyKeyboardComponent.h"

#include "core/formats/VarConversion.h"
#include "widgets/OxComponent.h"

namespace
{
// 128 notes on 16 channels make 2048 entries. handleNoteOn refuses a note already held on its
// channel, so the list cannot need more.
constexpr int maxHeldNotes = 128 * 16;

const char* const pitchClassNames[12] = { "C", "C-sharp", "D", "D-sharp", "E", "F",
                                          "F-sharp", "G", "G-sharp", "A", "A-sharp", "B" };

// The text is read as hexadecimal ARGB, so the alpha digits matter: "ff202020" is an opaque dark
// grey, while "202020" has alpha 00 and is fully transparent.
juce::Colour parseColour (const juce::var& value)
{
    return juce::Colour ((juce::uint32) value.toString().getHexValue32());
}
} // namespace

MyKeyboardComponent::MyKeyboardComponent (MyMidiKeyboardState& stateToUse, int orientationToUse)
    : MyMidiKeyboardComponent (stateToUse, orientationToUse)
{
    heldNotes.ensureStorageAllocated (maxHeldNotes);
}

MyKeyboardComponent::~MyKeyboardComponent() = default;

//==============================================================================
juce::uint8 MyKeyboardComponent::NoteOnVelocityByte (float velocity) noexcept
{
    // Velocity 0.5 gives 63.5 and so 64; 0.003 gives 0.381, which rounds to 0 and is lifted to 1.
    return (juce::uint8) juce::jlimit (1, 127, juce::roundToInt (velocity * 127.0f));
}

// The low four bits of the status hold the channel less one: 0x99 gives 9 + 1 = 10. Statuses from
// 0xf0 up carry no channel and give 0, which matches no note that handleNoteOn accepts.
int MyKeyboardComponent::channelOf (const HeldNote& held) noexcept
{
    return held.status >= 0xf0 ? 0 : (held.status & 0x0f) + 1;
}

// Matches on channel and note together. handleNoteOn relies on this to keep a second entry for the
// same pair out of the list.
bool MyKeyboardComponent::IsNoteHeld (int channel, int note) const
{
    const juce::ScopedLock sl (state.getLock());

    for (const auto& held : heldNotes)
        if (held.note == note && channelOf (held) == channel)
            return true;

    return false;
}

// Ignores the channel, because one key on screen stands for its note on every channel. The drawing
// methods use this form.
bool MyKeyboardComponent::IsNoteNumberHeld (int note) const
{
    const juce::ScopedLock sl (state.getLock());

    for (const auto& held : heldNotes)
        if (held.note == note)
            return true;

    return false;
}

int MyKeyboardComponent::GetNumHeldNotes() const
{
    const juce::ScopedLock sl (state.getLock());
    return heldNotes.size();
}

void MyKeyboardComponent::handleNoteOn (MyMidiKeyboardState* source, int channel, int note, float velocity)
{
    // A held note records its channel in a status byte: a channel outside
    // 1..16 would be taken for another one, and no note-off of its own
    // could ever release it.
    if (channel < 1 || channel > 16 || note < 0 || note > 127 || IsNoteHeld (channel, note))
        return;

    // The owner hears of the note before it joins the list, so a count taken inside KeyboardNoteOn
    // does not include it yet.
    if (owner != nullptr)
        owner->KeyboardNoteOn (source, channel, note, velocity);

    // Room for every note of every channel was made at construction, and a
    // note held on a channel is never added twice.
    if ((sustain || owner != nullptr) && heldNotes.size() < maxHeldNotes)
        heldNotes.add ({ (juce::uint8) (0x90 | (channel - 1)), (juce::uint8) note,
                         NoteOnVelocityByte (velocity) });

    repaintKeyFromAnyThread (note);
}

// With sustain on, a release is neither reported nor taken out of the list: the entry waits for
// SetSustain (false), which comes back through this method with the flag already cleared.
void MyKeyboardComponent::handleNoteOff (MyMidiKeyboardState* source, int channel, int note, float velocity)
{
    if (! IsNoteNumberHeld (note))
        return;

    if (! sustain)
    {
        if (owner != nullptr)
            owner->KeyboardNoteOff (source, channel, note, velocity);

        const juce::ScopedLock sl (state.getLock());

        for (int i = 0; i < heldNotes.size(); ++i)
        {
            const auto& held = heldNotes.getReference (i);

            if (held.note == note && channelOf (held) == channel)
            {
                // Stopping after the first match is enough, since the list holds a channel and
                // note pair once at most. It also means the loop never uses its index or reference
                // after the removal has shifted the entries.
                heldNotes.remove (i);
                break;
            }
        }
    }

    repaintKeyFromAnyThread (note);
}

void MyKeyboardComponent::repaintKeyFromAnyThread (int note)
{
    // Off the message thread no component is touched: the timer repaints.
    if (OxComponent::IsMessageThread())
        repaintNote (note);
    else
        repaintAllPending = true;
}

// The exchange reads and clears the flag in one step, so a request set by another thread just
// afterwards survives until the next tick. The request does not say which key changed, hence the
// repaint of the whole component.
void MyKeyboardComponent::timerCallback()
{
    MyMidiKeyboardComponent::timerCallback();

    if (repaintAllPending.exchange (false))
        repaint();
}

void MyKeyboardComponent::SetSustain (bool on)
{
    if (sustain == on)
        return;

    // The flag has to change before the loop below: handleNoteOff reports and removes a note only
    // when it finds sustain off.
    sustain = on;

    if (on)
        return;

    {
        // handleNoteOff takes this lock again, which works because a JUCE critical section is
        // re-entrant. Holding it across the loop keeps other threads from adding or removing notes
        // between two releases.
        const juce::ScopedLock sl (state.getLock());

        // Walks backwards because each handleNoteOff shortens the list. The size is checked again
        // on every round, in case more than one entry has gone since the last.
        for (int i = heldNotes.size(); --i >= 0;)
        {
            if (i >= heldNotes.size())
                continue;

            // A copy, not a reference: handleNoteOff removes this very entry from the array while
            // its values are still in use.
            const auto held = heldNotes.getUnchecked (i);
            handleNoteOff (nullptr, channelOf (held), held.note, 0.0f);
        }

        heldNotes.clearQuick();
    }

    repaint();
}

//==============================================================================
void MyKeyboardComponent::SetKeyLabel (int note, const juce::String& text)
{
    keyLabels[note] = text;
    repaint();
}

void MyKeyboardComponent::RemoveKeyLabel (int note)
{
    keyLabels.erase (note);
    repaint();
}

void MyKeyboardComponent::ClearKeyLabels()
{
    keyLabels.clear();
    repaint();
}

// A key without a label gives an empty string, which the drawing methods treat as nothing to draw.
juce::String MyKeyboardComponent::GetKeyLabel (int note) const
{
    const auto found = keyLabels.find (note);
    return found != keyLabels.end() ? found->second : juce::String();
}

// The mapping is recorded twice: keyLetters serves the drawing, and the base class's table serves
// the playing. Both must change together, or a key would show a letter that plays something else.
// The base class fills in its default map without coming through here, so those default letters
// are not drawn.
void MyKeyboardComponent::SetKeyMapping (const juce::KeyPress& key, int noteOffset)
{
    keyLetters[noteOffset] = key;
    setKeyPressForNote (key, noteOffset);
    repaint();
}

void MyKeyboardComponent::RemoveKeyMapping (int noteOffset)
{
    keyLetters.erase (noteOffset);
    removeKeyPressForNote (noteOffset);
    repaint();
}

// Both octaves move together, so a letter stays on the key it plays. With octave 5, the letter
// mapped to offset 4 is drawn on note 5 * 12 + 4 = 64.
void MyKeyboardComponent::SetKeyPressBaseOctave (int octave)
{
    keyLetterOctave = octave;
    setKeyPressBaseOctave (octave);
    repaint();
}

// Gives an offset from the base octave's C, not a note number; the map is sorted, so its last
// entry is the highest. With no mappings this gives 0 and GetLowestMappedNote gives 128, so lowest
// above highest tells a caller that there are none.
int MyKeyboardComponent::GetHighestMappedNote() const
{
    return keyLetters.empty() ? 0 : keyLetters.rbegin()->first;
}

int MyKeyboardComponent::GetLowestMappedNote() const
{
    return keyLetters.empty() ? 128 : keyLetters.begin()->first;
}

//==============================================================================
void MyKeyboardComponent::LoadSkin (SkinDescription& skin)
{
    // A skin without entries (no skin loaded) changes nothing.
    if (skin.GetTree().getChildWithName ("Sections").getNumChildren() == 0)
        return;

    for (auto& image : keyImages)
        image.reset();

    topCImage.reset();
    keyImageMode = false;

    bool whiteKeysLoaded = true;

    for (int pitchClass = 0; pitchClass < 12; ++pitchClass)
    {
        keyImages[pitchClass] = std::make_unique<StateImageSet> (this);
        // Loaded into its own variable, so that an earlier failure does not short-circuit the
        // loading of the later pitch classes.
        const bool loaded = keyImages[pitchClass]->LoadFromSkin (skin, pitchClassNames[pitchClass]);

        if (! IsBlackKey (pitchClass))
            whiteKeysLoaded = whiteKeysLoaded && loaded;
    }

    topCImage = std::make_unique<StateImageSet> (this);
    // The load stands to the left of the && so that it runs even when a white key has failed.
    keyImageMode = topCImage->LoadFromSkin (skin, "topC") && whiteKeysLoaded;

    const auto get = [&skin] (const char* section, const char* longKey, const char* shortKey)
    {
        return skin.GetProperty (section, longKey, shortKey);
    };

    setScrollButtonsVisible (get ("Shapes", "showArrowButtons", "showab").toString() == "yes");

    // A missing, zero, negative or non-numeric value leaves the present setting alone, so a skin
    // may give just some of the shapes.
    const auto applyNumber = [] (const juce::var& value, auto setter)
    {
        if (! value.isVoid() && (double) value > 0.0)
            setter ((double) value);
    };

    applyNumber (get ("Shapes", "whiteKeyWidth", "wkwidth"), [this] (double v) { setKeyWidth ((float) v); });
    applyNumber (get ("Shapes", "blackKeyWidthRatio", "bkwr"), [this] (double v) { setBlackNoteWidthProportion ((float) v); });
    applyNumber (get ("Shapes", "blackKeyLengthRatio", "bklr"), [this] (double v) { setBlackNoteLengthProportion ((float) v); });
    applyNumber (get ("Shapes", "scrollbuttonWidth", "sbw"), [this] (double v) { setScrollButtonWidth (VarConversion::TruncateToInt (v)); });

    const char* const both = "ColorsUsedWithSkinOrColorMode";
    const char* const colourOnly = "ColorsOnlyUsedInColorOnlyMode";

    playOverlayColour = parseColour (get (both, "playOverlayColor", "playcolor"));
    setColour (keySeparatorLineColourId, parseColour (get (both, "keySepLineColor", "kslcolor")));
    setColour (textLabelColourId, parseColour (get (both, "textLabelColor", "tlcolor")));
    blackKeyTextColour = parseColour (get (both, "blackKeytextLabelColor", "bktlcolor"));
    setColour (upDownButtonBackgroundColourId, parseColour (get (both, "upDownButtonBackColor", "butbackcolor")));
    setColour (upDownButtonArrowColourId, parseColour (get (both, "upDownButtonArrowColor", "arrowcolor")));
    arrowHoverColour = parseColour (get (both, "upDownButtonArrowColorHover", "arrowcolorHover"));
    arrowPushedColour = parseColour (get (both, "upDownButtonArrowColorPushed", "arrowcolorPushed"));
    arrowBorderColour = parseColour (get (both, "upDownButtonArrowBorder", "arrowborder"));
    setColour (whiteNoteColourId, parseColour (get (colourOnly, "whiteNotecolor", "wncolor")));
    setColour (blackNoteColourId, parseColour (get (colourOnly, "blackNotecolor", "bncolor")));
    setColour (mouseOverKeyOverlayColourId, parseColour (get (colourOnly, "mouseOverColor", "mocolor")));
    setColour (keyDownOverlayColourId, parseColour (get (colourOnly, "KeyDownOverColor", "kdocolor")));
    transparentBackground = get (both, "transparentBackground", "transb").toString() == "yes";

    // setColour may already have called colourChanged while transparentBackground still held its
    // former value. This last call settles the opacity once both are known.
    colourChanged();
}

//==============================================================================
void MyKeyboardComponent::mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel)
{
    // The base class is not called, so without a target the wheel does nothing. The target is not
    // owned: whoever sets it must clear it before that component goes away.
    if (wheelTarget != nullptr)
        wheelTarget->mouseWheelMove (e, wheel);
}

// An opaque component promises to cover its whole area. PaintBackground keeps that promise in both
// modes: with this condition met it fills with black behind pictures, or with an opaque white-key
// colour.
void MyKeyboardComponent::colourChanged()
{
    setOpaque (! transparentBackground && findColour (whiteNoteColourId).isOpaque());
    repaint();
}

void MyKeyboardComponent::PaintBackground (juce::Graphics& g)
{
    if (keyImageMode)
    {
        if (! transparentBackground)
            g.fillAll (juce::Colours::black);
    }
    else
    {
        g.fillAll (findColour (whiteNoteColourId));
    }
}

// Replaces the base class's names on the C keys: a key shows text only if it was given a label.
juce::String MyKeyboardComponent::getWhiteNoteText (int note)
{
    return GetKeyLabel (note);
}

// The top C picture is for a C that ends the range: with a range of 36 to 84, note 84 gets it
// while 72 uses the ordinary C. Before a skin has been loaded the result is null, so callers check
// it.
StateImageSet* MyKeyboardComponent::imageSetFor (int note, bool allowTopC)
{
    if (allowTopC && note % 12 == 0 && note == getRangeEnd() && topCImage != nullptr)
        return topCImage.get();

    return keyImages[note % 12].get();
}

void MyKeyboardComponent::selectCustomFont (juce::Graphics& g)
{
    if (customFont != nullptr)
        g.setFont (*customFont);
}

// Turns the note back into an offset from the base octave, the key of keyLetters. Notes below that
// octave have no letter. A key code of 0 means no real key, so nothing is drawn for it either.
void MyKeyboardComponent::drawKeyLetter (int note, juce::Graphics& g, juce::Rectangle<float> area, float trim)
{
    if (! showKeyLetters || note < 12 * keyLetterOctave)
        return;

    const auto found = keyLetters.find (note - 12 * keyLetterOctave);

    if (found == keyLetters.end() || found->second.getKeyCode() == 0)
        return;

    const auto text = found->second.getTextDescription();
    // The trim is limited to the key's height, so a very short key does not end up with a negative
    // one.
    g.drawText (text, area.withTrimmedBottom (juce::jmin (trim, area.getHeight())), juce::Justification::centredBottom, true);
}

// Paints in layers: picture or colour, play overlay, label, separator, then the key letter on top.
// isDown comes from the note state while held comes from heldNotes, so a sustained note keeps its
// overlay after its key has gone up.
void MyKeyboardComponent::drawWhiteNote (int note, juce::Graphics& g, juce::Rectangle<float> area,
                                         bool isDown, bool isOver, juce::Colour lineColour, juce::Colour textColour)
{
    selectCustomFont (g);
    const bool held = IsNoteNumberHeld (note);

    if (keyImageMode)
    {
        // Picture 2 is the pressed state, 1 the hovered and 0 the resting one; pressed wins over
        // hovered.
        if (auto* images = imageSetFor (note, true))
            images->Draw (g, isDown ? 2 : (isOver ? 1 : 0), getOrientation() == verticalKeyboardFacingRight,
                          juce::MathConstants<float>::halfPi, area.toNearestInt());
    }
    else
    {
        // A resting key starts from a fully transparent colour, so the background already painted
        // shows through as the key itself.
        auto c = isDown ? findColour (keyDownOverlayColourId) : juce::Colour (0x00ffffff);

        if (isOver)
            c = c.overlaidWith (findColour (mouseOverKeyOverlayColourId));

        // A note both down and held gets this overlay a second time, so a translucent colour looks
        // denser on it.
        if (held)
            c = c.overlaidWith (findColour (keyDownOverlayColourId));

        g.setColour (c);
        g.fillRect (area);
    }

    if (held)
    {
        g.setColour (playOverlayColour);
        g.fillRect (area);
    }

    const auto label = GetKeyLabel (note);

    if (label.isNotEmpty())
    {
        g.setColour (textColour);
        g.setFont (juce::Font (juce::jmin (12.0f, getKeyWidth() * 0.9f)).withHorizontalScale (0.8f));

        switch (getOrientation())
        {
            case verticalKeyboardFacingLeft: g.drawText (label, area.reduced (2.0f), juce::Justification::centredLeft, false); break;
            case verticalKeyboardFacingRight: g.drawText (label, area.reduced (2.0f), juce::Justification::centredRight, false); break;
            default: g.drawText (label, area.withTrimmedLeft (1.0f).withTrimmedBottom (2.0f), juce::Justification::centredBottom, false); break;
        }
    }

    if (! lineColour.isTransparent())
    {
        g.setColour (lineColour);

        switch (getOrientation())
        {
            case verticalKeyboardFacingLeft: g.fillRect (area.withHeight (1.0f)); break;
            case verticalKeyboardFacingRight: g.fillRect (area.withTrimmedTop (area.getHeight() - 1.0f)); break;
            default: g.fillRect (area.withWidth (1.0f)); break;
        }

        // Separators lie on each key's low-note side, so the last key needs one more on its far
        // side. For a key from x = 100 to 120, the expanded area ends at 121 and the strip covers
        // 120 to 121, where a next key would have begun.
        if (note == getRangeEnd())
        {
            switch (getOrientation())
            {
                case verticalKeyboardFacingLeft: g.fillRect (area.expanded (0.0f, 1.0f).removeFromBottom (1.0f)); break;
                case verticalKeyboardFacingRight: g.fillRect (area.expanded (0.0f, 1.0f).removeFromTop (1.0f)); break;
                default: g.fillRect (area.expanded (1.0f, 0.0f).removeFromRight (1.0f)); break;
            }
        }
    }

    drawKeyLetter (note, g, area, 2.0f);
}

void MyKeyboardComponent::drawBlackNote (int note, juce::Graphics& g, juce::Rectangle<float> area,
                                         bool isDown, bool isOver, juce::Colour noteFillColour)
{
    selectCustomFont (g);
    const bool held = IsNoteNumberHeld (note);

    if (keyImageMode)
    {
        if (auto* images = imageSetFor (note, false))
            images->Draw (g, isDown ? 2 : (isOver ? 1 : 0), getOrientation() == verticalKeyboardFacingRight,
                          juce::MathConstants<float>::halfPi, area.toNearestInt());
    }
    else
    {
        // The overlay is mixed into the fill beforehand, because the base method knows about
        // pressed and hovered keys but not about held ones.
        const auto fill = held ? noteFillColour.overlaidWith (findColour (keyDownOverlayColourId)) : noteFillColour;
        MyMidiKeyboardComponent::drawBlackNote (note, g, area, isDown, isOver, fill);
    }

    if (held)
    {
        g.setColour (playOverlayColour);
        g.fillRect (area);
    }

    const auto label = GetKeyLabel (note);
    // Set even without a label, since drawKeyLetter below draws in the current colour.
    g.setColour (blackKeyTextColour);

    if (label.isNotEmpty())
        g.drawText (label, area.toNearestInt(), juce::Justification::centredBottom, true);

    drawKeyLetter (note, g, area, 5.0f);
}

void MyKeyboardComponent::drawUpDownButton (juce::Graphics& g, int w, int h, bool isMouseOver, bool isButtonPressed, bool movesOctavesUp)
{
    g.fillAll (findColour (upDownButtonBackgroundColourId));

    // The arrow is 60% of the button's width and centred: a button 20 wide and 100 high gives
    // length 12, with its base at x = 4 from y = 44 to 56 and its tip at (16, 50).
    const float length = 0.6f * (float) w;
    const float x = ((float) w - length) / 2.0f;
    const float midY = (float) h / 2.0f;

    juce::Path triangle;

    if (movesOctavesUp)
        triangle.addTriangle (x, midY - length / 2.0f, x, midY + length / 2.0f, x + length, midY);
    else
        triangle.addTriangle (x + length, midY - length / 2.0f, x + length, midY + length / 2.0f, x, midY);

    if (getOrientation() != horizontalKeyboard)
    {
        // Turning about the triangle's own centre, which is also the button's, changes its
        // direction without moving it off the middle.
        const auto centre = triangle.getBounds().getCentre();
        triangle.applyTransform (juce::AffineTransform::rotation (juce::MathConstants<float>::halfPi, centre.x, centre.y));
    }

    g.setColour (isButtonPressed ? arrowPushedColour : (isMouseOver ? arrowHoverColour : findColour (upDownButtonArrowColourId)));
    g.fillPath (triangle);
    g.setColour (arrowBorderColour);
    g.strokePath (triangle, juce::PathStrokeType (2.0f));
}
