#include "core/formats/SvgChecker.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace
{
// Reference chains longer than this are refused (real drawings use a few).
constexpr int maxChainDepth = 256;

// Look-ups the parser may make in total (each walks the whole document).
constexpr juce::int64 maxLookups = 200000;

// Estimated steps of a whole parse (characters read or copied by the parser,
// elements visited); a billion take a second or two. Builds with sanitizers
// (tests, fuzzing) run JUCE's parser some 25 times slower: the bound is kept
// in time there.
#if defined (__SANITIZE_ADDRESS__) || defined (__SANITIZE_THREAD__)
 #define HALDEN_SVG_INSTRUMENTED 1
#elif defined (__has_feature)
 #if __has_feature (address_sanitizer) || __has_feature (thread_sanitizer)
  #define HALDEN_SVG_INSTRUMENTED 1
 #endif
#endif

#if HALDEN_SVG_INSTRUMENTED
constexpr double maxWork = 1.0e9 / 32.0;
#else
constexpr double maxWork = 1.0e9;
#endif

// Positions and sizes the parser computes stay within this (int is 2.1e9;
// strokes, text and nested bounds add to it).
constexpr double maxExtent = 2.5e8;

// Pixels of embedded pictures that one parse may make (256 MB as ARGB).
constexpr double maxPicturePixels = 64.0 * 1024 * 1024;

// The style properties the parser asks for per element (fill, stroke, their
// opacities, widths, joins and caps, dashes, display, clip path, fonts...).
constexpr double styleQueriesPerElement = 16.0;

constexpr double saturation = 1.0e200;

double saturate (double v) noexcept
{
    return std::isfinite (v) ? std::min (v, saturation) : saturation;
}

//==============================================================================
bool isDigit (char c) noexcept
{
    return c >= '0' && c <= '9';
}

bool isAsciiLetter (char c) noexcept
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

char lowerAscii (char c) noexcept
{
    return (c >= 'A' && c <= 'Z') ? (char) (c - 'A' + 'a') : c;
}

bool matchesIgnoringCase (const char* p, size_t n, size_t at, const char* word) noexcept
{
    for (size_t i = 0; word[i] != 0; ++i)
        if (at + i >= n || lowerAscii (p[at + i]) != word[i])
            return false;

    return true;
}

bool matches (const char* p, size_t n, size_t at, const char* word) noexcept
{
    const auto length = std::strlen (word);
    return at + length <= n && std::memcmp (p + at, word, length) == 0;
}

// The character starting at p[at] (valid UTF-8) and its length.
juce::juce_wchar decodeAt (const char* p, size_t at, int& numBytes) noexcept
{
    const auto b = (juce::uint8) p[at];

    if (b < 0x80) { numBytes = 1; return b; }
    if (b < 0xe0) { numBytes = 2; return ((b & 0x1f) << 6) | (p[at + 1] & 0x3f); }
    if (b < 0xf0) { numBytes = 3; return ((b & 0x0f) << 12) | ((p[at + 1] & 0x3f) << 6) | (p[at + 2] & 0x3f); }

    numBytes = 4;
    return ((b & 0x07) << 18) | ((p[at + 1] & 0x3f) << 12) | ((p[at + 2] & 0x3f) << 6) | (p[at + 3] & 0x3f);
}

// White space as JUCE's String::trim sees it.
size_t skipSpaceForward (const char* p, size_t from, size_t end) noexcept
{
    while (from < end)
    {
        int numBytes = 1;
        const auto c = decodeAt (p, from, numBytes);

        if (! juce::CharacterFunctions::isWhitespace (c))
            break;

        from += (size_t) numBytes;
    }

    return from;
}

size_t skipSpaceBackward (const char* p, size_t begin, size_t end) noexcept
{
    while (end > begin)
    {
        auto start = end - 1;

        while (start > begin && ((juce::uint8) p[start] & 0xc0) == 0x80)
            --start;

        int numBytes = 1;

        if (! juce::CharacterFunctions::isWhitespace (decodeAt (p, start, numBytes)))
            break;

        end = start;
    }

    return end;
}

//==============================================================================
/** Ids as keys: a polynomial hash of the bytes (modulo 2^61 - 1, with a base
    chosen per process so that nobody can prepare colliding texts) mixed with
    the length. A collision could only add a reference that is not there. */
class IdKeys
{
public:
    IdKeys()
    {
        auto& random = juce::Random::getSystemRandom();
        base = (((juce::uint64) (juce::uint32) random.nextInt() << 28) ^ (juce::uint64) (juce::uint32) random.nextInt()) % modulus;
        base = std::max<juce::uint64> (base, 1u << 20);
    }

    juce::uint64 step (juce::uint64 hash, char c) const noexcept
    {
        return (multiply (hash, base) + (juce::uint64) (juce::uint8) c + 1) % modulus;
    }

    static juce::uint64 finish (juce::uint64 hash, size_t length) noexcept
    {
        return hash ^ ((juce::uint64) length * 0x9e3779b97f4a7c15ull);
    }

    /** The key of bytes [begin, end): their hash taken from the last byte back. */
    juce::uint64 keyOf (const char* p, size_t begin, size_t end) const noexcept
    {
        juce::uint64 hash = 0;

        for (auto i = end; i-- > begin;)
            hash = step (hash, p[i]);

        return finish (hash, end - begin);
    }

private:
    static constexpr juce::uint64 modulus = (juce::uint64 (1) << 61) - 1;
    juce::uint64 base = 0;

    static juce::uint64 multiply (juce::uint64 a, juce::uint64 b) noexcept
    {
        __extension__ typedef unsigned __int128 Wide;
        const auto product = (Wide) a * b;
        const auto folded = (juce::uint64) (product & modulus) + (juce::uint64) (product >> 61);
        return folded >= modulus ? folded - modulus : folded;
    }
};

/** The ids that the parser may look up for a piece of text, as it reads them:
    a value that starts with "url" names the id from its first '#' to its last
    ')' (the rest when there is none), trimmed; an href that starts with '#'
    names the rest. A value is a whole attribute, one ';'-separated item of a
    style attribute, or one item of a rule in a style sheet; every "url" in
    such an item may start one. Linear in the text: the ids of one item all end
    at the same place, so their keys come from one backward pass. */
class ReferenceScanner
{
public:
    enum class Kind { attribute, styleList, styleSheet };

    explicit ReferenceScanner (const IdKeys& k) : keys (k) {}

    void scan (const char* p, size_t n, Kind kind, bool isLink, std::vector<juce::uint64>& out)
    {
        if (isLink)
        {
            const auto start = skipSpaceForward (p, 0, n);

            if (start < n && p[start] == '#' && start + 1 < n)
                out.push_back (keys.keyOf (p, start + 1, n));
        }

        size_t segmentStart = 0;

        for (size_t i = 0; i <= n; ++i)
        {
            const bool atEnd = i == n;
            const bool separator = ! atEnd
                && ((kind != Kind::attribute && p[i] == ';') || (kind == Kind::styleSheet && (p[i] == '{' || p[i] == '}')));

            if (atEnd || separator)
            {
                scanSegment (p, segmentStart, i, out);
                segmentStart = i + 1;
            }
        }
    }

    /** Whether the last item of the text holds a "url": a style sheet that
        ends inside a rule continues into the next one the parser reads. */
    static bool endsInsideUrl (const char* p, size_t n) noexcept
    {
        for (auto i = n; i-- > 0;)
        {
            if (p[i] == ';' || p[i] == '{' || p[i] == '}')
                return false;

            if (matchesIgnoringCase (p, n, i, "url"))
                return true;
        }

        return false;
    }

private:
    const IdKeys& keys;
    std::vector<size_t> startsBeforeParen, startsAfterParen;

    void scanSegment (const char* p, size_t begin, size_t end, std::vector<juce::uint64>& out)
    {
        startsBeforeParen.clear();
        startsAfterParen.clear();

        size_t lastParen = end;

        for (auto i = end; i-- > begin;)
        {
            if (p[i] == ')')
            {
                lastParen = i;
                break;
            }
        }

        size_t hash = begin; // the first '#' at or after the url being looked at
        size_t previousHash = end;

        for (size_t i = begin; i + 3 <= end; ++i)
        {
            if (! matchesIgnoringCase (p, end, i, "url"))
                continue;

            hash = std::max (hash, i + 3);

            while (hash < end && p[hash] != '#')
                ++hash;

            if (hash >= end)
                break;

            if (hash == previousHash)
                continue;

            previousHash = hash;
            const auto idStart = skipSpaceForward (p, hash + 1, end);

            if (lastParen != end && lastParen > hash)
                startsBeforeParen.push_back (idStart);
            else
                startsAfterParen.push_back (idStart);
        }

        if (lastParen != end)
            addKeys (p, begin, skipSpaceBackward (p, begin, lastParen), startsBeforeParen, out);

        addKeys (p, begin, skipSpaceBackward (p, begin, end), startsAfterParen, out);
    }

    // Keys of [start, idEnd) for every start (ascending), from one backward pass.
    void addKeys (const char* p, size_t begin, size_t idEnd, const std::vector<size_t>& starts, std::vector<juce::uint64>& out) const
    {
        if (starts.empty())
            return;

        juce::uint64 hash = 0;
        auto next = starts.size();
        auto i = idEnd;

        while (next > 0)
        {
            const auto start = starts[next - 1];

            if (start >= idEnd)
            {
                --next; // an empty id: no look-up
                continue;
            }

            while (i > start && i > begin)
                hash = keys.step (hash, p[--i]);

            out.push_back (IdKeys::finish (hash, idEnd - start));
            --next;
        }
    }
};

//==============================================================================
/** Numbers in attribute values and style text: the largest magnitude, the
    largest one given in percent. Numbers inside names (colours "#1e9",
    "path12") are not numbers. Linear. */
struct NumberStats
{
    double largest = 0.0;
    double largestPercent = 0.0;
};

// Reads a number at p[i] (digits, fraction, exponent) and returns its magnitude;
// i moves past it.
double readNumber (const char* p, size_t n, size_t& i) noexcept
{
    double mantissa = 0.0;
    int exponent = 0;
    int significant = 0;

    if (i < n && (p[i] == '+' || p[i] == '-'))
        ++i;

    while (i < n && isDigit (p[i]))
    {
        if (significant < 18) { mantissa = mantissa * 10.0 + (p[i] - '0'); if (mantissa > 0) ++significant; }
        else ++exponent;
        ++i;
    }

    if (i < n && p[i] == '.')
    {
        ++i;

        while (i < n && isDigit (p[i]))
        {
            if (significant < 18) { mantissa = mantissa * 10.0 + (p[i] - '0'); --exponent; if (mantissa > 0) ++significant; }
            ++i;
        }
    }

    if (i < n && (p[i] == 'e' || p[i] == 'E'))
    {
        auto j = i + 1;
        bool negative = false;

        if (j < n && (p[j] == '+' || p[j] == '-'))
            negative = p[j++] == '-';

        if (j < n && isDigit (p[j]))
        {
            int value = 0;

            for (; j < n && isDigit (p[j]); ++j)
                value = std::min (value * 10 + (p[j] - '0'), 100000);

            exponent += negative ? -value : value;
            i = j;
        }
    }

    if (mantissa == 0.0)
        return 0.0;

    return saturate (mantissa * std::pow (10.0, (double) std::max (-400, std::min (exponent, 400))));
}

void scanNumbers (const char* p, size_t n, NumberStats& stats) noexcept
{
    size_t i = 0;

    while (i < n)
    {
        const char c = p[i];
        const bool startsNumber = isDigit (c)
            || (c == '.' && i + 1 < n && isDigit (p[i + 1]))
            || ((c == '+' || c == '-') && i + 1 < n && (isDigit (p[i + 1]) || (p[i + 1] == '.' && i + 2 < n && isDigit (p[i + 2]))));

        if (startsNumber)
        {
            const auto value = readNumber (p, n, i);
            stats.largest = std::max (stats.largest, value);

            if (i < n && p[i] == '%')
                stats.largestPercent = std::max (stats.largestPercent, value);

            continue;
        }

        if (isAsciiLetter (c) || c == '_' || c == '#' || (juce::uint8) c >= 0x80)
        {
            // A name, which may hold digits.
            while (i < n && (isAsciiLetter (p[i]) || isDigit (p[i]) || p[i] == '_' || p[i] == '#' || p[i] == '-'
                             || (juce::uint8) p[i] >= 0x80))
                ++i;

            continue;
        }

        ++i;
    }
}

/** The numbers of the first item after each occurrence of a property name in a
    style list or sheet ("font-size: 12px" gives 12). */
double largestPropertyValue (const char* p, size_t n, const char* property) noexcept
{
    double largest = 0.0;
    const auto length = std::strlen (property);

    for (size_t i = 0; i + length <= n; ++i)
    {
        if (! matches (p, n, i, property))
            continue;

        auto end = i + length;

        while (end < n && p[end] != ';' && p[end] != '}')
            ++end;

        NumberStats stats;
        scanNumbers (p + i + length, end - i - length, stats);
        largest = std::max (largest, stats.largest);
        i = end > i ? end - 1 : i;
    }

    return largest;
}

/** What JUCE's parser spends finding one property in a style list (a style
    attribute, or the text of one rule of a sheet), as its code does it: it
    searches for the name from the start; an occurrence inside a longer word
    ("fill" in "fill-opacity") makes it walk back to the start of the text
    three times (JUCE indexes its UTF-8 strings by character) and search on;
    a whole name ends the search at its value. */
double lookupCost (const char* p, size_t n, const char* name) noexcept
{
    const std::string_view text (p, n);
    const std::string_view wanted (name);
    const auto isNamePart = [] (char c) { return isAsciiLetter (c) || c == '-' || (juce::uint8) c >= 0x80; };
    double cost = 0.0;

    for (size_t from = 0;;)
    {
        const auto found = text.find (wanted, from);

        if (found == std::string_view::npos)
            return cost + (double) n;

        const auto after = found + wanted.size();

        if ((found == 0 || ! isNamePart (p[found - 1])) && (after >= n || ! isNamePart (p[after])))
        {
            const auto end = text.find (';', after);
            return cost + 3.0 * (double) found + (double) (end == std::string_view::npos ? n : end);
        }

        cost += 3.0 * (double) found;
        from = found + 1;
    }
}

/** The look-ups of all the style properties the parser asks an element for
    (some twice). */
double styleListCost (const char* p, size_t n) noexcept
{
    static const std::pair<const char*, double> queries[] = {
        { "display", 1 }, { "clip-path", 1 }, { "fill", 3 }, { "fill-opacity", 2 }, { "fill-rule", 1 },
        { "opacity", 2 }, { "stroke", 2 }, { "stroke-opacity", 1 }, { "stroke-width", 1 }, { "stroke-linejoin", 1 },
        { "stroke-linecap", 1 }, { "stroke-dasharray", 1 }, { "font-family", 1 }, { "font-size", 1 },
        { "font-style", 1 }, { "font-weight", 1 }, { "text-anchor", 1 }, { "stop-color", 1 }, { "stop-opacity", 1 },
    };

    double cost = 0.0;

    for (const auto& [name, times] : queries)
        cost += times * lookupCost (p, n, name);

    return saturate (cost);
}

//==============================================================================
/** An upper bound of what a transform does to positions:
    |T(x)| <= scale * |x| + offset (maximum norm), with scale >= 1 so that a
    bound of a whole chain also bounds every part of it. */
struct Bound
{
    double scale = 1.0;
    double offset = 0.0;

    /** This transform applied after the inner one. */
    Bound after (const Bound& inner) const noexcept
    {
        return { saturate (scale * inner.scale), saturate (scale * inner.offset + offset) };
    }

    Bound largest (const Bound& other) const noexcept
    {
        return { std::max (scale, other.scale), std::max (offset, other.offset) };
    }
};

Bound boundOf (double a, double b, double c, double d, double tx, double ty) noexcept
{
    return { saturate (std::max ({ 1.0, std::abs (a) + std::abs (b), std::abs (c) + std::abs (d) })),
             saturate (std::max (std::abs (tx), std::abs (ty))) };
}

/** The bound of a transform list read the way the parser reads it: each entry
    from its first '(' to the next ')', numbers split at commas and spaces, the
    kind by the name that the remaining text starts with; entries apply from
    the last to the first. Non-finite numbers count as huge. */
Bound transformBound (const char* p, size_t n)
{
    std::vector<Bound> entries;
    size_t pos = 0, open = 0, close = 0, nextClose = 0, numbersOpen = n + 1;
    double v[6] = {};

    while (pos < n)
    {
        // Every search only moves forward, so the whole list is read once.
        open = std::max (open, pos);

        while (open < n && p[open] != '(')
            ++open;

        close = std::max (close, open < n ? open + 1 : n);

        while (close < n && p[close] != ')')
            ++close;

        nextClose = std::max (nextClose, pos);

        while (nextClose < n && p[nextClose] != ')')
            ++nextClose;

        if (open != numbersOpen)
        {
            // The first six numbers between the parentheses, split at commas
            // and spaces, tokens of white space dropped (missing ones are 0).
            numbersOpen = open;
            std::fill (std::begin (v), std::end (v), 0.0);
            int count = 0;

            for (size_t i = open < n ? open + 1 : n; i < close && count < 6;)
            {
                while (i < close && (p[i] == ',' || p[i] == ' '))
                    ++i;

                auto tokenEnd = i;

                while (tokenEnd < close && p[tokenEnd] != ',' && p[tokenEnd] != ' ')
                    ++tokenEnd;

                auto j = skipSpaceForward (p, i, tokenEnd);

                if (j < tokenEnd)
                    v[count++] = (isDigit (p[j]) || p[j] == '.' || p[j] == '+' || p[j] == '-') ? readNumber (p, tokenEnd, j) : 0.0;

                i = tokenEnd;
            }
        }

        Bound bound;

        if (matchesIgnoringCase (p, n, pos, "matrix"))
            bound = boundOf (v[0], v[2], v[1], v[3], v[4], v[5]);
        else if (matchesIgnoringCase (p, n, pos, "translate"))
            bound = boundOf (1, 0, 0, 1, v[0], v[1]);
        else if (matchesIgnoringCase (p, n, pos, "scale"))
            bound = boundOf (v[0], 0, 0, std::max (v[0], v[1]), 0, 0);
        else if (matchesIgnoringCase (p, n, pos, "rotate"))
            bound = boundOf (1, 1, 1, 1, 3.0 * std::max (v[1], v[2]), 0);
        else if (matchesIgnoringCase (p, n, pos, "skewx") || matchesIgnoringCase (p, n, pos, "skewy"))
            bound = boundOf (1, (double) std::abs (std::tan (juce::degreesToRadians ((float) std::min (v[0], 1.0e30)))), 0, 1, 0, 0);

        entries.push_back (bound);

        if (nextClose >= n)
            break;

        pos = skipSpaceForward (p, nextClose + 1, n);
    }

    Bound total;

    for (auto i = entries.size(); i-- > 0;)
        total = entries[i].after (total);

    return total;
}

//==============================================================================
struct Record
{
    const juce::XmlElement* element = nullptr;
    int parent = -1;
    int subtreeEnd = 0;
    bool hasClass = false;
    bool hasSheetReferences = false; // it or an ancestor is classed
    double styleCost = 0.0;   // the parser's look-ups in its own style text
    double pathStyleCost = 0.0;
    double ownWork = 0.0;
    double ownPixels = 0.0;   // of an embedded picture, each time it is read
    Bound ownBound;           // its transform (and view box fit, use offset)
    Bound pathBound;          // with all its ancestors'
    std::vector<juce::uint64> ownReferences;
    std::vector<int> pathReferences;
};

class Checker
{
public:
    juce::String check (const juce::XmlElement& root)
    {
        collect (root, -1, 0);

        if (problem.isNotEmpty())
            return problem;

        prepareStyleSheet();

        if (problem.isNotEmpty())
            return problem;

        const auto numElements = (double) records.size();
        double styleWork = 0.0;
        juce::int64 totalLookups = 0;
        std::vector<int> mark;

        for (size_t i = 0; i < records.size(); ++i)
        {
            auto& r = records[i];
            const auto* parent = r.parent >= 0 ? &records[(size_t) r.parent] : nullptr;

            // The parser asks each element for its style properties and, when
            // one is missing, asks its ancestors.
            if (r.hasClass && r.styleCost == 0.0)
                r.styleCost = styleSheetCost (*r.element);

            r.pathStyleCost = saturate (r.styleCost + (parent != nullptr ? parent->pathStyleCost : 0.0));
            const auto styleLookups = saturate (r.pathStyleCost * (usesInherit ? 1.0 + depthOf (i) : 1.0));
            styleWork = saturate (styleWork + styleLookups);
            r.ownWork = saturate (r.ownWork + styleLookups);
            r.pathBound = parent != nullptr ? parent->pathBound.after (r.ownBound) : r.ownBound;

            // References: its own, those of style sheets (for classed
            // elements; once on a path) and those it inherits.
            r.hasSheetReferences = r.hasClass || (parent != nullptr && parent->hasSheetReferences);

            if (r.hasClass && ! (parent != nullptr && parent->hasSheetReferences))
                r.ownReferences.insert (r.ownReferences.end(), styleSheetReferences.begin(), styleSheetReferences.end());

            if (parent != nullptr)
            {
                totalLookups += (juce::int64) parent->pathReferences.size();

                if (totalLookups > maxLookups)
                    return "too many references";

                r.pathReferences = parent->pathReferences;
            }

            mark.resize (nodeCount(), -1);

            for (auto node : r.pathReferences)
                mark[(size_t) node] = (int) i;

            for (auto key : r.ownReferences)
            {
                const auto node = nodeOf (key);
                mark.resize (nodeCount(), -1);

                if (mark[(size_t) node] != (int) i)
                {
                    mark[(size_t) node] = (int) i;
                    r.pathReferences.push_back (node);

                    if (++totalLookups > maxLookups)
                        return "too many references";
                }
            }

            r.ownReferences.clear();
            r.ownReferences.shrink_to_fit();
        }

        if (styleWork > maxWork)
            return "style text too large for the number of elements that use it";

        // Work and reach of a whole parse, following every reference.
        // A look-up visits every element and compares its id.
        walkCost = 3.0 * (numElements + numAttributes);
        state.assign (nodeCount(), 0);
        nodeWork.assign (nodeCount(), 0.0);
        nodePixels.assign (nodeCount(), 0.0);
        nodeReach.assign (nodeCount(), {});

        double work = 0.0, pixels = 0.0;
        Bound reach;

        for (const auto& r : records)
        {
            work = saturate (work + r.ownWork);
            pixels = saturate (pixels + r.ownPixels);
            Bound referenced;

            for (auto node : r.pathReferences)
            {
                if (! evaluate (node, 0))
                    return problem;

                work = saturate (work + walkCost + nodeWork[(size_t) node]);
                pixels = saturate (pixels + nodePixels[(size_t) node]);
                referenced = referenced.largest (nodeReach[(size_t) node]);
            }

            reach = reach.largest (r.pathBound.after (referenced));

            if (work > maxWork)
                return totalLookups > 0 ? "too many references" : "too much work for the parser";

            if (pixels > maxPicturePixels)
                return "embedded pictures too large for the number of times they are used";
        }

        const auto extent = saturate (reach.scale * largestExtent() + reach.offset);

        if (! (extent <= maxExtent))
            return "sizes or coordinates out of range";

        return {};
    }

private:
    IdKeys keys;
    std::vector<Record> records;
    juce::String problem;

    std::unordered_map<juce::uint64, int> nodes;
    std::vector<std::vector<int>> elementsOfNode;

    juce::String styleSheet;
    double styleSheetScanCost = 0.0, styleSheetDots = 0.0, allRulesCost = 0.0;
    std::unordered_map<juce::uint64, double> ruleCostByClass;
    std::vector<juce::uint64> styleSheetReferences;
    bool usesInherit = false;

    NumberStats numbers;
    double largestViewBox = 512.0, largestFontSize = 15.0, largestPathCoordinate = 0.0;
    size_t longestText = 0;

    double walkCost = 0.0, numAttributes = 0.0;
    std::vector<int> state;
    std::vector<double> nodeWork, nodePixels;
    std::vector<Bound> nodeReach;

    int nodeOf (juce::uint64 key)
    {
        const auto found = nodes.find (key);

        if (found != nodes.end())
            return found->second;

        const auto index = (int) elementsOfNode.size();
        elementsOfNode.emplace_back();
        nodes.emplace (key, index);
        return index;
    }

    size_t nodeCount() const noexcept { return elementsOfNode.size(); }

    double depthOf (size_t index) const noexcept
    {
        double depth = 0.0;

        for (auto p = records[index].parent; p >= 0; p = records[(size_t) p].parent)
            ++depth;

        return depth;
    }

    //==============================================================================
    void collect (const juce::XmlElement& element, int parent, int depth)
    {
        if (element.isTextElement() || problem.isNotEmpty())
            return;

        if (depth > maxChainDepth)
        {
            problem = "elements nested too deeply";
            return;
        }

        const auto index = (int) records.size();
        records.emplace_back();
        records.back().element = &element;
        records.back().parent = parent;

        readAttributes (element, index);

        for (const auto* child : element.getChildIterator())
            collect (*child, index, depth + 1);

        records[(size_t) index].subtreeEnd = (int) records.size();
    }

    void readAttributes (const juce::XmlElement& element, int index)
    {
        auto& r = records[(size_t) index];
        ReferenceScanner scanner (keys);
        const bool isSvg = element.hasTagNameIgnoringNamespace ("svg");
        const bool isUse = element.hasTagNameIgnoringNamespace ("use");

        r.ownWork = 1.0 + styleQueriesPerElement * element.getNumAttributes();
        numAttributes += element.getNumAttributes();

        for (int i = 0; i < element.getNumAttributes(); ++i)
        {
            const auto name = element.getAttributeName (i);
            const auto& value = element.getAttributeValue (i);
            const auto* p = value.toRawUTF8();
            const auto n = value.getNumBytesAsUTF8();
            const bool isStyle = name == "style";

            scanner.scan (p, n, isStyle ? ReferenceScanner::Kind::styleList : ReferenceScanner::Kind::attribute,
                          name.endsWithIgnoreCase ("href"), r.ownReferences);

            if (name == "id" && n > 0)
                elementsOfNodeFor (keys.keyOf (p, 0, n)).push_back (index);

            if (name == "class")
                r.hasClass = true;

            if (! usesInherit && value.contains ("inherit"))
                usesInherit = true;

            if (isStyle && n > 0)
            {
                r.styleCost = styleListCost (p, n);
                largestFontSize = std::max (largestFontSize, 96.0 * largestPropertyValue (p, n, "font-size"));
            }

            if (name.endsWithIgnoreCase ("transform"))
            {
                double entries = 1.0;

                for (size_t j = 0; j < n; ++j)
                    entries += p[j] == ')' ? 1.0 : 0.0;

                r.ownWork = saturate (r.ownWork + (double) n * entries);

                if (name == "transform")
                    r.ownBound = transformBound (p, n).after (r.ownBound);
            }

            if (name == "d")
            {
                // The path's extent as the parser builds it (relative
                // commands add up, so the numbers alone do not bound it).
                r.ownWork = saturate (r.ownWork + 2.0 * (double) n);
                const auto bounds = juce::Drawable::parseSVGPath (value).getBounds();
                const auto extent = std::max ({ std::abs ((double) bounds.getX()), std::abs ((double) bounds.getY()),
                                                std::abs ((double) bounds.getRight()), std::abs ((double) bounds.getBottom()) });
                largestPathCoordinate = std::max (largestPathCoordinate, std::isfinite (extent) ? extent : saturation);
                continue;
            }

            if (name == "id" || name == "class" || name.endsWithIgnoreCase ("href") || name.containsChar (':') || name == "xmlns")
                continue;

            NumberStats stats;
            scanNumbers (p, n, stats);
            numbers.largest = std::max (numbers.largest, stats.largest);
            numbers.largestPercent = std::max (numbers.largestPercent, stats.largestPercent);

            if (isSvg && (name == "viewBox" || name == "width" || name == "height"))
                largestViewBox = std::max (largestViewBox, stats.largest);

            if (name == "font-size")
                largestFontSize = std::max (largestFontSize, 96.0 * stats.largest);

            if (isUse && (name == "x" || name == "y"))
                r.ownBound.offset = saturate (r.ownBound.offset + stats.largest);
        }

        if (isSvg)
            r.ownBound = r.ownBound.after (viewBoxFit (element));

        if (element.hasTagNameIgnoringNamespace ("image"))
            r.ownPixels = picturePixels (element);

        // Gradient stops are inserted one by one in order.
        int numStops = 0;

        for (const auto* child : element.getChildIterator())
        {
            if (child->isTextElement())
            {
                const auto length = (size_t) child->getText().getNumBytesAsUTF8();
                r.ownWork = saturate (r.ownWork + (double) length);

                if (element.hasTagNameIgnoringNamespace ("text") || element.hasTagNameIgnoringNamespace ("tspan"))
                    longestText = std::max (longestText, length);
            }
            else if (child->hasTagName ("stop"))
            {
                ++numStops;
            }
        }

        r.ownWork = saturate (r.ownWork + (double) numStops * (double) numStops);

        if (element.hasTagNameIgnoringNamespace ("style"))
        {
            styleSheet << element.getAllSubText() << "\n";
        }
    }

    std::vector<int>& elementsOfNodeFor (juce::uint64 key)
    {
        return elementsOfNode[(size_t) nodeOf (key)];
    }

    // How a nested view box scales its content when it is fitted to the
    // element's size (only with preserveAspectRatio).
    Bound viewBoxFit (const juce::XmlElement& element)
    {
        if (element.getStringAttribute ("preserveAspectRatio").trim().isEmpty() || ! element.hasAttribute ("viewBox"))
            return {};

        const auto& viewBox = element.getStringAttribute ("viewBox");

        if (viewBox.containsChar ('%'))
        {
            problem = "a view box in percent";
            return {};
        }

        // The view box's numbers as magnitudes; whichever two of them the
        // parser takes as its size, the scale is at most this.
        const auto* p = viewBox.toRawUTF8();
        const auto n = viewBox.getNumBytesAsUTF8();
        double smallest = saturation, largest = 0.0;
        int count = 0;

        for (size_t i = 0; i < n;)
        {
            const char c = p[i];

            if (isDigit (c) || c == '.' || c == '+' || c == '-')
            {
                const auto value = readNumber (p, n, i);
                ++count;
                largest = std::max (largest, value);

                if (value > 0.0)
                    smallest = std::min (smallest, value);
            }
            else
            {
                ++i;
            }
        }

        if (count < 4)
            return {};

        const auto ownSize = std::max ({ numbersIn (element, "width"), numbersIn (element, "height"), 512.0 });
        const auto size = std::max (96.0 * ownSize, 0.96 * ownSize * largestViewBox);
        const auto scale = saturate (size / smallest);
        return { std::max (1.0, scale), saturate (scale * largest + size) };
    }

    /** The pixels the parser makes each time it reads an <image>: the picture
        decoded from its data (a PNG, by the time the checker sees it) and a
        copy scaled to the element's size. Anything else counts as too many. */
    static double picturePixels (const juce::XmlElement& image)
    {
        const auto& link = image.getStringAttribute ("xlink:href");
        const auto comma = link.indexOfChar (',');

        if (! link.startsWith ("data:"))
            return 0.0;

        juce::MemoryOutputStream header;

        if (comma < 0 || ! juce::Base64::convertFromBase64 (header, link.substring (comma + 1, comma + 1 + 32))
            || header.getDataSize() < 24 || std::memcmp (static_cast<const char*> (header.getData()) + 12, "IHDR", 4) != 0)
            return saturation;

        const auto* bytes = static_cast<const juce::uint8*> (header.getData());
        const auto bigEndian = [bytes] (int at)
        {
            return (double) (((juce::uint32) bytes[at] << 24) | ((juce::uint32) bytes[at + 1] << 16)
                             | ((juce::uint32) bytes[at + 2] << 8) | bytes[at + 3]);
        };

        const auto width = bigEndian (16), height = bigEndian (20);
        const auto side = [&image] (const char* attribute, double own)
        {
            return image.hasAttribute (attribute) ? std::abs ((double) image.getStringAttribute (attribute).getFloatValue()) : own;
        };

        return saturate (width * height + side ("width", width) * side ("height", height));
    }

    static double numbersIn (const juce::XmlElement& element, const char* attribute)
    {
        const auto& value = element.getStringAttribute (attribute);
        NumberStats stats;
        scanNumbers (value.toRawUTF8(), value.getNumBytesAsUTF8(), stats);
        return stats.largest;
    }

    //==============================================================================
    void prepareStyleSheet()
    {
        if (styleSheet.isEmpty())
            return;

        const auto* p = styleSheet.toRawUTF8();
        const auto n = styleSheet.getNumBytesAsUTF8();

        // Each style text, as the parser joins them, could end inside a rule.
        for (const auto& r : records)
        {
            if (r.element->hasTagNameIgnoringNamespace ("style"))
            {
                const auto text = r.element->getAllSubText();

                if (ReferenceScanner::endsInsideUrl (text.toRawUTF8(), text.getNumBytesAsUTF8()))
                {
                    problem = "a style sheet that ends inside a rule";
                    return;
                }
            }
        }

        ReferenceScanner (keys).scan (p, n, ReferenceScanner::Kind::styleSheet, false, styleSheetReferences);
        std::sort (styleSheetReferences.begin(), styleSheetReferences.end());
        styleSheetReferences.erase (std::unique (styleSheetReferences.begin(), styleSheetReferences.end()), styleSheetReferences.end());

        usesInherit = usesInherit || styleSheet.contains ("inherit");

        // Each look-up scans the whole sheet for the class name (comparing
        // it at every '.') and reads the rules whose selector is that name.
        styleSheetScanCost = (double) n;
        measureRules (p, n);
        NumberStats stats;
        scanNumbers (p, n, stats);
        numbers.largest = std::max (numbers.largest, stats.largest);
        numbers.largestPercent = std::max (numbers.largestPercent, stats.largestPercent);
        largestFontSize = std::max (largestFontSize, 96.0 * largestPropertyValue (p, n, "font-size"));
    }

    /** The cost of reading each rule, by the class names that select it.
        The parser finds a rule for a class at any '.' followed by the class
        name (in any case), white space and '{' or ',' (then the next '{');
        the rule is the text from that '{' to the next '}'. Linear: names that
        end at the same delimiter get their keys from one backward pass. */
    void measureRules (const char* p, size_t n)
    {
        // Rules: from each '{' to the next '}'. Where several '{' come before
        // a '}', the later rules lie inside the first and cost no more.
        std::vector<size_t> openPositions;
        std::vector<double> ruleCost;                 // per entry of openPositions
        std::vector<size_t> ruleClose;
        size_t pendingFrom = 0;

        const auto closeRules = [&] (size_t closePosition)
        {
            if (pendingFrom < openPositions.size())
            {
                const auto first = openPositions[pendingFrom];
                const auto cost = styleListCost (p + first + 1, closePosition - first - 1);

                for (auto i = pendingFrom; i < openPositions.size(); ++i)
                {
                    ruleCost.push_back (cost);
                    ruleClose.push_back (closePosition);
                }
            }

            pendingFrom = openPositions.size();
        };

        for (size_t i = 0; i < n; ++i)
        {
            if (p[i] == '{')
                openPositions.push_back (i);
            else if (p[i] == '}')
                closeRules (i);
            else if (p[i] == '.')
                styleSheetDots += 1.0;
        }

        closeRules (n);

        // Rules read when the class lookup cannot be followed: all of them,
        // once (the parser's reads of one sheet never overlap).
        for (size_t i = 0, counted = 0; i < openPositions.size(); ++i)
        {
            if (i == 0 || openPositions[i] > counted)
            {
                allRulesCost = saturate (allRulesCost + ruleCost[i]);
                counted = ruleClose[i];
            }
        }

        // Names before each '{' or ',' and the rule each selects.
        size_t segmentStart = 0;
        std::vector<size_t> starts;

        for (size_t i = 0; i <= n; ++i)
        {
            if (i < n && p[i] != '{' && p[i] != ',')
                continue;

            const auto rule = std::lower_bound (openPositions.begin(), openPositions.end(), i);

            if (i < n && rule != openPositions.end())
            {
                const auto cost = ruleCost[(size_t) (rule - openPositions.begin())];
                const auto nameEnd = skipSpaceBackward (p, segmentStart, i);
                starts.clear();

                for (auto d = segmentStart; d < i; ++d)
                    if (p[d] == '.')
                        starts.push_back (skipSpaceForward (p, d + 1, nameEnd));

                juce::uint64 hash = 0;
                auto position = nameEnd;

                for (auto k = starts.size(); k-- > 0;)
                {
                    if (starts[k] >= nameEnd)
                        continue;

                    while (position > starts[k])
                        hash = keys.step (hash, lowerAscii (p[--position]));

                    auto& total = ruleCostByClass[IdKeys::finish (hash, nameEnd - starts[k])];
                    total = saturate (total + cost);
                }
            }

            segmentStart = i + 1;
        }
    }

    // A classed element without a style attribute: each look-up scans the
    // whole sheet for its class name and reads the rules it selects.
    double styleSheetCost (const juce::XmlElement& element) const
    {
        if (styleSheet.isEmpty())
            return 0.0;

        const auto& className = element.getStringAttribute ("class");
        const auto* p = className.toRawUTF8();
        const auto n = className.getNumBytesAsUTF8();
        const auto scan = styleQueriesPerElement * (styleSheetScanCost + styleSheetDots * std::max (1.0, (double) n));
        const auto begin = skipSpaceForward (p, 0, n);
        const auto end = skipSpaceBackward (p, begin, n);
        bool plain = true;

        for (auto i = begin; i < end; ++i)
            plain = plain && p[i] != '{' && p[i] != ',' && (juce::uint8) p[i] < 0x80;

        if (! plain)
            return saturate (scan + allRulesCost);

        juce::uint64 hash = 0;

        for (auto i = end; i-- > begin;)
            hash = keys.step (hash, lowerAscii (p[i]));

        const auto found = ruleCostByClass.find (IdKeys::finish (hash, end - begin));
        return saturate (scan + (found != ruleCostByClass.end() ? found->second : 0.0));
    }

    //==============================================================================
    double largestExtent() const noexcept
    {
        const auto literal = std::max (96.0 * numbers.largest,
                                       numbers.largestPercent * 0.01 * 96.0 * largestViewBox);
        const auto text = literal + 2.0 * (double) longestText * largestFontSize;
        return saturate (std::max ({ literal, text, largestPathCoordinate }));
    }

    /** Work and reach of parsing the elements that carry one id, with the look-ups
        they make; false (with the problem set) for a cycle or a chain too long. */
    bool evaluate (int node, int depth)
    {
        auto& nodeState = state[(size_t) node];

        if (nodeState == 2)
            return true;

        if (nodeState == 1)
        {
            problem = "references lead back to themselves";
            return false;
        }

        if (depth > maxChainDepth)
        {
            problem = "too many references";
            return false;
        }

        nodeState = 1;
        double work = 0.0, pixels = 0.0;
        Bound reach;

        for (auto first : elementsOfNode[(size_t) node])
        {
            for (auto e = first; e < records[(size_t) first].subtreeEnd; ++e)
            {
                const auto& r = records[(size_t) e];
                work = saturate (work + r.ownWork);
                pixels = saturate (pixels + r.ownPixels);
                Bound referenced;

                for (auto target : r.pathReferences)
                {
                    if (! evaluate (target, depth + 1))
                        return false;

                    work = saturate (work + walkCost + nodeWork[(size_t) target]);
                    pixels = saturate (pixels + nodePixels[(size_t) target]);
                    referenced = referenced.largest (nodeReach[(size_t) target]);
                }

                reach = reach.largest (r.pathBound.after (referenced));

                if (work > maxWork)
                    break;
            }
        }

        state[(size_t) node] = 2;
        nodeWork[(size_t) node] = work;
        nodePixels[(size_t) node] = pixels;
        nodeReach[(size_t) node] = reach;
        return true;
    }
};
} // namespace

namespace SvgChecker
{
juce::String Check (const juce::XmlElement& root)
{
    return Checker().check (root);
}
} // namespace SvgChecker
