#include "core/formats/SafeSvgReader.h"

#include "core/formats/SafeImageReader.h"
#include "core/formats/SvgChecker.h"
#include "core/formats/SvgDashes.h"
#include "core/formats/SvgXmlParser.h"
#include "core/formats/Utf8Text.h"

#include <cmath>
#include <limits>
#include <vector>

namespace
{
constexpr size_t maxSvgBytes = 16 * 1024 * 1024;

// Embedded pictures: the parser decodes each one and scales it to the size
// the <image> element gives, once per use.
constexpr int maxPictureSide = 8192;
constexpr juce::int64 maxPicturePixels = juce::int64 (1) << 24;
constexpr juce::int64 maxPicturePixelsPerDocument = juce::int64 (1) << 26;

// A drawing is shown fitted to areas of up to some thousands of pixels; what
// it paints may reach this many times its view box's size beyond it, so that
// painted positions stay well inside int.
constexpr double maxReachInViewBoxes = 1.0e5;

void logRefusal (const juce::String& reason)
{
    juce::Logger::writeToLog ("SVG refused: " + reason);
}

/** Strictly valid UTF-8 without NUL bytes: what JUCE's string functions
    assume (they decode without checking, so broken sequences make them read
    past the end), within the lengths JUCE's parser takes. */
bool isValidUtf8 (const char* text, size_t length)
{
    return length <= (size_t) std::numeric_limits<int>::max() && Utf8Text::IsValid (text, length);
}

/** The largest coordinate of anything the drawing paints, in its own units:
    JUCE's SVG parser gives composites no transform of their own, so the
    bounds of the shapes, texts and pictures are all in the drawing's
    coordinates. */
double reachOf (const juce::Drawable& drawable)
{
    double reach = 0.0;

    if (dynamic_cast<const juce::DrawableComposite*> (&drawable) == nullptr)
    {
        const auto bounds = drawable.getDrawableBounds().transformedBy (drawable.getTransform());

        for (const auto v : { bounds.getX(), bounds.getY(), bounds.getRight(), bounds.getBottom() })
            reach = std::isfinite (v) ? std::max (reach, (double) std::abs (v)) : std::numeric_limits<double>::infinity();
    }

    for (const auto* child : drawable.getChildren())
        if (const auto* childDrawable = dynamic_cast<const juce::Drawable*> (child))
            reach = std::max (reach, reachOf (*childDrawable));

    return reach;
}

/** Ends every element's path data with a character that no path command
    reads: JUCE's path reader steps one character past an "H" or "V" that has
    no number, and so past the end of data that ends with one. */
void endPathData (juce::XmlElement& element)
{
    if (element.hasAttribute ("d"))
        element.setAttribute ("d", element.getStringAttribute ("d") + " ;");

    for (auto* child : element.getChildIterator())
        if (! child->isTextElement())
            endPathData (*child);
}

//==============================================================================
/** Embedded pictures, checked before the parser decodes them. */
class PictureSanitiser
{
public:
    void sanitise (juce::XmlElement& element)
    {
        std::vector<juce::XmlElement*> doomed;

        for (auto* child : element.getChildIterator())
        {
            if (child->hasTagNameIgnoringNamespace ("image"))
            {
                if (! sanitiseImage (*child))
                    doomed.push_back (child);
            }
            else if (! child->isTextElement())
            {
                sanitise (*child);
            }
        }

        for (auto* child : doomed)
            element.removeChildElement (child, true);
    }

private:
    juce::int64 pixelsSoFar = 0;

    /** The size the parser scales a picture to: the element's width or
        height read as a number, else the picture's own. Null when it is not a
        positive size within bounds. */
    static bool scaledSide (const juce::XmlElement& image, const char* attribute, int ownSide, int& side)
    {
        if (! image.hasAttribute (attribute))
        {
            side = ownSide;
            return true;
        }

        const auto value = (double) image.getStringAttribute (attribute).getFloatValue();

        if (! std::isfinite (value) || value < 1.0 || value > (double) maxPictureSide)
            return false;

        side = (int) value;
        return true;
    }

    /** Replaces the picture of an <image> element by a PNG that JUCE's own
        writer made from a cleanly decoded copy, or returns false when the
        element links to a file, holds data that does not decode, or would be
        scaled to a size out of bounds. JUCE's SVG parser would read linked
        files and decode embedded pictures with its own readers, which crash on
        damaged data. */
    bool sanitiseImage (juce::XmlElement& image)
    {
        const juce::String attributeName = image.hasAttribute ("xlink:href") ? "xlink:href" : "href";
        const auto link = image.getStringAttribute (attributeName);

        if (! link.startsWith ("data:"))
            return false;

        const auto comma = link.indexOfChar (',');

        if (comma < 0 || ! link.substring (0, comma).containsIgnoreCase (";base64"))
            return false;

        juce::MemoryOutputStream decoded;

        if (! juce::Base64::convertFromBase64 (decoded, link.substring (comma + 1).removeCharacters ("\t\n\r ")))
            return false;

        const auto picture = SafeImageReader::Decode (decoded.getData(), decoded.getDataSize());
        int width = 0, height = 0;

        if (! picture.isValid()
            || ! scaledSide (image, "width", picture.getWidth(), width)
            || ! scaledSide (image, "height", picture.getHeight(), height)
            || (juce::int64) width * height > maxPicturePixels)
            return false;

        pixelsSoFar += (juce::int64) width * height + (juce::int64) picture.getWidth() * picture.getHeight();

        if (pixelsSoFar > maxPicturePixelsPerDocument)
            return false;

        juce::MemoryOutputStream png;

        if (! juce::PNGImageFormat().writeImageToStream (picture, png))
            return false;

        image.removeAttribute ("href");
        image.setAttribute ("xlink:href", "data:image/png;base64," + juce::Base64::toBase64 (png.getData(), png.getDataSize()));
        return true;
    }
};
} // namespace

//==============================================================================
namespace SafeSvgReader
{
std::unique_ptr<juce::Drawable> Parse (const void* svgText, size_t size)
{
    if (svgText == nullptr || size == 0)
    {
        logRefusal ("no data");
        return {};
    }

    if (size > maxSvgBytes)
    {
        logRefusal ("more than " + juce::String ((int) (maxSvgBytes >> 20)) + " MB of text");
        return {};
    }

    const auto* text = static_cast<const char*> (svgText);

    // A byte order mark first and NULs at the end (text kept as a C string)
    // are not part of the document.
    if (size >= 3 && (juce::uint8) text[0] == 0xef && (juce::uint8) text[1] == 0xbb && (juce::uint8) text[2] == 0xbf)
    {
        text += 3;
        size -= 3;
    }

    while (size > 0 && text[size - 1] == 0)
        --size;

    if (! isValidUtf8 (text, size))
    {
        logRefusal ("text that is not valid UTF-8");
        return {};
    }

    juce::String problem;
    auto xml = SvgXmlParser::Parse (text, size, problem);

    if (xml == nullptr)
    {
        logRefusal ("not XML (" + problem + ")");
        return {};
    }

    if (! xml->hasTagNameIgnoringNamespace ("svg"))
    {
        logRefusal ("the document is not an <svg> element");
        return {};
    }

    endPathData (*xml);
    PictureSanitiser().sanitise (*xml);
    problem = SvgChecker::Check (*xml);

    if (problem.isNotEmpty())
    {
        logRefusal (problem);
        return {};
    }

    SvgDashes::Defer (*xml);
    auto drawable = juce::Drawable::createFromSVG (*xml);

    if (drawable == nullptr)
    {
        logRefusal ("no drawing in the document");
        return {};
    }

    if (auto* composite = dynamic_cast<juce::DrawableComposite*> (drawable.get()))
    {
        const auto viewBox = composite->getContentArea();
        const auto viewBoxSize = (double) std::min (viewBox.getWidth(), viewBox.getHeight());

        if (! (viewBoxSize > 0.0 && reachOf (*drawable) <= maxReachInViewBoxes * viewBoxSize))
        {
            logRefusal ("a drawing that reaches too far beyond its view box");
            return {};
        }
    }

    if (const auto numSolid = SvgDashes::Apply (*drawable); numSolid > 0)
        juce::Logger::writeToLog ("SVG dashes drawn solid: " + juce::String (numSolid)
                                  + " dash pattern(s) far too fine for their paths");

    return drawable;
}
} // namespace SafeSvgReader
