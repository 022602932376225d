/*
 * Walks the bytes of a GIF once, front to back, and composes its image blocks into pictures of the
 * logical screen. The entry points hand memory to a FrameReader, whose read() checks the header
 * and then loops over the blocks. An extension can leave a transparent index behind, which the
 * next frame uses and which is then cleared, so blocks must be taken in file order. A frame joins
 * its LZW data, passes the size limits and is drawn on a cleared picture or on a copy of the one
 * before. Damage after the header ends the loop but keeps the frames already composed.
 */
#include "core/formats/GifFrames.h"

#include "core/formats/GifLzw.h"
#include "core/formats/PixelBudget.h"

#include <cstring>
#include <memory>
#include <vector>

namespace
{
// Frames larger than this are refused (as the still-image reader refuses them).
constexpr juce::int64 maxFramePixels = juce::int64 (1) << 25;

// Streams other than memory streams are read up to this size.
constexpr juce::int64 maxStreamBytes = juce::int64 (64) << 20;

void logRefusal (const juce::String& reason)
{
    juce::Logger::writeToLog ("GIF frames refused: " + reason);
}

struct Palette
{
    juce::uint8 colours[256][3] {};
    int size = 0;
};

// One reader serves one decoding: the position only moves forward and the totals are not reset, so
// read() is called once. It holds a pointer to the caller's bytes and a reference to the caller's
// array; both must outlive it.
class FrameReader
{
public:
    FrameReader (const juce::uint8* d, size_t n, juce::Array<juce::Image>& out)
        : data (d), size (n), frames (out)
    {
    }

    bool read()
    {
        const auto* header = take (13);

        if (header == nullptr
             || (std::memcmp (header, "GIF87a", 6) != 0 && std::memcmp (header, "GIF89a", 6) != 0))
            return false;

        // Sizes are stored low byte first: the bytes 0x40 0x01 give 0x140, a width of 320.
        screenWidth = header[6] | (header[7] << 8);
        screenHeight = header[8] | (header[9] << 8);

        if (screenWidth == 0 || screenHeight == 0)
            return false;

        if ((juce::int64) screenWidth * screenHeight > GifFrames::maxScreenPixels)
        {
            logRefusal ("logical screen of " + juce::String (screenWidth) + " x " + juce::String (screenHeight) + " pixels");
            return false;
        }

        if ((header[10] & 0x80) != 0 && ! readPalette (header[10], globalPalette))
        {
            logRefusal ("truncated colour table");
            // Signature and screen were valid, so the data counts as a GIF that yields no frames
            // rather than as something else.
            return true;
        }

        readBlocks();
        return true;
    }

private:
    const juce::uint8* data;
    size_t size;
    // Never greater than size: only take() moves it, and only after its check.
    size_t position = 0;
    juce::Array<juce::Image>& frames;

    int screenWidth = 0, screenHeight = 0;
    Palette globalPalette, localPalette;
    int transparent = -1;                 // from the last graphic control extension
    // Shares its pixels with the last entry of frames, so it must not be drawn on directly.
    juce::Image previous;                 // the last composed frame (may be empty)
    // Totals over the frames so far, raised once a frame has passed the limits in readFrame().
    juce::int64 composedPixels = 0, decodedPixels = 0;

    // Gives a pointer to the next bytes and steps past them, or null without moving when fewer are
    // left. Comparing with size - position cannot wrap, whereas position + numBytes could.
    const juce::uint8* take (size_t numBytes) noexcept
    {
        if (numBytes > size - position)
            return nullptr;

        const auto* start = data + position;
        position += numBytes;
        return start;
    }

    bool readPalette (juce::uint8 flags, Palette& palette)
    {
        // The low three bits give 2 to 256 colours: 0 means 2, and 7 means 2 << 7 = 256, or 768
        // bytes. The table therefore always fits the Palette.
        const int numColours = 2 << (flags & 7);
        const auto* colours = take ((size_t) numColours * 3);

        if (colours == nullptr)
            return false;

        // Entries past the new size may still hold an earlier frame's colours, so a reader of the
        // table must check the index against size.
        std::memcpy (palette.colours, colours, (size_t) numColours * 3);
        palette.size = numColours;
        return true;
    }

    /** Steps over sub-blocks up to the empty one; the first block's bytes and
        their number are reported (for the graphic control extension). False
        when the data ends first. */
    bool skipSubBlocks (const juce::uint8** firstBlock = nullptr, int* firstLength = nullptr)
    {
        for (bool first = true;; first = false)
        {
            const auto* length = take (1);

            if (length == nullptr)
                return false;

            if (*length == 0)
                return true;

            const auto* block = take (*length);

            if (block == nullptr)
                return false;

            // The pointer leads into the data itself, not to a copy. A caller that passes
            // firstBlock must pass firstLength too. Both stay untouched when the empty block comes
            // first.
            if (first && firstBlock != nullptr)
            {
                *firstBlock = block;
                *firstLength = *length;
            }
        }
    }

    /** The LZW data of a frame: its sub-blocks joined. False when the data
        ends before the empty block. */
    bool readCodes (std::vector<juce::uint8>& codes)
    {
        // The first pass only measures and checks, without moving position. Blocks of 3 and 2
        // bytes take p forward by 4 and then 3, with a total of 5.
        size_t total = 0;
        size_t p = position;

        for (;;)
        {
            if (p >= size)
                return false;

            const size_t length = data[p];

            if (length == 0)
                break;

            if (length > size - p - 1)
                return false;

            total += length;
            p += length + 1;
        }

        // Reserving after the check means the memory asked for is never more than the data really
        // holds.
        codes.reserve (total);

        for (;;)
        {
            // These reads need no null check, because the first pass has already walked the same
            // blocks to the empty one.
            const auto length = *take (1);

            if (length == 0)
                return true;

            const auto* block = take (length);
            codes.insert (codes.end(), block, block + length);
        }
    }

    void readBlocks()
    {
        for (;;)
        {
            const auto* introducer = take (1);

            // Data that stops between two blocks is treated like a proper trailer, without a log
            // line.
            if (introducer == nullptr || *introducer == ';')
                return;

            if (*introducer == '!')
            {
                if (! readExtension())
                {
                    logRefusal ("truncated extension");
                    return;
                }
            }
            else if (*introducer == ',')
            {
                if (! readFrame())
                    return;

                // A transparent colour holds for one frame only; without this reset it would carry
                // over to a frame that has no control extension.
                transparent = -1;
            }
            // Stray bytes between blocks are skipped.
        }
    }

    bool readExtension()
    {
        const auto* label = take (1);

        if (label == nullptr)
            return false;

        // Stays null when the extension has no content, which the test below relies on.
        const juce::uint8* block = nullptr;
        int length = 0;

        if (! skipSubBlocks (&block, &length))
            return false;

        // Graphic control: packed byte, delay (2 bytes), transparent colour index.
        if (*label == 0xf9 && block != nullptr && length >= 4 && (block[0] & 1) != 0)
            transparent = block[3];

        return true;
    }

    /** Reads and composes one frame; false ends the decoding. */
    bool readFrame()
    {
        if (frames.size() >= GifFrames::maxFrames)
        {
            logRefusal ("more than " + juce::String (GifFrames::maxFrames) + " frames");
            return false;
        }

        const auto* descriptor = take (9);

        if (descriptor == nullptr)
            return false;

        // Built from unsigned bytes, these four values lie in 0 to 65535. The position is thus
        // never negative, and drawing needs to clip only at the right and bottom.
        const int left = descriptor[0] | (descriptor[1] << 8);
        const int top = descriptor[2] | (descriptor[3] << 8);
        const int width = descriptor[4] | (descriptor[5] << 8);
        const int height = descriptor[6] | (descriptor[7] << 8);
        const bool interlaced = (descriptor[8] & 0x40) != 0;
        const bool hasLocalPalette = (descriptor[8] & 0x80) != 0;

        if (hasLocalPalette && ! readPalette (descriptor[8], localPalette))
        {
            logRefusal ("truncated colour table");
            return false;
        }

        // Without a local or global table the size is 0, so any index other than the transparent
        // one refuses the frame.
        const auto& palette = hasLocalPalette ? localPalette : globalPalette;

        // A frame whose data ends before its code size is dropped.
        const auto* minCodeSize = take (1);

        if (minCodeSize == nullptr)
            return false;

        if (! GifLzw::IsValidMinCodeSize (*minCodeSize))
        {
            logRefusal ("LZW code size " + juce::String (*minCodeSize));
            return false;
        }

        std::vector<juce::uint8> codes;

        if (! readCodes (codes))
        {
            logRefusal ("truncated image data");
            return false;
        }

        // Needs 64 bits: 65535 x 65535 is about 4.3 thousand million, more than an int holds.
        const auto area = (juce::int64) width * height;

        // The screen is counted for each frame, even one that gives an empty picture. With a
        // screen of 1024 x 1024 (1 << 20) the composed limit of 1 << 25 is reached after 32
        // frames.
        if (area > maxFramePixels || decodedPixels + area > GifFrames::maxDecodedPixels
             || composedPixels + (juce::int64) screenWidth * screenHeight > GifFrames::maxComposedPixels)
        {
            logRefusal ("frames too large");
            return false;
        }

        // Checked before any picture is allocated, so a few bytes cannot claim a large one. With a
        // code size of 2, one byte holds two 3-bit codes, which give at most 1 + 2 = 3 indices; a
        // 2 x 2 frame is refused.
        if ((juce::uint64) area > GifLzw::MaxIndicesFrom (*minCodeSize, codes.size()))
        {
            logRefusal ("image data too short for a frame of " + juce::String (width) + " x " + juce::String (height));
            return false;
        }

        decodedPixels += area;
        composedPixels += (juce::int64) screenWidth * screenHeight;

        const bool fullSize = left == 0 && top == 0 && width == screenWidth && height == screenHeight;
        juce::Image composed;

        if (fullSize)
        {
            // Must start cleared: drawFrame() skips transparent pixels and those the data does not
            // reach, and they keep this background.
            composed = PixelBudget::MakeImage (transparent >= 0 ? juce::Image::ARGB : juce::Image::RGB,
                                               screenWidth, screenHeight, true);

            if (! composed.isValid())
                return false;

            composed.getProperties()->set ("originalImageHadAlpha", transparent >= 0);
        }
        else if (previous.isValid())
        {
            // An Image is a shared handle, so drawing on previous itself would change the frame
            // already handed out. The copy keeps the format of that frame, whether or not this one
            // has a transparent colour.
            composed = copyOf (previous);

            if (! composed.isValid())
                return false;
        }

        // Also called when composed is still invalid, so that a bad index ends the decoding in
        // that case too.
        if (! drawFrame (composed, palette, *minCodeSize, codes, left, top, width, height, interlaced, fullSize))
        {
            logRefusal ("colour index outside the colour table");
            return false;
        }

        frames.add (composed);
        previous = composed;
        return true;
    }

    static juce::Image copyOf (const juce::Image& source)
    {
        // Not cleared, since the loop below overwrites every pixel.
        auto copy = PixelBudget::MakeImage (source.getFormat(), source.getWidth(), source.getHeight(), false);

        if (! copy.isValid())
            return {};

        const juce::Image::BitmapData from (source, juce::Image::BitmapData::readOnly);
        const juce::Image::BitmapData to (copy, juce::Image::BitmapData::writeOnly);
        // Only the pixels of a row are copied, not its padding, and each row is located through
        // its own image's line pointer.
        const auto rowBytes = (size_t) source.getWidth() * (size_t) from.pixelStride;

        for (int y = 0; y < source.getHeight(); ++y)
            std::memcpy (to.getLinePointer (y), from.getLinePointer (y), rowBytes);

        copy.getProperties()->set ("originalImageHadAlpha", source.getProperties()->getWithDefault ("originalImageHadAlpha", false));
        return copy;
    }

    /** Decodes the frame's pixels into the target at (left, top), clipped to
        it (an invalid target only checks the indices). In a full-size frame
        the transparent index stays transparent black; in any other frame it
        leaves the pixel beneath. Pixels the data does not reach count as the
        cleared picture's: transparent with a transparent colour, else black.
        False for an index outside the colour table. */
    bool drawFrame (juce::Image& target, const Palette& palette, int minCodeSize, const std::vector<juce::uint8>& codes,
                    int left, int top, int width, int height, bool interlaced, bool fullSize) const
    {
        // An empty frame changes nothing; returning here also keeps the divisions by width below
        // from dividing by zero.
        if (width == 0 || height == 0)
            return true;

        // Maps the order in which lines are stored to picture rows: for an interlaced height of 10
        // it is 0, 8, 4, 2, 6, 1, 3, 5, 7, 9.
        const auto rowOfLine = GifLzw::RowOrder (height, interlaced);
        std::unique_ptr<juce::Image::BitmapData> pixels;

        if (target.isValid())
            pixels = std::make_unique<juce::Image::BitmapData> (target, juce::Image::BitmapData::readWrite);

        const bool isArgb = target.isValid() && target.getFormat() == juce::Image::ARGB;
        const int targetWidth = target.isValid() ? target.getWidth() : 0;
        const int targetHeight = target.isValid() ? target.getHeight() : 0;
        const auto total = (juce::int64) width * height;
        juce::int64 numWritten = 0;
        // Tells a bad colour index apart from data that merely ends early; the count that Decode
        // returns would not show the difference.
        bool refused = false;

        const auto setPixel = [&] (int x, int y, const juce::uint8* colour)
        {
            auto* pixel = pixels->getPixelPointer (x, y);

            if (isArgb)
                reinterpret_cast<juce::PixelARGB*> (pixel)->setARGB (0xff, colour[0], colour[1], colour[2]);
            else
                reinterpret_cast<juce::PixelRGB*> (pixel)->setARGB (0xff, colour[0], colour[1], colour[2]);
        };

        const auto put = [&] (int index)
        {
            // Tested before the table size, so a transparent index may lie outside the table. The
            // pixel still counts, or the ones after it would shift.
            if (index == transparent)
            {
                ++numWritten;
                return true;
            }

            if (index >= palette.size)
            {
                refused = true;
                return false;
            }

            const auto line = (int) (numWritten / width);
            const auto x = left + (int) (numWritten % width);
            ++numWritten;
            const auto row = rowOfLine[(size_t) line];

            // Clipped pixels are skipped but have been counted and checked already, so the rest of
            // the frame stays aligned.
            if (pixels != nullptr && row >= 0 && x < targetWidth && top + row < targetHeight)
                setPixel (x, top + row, palette.colours[index]);

            return true;
        };

        // Stops after total indices, which keeps line below height and the lookup in rowOfLine
        // within bounds.
        GifLzw::Decode (minCodeSize, codes.data(), codes.size(), total, put);

        if (refused)
            return false;

        // A frame without transparency that its data does not fill is black
        // where it was not reached; the cleared full-size picture already is.
        if (! fullSize && transparent < 0 && pixels != nullptr)
        {
            static const juce::uint8 black[3] = { 0, 0, 0 };

            for (; numWritten < total; ++numWritten)
            {
                const auto row = rowOfLine[(size_t) (numWritten / width)];
                const auto x = left + (int) (numWritten % width);

                if (row >= 0 && x < targetWidth && top + row < targetHeight)
                    setPixel (x, top + row, black);
            }
        }

        return true;
    }
};
} // namespace

namespace GifFrames
{
bool LooksLikeGif (const void* data, size_t size) noexcept
{
    const auto* bytes = static_cast<const juce::uint8*> (data);
    return data != nullptr && size >= 4 && bytes[0] == 'G' && bytes[1] == 'I' && bytes[2] == 'F';
}

bool Decode (const void* data, size_t size, juce::Array<juce::Image>& frames)
{
    if (data == nullptr)
        return false;

    // Frames are collected apart, so the caller's array is untouched when the result is false.
    juce::Array<juce::Image> decoded;

    if (! FrameReader (static_cast<const juce::uint8*> (data), size, decoded).read())
        return false;

    frames.addArray (decoded);
    return true;
}
} // namespace GifFrames

bool decodeGifFrames (juce::InputStream& input, juce::Array<juce::Image>& frames)
{
    if (! input.setPosition (0))
        return false;

    // Takes the whole buffer, independent of the stream's position, and saves a copy.
    if (auto* memory = dynamic_cast<juce::MemoryInputStream*> (&input))
        return GifFrames::Decode (memory->getData(), memory->getDataSize(), frames);

    juce::MemoryBlock bytes;
    const auto length = input.getTotalLength();

    if (length > maxStreamBytes)
    {
        logRefusal ("data of " + juce::String (length) + " bytes");
        return false;
    }

    // A negative length means the stream cannot tell its size. Reading then stops at the limit,
    // and frames that lie wholly before it can still be decoded.
    input.readIntoMemoryBlock (bytes, length >= 0 ? (ssize_t) length : (ssize_t) maxStreamBytes);
    return GifFrames::Decode (bytes.getData(), bytes.getSize(), frames);
}
