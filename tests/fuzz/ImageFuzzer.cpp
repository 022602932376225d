// Fuzz target: bitmap data from outside (module resources, skins, embedded
// pictures) through the product's image reader, SafeImageReader: PNG, JPEG,
// GIF (and BMP, which it hands to BmpReader). A picture that decodes is drawn
// scaled into a small image, which reads every pixel.

#include "FuzzProcess.h"

#include "core/formats/SafeImageReader.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>

extern "C" int LLVMFuzzerInitialize (int*, char***)
{
    halden::fuzz::FuzzProcess::start();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, size_t size)
{
    const auto image = SafeImageReader::Decode (data, size);

    if (! image.isValid())
        return 0;

    if (image.getWidth() <= 0 || image.getHeight() <= 0 || image.getWidth() > 65535 || image.getHeight() > 65535)
    {
        std::fprintf (stderr, "halden fuzz: decoded an image of %d x %d\n", image.getWidth(), image.getHeight());
        std::abort();
    }

    juce::Image canvas (juce::Image::ARGB, 16, 16, true);
    juce::Graphics g (canvas);
    g.drawImage (image, canvas.getBounds().toFloat());
    return 0;
}
