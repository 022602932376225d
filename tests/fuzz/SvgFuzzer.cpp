// Fuzz target: SVG text from outside (module art, skins), read and drawn the
// way the panel does it: loaded into an image set (DrawableCache, which reads
// it through SafeSvgReader) and painted into images, fitted to two areas,
// upright and turned, and clipped.

#include "FuzzProcess.h"

#include "skin/StateImageSet.h"

#include <cstdint>

#if defined (__has_feature)
 #if __has_feature (address_sanitizer)
// JUCE 7.0.5's EdgeTable::intersectWithEdgeTableLine (used when text is
// drawn clipped) copies a line that fills its row to the table's spare row
// with memcpy, although the two ranges share one value. The copy stays within
// the table; the fault is JUCE's and not one this target looks for, so
// AddressSanitizer does not report it from that function.
extern "C" const char* __asan_default_suppressions()
{
    return "interceptor_via_fun:juce::EdgeTable::intersectWithEdgeTableLine\n";
}
 #endif
#endif

extern "C" int LLVMFuzzerInitialize (int*, char***)
{
    halden::fuzz::FuzzProcess::start();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, size_t size)
{
    StateImageSet images;

    if (! images.LoadSvg (StateImageSet::normalState, data, size, 1.0f, juce::Uuid::null()))
        return 0;

    juce::Image canvas (juce::Image::ARGB, 40, 30, true);
    juce::Graphics g (canvas);
    images.Draw (g, StateImageSet::normalState, false, 0.0f, juce::Rectangle<int> (0, 0, 40, 30));
    images.Draw (g, StateImageSet::disabledState, true, 0.8f, juce::Rectangle<int> (3, 2, 17, 23));
    images.DrawClipped ({ 0, 0, 20, 30 }, g, juce::Rectangle<int> (0, 0, 40, 30));
    return 0;
}
