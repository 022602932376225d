// Fuzz target: animated GIFs from outside (module resources and memory
// blocks) through the frame decoder, GifFrames. Every frame must have the
// logical screen's size (or be empty), within the decoder's bounds; each is
// drawn scaled into a small image, which reads every pixel.

#include "FuzzProcess.h"

#include "core/formats/GifFrames.h"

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
    juce::Array<juce::Image> frames;

    if (! GifFrames::Decode (data, size, frames))
    {
        if (! frames.isEmpty())
        {
            std::fprintf (stderr, "halden fuzz: %d frames from a refused GIF\n", frames.size());
            std::abort();
        }

        return 0;
    }

    // Decoding succeeded, so the header (13 bytes) was there.
    const int screenWidth = data[6] | (data[7] << 8);
    const int screenHeight = data[8] | (data[9] << 8);

    if (frames.size() > GifFrames::maxFrames)
    {
        std::fprintf (stderr, "halden fuzz: %d frames\n", frames.size());
        std::abort();
    }

    juce::Image canvas (juce::Image::ARGB, 8, 8, true);
    juce::Graphics g (canvas);

    for (const auto& frame : frames)
    {
        if (! frame.isValid())
            continue;

        if (frame.getWidth() != screenWidth || frame.getHeight() != screenHeight)
        {
            std::fprintf (stderr, "halden fuzz: a frame of %d x %d on a screen of %d x %d\n",
                          frame.getWidth(), frame.getHeight(), screenWidth, screenHeight);
            std::abort();
        }

        g.drawImage (frame, canvas.getBounds().toFloat());
    }

    return 0;
}
