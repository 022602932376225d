#pragma once

// A small GIF writer for tests and fuzz seeds: several frames, global and
// local colour tables, transparency, interlace, frames at any place. The
// pixels are LZW-coded without compression: a clear code comes before the
// table would widen the codes, so they keep the width of the first code.

#include <juce_core/juce_core.h>

#include <algorithm>
#include <vector>

namespace halden::test
{
struct GifFrameSpec
{
    int left = 0, top = 0, width = 0, height = 0;
    std::vector<int> indices;             // width x height, row by row (in display order); fewer: short data
    std::vector<juce::uint32> palette;    // a local colour table (0xRRGGBB) when not empty
    int transparent = -1;                 // a graphic control extension before the frame when >= 0
    bool interlaced = false;
    int declaredCodeSize = 0;             // written instead of the real code size when not 0
};

struct GifSpec
{
    const char* signature = "GIF89a";
    int width = 0, height = 0;
    std::vector<juce::uint32> palette;    // the global colour table when not empty
    std::vector<GifFrameSpec> frames;
    bool trailer = true;
};

/** The colour table size field for a table of that many colours (at least 2). */
inline int gifTableBits (size_t numColours)
{
    int bits = 0;

    while ((size_t (2) << bits) < numColours && bits < 7)
        ++bits;

    return bits;
}

/** LZW codes of the indices at the given minimum code size, packed least
    significant bit first: a clear code, at most 2^size - 2 literals, again. */
inline std::vector<juce::uint8> gifUncompressedLzw (const std::vector<int>& indices, int minCodeSize)
{
    const int clearCode = 1 << minCodeSize;
    const int codeSize = minCodeSize + 1;
    const size_t literalsPerClear = (size_t) clearCode - 2;
    std::vector<int> codes;

    for (size_t i = 0; i < indices.size(); ++i)
    {
        if (i % literalsPerClear == 0)
            codes.push_back (clearCode);

        codes.push_back (indices[i]);
    }

    codes.push_back (clearCode + 1);
    std::vector<juce::uint8> packed ((codes.size() * (size_t) codeSize + 7) / 8, 0);

    for (size_t i = 0; i < codes.size(); ++i)
        for (int bit = 0; bit < codeSize; ++bit)
            if (((codes[i] >> bit) & 1) != 0)
            {
                const auto position = i * (size_t) codeSize + (size_t) bit;
                packed[position / 8] |= (juce::uint8) (1 << (position % 8));
            }

    return packed;
}

/** The stored order of an image's rows: interlaced, 0, 8, ..., 4, 12, ...,
    2, 6, ..., then the odd rows. */
inline std::vector<int> gifStoredRows (int height, bool interlaced)
{
    std::vector<int> rows;

    if (! interlaced)
    {
        for (int y = 0; y < height; ++y)
            rows.push_back (y);

        return rows;
    }

    const int start[] = { 0, 4, 2, 1 };
    const int step[] = { 8, 8, 4, 2 };

    for (int pass = 0; pass < 4; ++pass)
        for (int y = start[pass]; y < height; y += step[pass])
            rows.push_back (y);

    return rows;
}

inline juce::MemoryBlock writeGif (const GifSpec& spec)
{
    juce::MemoryOutputStream out;
    const auto writeShort = [&out] (int v) { out.writeByte ((char) (v & 0xff)); out.writeByte ((char) ((v >> 8) & 0xff)); };
    const auto writePalette = [&out] (const std::vector<juce::uint32>& colours)
    {
        const size_t size = size_t (2) << gifTableBits (colours.size());

        for (size_t i = 0; i < size; ++i)
        {
            const auto rgb = i < colours.size() ? colours[i] : 0u;
            out.writeByte ((char) ((rgb >> 16) & 0xff));
            out.writeByte ((char) ((rgb >> 8) & 0xff));
            out.writeByte ((char) (rgb & 0xff));
        }
    };

    out.write (spec.signature, 6);
    writeShort (spec.width);
    writeShort (spec.height);
    out.writeByte (spec.palette.empty() ? 0 : (char) (0x80 | gifTableBits (spec.palette.size())));
    out.writeByte (0);
    out.writeByte (0);

    if (! spec.palette.empty())
        writePalette (spec.palette);

    for (const auto& frame : spec.frames)
    {
        if (frame.transparent >= 0)
        {
            const char control[] = { '!', (char) 0xf9, 4, 1, 10, 0, (char) frame.transparent, 0 };
            out.write (control, sizeof (control));
        }

        out.writeByte (',');
        writeShort (frame.left);
        writeShort (frame.top);
        writeShort (frame.width);
        writeShort (frame.height);
        out.writeByte ((char) ((frame.interlaced ? 0x40 : 0)
                               | (frame.palette.empty() ? 0 : 0x80 | gifTableBits (frame.palette.size()))));

        if (! frame.palette.empty())
            writePalette (frame.palette);

        // Wide enough for every index written (and at least 2 bits).
        int largest = 3;

        for (int index : frame.indices)
            largest = std::max (largest, index);

        int minCodeSize = 2;

        while ((1 << minCodeSize) <= largest)
            ++minCodeSize;

        std::vector<int> stored;
        stored.reserve (frame.indices.size());

        // Indices missing at the end (a frame whose data is short) are not written.
        for (int row : gifStoredRows (frame.height, frame.interlaced))
            for (int x = 0; x < frame.width; ++x)
                if (const auto i = (size_t) row * (size_t) frame.width + (size_t) x; i < frame.indices.size())
                    stored.push_back (frame.indices[i]);

        const auto packed = gifUncompressedLzw (stored, minCodeSize);
        out.writeByte ((char) (frame.declaredCodeSize != 0 ? frame.declaredCodeSize : minCodeSize));

        for (size_t position = 0; position < packed.size(); position += 255)
        {
            const auto n = std::min<size_t> (255, packed.size() - position);
            out.writeByte ((char) n);
            out.write (packed.data() + position, n);
        }

        out.writeByte (0);
    }

    if (spec.trailer)
        out.writeByte (';');

    return out.getMemoryBlock();
}

/** A frame of one index everywhere. */
inline GifFrameSpec gifSolidFrame (int left, int top, int width, int height, int index)
{
    GifFrameSpec frame;
    frame.left = left;
    frame.top = top;
    frame.width = width;
    frame.height = height;
    frame.indices.assign ((size_t) (width * height), index);
    return frame;
}
} // namespace halden::test
