// The loading animation: its four built-in pictures, the tick that advances
// the twinkling stars and the moving floor, and the painting of the scene.
#include "widgets/EightiesAnimation.h"

#include <juce_dsp/juce_dsp.h>

#include <cmath>
#include <initializer_list>

namespace
{
//==============================================================================
// The pictures are SVG documents with the view box 0 0 784 468, built as text
// here and parsed by LoadArt. Each covers the whole view box, so stretching a
// picture's bounds into a rectangle places the view box there.

constexpr int artWidth = 784;
constexpr int artHeight = 468;

juce::String svgDocument (const juce::String& rootId, const juce::String& body)
{
    juce::String text;
    text << "<svg xmlns=\"http://www.w3.org/2000/svg\"";

    if (rootId.isNotEmpty())
        text << " id=\"" << rootId << "\"";

    text << " width=\"" << artWidth << "\" height=\"" << artHeight
         << "\" viewBox=\"0 0 " << artWidth << " " << artHeight << "\">" << body << "</svg>";
    return text;
}

juce::String number (float value)
{
    return juce::String (value, 2);
}

juce::String polygon (std::initializer_list<juce::Point<float>> points, const juce::String& fill)
{
    juce::String text ("<polygon points=\"");
    const char* separator = "";

    for (auto p : points)
    {
        text << separator << number (p.x) << "," << number (p.y);
        separator = " ";
    }

    return text + "\" fill=\"" + fill + "\"/>";
}

// Picture 1: the night sky, one radial gradient over the whole view box.
juce::String backgroundPicture()
{
    return svgDocument ("background_gradient",
                        "<defs><radialGradient id=\"sky\" gradientUnits=\"userSpaceOnUse\" cx=\"392\" cy=\"300\" r=\"520\">"
                        "<stop offset=\"0\" stop-color=\"#3b1d5e\"/>"
                        "<stop offset=\"0.55\" stop-color=\"#170d30\"/>"
                        "<stop offset=\"1\" stop-color=\"#04020b\"/>"
                        "</radialGradient></defs>"
                        "<rect x=\"0\" y=\"0\" width=\"784\" height=\"468\" fill=\"url(#sky)\"/>");
}

// Picture 2: the floor's perspective lines, thin red wedges fanning from the
// vanishing point at the top centre to the bottom edge.
juce::String floorPicture()
{
    constexpr int numLines = 17;
    constexpr float topHalfWidth = 0.3f, bottomHalfWidth = 0.8f;
    const float apex = (float) artWidth * 0.5f;

    juce::String body ("<g id=\"art\">");

    for (int i = 0; i < numLines; ++i)
    {
        const auto x = bottomHalfWidth + (float) i * ((float) artWidth - 2.0f * bottomHalfWidth) / (float) (numLines - 1);

        body << polygon ({ { apex - topHalfWidth, 0.0f }, { apex + topHalfWidth, 0.0f },
                           { x + bottomHalfWidth, (float) artHeight }, { x - bottomHalfWidth, (float) artHeight } },
                         "#e0102a");
    }

    return svgDocument ({}, body + "</g>");
}

// Picture 3: small light grey four-pointed stars scattered over the upper
// half, at fixed places (a small linear congruential sequence).
juce::String starsPicture()
{
    constexpr int numStars = 64;
    juce::uint32 seed = 0x2545f491;

    auto next = [&seed] (float low, float high)
    {
        seed = seed * 1664525u + 1013904223u;
        return low + (high - low) * (float) (seed >> 8) / (float) (1u << 24);
    };

    // A transparent frame keeps the picture's bounds at the full view box.
    juce::String body ("<g id=\"Stars\"><rect x=\"0\" y=\"0\" width=\"784\" height=\"468\" fill=\"none\"/>");

    for (int i = 0; i < numStars; ++i)
    {
        const auto cx = next (6.0f, (float) artWidth - 6.0f);
        const auto cy = next (4.0f, (float) artHeight * 0.5f - 4.0f);
        const auto outer = next (1.5f, 4.0f);
        const auto inner = outer * 0.3f;

        body << polygon ({ { cx, cy - outer }, { cx + inner, cy - inner }, { cx + outer, cy }, { cx + inner, cy + inner },
                           { cx, cy + outer }, { cx - inner, cy + inner }, { cx - outer, cy }, { cx - inner, cy - inner } },
                         "#ccc");
    }

    return svgDocument ({}, body + "</g>");
}

// Picture 4: the centrepiece, a striped setting sun behind grey mountains, an
// off-white road with dark red markings and a green palm, over a warm glow.
juce::String centrepiecePicture()
{
    juce::String body;
    body << "<defs><radialGradient id=\"glow\" gradientUnits=\"userSpaceOnUse\" cx=\"392\" cy=\"250\" r=\"400\">"
            "<stop offset=\"0\" stop-color=\"#ff7a3c\" stop-opacity=\"0.7\"/>"
            "<stop offset=\"1\" stop-color=\"#ff7a3c\" stop-opacity=\"0\"/>"
            "</radialGradient></defs>"
         << "<rect x=\"0\" y=\"0\" width=\"784\" height=\"468\" fill=\"url(#glow)\"/>"
         << "<circle cx=\"392\" cy=\"250\" r=\"160\" fill=\"#e8202a\"/>";

    // Dark bands across the lower half of the sun, thicker towards the bottom.
    for (int i = 0; i < 6; ++i)
    {
        const auto y = 260.0f + (float) i * 22.0f;
        const auto thickness = 3.0f + (float) i * 2.0f;
        const auto halfChord = std::sqrt (juce::jmax (0.0f, 160.0f * 160.0f - (y - 250.0f) * (y - 250.0f)));
        body << "<rect x=\"" << number (392.0f - halfChord) << "\" y=\"" << number (y)
             << "\" width=\"" << number (2.0f * halfChord) << "\" height=\"" << number (thickness) << "\" fill=\"#7a0a0a\"/>";
    }

    body << polygon ({ { 40, 360 }, { 170, 230 }, { 260, 300 }, { 360, 200 }, { 470, 320 }, { 560, 240 }, { 744, 360 } }, "#2c3646")
         << polygon ({ { 170, 230 }, { 200, 260 }, { 185, 262 }, { 160, 240 } }, "#8a8f98")
         << polygon ({ { 360, 200 }, { 400, 244 }, { 378, 246 }, { 350, 212 } }, "#8a8f98")
         << polygon ({ { 560, 240 }, { 600, 266 }, { 580, 268 }, { 552, 250 } }, "#8a8f98")
         << "<rect x=\"40\" y=\"356\" width=\"704\" height=\"8\" fill=\"#f3efe2\"/>"
         << polygon ({ { 372, 364 }, { 412, 364 }, { 560, 468 }, { 224, 468 } }, "#3a3f47")
         << polygon ({ { 389, 372 }, { 395, 372 }, { 398, 392 }, { 386, 392 } }, "#8b0000")
         << polygon ({ { 384, 408 }, { 400, 408 }, { 406, 440 }, { 378, 440 } }, "#8b0000")
         << "<path d=\"M 640 364 C 648 320 652 280 646 236 L 654 236 C 662 280 658 320 650 364 Z\" fill=\"#5a3a22\"/>"
         << polygon ({ { 650, 236 }, { 600, 220 }, { 570, 250 }, { 610, 232 } }, "#1f9a4a")
         << polygon ({ { 650, 236 }, { 700, 216 }, { 736, 246 }, { 694, 230 } }, "#1f9a4a")
         << polygon ({ { 650, 236 }, { 620, 196 }, { 626, 180 }, { 640, 206 } }, "#1f9a4a")
         << polygon ({ { 650, 236 }, { 686, 190 }, { 704, 192 }, { 664, 220 } }, "#1f9a4a");

    return svgDocument ({}, body);
}

std::unique_ptr<juce::Drawable> parsePicture (const juce::String& svgText)
{
    if (auto xml = juce::parseXML (svgText))
        return juce::Drawable::createFromSVG (*xml);

    return {};
}

// Draws a picture stretched into an area; nothing for a missing picture or an
// empty area (a zero-sized target has no usable transform).
void drawStretched (juce::Graphics& g, const juce::Drawable* art, juce::Rectangle<float> area)
{
    if (art != nullptr && ! area.isEmpty())
        art->drawWithin (g, area, juce::RectanglePlacement::stretchToFit, 1.0f);
}

constexpr float fourPi = juce::MathConstants<float>::twoPi * 2.0f;
const juce::Colour nearLineColour (0xff8b0000);
const juce::Colour farLineColour (0xffff0000);
} // namespace

//==============================================================================
EightiesAnimation::EightiesAnimation() = default;

EightiesAnimation::~EightiesAnimation()
{
    stopTimer (timerId);
}

bool EightiesAnimation::LoadArt()
{
    backgroundArt = parsePicture (backgroundPicture());
    floorArt = parsePicture (floorPicture());
    starsArt = parsePicture (starsPicture());
    centrepieceArt = parsePicture (centrepiecePicture());

    artLoaded = backgroundArt != nullptr && floorArt != nullptr && starsArt != nullptr && centrepieceArt != nullptr;
    return artLoaded;
}

void EightiesAnimation::startTimerWhenArtLoaded()
{
    if (! artLoaded)
        LoadArt();

    // Without the art nothing moves.
    if (artLoaded)
        startTimer (timerId, timerPeriodMs);
}

void EightiesAnimation::Start()
{
    running = true;
    startTimerWhenArtLoaded();
}

void EightiesAnimation::SetDriving (bool on)
{
    driving = on;

    if (on)
        startTimerWhenArtLoaded();
    else if (! running)
        stopTimer (timerId);
}

//==============================================================================
float EightiesAnimation::opacityForPhase (float phase) noexcept
{
    // The rational approximation only holds within -pi .. pi; beyond it the
    // value grows without bound and the opacity would stick at 1.
    auto x = std::fmod (phase, juce::MathConstants<float>::twoPi);

    if (x > juce::MathConstants<float>::pi)
        x -= juce::MathConstants<float>::twoPi;
    else if (x < -juce::MathConstants<float>::pi)
        x += juce::MathConstants<float>::twoPi;

    return juce::jlimit (0.2f, 1.0f, std::abs (juce::dsp::FastMathApproximations::sin (x)));
}

EightiesAnimation::TickState EightiesAnimation::advance (TickState s, bool running, bool driving) noexcept
{
    if (driving)
    {
        ++s.tickCount;
        s.lineSpacing += 0.05f;

        if (s.tickCount > 5)
        {
            s.lineSpacing = 1.0f;
            s.tickCount = 0;
        }
    }

    if (driving || running)
    {
        // Two full turns of the stars (which turn by phase / 2) bring the
        // scene back to where it was, so the phase wraps there.
        s.phase += phaseStep;

        if (s.phase >= fourPi)
            s.phase -= fourPi;
    }

    if (running)
        s.starsOpacity = opacityForPhase (s.phase);

    return s;
}

std::vector<int> EightiesAnimation::floorLineRows (int height, float lineSpacing)
{
    std::vector<int> rows;
    auto y = (float) (height / 2);

    for (int i = 1;; ++i)
    {
        rows.push_back ((int) y);

        if (y >= (float) height)
            break;

        y += (float) i * 1.5f * lineSpacing;
    }

    return rows;
}

void EightiesAnimation::timerCallback (int id)
{
    if (id != timerId)
        return;

    state = advance (state, running, driving);

    starsTransform = {};

    if (starsArt != nullptr)
    {
        const auto artW = (float) starsArt->getWidth();
        const auto artH = (float) starsArt->getHeight();

        if (driving)
            starsTransform = juce::AffineTransform::rotation (state.phase / 2.0f, artW / 2.0f, artH / 2.0f);

        // Stretch horizontally only, to the component's width.
        if (artW > 0.0f)
        {
            const auto scale = (float) getWidth() / artW;
            starsTransform = juce::AffineTransform (starsTransform.mat00 * scale, starsTransform.mat01 * scale, starsTransform.mat02 * scale,
                                                    starsTransform.mat10, starsTransform.mat11, starsTransform.mat12);
        }
    }

    repaint();
}

//==============================================================================
void EightiesAnimation::paint (juce::Graphics& g)
{
    const auto w = getWidth();
    const auto h = getHeight();
    const auto half = h / 2;
    const auto lowerHeight = h - half;

    drawStretched (g, backgroundArt.get(), { 0.0f, 0.0f, (float) w, (float) h });
    drawStretched (g, floorArt.get(), { 0.0f, (float) half, (float) w, (float) lowerHeight });

    if (starsArt != nullptr && w > 0 && half > 0 && ! starsTransform.isSingularity())
    {
        juce::Graphics::ScopedSaveState saved (g);
        g.reduceClipRegion (0, 0, w, half);
        starsArt->draw (g, state.starsOpacity, starsTransform);
    }

    for (auto row : floorLineRows (h, state.lineSpacing))
    {
        const auto proportion = lowerHeight > 0 ? (float) (row - half) / (float) lowerHeight : 0.0f;
        g.setColour (nearLineColour.interpolatedWith (farLineColour, proportion));
        g.fillRect (0, row, w, 1);
    }

    drawStretched (g, centrepieceArt.get(), { (float) (w / 2 - 144), (float) (half - 187), 288.0f, 207.0f });
}
