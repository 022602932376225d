/*
 * Turns a block of UTF-8 text into a tree of juce::XmlElement in one forward pass, or gives null
 * and a reason. Parse makes one Parser per text; parseDocument steps over what precedes the root,
 * then parseElements loops over the content with an explicit stack of open elements, calling
 * parseStartTag for tags and readEntity at each '&'. They all share pos, the next unread byte, and
 * numNodes, which is checked against the limit as nodes are met. The first failure is stored in
 * problem, and the null or false result travels straight up to parse.
 */
#include "core/formats/SvgXmlParser.h"

#include <cstring>
#include <vector>

namespace
{
bool isSpace (char c) noexcept
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

// As JUCE's XML reader: letters, digits, "_-:." and everything outside ASCII
// (the text is known to be valid UTF-8, so a name never ends inside a character).
bool isNameChar (char c) noexcept
{
    // Plain char may be signed, in which case a byte such as 0xC3 would be negative and fail the
    // test for 0x80 and above.
    const auto u = (unsigned char) c;
    return (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9')
        || u == '_' || u == '-' || u == ':' || u == '.' || u >= 0x80;
}

// Serves one text only: pos, numNodes and problem are never reset, so a second parse on the same
// object would go on from where the first stopped.
class Parser
{
public:
    Parser (const char* t, size_t n) : text (t), length (n) {}

    // Writes error only on failure; after a success the caller's string keeps whatever it held
    // before.
    std::unique_ptr<juce::XmlElement> parse (juce::String& error)
    {
        auto root = parseDocument();

        if (root == nullptr)
            error = problem.isNotEmpty() ? problem : juce::String ("not XML");

        return root;
    }

private:
    // An element whose end tag has not been read yet. Its children wait here in document order and
    // are linked into the element when it closes. Everything is held by unique_ptr, so returning
    // early on an error frees the partly built tree.
    struct Open
    {
        std::unique_ptr<juce::XmlElement> element;
        std::vector<std::unique_ptr<juce::XmlElement>> children;
    };

    // Borrowed from the caller and not copied, so it must stay alive during the parse. Reads are
    // bounded by length, so no terminating zero is needed.
    const char* text;
    size_t length;
    size_t pos = 0;
    int numNodes = 0;
    juce::String problem;

    // Keeps the first reason and ignores later ones. The nullptr result lets functions that return
    // an element write "return fail (...)"; those that return bool write "fail (...), false"
    // instead.
    std::nullptr_t fail (const juce::String& reason)
    {
        if (problem.isEmpty())
            problem = reason;

        return nullptr;
    }

    // Looks ahead at pos without moving it; a prefix that runs past the end of the text is no
    // match.
    bool startsWith (const char* prefix) const noexcept
    {
        for (size_t i = 0; prefix[i] != 0; ++i)
            if (pos + i >= length || text[pos + i] != prefix[i])
                return false;

        return true;
    }

    // Position of token at or after from, or length.
    size_t find (size_t from, const char* token) const noexcept
    {
        const auto tokenLength = std::strlen (token);

        for (size_t p = from; p + tokenLength <= length; ++p)
            if (std::memcmp (text + p, token, tokenLength) == 0)
                return p;

        // A real match always starts below length, so callers can treat "end >= length" as not
        // found.
        return length;
    }

    void skipSpace() noexcept
    {
        while (pos < length && isSpace (text[pos]))
            ++pos;
    }

    // Skips white space and comments; false for an unterminated comment.
    bool skipSpaceAndComments()
    {
        for (;;)
        {
            skipSpace();

            if (! startsWith ("<!--"))
                return true;

            // The search begins behind the four opening characters, so the dashes of "<!-->" can't
            // also serve as the comment's end.
            const auto end = find (pos + 4, "-->");

            if (end >= length)
                return fail ("unterminated comment"), false;

            pos = end + 3;
        }
    }

    // Called for elements, text nodes and CDATA sections alike, before the node is created, so the
    // total over the whole document stays within maxNodes.
    bool countNode()
    {
        if (++numNodes > SvgXmlParser::maxNodes)
            return fail ("too many elements"), false;

        return true;
    }

    //==============================================================================
    std::unique_ptr<juce::XmlElement> parseDocument()
    {
        skipSpace();

        // The XML declaration, only at the start.
        if (startsWith ("<?xml") && pos + 5 < length && (isSpace (text[pos + 5]) || text[pos + 5] == '?'))
        {
            const auto end = find (pos + 5, "?>");

            if (end >= length)
                return fail ("unterminated XML declaration");

            pos = end + 2;
        }

        if (! skipSpaceAndComments())
            return nullptr;

        // Tested before the general "<!" case so that a document type gets its own message; other
        // spellings such as "<!DocType" are still refused there.
        if (startsWith ("<!DOCTYPE") || startsWith ("<!doctype"))
            return fail ("a document type declaration (no DTD or entity declarations are accepted)");

        if (startsWith ("<?"))
            return fail ("a processing instruction");

        if (startsWith ("<!"))
            return fail ("a declaration before the root element");

        if (pos >= length || text[pos] != '<')
            return fail ("no root element");

        return parseElements();
    }

    // Reads the root element and everything inside it without recursion.
    std::unique_ptr<juce::XmlElement> parseElements()
    {
        std::vector<Open> stack;

        {
            bool selfClosing = false;
            auto root = parseStartTag (selfClosing);

            if (root == nullptr)
                return nullptr;

            // A root such as "<svg/>" has no content to read, so it is complete already.
            if (selfClosing)
                return root;

            stack.push_back ({ std::move (root), {} });
        }

        // Text gathered since the last tag or CDATA section. It becomes a node only if
        // pendingHasContent is set, which is how runs of plain white space are dropped.
        juce::MemoryOutputStream pendingText;
        bool pendingHasContent = false;

        // Must run before a tag or CDATA section is handled, while stack.back() is still the
        // element that the text belongs to. It clears the buffer even when nothing was added, so
        // dropped white space can't leak into the next text.
        const auto flushText = [&] () -> bool
        {
            if (pendingHasContent)
            {
                if (! countNode())
                    return false;

                stack.back().children.emplace_back (juce::XmlElement::createTextElement (
                    juce::String::fromUTF8 (static_cast<const char*> (pendingText.getData()), (int) pendingText.getDataSize())));
            }

            pendingText.reset();
            pendingHasContent = false;
            return true;
        };

        while (! stack.empty())
        {
            if (pos >= length)
                return fail ("unmatched tags");

            const char c = text[pos];

            if (c != '<')
            {
                if (c == '&')
                {
                    if (! readEntity (pendingText))
                        return nullptr;

                    // A reference counts as content even when it stands for white space, so
                    // "&#32;" alone still makes a text node.
                    pendingHasContent = true;
                }
                else if (c == '\r')
                {
                    pendingText.writeByte ('\n');
                    pos += (pos + 1 < length && text[pos + 1] == '\n') ? 2 : 1;
                }
                else
                {
                    // Copying byte by byte keeps multi-byte characters whole, since '<', '&' and
                    // CR never occur as bytes inside one.
                    pendingText.writeByte (c);
                    pendingHasContent = pendingHasContent || ! isSpace (c);
                    ++pos;
                }

                continue;
            }

            if (startsWith ("<!--"))
            {
                // Comments inside text leave the text in one piece.
                const auto end = find (pos + 4, "-->");

                if (end >= length)
                    return fail ("unterminated comment");

                pos = end + 3;
                continue;
            }

            if (! flushText())
                return nullptr;

            if (startsWith ("</"))
            {
                // Closes the innermost element, whatever name it gives.
                pos += 2;

                while (pos < length && isNameChar (text[pos]))
                    ++pos;

                skipSpace();

                if (pos >= length || text[pos] != '>')
                    return fail ("malformed end tag");

                ++pos;

                // The entry is moved out before the pop, because the finished element then has to
                // go into the children of the new top, its parent.
                auto closed = std::move (stack.back());
                stack.pop_back();

                // Children were collected in order; prepending each from the
                // last keeps the whole step linear.
                for (auto i = closed.children.size(); i-- > 0;)
                    closed.element->prependChildElement (closed.children[i].release());

                if (stack.empty())
                    return std::move (closed.element);

                stack.back().children.push_back (std::move (closed.element));
            }
            else if (startsWith ("<![CDATA["))
            {
                const auto start = pos + 9;
                const auto end = find (start, "]]>");

                if (end >= length)
                    return fail ("unterminated CDATA section");

                if (! countNode())
                    return nullptr;

                // Section text is taken raw, so "&amp;" inside it stays five characters. Unlike
                // ordinary text, a section holding only white space also becomes a node.
                stack.back().children.emplace_back (juce::XmlElement::createTextElement (
                    juce::String::fromUTF8 (text + start, (int) (end - start))));
                pos = end + 3;
            }
            else if (startsWith ("<!"))
            {
                return fail (startsWith ("<!DOCTYPE") ? "a document type declaration (no DTD or entity declarations are accepted)"
                                                      : "a declaration inside the document");
            }
            else if (startsWith ("<?"))
            {
                return fail ("a processing instruction");
            }
            else
            {
                bool selfClosing = false;
                auto element = parseStartTag (selfClosing);

                if (element == nullptr)
                    return nullptr;

                if (selfClosing)
                {
                    stack.back().children.push_back (std::move (element));
                }
                else
                {
                    // Checked before the push, so the stack never holds more than maxDepth open
                    // elements. This also bounds the depth of the tree for later code that walks
                    // or deletes it recursively.
                    if ((int) stack.size() >= SvgXmlParser::maxDepth)
                        return fail ("elements nested too deeply");

                    stack.push_back ({ std::move (element), {} });
                }
            }
        }

        return fail ("unmatched tags");
    }

    // At '<': the tag name, the attributes and the closing '>' or '/>'.
    std::unique_ptr<juce::XmlElement> parseStartTag (bool& selfClosing)
    {
        ++pos;
        const auto nameStart = pos;

        while (pos < length && isNameChar (text[pos]))
            ++pos;

        if (pos == nameStart)
            return fail ("tag name missing");

        if (! countNode())
            return nullptr;

        auto element = std::make_unique<juce::XmlElement> (juce::String::fromUTF8 (text + nameStart, (int) (pos - nameStart)));
        int numAttributes = 0;

        for (;;)
        {
            // Remembering pos shows whether any space was skipped: in a="1"b="2" none precedes b,
            // so the tag is refused as malformed.
            const auto before = pos;
            skipSpace();

            if (pos >= length)
                return fail ("unterminated tag");

            if (text[pos] == '>')
            {
                ++pos;
                selfClosing = false;
                return element;
            }

            if (text[pos] == '/' && pos + 1 < length && text[pos + 1] == '>')
            {
                pos += 2;
                selfClosing = true;
                return element;
            }

            if (pos == before || ! isNameChar (text[pos]))
                return fail ("malformed tag");

            const auto attributeStart = pos;

            while (pos < length && isNameChar (text[pos]))
                ++pos;

            const juce::Identifier attributeName (juce::String::fromUTF8 (text + attributeStart, (int) (pos - attributeStart)));
            skipSpace();

            if (pos >= length || text[pos] != '=')
                return fail ("expected '=' after an attribute name");

            ++pos;
            skipSpace();

            if (pos >= length || (text[pos] != '"' && text[pos] != '\''))
                return fail ("attribute value not quoted");

            const char quote = text[pos++];
            juce::MemoryOutputStream value;

            for (;;)
            {
                if (pos >= length)
                    return fail ("unterminated attribute value");

                const char c = text[pos];

                // Only the quote that opened the value ends it, so the other kind, '<' and '>' are
                // ordinary characters here.
                if (c == quote)
                {
                    ++pos;
                    break;
                }

                if (c == '&')
                {
                    if (! readEntity (value))
                        return nullptr;
                }
                else
                {
                    value.writeByte (c);
                    ++pos;
                }
            }

            // Repeated attributes count towards the limit too, although their values are discarded
            // below.
            if (++numAttributes > SvgXmlParser::maxAttributes)
                return fail ("too many attributes on one element");

            // A repeated attribute keeps its first value, as lookups in a
            // tree from JUCE's reader find the first.
            if (! element->hasAttribute (attributeName.toString()))
                element->setAttribute (attributeName,
                                       juce::String::fromUTF8 (static_cast<const char*> (value.getData()), (int) value.getDataSize()));
        }
    }

    // At '&': appends the character the entity stands for.
    bool readEntity (juce::MemoryOutputStream& out)
    {
        const auto start = pos + 1;
        size_t end = start;

        // The scan gives up after 13 bytes, so a stray '&' doesn't search the rest of the text for
        // a ';'.
        while (end < length && end - start <= 12 && text[end] != ';')
            ++end;

        if (end >= length || text[end] != ';')
            return fail ("a stray '&' or an unterminated entity"), false;

        const auto name = juce::String::fromUTF8 (text + start, (int) (end - start));
        pos = end + 1;

        static const struct { const char* name; char character; } predefined[] = {
            { "amp", '&' }, { "lt", '<' }, { "gt", '>' }, { "quot", '"' }, { "apos", '\'' }
        };

        for (const auto& entity : predefined)
        {
            // Names match in any case, so "&LT;" works. The result goes straight to the output and
            // is never read again: "&amp;lt;" gives the text "&lt;", not '<'.
            if (name.equalsIgnoreCase (entity.name))
            {
                out.writeByte (entity.character);
                return true;
            }
        }

        if (name.startsWithChar ('#') && name.length() > 1)
        {
            const bool hex = name[1] == 'x' || name[1] == 'X';
            const auto digits = name.substring (hex ? 2 : 1);
            juce::int64 code = 0;

            // At most eight digits keeps the value well inside int64 before the range test. For
            // "&#x41;" the digits are "41", the code is 65 and 'A' is appended; "&#x;" has no
            // digits and is refused.
            if (digits.isEmpty() || digits.length() > 8
                || ! digits.containsOnly (hex ? "0123456789abcdefABCDEF" : "0123456789"))
                return fail ("a bad character reference"), false;

            code = hex ? (juce::int64) digits.getHexValue64() : digits.getLargeIntValue();

            if (code <= 0 || code > 0x10ffff || (code >= 0xd800 && code <= 0xdfff))
                return fail ("a character reference to no valid character"), false;

            out.appendUTF8Char ((juce::juce_wchar) code);
            return true;
        }

        return fail ("an unknown entity (&" + name + ";)"), false;
    }
};
} // namespace

namespace SvgXmlParser
{
std::unique_ptr<juce::XmlElement> Parse (const char* utf8, size_t numBytes, juce::String& errorMessage)
{
    if (utf8 == nullptr || numBytes == 0)
    {
        errorMessage = "no text";
        return {};
    }

    return Parser (utf8, numBytes).parse (errorMessage);
}
} // namespace SvgXmlParser
