#pragma once

#include <juce_core/juce_core.h>

#include <memory>

/** A bounded XML parser for SVG text from outside, used instead of
    juce::XmlDocument.

    JUCE's parser recurses once per nesting level, expands entities declared in
    a document type declaration without limit, skips processing instructions
    and comments in places where its own idea of their end differs from any
    pre-check, and in 7.0.5 never advances past a processing instruction
    followed by text. This parser builds the same kind of juce::XmlElement tree
    without recursion, with its limits checked while it reads, and accepts only
    the plain subset of XML that drawings use:
    - an optional leading XML declaration (<?xml ...?>), comments, one root
      element, elements with quoted attributes, text and CDATA sections;
    - the five predefined entities and character references to valid
      characters.
    Refused: any document type declaration (<!DOCTYPE ...>), any other
    processing instruction or declaration, unknown entities, unterminated
    constructs, more than maxDepth nested elements, more than maxNodes elements
    and text nodes, more than maxAttributes attributes on one element.

    Like JUCE's reader it drops text nodes that hold only white space, turns
    CR LF and lone CR into LF in text, keeps duplicate attributes (the first
    one is what lookups find) and closes the innermost open element at any end
    tag. Content after the root element is ignored. Any thread.
*/
namespace SvgXmlParser
{
constexpr int maxDepth = 256;
constexpr int maxNodes = 20000;
constexpr int maxAttributes = 128;

/** The root element, or null with the reason in errorMessage. The text must be
    valid UTF-8 without NUL bytes (the caller checks). */
std::unique_ptr<juce::XmlElement> Parse (const char* utf8, size_t numBytes, juce::String& errorMessage);
} // namespace SvgXmlParser
