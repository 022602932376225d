// The look and feel's instance, palette, colour tables and geometry. The
// fonts are in OxLookAndFeelFonts.cpp, the built-in art in OxLookAndFeelArt.cpp,
// the drawing operations in OxLookAndFeelDrawing.cpp.
#include "widgets/OxLookAndFeel.h"

// Set by GetInstance and cleared by the destructor, so the static functions agree on whether an
// instance exists.
OxLookAndFeel* OxLookAndFeel::instance = nullptr;

//==============================================================================
OxLookAndFeel* OxLookAndFeel::GetInstance()
{
    if (instance == nullptr)
    {
        instance = new OxLookAndFeel();
        juce::LookAndFeel::setDefaultLookAndFeel (instance);

        // Typefaces resolved by the previous default (which cannot map the
        // names this system lacks) are looked up again through this one.
        juce::Typeface::clearTypefaceCache();
    }

    return instance;
}

OxLookAndFeel* OxLookAndFeel::GetInstanceWithoutCreating() noexcept
{
    return instance;
}

void OxLookAndFeel::DeleteInstance()
{
    // Deleting null does nothing. The destructor clears the pointer, so a later GetInstance builds
    // a new instance.
    delete instance;
}

OxLookAndFeel::OxLookAndFeel()
{
    setColours();
    fillNamedColours();

   #if JUCE_MAC
    menuFont = juce::Font ("Arial Unicode MS", 17.0f, juce::Font::plain);
   #else
    menuFont = juce::Font (defaultSansName, 15.0f, juce::Font::plain);
   #endif
    comboFont = juce::Font (defaultSansName, 14.0f, juce::Font::plain);
    // JUCE puts this family in wherever a font asks for the generic sans-serif name.
    setDefaultSansSerifTypefaceName (defaultSansName);

    createArt();
    createCloseButtonImages();
}

OxLookAndFeel::~OxLookAndFeel()
{
    // Another look and feel may have become the default since, and that one must stay. Passing
    // null makes JUCE fall back to its own, so no component reaches this object through the
    // default.
    if (&juce::LookAndFeel::getDefaultLookAndFeel() == this)
        juce::LookAndFeel::setDefaultLookAndFeel (nullptr);

    if (instance == this)
        instance = nullptr;

    // Typefaces found through this look and feel (embedded fonts among them)
    // are not kept for the next one.
    juce::Typeface::clearTypefaceCache();
}

//==============================================================================
void OxLookAndFeel::setColours()
{
    const juce::Colour lightGrey (Palette::lightGrey);
    const juce::Colour midGrey (Palette::midGrey);
    const juce::Colour darkGrey (Palette::darkGrey);
    const juce::Colour outlineGrey (Palette::outlineGrey);
    const juce::Colour panel (Palette::panel);
    const juce::Colour accent (Palette::accent);
    const juce::Colour ink (Palette::ink);
    const juce::Colour white (juce::Colours::white);

    using namespace juce;

    // Entries written as plain numbers do not follow the palette: changing ink leaves the combo
    // box text and arrow at 0xff000000.
    const std::pair<int, Colour> table[] =
    {
        { Toolbar::backgroundColourId,                            Colour (0xff24192f) },
        { ListBox::backgroundColourId,                            panel },
        { ListBox::outlineColourId,                               outlineGrey },
        { ListBox::textColourId,                                  Colour (0xffa188b9) },
        { TreeView::backgroundColourId,                           Colour (0xff252525) },
        { TextButton::buttonColourId,                             lightGrey },
        { TextButton::buttonOnColourId,                           accent },
        { TextButton::textColourOffId,                            ink },
        { TextButton::textColourOnId,                             ink },
        { DrawableButton::textColourOnId,                         accent },
        { ResizableWindow::backgroundColourId,                    panel },
        { DocumentWindow::textColourId,                           ink },
        { AlertWindow::backgroundColourId,                        outlineGrey },
        { AlertWindow::textColourId,                              white },
        { AlertWindow::outlineColourId,                           ink },
        { Label::textColourId,                                    white },
        { Label::textWhenEditingColourId,                         ink },
        { TableHeaderComponent::textColourId,                     lightGrey },
        { TableHeaderComponent::backgroundColourId,               panel },
        { TableHeaderComponent::outlineColourId,                  Colour (0xff664f7d) },
        { TableHeaderComponent::highlightColourId,                Colour (0xff898958) },
        { ComboBox::backgroundColourId,                           Colour (0xff323232) },
        { ComboBox::textColourId,                                 Colour (0xff000000) },
        { ComboBox::outlineColourId,                              white },
        { ComboBox::buttonColourId,                               Colour (0xff7a7a7a) },
        { ComboBox::arrowColourId,                                Colour (0xff000000) },
        { ComboBox::focusedOutlineColourId,                       Colour (0xff5a5a5a) },
        { PopupMenu::backgroundColourId,                          Colour (0xff323232) },
        { PopupMenu::textColourId,                                white },
        { PopupMenu::headerTextColourId,                          white },
        { PopupMenu::highlightedBackgroundColourId,               accent },
        { PopupMenu::highlightedTextColourId,                     white },
        { TextEditor::backgroundColourId,                         lightGrey },
        { TextEditor::textColourId,                               ink },
        { TextEditor::highlightColourId,                          accent },
        { TextEditor::highlightedTextColourId,                    ink },
        { TextEditor::outlineColourId,                            darkGrey },
        { TextEditor::focusedOutlineColourId,                     outlineGrey },
        { FileBrowserComponent::currentPathBoxBackgroundColourId, lightGrey },
        { FileBrowserComponent::currentPathBoxTextColourId,       ink },
        { FileBrowserComponent::filenameBoxBackgroundColourId,    lightGrey },
        { FileBrowserComponent::filenameBoxTextColourId,          ink },
        { ScrollBar::backgroundColourId,                          panel },
        { ScrollBar::thumbColourId,                               outlineGrey },
        { TabbedComponent::backgroundColourId,                    panel },
        { BubbleComponent::backgroundColourId,                    panel.withAlpha ((uint8) 0xcc) },
        { BubbleComponent::outlineColourId,                       outlineGrey },
        { TooltipWindow::textColourId,                            midGrey },
        { ProgressBar::backgroundColourId,                        lightGrey },
        { ProgressBar::foregroundColourId,                        accent },

        // Our own ids: dialog body, title bars and title text.
        { dialogBodyColourId,                                     panel },
        { titleBarActiveColourId,                                 accent },
        { titleTextColourId,                                      ink },
        { titleBarInactiveColourId,                               Colour (0xff56566b) },
    };

    // The base class constructor has already filled in LookAndFeel_V4's colours; these replace
    // them id by id, and an id not listed keeps the base colour. A repeated id would take its last
    // entry.
    for (const auto& [id, colour] : table)
        setColour (id, colour);
}

void OxLookAndFeel::fillNamedColours()
{
    // Hover, pushed and focused share the accent fill, and one outline entry serves both hover and
    // pushed. Keys must match the lookups letter by letter, capitals included, as GetNamedColour
    // compares them exactly.
    namedColours =
    {
        { "button-normal",                       juce::Colour (Palette::outlineGrey) },
        { "button-hover",                        juce::Colour (Palette::accent) },
        { "button-pushed",                       juce::Colour (Palette::accent) },
        { "button-focused",                      juce::Colour (Palette::accent) },
        { "button-outline-normal",               juce::Colour (0xff555555) },
        { "button-outline-hover-pushed",         juce::Colour (0xff000000) },
        { "button-outline-focused-normal",       juce::Colour (0xff808080) },
        { "button-outline-focused-hover-pushed", juce::Colour (0xff000000) },
        { "button-text-normal",                  juce::Colour (Palette::ink) },
        { "button-text-hover",                   juce::Colour (Palette::ink) },
        { "button-text-pushed",                  juce::Colour (Palette::ink) },
        { "button-text-disabled",                juce::Colour (0xff808080) },
    };
}

juce::Colour OxLookAndFeel::GetNamedColour (const juce::String& key) const
{
    // A find leaves the map untouched, where operator[] would insert the key and could not be used
    // in a const method. A misspelt key gives transparent black, so whatever is drawn with it does
    // not show.
    const auto found = namedColours.find (key);
    return found != namedColours.end() ? found->second : juce::Colour();
}

//==============================================================================
juce::Rectangle<int> OxLookAndFeel::PlaceTooltip (float layoutWidth, float layoutHeight,
                                                  juce::Point<int> pointer, juce::Rectangle<int> parentArea)
{
    // Truncated, not rounded: a layout of 100.6 by 17.2 gives 114 by 23. With the pointer at (700,
    // 100) in an 800 by 600 area at the origin, x is 700 - 126 = 574 and y is 100 + 6 = 106.
    const auto w = (int) (layoutWidth + 14.0f);
    const auto h = (int) (layoutHeight + 6.0f);

    // The tooltip opens towards the centre on each axis; a pointer exactly on a centre line counts
    // as left of it or above it.
    const auto x = pointer.x > parentArea.getCentreX() ? pointer.x - (w + 12) : pointer.x + 24;
    const auto y = pointer.y > parentArea.getCentreY() ? pointer.y - (h + 6) : pointer.y + 6;

    // Moves a box that sticks out back inside, and shrinks one larger than the area.
    return juce::Rectangle<int> (x, y, w, h).constrainedWithin (parentArea);
}

juce::TextLayout OxLookAndFeel::LayoutTooltipText (const juce::String& text, juce::Colour colour)
{
    constexpr float fontHeight = 17.0f;
    constexpr float maxWidth = 400.0f;

    juce::AttributedString s;
    s.setJustification (juce::Justification::centred);
    s.append (text, juce::Font (fontHeight, juce::Font::plain), colour);

    juce::TextLayout layout;
    // Balancing makes the lines about equally long, so a wrapped text does not end in a single
    // short word; the layout can therefore be well narrower than the limit.
    layout.createLayoutWithBalancedLineLengths (s, maxWidth);
    return layout;
}

int OxLookAndFeel::ComboPopupMinimumWidth (int boxWidth, float longestItemWidth)
{
    // A box of 120 gives 118 when the longest item is 80 wide and 131 when it is 130.2. Rounding
    // up keeps a fraction of a pixel from cutting into the text.
    return juce::jmax (boxWidth - 2, (int) std::ceil (longestItemWidth));
}

juce::String OxLookAndFeel::LongestItemText (const juce::ComboBox& box)
{
    juce::String longest;

    // Counts characters, not pixels, so no font is needed; of "iiii" and "WWW" the first wins. A
    // box without items gives an empty string.
    for (int i = 0; i < box.getNumItems(); ++i)
    {
        const auto text = box.getItemText (i);

        if (text.length() > longest.length())
            longest = text;
    }

    return longest;
}

juce::Rectangle<int> OxLookAndFeel::ComboArrowBounds (int boxWidth, int boxHeight, juce::Rectangle<int> artSize)
{
    // A box of 120 by 24 with art of 30 by 21 gives a width of 24, x = 96 and y = 12 - 10 = 2.
    // Each height is halved on its own; halving the difference would give 1. Art taller than the
    // box by 2 or more gets a negative y.
    const auto w = artSize.getWidth() - 6;
    const auto h = artSize.getHeight();
    return { boxWidth - w, boxHeight / 2 - h / 2, w, h };
}

juce::Path OxLookAndFeel::TabShape (int width, int height, int tabIndex, int numTabs)
{
    // Serves as both radius and overhang, and the two must match: a smaller overhang would leave
    // part of the unwanted curve inside the tab.
    constexpr float corner = 5.0f;
    const auto w = (float) width;
    const auto h = (float) height;

    // For an 80 by 24 tab, the first shape spans x 0 to 85 and y 0 to 29, the last x -5 to 80; the
    // extra curves fall outside the tab and need clipping to its bounds to stay hidden. A single
    // tab has index 0 and takes the first branch, so only its left corner is rounded.
    juce::Path p;

    // The rounded rectangle reaches 5 pixels past the tab on the sides that
    // should look square, so only one corner shows rounded.
    if (tabIndex == 0)
        p.addRoundedRectangle (0.0f, 0.0f, w + corner, h + corner, corner);
    else if (tabIndex == numTabs - 1)
        p.addRoundedRectangle (-corner, 0.0f, w + corner, h + corner, corner);
    else
        p.addRectangle (0.0f, 0.0f, w, h);

    return p;
}
