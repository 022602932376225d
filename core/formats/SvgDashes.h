#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** Keeps JUCE's SVG parser from stroking dash patterns that never end.

    JUCE strokes a path's dashes while it builds the drawing, counting the
    position along the path in float: dashes far shorter than the path's
    length stop moving it, and very many dashes exhaust memory. So before the
    parser sees the document, every dash array (attribute, style attribute,
    style sheet) gets a first dash that covers any path, which strokes it
    solid in one pass and keeps the parser's reading of the rest, inherited
    and resolved as always; afterwards each path's own dashes are put back
    when the path is short enough for them, and otherwise it stays solid.
*/
namespace SvgDashes
{
/** Rewrites the document's dash arrays (before JUCE's parser). Any thread. */
void Defer (juce::XmlElement& root);

/** Puts back, on every path of the drawing built from that document (clip
    paths included), the dashes that are safe to stroke: at most maxDashes
    along the path, none shorter than 2^-22 of its length (the stroker counts
    the position along the path in float). Paths with
    other dashes stay solid. Returns how many stayed solid. Message thread. */
int Apply (juce::Drawable& drawing);

constexpr double maxDashes = 10000.0;
} // namespace SvgDashes
