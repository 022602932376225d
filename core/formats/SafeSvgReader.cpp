#include "core/formats/SafeSvgReader.h"

#include "core/formats/SafeImageReader.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <vector>

namespace
{
constexpr size_t maxSvgBytes = 16 * 1024 * 1024;
constexpr int maxNestingDepth = 256;
constexpr int maxElements = 20000;

// The SVG parser finds each referenced element by a walk over the whole
// document, so the work is about look-ups times elements: bounded to a few
// hundred million steps, and never more than 200000 look-ups.
constexpr juce::int64 maxLookupSteps = 400000000;
constexpr juce::int64 maxLookupsEver = 200000;

void logRefusal (const juce::String& reason)
{
    juce::Logger::writeToLog ("SVG refused: " + reason);
}

//==============================================================================
/** Checks the raw text before the XML parser sees it: the parser recurses
    once per nesting level, and it expands entities declared in the document
    without limit. Returns an empty string when the text may be parsed,
    otherwise the reason. */
juce::String checkRawText (const char* text, size_t length)
{
    const auto startsWith = [&] (size_t pos, const char* prefix)
    {
        for (size_t i = 0; prefix[i] != 0; ++i)
            if (pos + i >= length || juce::CharacterFunctions::toUpperCase ((juce::juce_wchar) (juce::uint8) text[pos + i])
                                         != juce::CharacterFunctions::toUpperCase ((juce::juce_wchar) (juce::uint8) prefix[i]))
                return false;

        return true;
    };

    const auto find = [&] (size_t from, const char* token) -> size_t
    {
        for (size_t pos = from; pos < length; ++pos)
            if (startsWith (pos, token))
                return pos;

        return length;
    };

    int depth = 0;

    for (size_t pos = 0; pos < length; ++pos)
    {
        if (text[pos] != '<')
            continue;

        if (startsWith (pos, "<!ENTITY"))
            return "entity declarations";

        if (startsWith (pos, "<!--"))
        {
            pos = find (pos + 4, "-->") + 2;
        }
        else if (startsWith (pos, "<![CDATA["))
        {
            pos = find (pos + 9, "]]>") + 2;
        }
        else if (startsWith (pos, "<!") || startsWith (pos, "<?"))
        {
            // Declarations may hold an internal subset in brackets.
            int brackets = 0;

            for (++pos; pos < length; ++pos)
            {
                if (startsWith (pos, "<!ENTITY"))
                    return "entity declarations";

                if (text[pos] == '[')
                    ++brackets;
                else if (text[pos] == ']')
                    --brackets;
                else if (text[pos] == '>' && brackets <= 0)
                    break;
            }
        }
        else if (startsWith (pos, "</"))
        {
            --depth;
        }
        else
        {
            // A start tag: find its end outside quoted attribute values.
            char quote = 0;
            size_t end = pos + 1;

            for (; end < length; ++end)
            {
                const char c = text[end];

                if (quote != 0)
                {
                    if (c == quote)
                        quote = 0;
                }
                else if (c == '"' || c == '\'')
                {
                    quote = c;
                }
                else if (c == '>')
                {
                    break;
                }
            }

            const bool selfClosing = end < length && text[end - 1] == '/';

            if (! selfClosing && ++depth > maxNestingDepth)
                return "elements nested too deeply";

            pos = end;
        }
    }

    return {};
}

//==============================================================================
/** The ids that a piece of text refers to: "#id" links and url(#id)
    references, both as JUCE's SVG parser reads them (from the first '#' to
    the last ')') and cleaned of quotes and spaces. */
void collectReferences (const juce::String& text, bool isLink, std::vector<juce::String>& out)
{
    const auto add = [&out] (const juce::String& id)
    {
        if (id.isNotEmpty() && std::find (out.begin(), out.end(), id) == out.end())
            out.push_back (id);
    };

    if (isLink && text.trimStart().startsWithChar ('#'))
        add (text.trimStart().substring (1));

    for (int start = text.indexOfIgnoreCase ("url"); start >= 0; start = text.indexOfIgnoreCase (start + 3, "url"))
    {
        auto value = text.substring (start).upToFirstOccurrenceOf (";", false, false)
                                           .upToFirstOccurrenceOf ("}", false, false);

        const auto afterHash = value.fromFirstOccurrenceOf ("#", false, false);
        add (afterHash.upToLastOccurrenceOf (")", false, false).trim());
        add (afterHash.upToFirstOccurrenceOf (")", false, false).removeCharacters ("\"' \t\r\n"));
    }
}

/** Replaces the picture of an <image> element by a PNG that JUCE's own writer
    made from a cleanly decoded copy, or returns false when the element links to
    a file or holds data that does not decode. JUCE's SVG parser would read
    linked files and decode embedded pictures with its own readers, which crash
    on damaged data. */
bool sanitiseImageElement (juce::XmlElement& image)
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

    if (! picture.isValid())
        return false;

    juce::MemoryOutputStream png;

    if (! juce::PNGImageFormat().writeImageToStream (picture, png))
        return false;

    image.removeAttribute ("href");
    image.setAttribute ("xlink:href", "data:image/png;base64," + juce::Base64::toBase64 (png.getData(), png.getDataSize()));
    return true;
}

/** The document's elements in document order with what the reference check needs. */
struct ElementRecord
{
    juce::XmlElement* element;
    int parent;
    juce::String id;
    std::vector<juce::String> references;
    bool hasClass;
    int subtreeEnd; // one past the last element of the subtree
};

class SvgChecker
{
public:
    /** Empty when the document may be handed to JUCE's parser, else the reason. */
    juce::String check (juce::XmlElement& root)
    {
        if (! sanitiseImages (root))
            return "too many elements";

        collect (root, -1);

        if ((int) records.size() > maxElements)
            return "too many elements";

        // Style sheets apply to every element that names a class.
        std::vector<juce::String> styleReferences;

        for (auto& record : records)
            if (record.element->hasTagNameIgnoringNamespace ("style"))
                collectReferences (record.element->getAllSubText(), false, styleReferences);

        for (auto& record : records)
        {
            if (record.hasClass)
                for (auto& id : styleReferences)
                    record.references.push_back (id);

            if (record.id.isNotEmpty())
            {
                elementsById[record.id].push_back ((int) (&record - records.data()));
                nodeIndex (record.id);
            }
        }

        maxLookups = juce::jmin (maxLookupsEver, maxLookupSteps / juce::jmax ((juce::int64) 1, (juce::int64) records.size()));

        // Attributes are inherited: the parser looks a missing one up along
        // the parents, so each element may use every reference on its path.
        std::vector<std::vector<int>> pathReferences (records.size());
        juce::int64 totalLookups = 0;

        for (size_t i = 0; i < records.size(); ++i)
        {
            auto& own = pathReferences[i];

            if (records[i].parent >= 0)
                own = pathReferences[(size_t) records[i].parent];

            for (auto& id : records[i].references)
            {
                const auto node = nodeIndex (id);

                if (std::find (own.begin(), own.end(), node) == own.end())
                    own.push_back (node);
            }

            totalLookups += (juce::int64) own.size();

            if (totalLookups > maxLookups)
                return "too many references";
        }

        // For each id: how often the parsing of its elements looks up each id.
        edges.assign (nodeNames.size(), {});

        for (auto& [id, elements] : elementsById)
        {
            auto& targets = edges[(size_t) nodeIndex (id)];

            for (auto first : elements)
                for (int e = first; e < records[(size_t) first].subtreeEnd; ++e)
                    for (auto target : pathReferences[(size_t) e])
                        ++targets[target];
        }

        // Look-ups made while parsing each referenced element, with cycle detection.
        state.assign (nodeNames.size(), 0);
        cost.assign (nodeNames.size(), 0);

        juce::int64 total = 0;

        for (size_t i = 0; i < records.size(); ++i)
        {
            for (auto target : pathReferences[i])
            {
                const auto targetCost = costOf (target, 0);

                if (targetCost < 0)
                    return "references lead back to themselves";

                total += 1 + targetCost;

                if (total > maxLookups)
                    return "too many references";
            }
        }

        return {};
    }

private:
    bool sanitiseImages (juce::XmlElement& element)
    {
        std::vector<juce::XmlElement*> doomed;

        for (auto* child : element.getChildIterator())
        {
            if (++elementCount > maxElements)
                return false;

            if (child->hasTagNameIgnoringNamespace ("image") && ! sanitiseImageElement (*child))
                doomed.push_back (child);
            else if (! sanitiseImages (*child))
                return false;
        }

        for (auto* child : doomed)
            element.removeChildElement (child, true);

        return true;
    }

    void collect (juce::XmlElement& element, int parent)
    {
        if (element.isTextElement() || (int) records.size() > maxElements)
            return;

        const auto index = (int) records.size();
        records.push_back ({ &element, parent, element.getStringAttribute ("id"), {}, element.hasAttribute ("class"), 0 });

        std::vector<juce::String> references;

        for (int i = 0; i < element.getNumAttributes(); ++i)
            collectReferences (element.getAttributeValue (i), element.getAttributeName (i).endsWithIgnoreCase ("href"), references);

        for (auto* child : element.getChildIterator())
            if (child->isTextElement())
                collectReferences (child->getText(), false, references);

        records[(size_t) index].references = std::move (references);

        for (auto* child : element.getChildIterator())
            collect (*child, index);

        records[(size_t) index].subtreeEnd = (int) records.size();
    }

    int nodeIndex (const juce::String& id)
    {
        const auto found = nodeIndices.find (id);

        if (found != nodeIndices.end())
            return found->second;

        nodeNames.push_back (id);
        return nodeIndices[id] = (int) nodeNames.size() - 1;
    }

    /** Look-ups that parsing the elements of that id makes, or -1 on a cycle.
        Saturates above the limit; chains longer than any real drawing needs
        count as too many. */
    juce::int64 costOf (int node, int depth)
    {
        if (state[(size_t) node] == 2)
            return cost[(size_t) node];

        if (state[(size_t) node] == 1)
            return -1;

        if (depth > maxNestingDepth)
            return maxLookups + 1;

        state[(size_t) node] = 1;
        juce::int64 total = 0;

        for (auto& [target, count] : edges[(size_t) node])
        {
            const auto targetCost = costOf (target, depth + 1);

            if (targetCost < 0)
                return -1;

            total = juce::jmin (total + (juce::int64) count * (1 + targetCost), maxLookups + 1);
        }

        state[(size_t) node] = 2;
        return cost[(size_t) node] = total;
    }

    int elementCount = 0;
    juce::int64 maxLookups = maxLookupsEver;
    std::vector<ElementRecord> records;
    std::map<juce::String, std::vector<int>> elementsById;
    std::map<juce::String, int> nodeIndices;
    std::vector<juce::String> nodeNames;
    std::vector<std::map<int, juce::int64>> edges;
    std::vector<int> state;
    std::vector<juce::int64> cost;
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

    const auto text = juce::String::createStringFromData (svgText, (int) size);
    const auto* utf8 = text.toRawUTF8();
    const auto reason = checkRawText (utf8, std::strlen (utf8));

    if (reason.isNotEmpty())
    {
        logRefusal (reason);
        return {};
    }

    juce::XmlDocument document (text);
    auto xml = document.getDocumentElement();

    if (xml == nullptr)
    {
        logRefusal ("not XML (" + document.getLastParseError() + ")");
        return {};
    }

    if (! xml->hasTagNameIgnoringNamespace ("svg"))
    {
        logRefusal ("the document is not an <svg> element");
        return {};
    }

    const auto problem = SvgChecker().check (*xml);

    if (problem.isNotEmpty())
    {
        logRefusal (problem);
        return {};
    }

    auto drawable = juce::Drawable::createFromSVG (*xml);

    if (drawable == nullptr)
        logRefusal ("no drawing in the document");

    return drawable;
}
} // namespace SafeSvgReader
