#pragma once

#include <juce_core/juce_core.h>

/** Decides whether an SVG document tree may be handed to JUCE's SVG parser.

    JUCE's parser has no limits of its own. The checker models what it does
    with a document and refuses documents that would make it crash, hang,
    exhaust memory or do undefined arithmetic:
    - References (href="#id", url(#id), also through style sheets and
      inherited attributes): the parser follows them recursively, so any that
      lead back to themselves are refused; each look-up walks the whole
      document, and a referenced element is parsed anew at every use.
    - Work: style look-ups rescan the element's style text (and, for classed
      elements, the whole style sheet) per attribute and per ancestor;
      transform lists are re-copied per entry; gradient stops are inserted one
      by one in order. The estimated work of a whole parse, references
      included, is bounded.
    - Sizes: coordinates, sizes, view boxes, font sizes, path extents and
      transforms (nested, and through references) must keep every position
      and size the parser computes well inside the range of int, which JUCE
      converts them to (component bounds).
    Reading is linear in the size of the document. Any thread.
*/
namespace SvgChecker
{
/** Empty when the document may be parsed, otherwise the reason in a few
    words. */
juce::String Check (const juce::XmlElement& root);
} // namespace SvgChecker
