#pragma once

#include <juce_core/juce_core.h>

#include <cstddef>

/** Decides whether JUCE 7.0.5's XmlDocument may be given a text that came
    from outside. That parser has no bounds of its own:
    - it recurses once per nesting level (a deep document overflows the stack);
    - a processing instruction inside an element followed by text makes
      readChildElements roll back over it for ever;
    - a DOCTYPE brings entity expansion and, for a file, reads of other files;
    - a reference with a name it does not know is handed back as text, and
      parsed as elements when it starts with '<';
    - a numeric character reference cut at the end of the text ("&#x")
      advances past the terminating zero;
    - ill-formed UTF-8 lets its character steps run past the text;
    - it builds a quoted attribute value by appending each piece between
      references to a String that grows by exactly that piece, copying all
      of it each time: R references in a value of L bytes cost about R × L
      bytes copied (195,000 references in 700 KB took longer than ten
      seconds under the fuzzer).

    The check is a single pass that builds nothing and walks the text as
    the parser does, tag by tag, also through malformed tags (JUCE carries on
    from the character where it stopped reading one): the whole text is
    well-formed UTF-8 without zero bytes (see Utf8Text); what precedes the
    root element (white space, comments, processing instructions) is skipped
    as JUCE skips it, and a text without an element passes (JUCE parses
    nothing then); there is no DOCTYPE; from the root element until it
    closes there is no processing instruction, every reference is one of the
    five predefined ones or a numeric one that names a Unicode scalar value
    and ends with ';', elements nest at most maxDepth deep, and no quoted
    value costs more than maxQuotedReferenceWork (references × length). What
    follows the root element is not read, by JUCE or here. A text that
    passes is parsed by JUCE in time and stack proportional to its length
    and depth. Any thread.
*/
namespace XmlTextCheck
{
constexpr int defaultMaxDepth = 64;

/** 64 M bytes copied: a few tens of milliseconds. */
constexpr juce::int64 maxQuotedReferenceWork = (juce::int64) 1 << 26;

/** The cost, as above, of a text written by JUCE as an attribute value and
    read back: JUCE writes a reference for each of & < > " ' and each
    control character, so references × the written length. */
juce::int64 AttributeWork (const juce::String& text);

/** Ok, or a failure saying what was found (in English, for a log line).
    When rootTagEnd is given, it receives the offset just past the root
    element's start tag: 0 when the text has no element, the largest size_t
    when that tag does not end. */
juce::Result Check (const char* text, size_t numBytes, int maxDepth = defaultMaxDepth, size_t* rootTagEnd = nullptr);

/** The same for a String's text. */
juce::Result Check (const juce::String& text, int maxDepth = defaultMaxDepth);
} // namespace XmlTextCheck
