#pragma once

#include <juce_core/juce_core.h>

#include <algorithm>
#include <cstdint>
#include <vector>

/** The parts of GIF decoding that the still-image reader (SafeImageReader)
    and the frame decoder (GifFrames) share: the variable-length LZW decoder,
    the bound on what LZW data can expand to, and the row order of interlaced
    images. Pure functions over memory the caller holds; any thread.
*/
namespace GifLzw
{
/** Code sizes a GIF may declare: 1..11 bits, so that codes (one bit wider,
    growing to 12) never pass 12 bits. */
inline bool IsValidMinCodeSize (int minCodeSize) noexcept
{
    return minCodeSize >= 1 && minCodeSize <= 11;
}

/** The most indices that LZW data of that many bytes can give: each code
    adds one entry to the table, an entry is at most one longer than the one
    made before it (and 4096 long at most), and codes widen as the table
    grows. A clear code only makes the rest shorter. */
inline juce::uint64 MaxIndicesFrom (int minCodeSize, size_t numBytes) noexcept
{
    auto bitsLeft = (juce::uint64) numBytes * 8;
    int codeSize = minCodeSize + 1;
    int nextCode = (1 << minCodeSize) + 2;
    juce::uint64 indices = 0, longest = 0;

    while (bitsLeft >= (juce::uint64) codeSize)
    {
        if (codeSize == 12 && nextCode >= 4096)
            return indices + (bitsLeft / 12) * 4096;

        bitsLeft -= (juce::uint64) codeSize;
        longest = std::min<juce::uint64> (longest + 1, 4096);
        indices += longest;

        if (nextCode < 4096 && ++nextCode == (1 << codeSize) && codeSize < 12)
            ++codeSize;
    }

    return indices;
}

/** The picture row each stored line of an image of that height fills:
    interlaced images store the rows 0, 8, 16, ..., then 4, 12, ..., then
    2, 6, ..., then the odd rows. */
inline std::vector<int> RowOrder (int height, bool interlaced)
{
    std::vector<int> rowOfLine ((size_t) std::max (height, 0));
    const int passStart[] = { 0, 4, 2, 1 };
    const int passStep[] = { 8, 8, 4, 2 };

    for (int line = 0, pass = 0, row = 0; line < height; ++line)
    {
        if (interlaced)
        {
            while (row >= height && pass < 3)
                row = passStart[++pass];

            rowOfLine[(size_t) line] = row < height ? row : -1;
            row += passStep[pass];
        }
        else
        {
            rowOfLine[(size_t) line] = line;
        }
    }

    return rowOfLine;
}

/** Decodes LZW codes (least significant bit first, at most 12 bits wide),
    handing each colour index to put (int index) -> bool; returns the number
    of indices given. Stops at the end code, at the end of the data, after
    total indices, at an invalid code, or when put answers false. Reads only
    the bytes given; the minimum code size must be valid (IsValidMinCodeSize). */
template <typename Put>
juce::int64 Decode (int minCodeSize, const juce::uint8* codes, size_t numBytes, juce::int64 total, Put&& put)
{
    constexpr int maxCodes = 4096;

    if (! IsValidMinCodeSize (minCodeSize))
        return 0;

    const int clearCode = 1 << minCodeSize;
    const int endCode = clearCode + 1;

    // Each table entry is its prefix code plus one last byte; a prefix is
    // always a smaller code, so expanding an entry ends within maxCodes steps.
    std::vector<std::uint16_t> prefix (maxCodes, 0);
    std::vector<juce::uint8> suffix (maxCodes, 0), firstByte (maxCodes, 0), expansion (maxCodes);

    for (int i = 0; i < clearCode; ++i)
        suffix[(size_t) i] = firstByte[(size_t) i] = (juce::uint8) i;

    int codeSize = minCodeSize + 1;
    int nextCode = endCode + 1;
    int previous = -1;
    juce::int64 written = 0;
    size_t bitPosition = 0;
    const size_t numBits = numBytes * 8;

    while (written < total && bitPosition + (size_t) codeSize <= numBits)
    {
        int code = 0;

        for (int bit = 0; bit < codeSize; ++bit, ++bitPosition)
            code |= ((codes[bitPosition >> 3] >> (bitPosition & 7)) & 1) << bit;

        if (code == clearCode)
        {
            codeSize = minCodeSize + 1;
            nextCode = endCode + 1;
            previous = -1;
            continue;
        }

        if (code == endCode)
            break;

        if (previous < 0)
        {
            if (code >= clearCode)
                break;

            if (! put (code))
                return written;

            ++written;
            previous = code;
            continue;
        }

        if (code > nextCode || (code == nextCode && nextCode >= maxCodes))
            break;

        // The new entry is the previous string plus the first byte of this
        // one (of the previous one, when this code is the entry being made).
        const juce::uint8 first = code < nextCode ? firstByte[(size_t) code] : firstByte[(size_t) previous];

        if (nextCode < maxCodes)
        {
            prefix[(size_t) nextCode] = (std::uint16_t) previous;
            suffix[(size_t) nextCode] = first;
            firstByte[(size_t) nextCode] = firstByte[(size_t) previous];
            ++nextCode;

            if (nextCode == (1 << codeSize) && codeSize < 12)
                ++codeSize;
        }

        size_t length = 0;

        for (int c = code; ; c = prefix[(size_t) c])
        {
            expansion[length++] = suffix[(size_t) c];

            if (c < clearCode)
                break;
        }

        while (length > 0 && written < total)
        {
            if (! put (expansion[--length]))
                return written;

            ++written;
        }

        previous = code;
    }

    return written;
}
} // namespace GifLzw
