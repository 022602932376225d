#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

/** Parses SVG text that may come from outside (module resources, skins,
    files) into a drawing.

    JUCE's SVG parser and XML reader have no limits of their own: hostile text
    can crash them (deep nesting, entity expansion, references that lead back
    to themselves, damaged embedded pictures, broken UTF-8), hang them
    (processing instructions before text, dash patterns that never end, huge
    style sheets) or make them compute positions beyond the range of int. The
    text is checked and read by code of our own first (SvgXmlParser,
    SvgChecker), and only a tree that passes reaches JUCE's SVG parser.
*/
namespace SafeSvgReader
{
/** The drawing, or null (with a log line "SVG refused: " and the reason) for
    text that is not valid UTF-8, not plain XML (a document type declaration,
    a processing instruction other than the leading XML declaration, unknown
    entities), not an <svg> document, or unsafe to hand to JUCE's SVG parser:
    more than 16 MB of text, elements nested deeper than 256 levels or more
    than 20000 elements, references (href="#id", url(#id)) that lead back to
    themselves or too many look-ups, style text too large for the elements
    that use it, sizes, coordinates and transforms out of range (see
    SvgChecker), or a drawing that paints more than 100000 times its view
    box's size away from it (fitted to an area, it would reach beyond int). Embedded <image> elements are kept only when they hold PNG,
    JPEG, GIF or BMP data (data: URIs) that decodes cleanly through
    SafeImageReader and are scaled to at most 8192 pixels a side (16 M pixels);
    links to files are dropped. Dash patterns far too fine for their paths are
    drawn solid (log line "SVG dashes drawn solid: ..."). Message thread (a
    drawing is a tree of components). */
std::unique_ptr<juce::Drawable> Parse (const void* svgText, size_t size);
} // namespace SafeSvgReader
