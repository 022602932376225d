#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

/** Parses SVG text that may come from outside (module resources, skins,
    files) into a drawing.

    JUCE's SVG parser can be crashed or hung by hostile text (deep nesting,
    entity expansion, references that lead back to themselves, damaged
    embedded pictures) and reads files that the text links to. The document is
    checked and cleaned first, and only what passes reaches JUCE's parser.
*/
namespace SafeSvgReader
{
/** The drawing, or null (with a log line "SVG refused: " and the reason) for
    text that is not XML or not an <svg> document, or that would be unsafe to
    hand to JUCE's SVG parser: more than 16 MB of text, elements nested deeper
    than 256 levels or more than 20000 elements, entity declarations,
    references (href="#id", url(#id)) that lead back to themselves, or more
    reference look-ups than the parser can make in reasonable time (each
    look-up walks the whole document). Embedded <image> elements are kept only
    when they hold PNG, JPEG, GIF or BMP data (data: URIs) that decodes cleanly
    through SafeImageReader; links to files are dropped. Message thread (a
    drawing is a tree of components). */
std::unique_ptr<juce::Drawable> Parse (const void* svgText, size_t size);
} // namespace SafeSvgReader
