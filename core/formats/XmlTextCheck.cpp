#include "core/formats/XmlTextCheck.h"

#include "core/formats/Utf8Text.h"

#include <cstring>
#include <limits>

namespace
{
/** Walks a text the way JUCE 7.0.5's XmlDocument does (readNextElement,
    readChildElements, skipNextWhiteSpace, readQuotedString, readEntity),
    without recursion and without building anything, so that it sees tags,
    text and quoted values exactly where JUCE's parser will see them, also
    after a malformed tag, where JUCE carries on from the offending
    character. */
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

        skipLikeJuce (false);

        if (startsWithIgnoringCase ("<!DOCTYPE"))
            return fail ("a DOCTYPE");

        // Without an element JUCE parses nothing.
        if (pos >= size || text[pos] != '<')
            return juce::Result::ok();

        // The root element, then its content until it closes; JUCE reads no further.
        ++pos;
        const auto rootTag = readTag();
        const bool tagEnded = rootTag == Tag::opened || rootTag == Tag::selfClosed || pos < size;
        firstTagEnd = tagEnded ? pos : std::numeric_limits<size_t>::max();

        if (failure.isNotEmpty())
            return fail (failure);

        if (rootTag != Tag::opened)
            return juce::Result::ok();

        depth = 1;
        readContent();
        return failure.isEmpty() ? juce::Result::ok() : fail (failure);
    }

    size_t firstTagEnd = 0;

private:
    enum class Tag { opened, selfClosed, malformed, missing };

    static juce::Result fail (const juce::String& what)
    {
        return juce::Result::fail (what);
    }

    //==============================================================================
    /** readChildElements for every open element, as one loop: depth is the
        number of elements whose content is being read. */
    void readContent()
    {
        while (depth > 0 && failure.isEmpty())
        {
            const auto beforeSkip = pos;
            skipLikeJuce (true);

            if (pos >= size)
                return; // JUCE: "unmatched tags", and every level stops

            if (text[pos] == '<')
            {
                if (startsWith ("</"))
                {
                    // JUCE takes any closing tag as this element's.
                    skipPast (">", 2, false);
                    --depth;
                }
                else if (startsWith ("<![CDATA["))
                {
                    skipPast ("]]>", 9, true);
                }
                else
                {
                    if (startsWithIgnoringCase ("<!DOCTYPE"))
                    {
                        failure = "a DOCTYPE";
                        return;
                    }

                    ++pos;
                    const auto tag = readTag();

                    if (tag == Tag::missing)
                        --depth;    // JUCE: no element, so this level stops
                    else if (tag == Tag::opened && ++depth > maxDepth)
                        failure = "elements nested deeper than " + juce::String (maxDepth);
                }
            }
            else
            {
                // A text block, read from before the white space JUCE skipped.
                pos = beforeSkip;
                readText();
            }
        }
    }

    /** The text loop of readChildElements: up to a '<' that does not start
        a comment. */
    void readText()
    {
        while (pos < size && failure.isEmpty())
        {
            const char c = text[pos];

            if (c == '<')
            {
                if (! startsWith ("<!--"))
                    return;

                skipPast ("-->", 4, true);
            }
            else if (c == '&')
            {
                readReference();
            }
            else
            {
                ++pos;
            }
        }
    }

    /** readNextElement after its '<': the name, then attributes until '>'
        or "/>". A malformed tag ends where JUCE stops reading it. */
    Tag readTag()
    {
        if (! isIdentifierCharAt (pos))
        {
            // JUCE allows a gap after the '<'.
            skipLikeJuce (true);

            if (! isIdentifierCharAt (pos))
                return Tag::missing;
        }

        skipIdentifier();

        while (failure.isEmpty())
        {
            skipLikeJuce (true);

            if (pos >= size)
                return Tag::malformed;

            if (startsWith ("/>"))
            {
                pos += 2;
                return Tag::selfClosed;
            }

            if (text[pos] == '>')
            {
                ++pos;
                return Tag::opened;
            }

            if (! isIdentifierCharAt (pos))
                return Tag::malformed;  // "illegal character": JUCE stays on it

            skipIdentifier();
            skipLikeJuce (true);

            if (pos >= size)
                return Tag::malformed;

            // JUCE takes the next character whatever it is.
            const bool equals = text[pos] == '=';
            pos += characterLength (pos);

            if (! equals)
                return Tag::malformed;

            skipLikeJuce (true);

            if (pos >= size || (text[pos] != '"' && text[pos] != '\''))
                return Tag::malformed;

            readQuoted();
        }

        return Tag::malformed;
    }

    /** readQuotedString: up to the same quote, references expanded. */
    void readQuoted()
    {
        const char quote = text[pos];
        const auto start = ++pos;
        juce::int64 references = 0;

        while (pos < size && text[pos] != quote && failure.isEmpty())
        {
            if (text[pos] == '&')
            {
                ++references;
                readReference();
            }
            else
            {
                ++pos;
            }
        }

        if (references * (juce::int64) (pos - start) > XmlTextCheck::maxQuotedReferenceWork)
            failure = "a quoted value with too many references for its length";

        if (pos < size)
            ++pos;
    }

    /** skipNextWhiteSpace: white space, comments and processing
        instructions. Inside the root element an instruction is refused: in
        element content followed by text it makes JUCE loop for ever. */
    void skipLikeJuce (bool insideRoot)
    {
        for (;;)
        {
            skipWhitespace();

            if (startsWith ("<!--"))
            {
                skipPast ("-->", 4, true);
            }
            else if (startsWith ("<?"))
            {
                if (insideRoot)
                {
                    failure = "a processing instruction inside an element";
                    return;
                }

                skipPast ("?>", 2, true);
            }
            else
            {
                return;
            }
        }
    }

    /** White space as JUCE's parser skips it: by character, so that a
        space outside ASCII cannot hide what follows it. */
    void skipWhitespace()
    {
        while (pos < size)
        {
            const auto c = characterAt (pos);

            if (! juce::CharacterFunctions::isWhitespace (c))
                return;

            pos += characterLength (pos);
        }
    }

    /** A reference as readEntity reads it. Only the five predefined names
        and numeric references to Unicode scalar values ending with ';' are
        let through: JUCE hands any other name back as text, and parses it
        as elements when it starts with '<'; a numeric reference cut at the
        end of the text makes it step past the terminating zero. */
    void readReference()
    {
        ++pos;

        for (const auto* name : { "amp;", "quot;", "apos;", "lt;", "gt;" })
        {
            if (startsWithIgnoringCase (name))
            {
                pos += std::strlen (name);
                return;
            }
        }

        if (pos >= size || text[pos] != '#')
        {
            failure = "a reference that is neither predefined nor numeric";
            return;
        }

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
            {
                failure = "a character reference that names no character";
                return;
            }

            value = value * (hex ? 16 : 10) + digit;
        }

        if (pos >= size || digits == 0 || value <= 0 || value > 0x10ffff || (value >= 0xd800 && value <= 0xdfff))
        {
            failure = "a character reference that names no character";
            return;
        }

        ++pos; // the ';'
    }

    //==============================================================================
    // The text is well-formed UTF-8, so a character starting at pos < size
    // lies wholly inside it.

    juce::juce_wchar characterAt (size_t at) const
    {
        return at < size ? *juce::CharPointer_UTF8 (text + at) : 0;
    }

    size_t characterLength (size_t at) const
    {
        return at < size ? juce::CharPointer_UTF8::getBytesRequiredFor (characterAt (at)) : 0;
    }

    /** XmlDocument's identifier characters: its table for the first 160
        code points, letters and digits above. */
    bool isIdentifierCharAt (size_t at) const
    {
        if (at >= size)
            return false;

        static const juce::uint32 legalChars[] = { 0, 0x7ff6000, 0x87fffffe, 0x7fffffe, 0 };
        const auto c = characterAt (at);

        if ((int) c < (int) juce::numElementsInArray (legalChars) * 32)
            return (legalChars[c >> 5] & (juce::uint32) (1 << (c & 31))) != 0;

        return juce::CharacterFunctions::isLetterOrDigit (c) || c == '_' || c == '-' || c == ':' || c == '.';
    }

    void skipIdentifier()
    {
        while (isIdentifierCharAt (pos))
            pos += characterLength (pos);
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

    /** Moves past the next occurrence of the terminator, searched from skip
        bytes on. Without one: to the end when JUCE runs out of data there
        (toEndWhenMissing), otherwise nowhere, as JUCE's closing tags do. */
    void skipPast (const char* terminator, size_t skip, bool toEndWhenMissing)
    {
        const auto length = std::strlen (terminator);

        for (auto at = juce::jmin (size, pos + skip); at + length <= size; ++at)
        {
            if (std::memcmp (text + at, terminator, length) == 0)
            {
                pos = at + length;
                return;
            }
        }

        if (toEndWhenMissing)
            pos = size;
    }

    const char* text;
    const size_t size;
    const int maxDepth;
    size_t pos = 0;
    int depth = 0;
    juce::String failure;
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
