#pragma once

#include <juce_core/juce_core.h>

#include <cstddef>

/** Decides whether JUCE 7.0.5's XmlDocument may be given a text that came
    from outside. That parser has no bounds of its own:
    - it recurses once per nesting level (a deep document overflows the stack);
    - a processing instruction inside an element followed by text makes
      readChildElements roll back over it for ever;
    - a DOCTYPE brings entity expansion and, for a file, reads of other files;
    - a numeric character reference cut at the end of the text ("&#x")
      advances past the terminating zero;
    - ill-formed UTF-8 lets its character steps run past the text.

    The check is a single pass that builds nothing and follows the parser:
    the whole text is well-formed UTF-8 without zero bytes (see Utf8Text);
    what precedes the root element (white space, comments, processing
    instructions) is skipped as JUCE skips it, and a text without an element
    passes (JUCE parses nothing then); there is no DOCTYPE; from the root
    element until it closes there is no processing instruction, every
    numeric character reference names a Unicode scalar value and ends with
    ';', and elements nest at most maxDepth deep. What follows the root
    element is not read, by JUCE or here. A text that passes is parsed by
    JUCE in time and stack proportional to its length and depth. Any thread.
*/
namespace XmlTextCheck
{
constexpr int defaultMaxDepth = 64;

/** Ok, or a failure saying what was found (in English, for a log line).
    When rootTagEnd is given, it receives the offset just past the root
    element's start tag: 0 when the text has no element, the largest size_t
    when that tag does not end. */
juce::Result Check (const char* text, size_t numBytes, int maxDepth = defaultMaxDepth, size_t* rootTagEnd = nullptr);

/** The same for a String's text. */
juce::Result Check (const juce::String& text, int maxDepth = defaultMaxDepth);
} // namespace XmlTextCheck
