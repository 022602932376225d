#include "skin/BuiltInArt.h"

#include <cstring>

namespace
{
// Plate: 16 corners on a circle of radius 146 about the centre (150.5, 150.5),
// turned by half a segment so that flat sides face up and down. Nut: a hexagon
// of radius 72 with the socket hole of radius 44 cut out (even-odd). Ring: the
// band between radii 116 and 128.
const char jackPlatterSvg[] =
    R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 301 301" width="301" height="301">)"
    R"(<path fill="#333333" stroke="#666666" stroke-width="4" d="M293.7 179.0 L271.9 231.6 L231.6 271.9 L179.0 293.7 L122.0 293.7 L69.4 271.9 L29.1 231.6 L7.3 179.0 L7.3 122.0 L29.1 69.4 L69.4 29.1 L122.0 7.3 L179.0 7.3 L231.6 29.1 L271.9 69.4 L293.7 122.0 Z"/>)"
    R"(<path fill="#999999" opacity="0.3" fill-rule="evenodd" d="M22.5 150.5 A128 128 0 1 0 278.5 150.5 A128 128 0 1 0 22.5 150.5 Z M34.5 150.5 A116 116 0 1 0 266.5 150.5 A116 116 0 1 0 34.5 150.5 Z"/>)"
    R"(<path fill="#999999" fill-rule="evenodd" d="M222.5 150.5 L186.5 212.9 L114.5 212.9 L78.5 150.5 L114.5 88.1 L186.5 88.1 Z M106.5 150.5 A44 44 0 1 0 194.5 150.5 A44 44 0 1 0 106.5 150.5 Z"/>)"
    R"(</svg>)";
} // namespace

namespace BuiltInArt
{
SvgText Find (const juce::String& name)
{
    if (name == "jackplatter")
        return { jackPlatterSvg, std::strlen (jackPlatterSvg) };

    return {};
}
} // namespace BuiltInArt
