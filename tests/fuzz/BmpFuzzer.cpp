// Fuzz target: BMP data from outside through BmpReader. A picture that
// decodes is read back pixel by pixel.

#include "FuzzProcess.h"

#include "core/formats/BmpReader.h"

#include <cstdint>

extern "C" int LLVMFuzzerInitialize (int*, char***)
{
    halden::fuzz::FuzzProcess::start();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, size_t size)
{
    juce::String reason;
    const auto image = BmpReader::Decode (data, size, &reason);

    if (image.isValid())
    {
        juce::uint32 sum = 0;

        for (int y = 0; y < image.getHeight(); ++y)
            for (int x = 0; x < image.getWidth(); ++x)
                sum += image.getPixelAt (x, y).getARGB();

        (void) sum;
    }

    return 0;
}
