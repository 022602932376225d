// The look and feel's built-in pictures: SVG documents for the combo-box
// arrow, the radio buttons and the checkbox slider, and the close button of
// window title bars.
#include "widgets/OxLookAndFeel.h"

namespace
{
//==============================================================================
// The SVG documents. Colours and coordinates are in the view box's units.

juce::String svgDocument (int width, int height, const juce::String& body)
{
    return "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" + juce::String (width) + "\" height=\"" + juce::String (height)
         + "\" viewBox=\"0 0 " + juce::String (width) + " " + juce::String (height) + "\">" + body + "</svg>";
}

// Combo-box arrow, 29 x 29: a grey square with a dark downward chevron; on
// hover the square sits inside a 2-unit yellow frame, pushed it turns yellow.
juce::String arrowPicture (const char* frame, const char* square)
{
    const juce::String chevron ("<polygon points=\"14.5,21.34 4.94,11.78 7.06,9.66 14.5,17.1 21.94,9.66 24.06,11.78\" fill=\"#010101\"/>");
    juce::String body;

    if (frame != nullptr)
        body << "<rect x=\"0\" y=\"0\" width=\"29\" height=\"29\" fill=\"" << frame << "\"/>"
             << "<rect x=\"2\" y=\"2\" width=\"25\" height=\"25\" fill=\"" << square << "\"/>";
    else
        body << "<rect x=\"0\" y=\"0\" width=\"29\" height=\"29\" fill=\"" << square << "\"/>";

    return svgDocument (29, 29, body + chevron);
}

// Radio button on, 15 x 15: a disc with a dark tick.
juce::String radioOnPicture (const char* disc)
{
    return svgDocument (15, 15,
                        juce::String ("<circle cx=\"7.5\" cy=\"7.5\" r=\"7.5\" fill=\"") + disc + "\"/>"
                        "<polyline points=\"5.06,7.13 6.94,9.06 10.13,5.69\" fill=\"none\" stroke=\"#060606\" "
                        "stroke-width=\"1\" stroke-miterlimit=\"10\"/>");
}

// Radio button off, 15 x 15: a dark disc inside a 1-unit ring (outer radius
// 7.5, inner 6.5).
juce::String radioOffPicture (const char* ring)
{
    return svgDocument (15, 15,
                        juce::String ("<circle cx=\"7.5\" cy=\"7.5\" r=\"7\" fill=\"#060606\"/>"
                                      "<circle cx=\"7.5\" cy=\"7.5\" r=\"7\" fill=\"none\" stroke=\"") + ring + "\" stroke-width=\"1\"/>");
}

// Checkbox slider, 31 x 17: an outer pill, an inner pill and a knob disc.
juce::String sliderPicture (const char* outer, const char* inner, const char* knobX, const char* knob)
{
    juce::String body;
    body << "<rect x=\"0\" y=\"0\" width=\"31\" height=\"17\" rx=\"8.5\" ry=\"8.5\" fill=\"" << outer << "\"/>"
         << "<rect x=\"1\" y=\"1\" width=\"29\" height=\"15\" rx=\"7.5\" ry=\"7.5\" fill=\"" << inner << "\"/>"
         << "<circle cx=\"" << knobX << "\" cy=\"8.5\" r=\"6\" fill=\"" << knob << "\"/>";
    return svgDocument (31, 17, body);
}

// A 29 x 29 close-button picture: a rounded square with a cross.
juce::Image makeClosePicture (juce::Colour face, juce::Colour cross)
{
    constexpr int size = 29;
    juce::Image image (juce::Image::ARGB, size, size, true, juce::SoftwareImageType());
    juce::Graphics g (image);

    g.setColour (face);
    g.fillRoundedRectangle (1.0f, 1.0f, size - 2.0f, size - 2.0f, 4.0f);
    g.setColour (juce::Colour (0xff010101));
    g.drawRoundedRectangle (1.0f, 1.0f, size - 2.0f, size - 2.0f, 4.0f, 1.0f);

    juce::Path crossPath;
    crossPath.startNewSubPath (9.5f, 9.5f);
    crossPath.lineTo (19.5f, 19.5f);
    crossPath.startNewSubPath (19.5f, 9.5f);
    crossPath.lineTo (9.5f, 19.5f);
    g.setColour (cross);
    g.strokePath (crossPath, juce::PathStrokeType (2.5f, juce::PathStrokeType::mitered, juce::PathStrokeType::rounded));

    return image;
}
} // namespace

//==============================================================================
void OxLookAndFeel::createArt()
{
    // Each set: the pictures of its states (normal, hover, pushed, disabled);
    // a state without one shows the normal picture.
    const auto radioTicked = radioOnPicture ("#fbe400");

    const juce::String sources[5][4] =
    {
        // Art::dropDownArrow
        { arrowPicture (nullptr, "#7a7a7a"), arrowPicture ("#f9e800", "#7a7a7a"), arrowPicture (nullptr, "#f9e800"), {} },
        // Art::radioOn
        { radioTicked, {}, {}, radioOnPicture ("#9e8f20") },
        // Art::radioOff
        { radioOffPicture ("#ffffff"), radioOffPicture ("#fbe400"), radioTicked, radioOffPicture ("#808285") },
        // Art::checkboxSliderOn
        { sliderPicture ("#373737", "#c747b2", "22.5", "#dcdcdc"), sliderPicture ("#ffd2fe", "#c747b2", "22.5", "#dcdcdc"), {}, {} },
        // Art::checkboxSliderOff
        { sliderPicture ("#373737", "#24192f", "8.5", "#79797a"), sliderPicture ("#ffd2fe", "#24192f", "8.5", "#79797a"), {}, {} },
    };

    // The texts stay with the look and feel: the drawable cache knows each
    // drawing by the address of its text.
    for (const auto& set : sources)
        for (const auto& text : set)
            artTexts.add (text);

    for (size_t i = 0; i < artSets.size(); ++i)
    {
        for (int state = 0; state < StateImageSet::numStates; ++state)
        {
            const auto& text = artTexts.getReference ((int) i * StateImageSet::numStates + state);

            if (text.isNotEmpty())
                artSets[i].SetStateImage (text.toRawUTF8(), text.getNumBytesAsUTF8(), state);
        }
    }
}

void OxLookAndFeel::createCloseButtonImages()
{
    closeNormal = makeClosePicture (juce::Colour (Palette::outlineGrey), juce::Colour (Palette::ink));
    closeOver = makeClosePicture (juce::Colour (Palette::accent), juce::Colour (Palette::ink));
    closeDown = makeClosePicture (juce::Colour (0xfff9e800), juce::Colour (Palette::ink));
}

StateImageSet& OxLookAndFeel::artSet (Art art)
{
    return artSets[juce::jlimit ((size_t) 0, artSets.size() - 1, (size_t) art)];
}

const StateImageSet& OxLookAndFeel::artSet (Art art) const
{
    return artSets[juce::jlimit ((size_t) 0, artSets.size() - 1, (size_t) art)];
}

bool OxLookAndFeel::HasArtState (Art art, int state) const
{
    return artSet (art).HasPicture (state, true);
}

juce::Rectangle<int> OxLookAndFeel::GetArtSize (Art art) const
{
    return artSet (art).GetFullBounds();
}

void OxLookAndFeel::DrawArt (juce::Graphics& g, Art art, int state, juce::Rectangle<int> area)
{
    artSet (art).Draw (g, state, false, 0.0f, area);
}
