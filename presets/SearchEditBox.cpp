/*
 * Layers a one-line editor, a hint label and a clear button in one component, and keeps exactly
 * one of hint and button visible. User edits arrive through the editor's listener callback and
 * programmatic ones through SetText; both end in UpdateHint, which derives visibility from the
 * editor's text, the only state.
 */
#include "presets/SearchEditBox.h"

namespace
{
constexpr int clearImageSize = 15;

/** A round disc with a white diagonal cross, clearImageSize pixels square. */
juce::Image makeClearImage (juce::uint32 discArgb)
{
    // Cleared to transparent, so the corners outside the disc let the editor show through.
    juce::Image image (juce::Image::ARGB, clearImageSize, clearImageSize, true);
    juce::Graphics g (image);
    const auto size = (float) clearImageSize;

    g.setColour (juce::Colour (discArgb));
    g.fillEllipse (0.0f, 0.0f, size, size);

    // The cross spans 30% to 70% of the side: 4.5 to 10.5 for 15 pixels.
    const float a = size * 0.3f, b = size * 0.7f;
    g.setColour (juce::Colours::white);
    g.drawLine (a, a, b, b, 1.6f);
    g.drawLine (a, b, b, a, 1.6f);
    return image;
}
} // namespace

SearchEditBox::SearchEditBox()
{
    editor.setMultiLine (false);
    editor.setReturnKeyStartsNewLine (false);
    editor.setReadOnly (false);
    editor.setScrollbarsShown (true);
    editor.setCaretVisible (true);
    editor.setPopupMenuEnabled (true);
    editor.setColour (juce::TextEditor::backgroundColourId, juce::Colour (0xffbcbcbc));
    editor.setText ({}, false);
    editor.setBounds (0, 0, 150, 24);
    editor.setWantsKeyboardFocus (true);
    editor.setSelectAllWhenFocused (true);
    editor.setMouseCursor (juce::MouseCursor::IBeamCursor);
    addAndMakeVisible (editor);

    juce::Font hintFont (15.0f);
    hintFont.setTypefaceStyle ("Italic");
    hint.setFont (hintFont);
    hint.setJustificationType (juce::Justification::centredLeft);
    hint.setEditable (false, false, false);
    hint.setColour (juce::Label::textColourId, juce::Colour (0xff7a7a7a));
    hint.setBounds (0, 0, 150, 24);
    // The hint lies over the whole editor, so clicks must pass through it to give the editor
    // focus.
    hint.setInterceptsMouseClicks (false, false);
    addAndMakeVisible (hint);

    clearButton.setTooltip ("Clear Search");
    clearButton.setImages (false, true, true,
                           makeClearImage (0xff797979), 1.0f, juce::Colours::transparentBlack,
                           makeClearImage (0xffbe1e2d), 1.0f, juce::Colours::transparentBlack,
                           makeClearImage (0xff630c0d), 1.0f, juce::Colours::transparentBlack);
    clearButton.setButtonText ({});
    clearButton.setBounds (130, 4, clearImageSize, clearImageSize);
    // Added hidden, because the text starts empty.
    addChildComponent (clearButton);
    clearButton.addListener (this);

    // Triggers resized(), which replaces the provisional child bounds set above.
    setSize (150, 24);
    editor.addListener (this);
}

SearchEditBox::~SearchEditBox()
{
    editor.removeListener (this);
    clearButton.removeListener (this);
}

void SearchEditBox::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (0xff323e44));
}

void SearchEditBox::resized()
{
    const int w = getWidth(), h = getHeight();
    editor.setBounds (0, 0, w, h);
    hint.setBounds (0, 0, w, h);

    // Keeps a 4 pixel right margin and shrinks the button when space is short: width 150 gives 15
    // at x = 131, width 10 gives 6 at x = 0, and width 4 or less gives 0.
    const int clearWidth = juce::jmin (w - juce::jmin (w, 4), clearImageSize);
    clearButton.setBounds (w - 4 - clearWidth, 0, clearWidth, h);
}

void SearchEditBox::SetText (const juce::String& text, bool notify)
{
    editor.setText (text, notify);
    UpdateHint();
}

void SearchEditBox::textEditorTextChanged (juce::TextEditor&)
{
    UpdateHint();
}

void SearchEditBox::UpdateHint()
{
    // Spaces count as text, so they hide the hint too.
    const bool empty = editor.isEmpty();
    hint.setVisible (empty);
    clearButton.setVisible (! empty);
}

void SearchEditBox::buttonClicked (juce::Button* button)
{
    // Notifies, so the editor's listeners learn that the search text is gone.
    if (button == &clearButton)
        SetText ({}, true);
}
