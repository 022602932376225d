#include "GifWriter.h"

namespace GifWriter
{
namespace
{
void writeShort (juce::MemoryOutputStream& out, int value)
{
    out.writeByte ((char) (value & 0xff));
    out.writeByte ((char) ((value >> 8) & 0xff));
}

// Packs codes least significant bit first, as GIF reads them.
class CodePacker
{
public:
    void write (int code, int width)
    {
        buffer |= (juce::uint32) code << numBits;
        numBits += width;

        while (numBits >= 8)
        {
            bytes.push_back ((juce::uint8) (buffer & 0xff));
            buffer >>= 8;
            numBits -= 8;
        }
    }

    std::vector<juce::uint8> finish()
    {
        if (numBits > 0)
            bytes.push_back ((juce::uint8) (buffer & 0xff));

        buffer = 0;
        numBits = 0;
        return std::move (bytes);
    }

private:
    std::vector<juce::uint8> bytes;
    juce::uint32 buffer = 0;
    int numBits = 0;
};

// The image data of one frame: the minimum code size, then the codes in
// sub-blocks of at most 255 bytes, then the empty block.
void writeImageData (juce::MemoryOutputStream& out, const std::vector<juce::uint8>& pixels, int minCodeSize)
{
    const int clearCode = 1 << minCodeSize;
    const int endCode = clearCode + 1;
    const int width = minCodeSize + 1;

    // After a clear the decoder's next free code is clearCode + 2; every code
    // but the first adds one entry, and the width grows when the next free
    // code reaches 1 << width. Six codes per clear stay below that for every
    // minimum code size from 2 on.
    const int codesPerClear = (1 << minCodeSize) - 2;

    CodePacker packer;
    int sinceClear = codesPerClear;

    for (auto pixel : pixels)
    {
        if (sinceClear == codesPerClear)
        {
            packer.write (clearCode, width);
            sinceClear = 0;
        }

        packer.write (pixel, width);
        ++sinceClear;
    }

    packer.write (endCode, width);
    const auto codes = packer.finish();

    out.writeByte ((char) minCodeSize);

    for (size_t start = 0; start < codes.size(); start += 255)
    {
        const auto length = juce::jmin ((size_t) 255, codes.size() - start);
        out.writeByte ((char) length);
        out.write (codes.data() + start, length);
    }

    out.writeByte (0);
}
} // namespace

juce::MemoryBlock WriteAnimation (int width, int height,
                                  const std::vector<Colour>& palette,
                                  const std::vector<std::vector<juce::uint8>>& frames,
                                  int delay)
{
    if (width <= 0 || height <= 0 || width > 0xffff || height > 0xffff
         || palette.size() < 2 || palette.size() > 256 || frames.empty())
        return {};

    for (const auto& frame : frames)
    {
        if (frame.size() != (size_t) width * (size_t) height)
            return {};

        for (auto index : frame)
            if (index >= palette.size())
                return {};
    }

    // The global palette holds 2 << sizeBits colours; unused ones are black.
    int sizeBits = 0;

    while ((size_t (2) << sizeBits) < palette.size())
        ++sizeBits;

    // The code stream needs at least two bits of pixel value.
    const int minCodeSize = juce::jmax (2, sizeBits + 1);

    juce::MemoryOutputStream out;
    out.write ("GIF89a", 6);

    // Logical screen: size, global palette present with its size, background 0.
    writeShort (out, width);
    writeShort (out, height);
    out.writeByte ((char) (0x80 | (sizeBits << 4) | sizeBits));
    out.writeByte (0);
    out.writeByte (0);

    for (size_t i = 0; i < (size_t (2) << sizeBits); ++i)
    {
        const auto colour = i < palette.size() ? palette[i] : Colour();
        out.writeByte ((char) colour.red);
        out.writeByte ((char) colour.green);
        out.writeByte ((char) colour.blue);
    }

    // Loop forever.
    out.writeByte ('!');
    out.writeByte ((char) 0xff);
    out.writeByte (11);
    out.write ("NETSCAPE2.0", 11);
    out.writeByte (3);
    out.writeByte (1);
    writeShort (out, 0);
    out.writeByte (0);

    for (const auto& frame : frames)
    {
        // Graphic control: each frame replaces the last, no transparency.
        out.writeByte ('!');
        out.writeByte ((char) 0xf9);
        out.writeByte (4);
        out.writeByte (1 << 2);
        writeShort (out, delay);
        out.writeByte (0);
        out.writeByte (0);

        // Image descriptor: the whole screen, no local palette, not interlaced.
        out.writeByte (',');
        writeShort (out, 0);
        writeShort (out, 0);
        writeShort (out, width);
        writeShort (out, height);
        out.writeByte (0);

        writeImageData (out, frame, minCodeSize);
    }

    out.writeByte (';');
    return out.getMemoryBlock();
}
} // namespace GifWriter
