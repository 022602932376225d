#include "core/formats/XmlTextCheck.h"

#include "core/formats/Utf8Text.h"

#include <cstring>
#include <limits>

namespace
{
class Scanner
{
public:
    Scanner (const char* t, size_t n, int depthLimit) : text (t), size (n), maxDepth (depthLimit) {}

    juce::Result run()
    {
        if (! Utf8Text::IsValid (text, size))
            return fail ("the text is not well-formed UTF-8");

        // What JUCE skips before the root element: a BOM, white space,
        // comments and processing instructions (the XML declaration among them).
        if (size >= 3 && std::memcmp (text, "\xef\xbb\xbf", 3) == 0)
            pos = 3;

        for (;;)
        {
            skipWhitespace();

            if (startsWith ("<!--"))
                skipPast ("-->", 4);
            else if (startsWith ("<?"))
                skipPast ("?>", 2);
            else
                break;
        }

        if (startsWithIgnoringCase ("<!DOCTYPE"))
            return fail ("a DOCTYPE");

        // Without an element JUCE parses nothing.
        if (pos >= size || text[pos] != '<')
            return juce::Result::ok();

        // The root element, then its content until it closes; JUCE reads no further.
        firstTagEnd = std::numeric_limits<size_t>::max();

        if (auto result = openElement(); result.failed() || depth == 0)
            return result;

        while (pos < size)
        {
            const char c = text[pos];

            if (c == '&')
            {
                if (! readReference())
                    return fail ("a character reference that names no character");

                continue;
            }

            if (c != '<')
            {
                ++pos;
                continue;
            }

            if (startsWith ("<!--"))
            {
                skipPast ("-->", 4);
            }
            else if (startsWith ("<![CDATA["))
            {
                skipPast ("]]>", 9);
            }
            else if (startsWithIgnoringCase ("<!DOCTYPE"))
            {
                return fail ("a DOCTYPE");
            }
            else if (startsWith ("<?"))
            {
                return fail ("a processing instruction inside an element");
            }
            else if (startsWith ("</"))
            {
                skipPast (">", 2);

                if (--depth == 0)
                    return juce::Result::ok();
            }
            else
            {
                if (auto result = openElement(); result.failed() || depth == 0)
                    return result;
            }
        }

        return juce::Result::ok();
    }

    size_t firstTagEnd = 0;

private:
    static juce::Result fail (const juce::String& what)
    {
        return juce::Result::fail (what);
    }

    /** White space as JUCE's parser skips it: by character, so that a
        space outside ASCII cannot hide the element behind it. */
    void skipWhitespace()
    {
        while (pos < size)
        {
            // The text is well-formed, so the whole character lies inside it.
            const juce::CharPointer_UTF8 character (text + pos);

            if (! juce::CharacterFunctions::isWhitespace (*character))
                return;

            pos += juce::CharPointer_UTF8::getBytesRequiredFor (*character);
        }
    }

    bool startsWith (const char* s) const
    {
        const auto length = std::strlen (s);
        return size - pos >= length && std::memcmp (text + pos, s, length) == 0;
    }

    bool startsWithIgnoringCase (const char* s) const
    {
        const auto length = std::strlen (s);

        if (size - pos < length)
            return false;

        for (size_t i = 0; i < length; ++i)
            if (juce::CharacterFunctions::toLowerCase ((juce::juce_wchar) (unsigned char) text[pos + i])
                != juce::CharacterFunctions::toLowerCase ((juce::juce_wchar) (unsigned char) s[i]))
                return false;

        return true;
    }

    /** Moves past the next occurrence of the terminator (searched from
        skip bytes on), or to the end when there is none. */
    void skipPast (const char* terminator, size_t skip)
    {
        const auto length = std::strlen (terminator);
        pos = juce::jmin (size, pos + skip);

        for (; pos + length <= size; ++pos)
        {
            if (std::memcmp (text + pos, terminator, length) == 0)
            {
                pos += length;
                return;
            }
        }

        pos = size;
    }

    /** A '<' that JUCE takes as an element (any '<' not starting a comment,
        CDATA, a declaration or a closing tag; even one before spaces). */
    juce::Result openElement()
    {
        if (++depth > maxDepth)
            return fail ("elements nested deeper than " + juce::String (maxDepth));

        ++pos;

        if (! readTag())
            return fail (slowQuote ? "a quoted value with too many references for its length"
                                   : "a character reference that names no character");

        return juce::Result::ok();
    }

    /** An element's name and attributes up to its '>' or "/>"; quoted values
        may hold anything but must hold only sound references. */
    bool readTag()
    {
        while (pos < size)
        {
            const char c = text[pos];

            if (c == '"' || c == '\'')
            {
                const auto start = ++pos;
                juce::int64 references = 0;

                while (pos < size && text[pos] != c)
                {
                    if (text[pos] == '&')
                    {
                        ++references;

                        if (! readReference())
                            return false;
                    }
                    else
                    {
                        ++pos;
                    }
                }

                if (references * (juce::int64) (pos - start) > XmlTextCheck::maxQuotedReferenceWork)
                {
                    slowQuote = true;
                    return false;
                }

                pos = juce::jmin (size, pos + 1);
            }
            else if (c == '/' && pos + 1 < size && text[pos + 1] == '>')
            {
                pos += 2;
                depth = juce::jmax (0, depth - 1);
                noteTagEnd();
                return true;
            }
            else if (c == '>')
            {
                ++pos;
                noteTagEnd();
                return true;
            }
            else if (c == '<')
            {
                // A broken tag: JUCE stops there with an error.
                return true;
            }
            else
            {
                ++pos;
            }
        }

        return true;
    }

    void noteTagEnd()
    {
        if (firstTagEnd == std::numeric_limits<size_t>::max())
            firstTagEnd = pos;
    }

    /** "&#123;" or "&#x7B;" must name a Unicode scalar value and end with ';';
        other references (named entities) are left to JUCE, which only
        expands the five predefined ones without a DOCTYPE. */
    bool readReference()
    {
        ++pos;

        if (pos >= size || text[pos] != '#')
            return true;

        ++pos;
        const bool hex = pos < size && (text[pos] == 'x' || text[pos] == 'X');

        if (hex)
            ++pos;

        juce::int64 value = 0;
        int digits = 0;

        for (; pos < size && text[pos] != ';'; ++pos)
        {
            const int digit = hex ? juce::CharacterFunctions::getHexDigitValue ((juce::juce_wchar) (unsigned char) text[pos])
                                  : (text[pos] >= '0' && text[pos] <= '9' ? text[pos] - '0' : -1);

            if (digit < 0 || ++digits > 8)
                return false;

            value = value * (hex ? 16 : 10) + digit;
        }

        if (pos >= size || digits == 0)
            return false;

        ++pos; // the ';'
        return value > 0 && value <= 0x10ffff && ! (value >= 0xd800 && value <= 0xdfff);
    }

    const char* text;
    const size_t size;
    const int maxDepth;
    size_t pos = 0;
    int depth = 0;
    bool slowQuote = false;
};
} // namespace

namespace XmlTextCheck
{
juce::Result Check (const char* text, size_t numBytes, int maxDepth, size_t* rootTagEnd)
{
    if (text == nullptr || numBytes == 0)
    {
        if (rootTagEnd != nullptr)
            *rootTagEnd = 0;

        return juce::Result::ok();
    }

    Scanner scanner (text, numBytes, maxDepth);
    const auto result = scanner.run();

    if (rootTagEnd != nullptr)
        *rootTagEnd = scanner.firstTagEnd;

    return result;
}

juce::int64 AttributeWork (const juce::String& text)
{
    const auto* bytes = text.toRawUTF8();
    juce::int64 references = 0, length = 0;

    for (; *bytes != 0; ++bytes)
    {
        const auto c = (unsigned char) *bytes;
        const bool escaped = c < 0x20 || c == '&' || c == '<' || c == '>' || c == '"' || c == '\'';
        references += escaped ? 1 : 0;
        length += escaped ? 6 : 1;  // "&quot;", "&#10;": at most six bytes
    }

    return references * length;
}

juce::Result Check (const juce::String& text, int maxDepth)
{
    const auto* bytes = text.toRawUTF8();
    return Check (bytes, std::strlen (bytes), maxDepth);
}
} // namespace XmlTextCheck
