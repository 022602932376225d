#include "core/formats/SvgDashes.h"

#include <cmath>
#include <limits>
#include <string>

namespace
{
// The first two entries of every rewritten dash array: a dash longer than any
// path, and a gap (two entries, so that the parser pairs the rest as before).
constexpr float coverAll = 3.0e38f;
const char* const deferredPrefix = "3e38,1,";

// The parser replaces a zero dash with this (and alone, a zero means none).
constexpr float zeroDash = 0.001f;

const std::u32string dashProperty = U"stroke-dasharray";

// As the parser's style lists: a name ends at anything but a letter or '-'.
bool isNameChar (char32_t c)
{
    return juce::CharacterFunctions::isLetter ((juce::juce_wchar) c) || c == '-';
}

bool isSpace (char32_t c)
{
    return juce::CharacterFunctions::isWhitespace ((juce::juce_wchar) c);
}

std::u32string toUtf32 (const juce::String& text)
{
    std::u32string result;

    for (auto p = text.getCharPointer(); ! p.isEmpty();)
        result.push_back ((char32_t) p.getAndAdvance());

    return result;
}

juce::String fromUtf32 (const std::u32string& text)
{
    std::string utf8;
    utf8.reserve (text.size() + 16);

    for (auto c : text)
    {
        if (c < 0x80)
        {
            utf8.push_back ((char) c);
        }
        else if (c < 0x800)
        {
            utf8.push_back ((char) (0xc0 | (c >> 6)));
            utf8.push_back ((char) (0x80 | (c & 0x3f)));
        }
        else if (c < 0x10000)
        {
            utf8.push_back ((char) (0xe0 | (c >> 12)));
            utf8.push_back ((char) (0x80 | ((c >> 6) & 0x3f)));
            utf8.push_back ((char) (0x80 | (c & 0x3f)));
        }
        else
        {
            utf8.push_back ((char) (0xf0 | (c >> 18)));
            utf8.push_back ((char) (0x80 | ((c >> 12) & 0x3f)));
            utf8.push_back ((char) (0x80 | ((c >> 6) & 0x3f)));
            utf8.push_back ((char) (0x80 | (c & 0x3f)));
        }
    }

    return juce::String::fromUTF8 (utf8.data(), (int) utf8.size());
}

/** Inserts the prefix before the value of each "stroke-dasharray" item of a
    style list (a style attribute) or of the rules of a style sheet, found the
    way the parser finds them: the name on its own, then the first ':', then
    the value up to ';' (or the rule's end). Linear. */
juce::String deferInStyleText (const juce::String& text, bool isSheet)
{
    const auto in = toUtf32 (text);
    const auto n = in.size();
    const auto nameLength = dashProperty.size();
    std::u32string out;
    out.reserve (n + 16);
    bool inRule = ! isSheet;
    bool changed = false;

    for (size_t i = 0; i < n;)
    {
        const auto c = in[i];

        if (isSheet && c == '{') inRule = true;
        if (isSheet && c == '}') inRule = false;

        const bool isName = inRule
            && in.compare (i, nameLength, dashProperty) == 0
            && (i == 0 || ! isNameChar (in[i - 1]))
            && (i + nameLength >= n || ! isNameChar (in[i + nameLength]));

        if (! isName)
        {
            out.push_back (c);
            ++i;
            continue;
        }

        auto colon = i + nameLength;

        while (colon < n && in[colon] != ':' && ! (isSheet && in[colon] == '}'))
            ++colon;

        if (colon >= n || in[colon] != ':')
        {
            // No value: the parser gives up on a list here, and on this rule.
            out.append (in, i, colon - i);
            i = colon;

            if (! isSheet)
            {
                out.append (in, i, n - i);
                i = n;
            }

            continue;
        }

        auto end = colon + 1;

        while (end < n && in[end] != ';' && ! (isSheet && in[end] == '}'))
            ++end;

        auto valueStart = colon + 1;

        while (valueStart < end && isSpace (in[valueStart]))
            ++valueStart;

        auto valueEnd = end;

        while (valueEnd > valueStart && isSpace (in[valueEnd - 1]))
            --valueEnd;

        out.append (in, i, valueStart - i);

        // An empty value lets the parser look further up; it stays empty.
        if (valueEnd > valueStart)
        {
            for (const char* p = deferredPrefix; *p != 0; ++p)
                out.push_back ((char32_t) *p);

            changed = true;
        }

        out.append (in, valueStart, end - valueStart);
        i = end;
    }

    return changed ? fromUtf32 (out) : text;
}

void defer (juce::XmlElement& element)
{
    if (element.hasAttribute ("stroke-dasharray"))
    {
        const auto value = element.getStringAttribute ("stroke-dasharray");

        if (value.isNotEmpty())
            element.setAttribute ("stroke-dasharray", deferredPrefix + value);
    }

    if (element.hasAttribute ("style"))
        element.setAttribute ("style", deferInStyleText (element.getStringAttribute ("style"), false));

    if (element.hasTagNameIgnoringNamespace ("style"))
    {
        // The parser reads a sheet as all the text inside the element: keep
        // exactly that text, rewritten, as its only content.
        const auto sheet = deferInStyleText (element.getAllSubText(), true);
        element.deleteAllChildElements();
        element.addChildElement (juce::XmlElement::createTextElement (sheet));
        return;
    }

    for (auto* child : element.getChildIterator())
        if (! child->isTextElement())
            defer (*child);
}

//==============================================================================
/** The clip path the parser gave a drawing (Drawable keeps it to itself). */
struct ClipPathOf : juce::Drawable
{
    static juce::Drawable* get (juce::Drawable& drawable)
    {
        return (drawable.*(&ClipPathOf::drawableClipPath)).get();
    }
};

double lengthOf (const juce::Path& path)
{
    // Flattened as the dash stroker flattens it.
    juce::PathFlatteningIterator it (path, {}, juce::Path::defaultToleranceForMeasurement / 4.0f);
    double length = 0.0;

    while (it.next())
        length += std::hypot ((double) it.x2 - it.x1, (double) it.y2 - it.y1);

    return length;
}

bool restore (juce::DrawableShape& shape)
{
    const auto& dashes = shape.getDashLengths();

    if (dashes.size() < 2 || ! (dashes[0] >= coverAll))
        return true;

    juce::Array<float> own;

    for (int i = 2; i < dashes.size(); ++i)
        own.add (dashes[i]);

    auto* path = dynamic_cast<juce::DrawablePath*> (&shape);

    if (own.isEmpty() || (own.size() == 1 && own[0] == zeroDash) || path == nullptr)
    {
        shape.setDashLengths ({});
        return true;
    }

    double period = 0.0, shortest = std::numeric_limits<double>::max();

    for (auto dash : own)
    {
        period += dash;
        shortest = std::min (shortest, (double) dash);
    }

    const auto length = lengthOf (path->getPath());
    const auto count = length / period * own.size();

    if (std::isfinite (length) && std::isfinite (period) && shortest > 0.0
        && count <= SvgDashes::maxDashes && shortest >= length / 4194304.0)
    {
        shape.setDashLengths (own);
        return true;
    }

    shape.setDashLengths ({});
    return false;
}

void apply (juce::Drawable& drawable, int& numSolid)
{
    if (auto* shape = dynamic_cast<juce::DrawableShape*> (&drawable))
        if (! restore (*shape))
            ++numSolid;

    for (auto* child : drawable.getChildren())
        if (auto* childDrawable = dynamic_cast<juce::Drawable*> (child))
            apply (*childDrawable, numSolid);

    if (auto* clipPath = ClipPathOf::get (drawable))
        apply (*clipPath, numSolid);
}
} // namespace

namespace SvgDashes
{
void Defer (juce::XmlElement& root)
{
    defer (root);
}

int Apply (juce::Drawable& drawing)
{
    int numSolid = 0;
    apply (drawing, numSolid);
    return numSolid;
}
} // namespace SvgDashes
