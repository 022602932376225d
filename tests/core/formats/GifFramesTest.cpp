// The GIF frame decoder: every frame at the logical screen's size, colour
// tables global and local, transparency, interlace, composition of frames
// smaller than the screen, and the bounds that hostile files meet.

#include "core/formats/GifFrames.h"
#include "core/formats/PixelBudget.h"
#include "core/formats/SafeImageReader.h"

#include "support/GifWriter.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>

#include <vector>

using namespace halden::test;

namespace
{
constexpr juce::uint32 red = 0xff0000, green = 0x00ff00, blue = 0x0000ff, white = 0xffffff;

// Returns whatever frames were appended even when Decode reports failure; a test that cares about
// the outcome passes result.
juce::Array<juce::Image> decode (const juce::MemoryBlock& data, bool* result = nullptr)
{
    juce::Array<juce::Image> frames;
    const bool ok = GifFrames::Decode (data.getData(), data.getSize(), frames);

    if (result != nullptr)
        *result = ok;

    return frames;
}

juce::uint32 argbAt (const juce::Image& image, int x, int y)
{
    return image.getPixelAt (x, y).getARGB();
}

constexpr juce::uint32 opaque (juce::uint32 rgb) { return 0xff000000u | rgb; }

/** A frame whose pixels are index (x + y) % 3 (or 3 - that, when flipped). */
GifFrameSpec patternFrame (int width, int height, bool flipped = false)
{
    GifFrameSpec frame;
    frame.width = width;
    frame.height = height;

    // Row by row from the top. Flipping turns 0, 1, 2 into 2, 1, 0, so the indices stay within a
    // table of three colours: pixel (0, 0) becomes 2 and pixel (1, 0) stays 1.
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            frame.indices.push_back (flipped ? 2 - (x + y) % 3 : (x + y) % 3);

    return frame;
}
} // namespace

//==============================================================================
TEST (GifFramesTest, EveryFrameComesOutAtTheScreenSizeWithItsOwnColourTable)
{
    // Three full-size frames: one with the global table, one interlaced with its own, one with a
    // transparent index. Eleven rows give work to all four interlace passes (rows 0 and 8; 4; 2, 6
    // and 10; the odd ones), and as the pattern shifts by one index per row, a row put in its
    // neighbour's place shows.
    GifSpec spec;
    spec.width = 5;
    spec.height = 11;
    spec.palette = { red, green, blue, white };

    auto second = patternFrame (5, 11, true);
    second.palette = { white, blue, green, red };
    second.interlaced = true;

    auto third = patternFrame (5, 11);
    third.transparent = 1;

    spec.frames = { patternFrame (5, 11), second, third };

    bool ok = false;
    const auto frames = decode (writeGif (spec), &ok);
    ASSERT_TRUE (ok);
    ASSERT_EQ (frames.size(), 3);

    const juce::uint32 global[] = { red, green, blue };
    const juce::uint32 local[] = { white, blue, green };

    for (int y = 0; y < 11; ++y)
        for (int x = 0; x < 5; ++x)
        {
            const int index = (x + y) % 3;
            EXPECT_EQ (argbAt (frames[0], x, y), opaque (global[index])) << x << ", " << y;
            EXPECT_EQ (argbAt (frames[1], x, y), opaque (local[2 - index])) << "interlaced, local table: " << x << ", " << y;
            // The transparent pixels are 0, not the colours of the second frame: a frame that
            // covers the screen replaces the previous one instead of being drawn over it.
            EXPECT_EQ (argbAt (frames[2], x, y), index == 1 ? 0u : opaque (global[index]))
                << "transparent index: " << x << ", " << y;
        }

    struct Expect { bool hasAlpha; juce::Image::PixelFormat format; };
    const Expect expected[] = { { false, juce::Image::RGB }, { false, juce::Image::RGB }, { true, juce::Image::ARGB } };

    for (int i = 0; i < 3; ++i)
    {
        EXPECT_EQ (frames[i].getWidth(), 5);
        EXPECT_EQ (frames[i].getHeight(), 11);
        EXPECT_EQ (frames[i].getFormat(), expected[i].format) << i;
        // The default is the opposite of what is expected, so a frame without the property fails
        // too.
        EXPECT_EQ ((bool) frames[i].getProperties()->getWithDefault ("originalImageHadAlpha", ! expected[i].hasAlpha),
                   expected[i].hasAlpha) << i;
    }
}

TEST (GifFramesTest, FramesSmallerThanTheScreenAreEmptyUntilAFullFrameThenDrawnOverThePrevious)
{
    GifSpec spec;
    spec.width = 6;
    spec.height = 4;
    spec.palette = { red, green, blue, white };

    auto corner = gifSolidFrame (4, 2, 2, 2, 2);               // blue, bottom right
    auto overhanging = gifSolidFrame (5, 3, 4, 4, 3);          // white, one pixel inside the screen
    auto holey = gifSolidFrame (0, 0, 2, 1, 1);                // green, its first pixel transparent
    holey.indices[0] = 0;
    holey.transparent = 0;

    // Frame 2 is the first to cover the screen. The last one lies wholly outside it and changes
    // nothing, yet still yields a picture, equal to frame 5.
    spec.frames = { gifSolidFrame (1, 1, 2, 2, 1), corner, gifSolidFrame (0, 0, 6, 4, 0), corner,
                    overhanging, holey, gifSolidFrame (60000, 60000, 1, 1, 3) };

    const auto frames = decode (writeGif (spec));
    ASSERT_EQ (frames.size(), 7);

    EXPECT_FALSE (frames[0].isValid()) << "no frame before it: empty";
    EXPECT_FALSE (frames[1].isValid()) << "still nothing to draw onto";
    ASSERT_TRUE (frames[2].isValid());

    for (int i = 2; i < 7; ++i)
    {
        ASSERT_EQ (frames[i].getBounds(), juce::Rectangle<int> (0, 0, 6, 4)) << i;

        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 6; ++x)
            {
                // Frames build up, so the conditions run in drawing order and a later one wins:
                // (5, 3) is blue in frame 3 and white from frame 4 on.
                juce::uint32 expected = red;

                if (i >= 3 && x >= 4 && y >= 2)
                    expected = blue;

                if (i >= 4 && x == 5 && y == 3)
                    expected = white;

                if (i >= 5 && x == 1 && y == 0)
                    expected = green;

                EXPECT_EQ (argbAt (frames[i], x, y), opaque (expected)) << "frame " << i << " at " << x << ", " << y;
            }
    }

    // Copies of a juce::Image share their pixel data; drawing into shared data would also change
    // the frame before.
    EXPECT_NE (frames[3].getPixelData(), frames[2].getPixelData()) << "a composed frame is a copy";
}

TEST (GifFramesTest, AnUnreadableHeaderGivesNoFrame)
{
    GifSpec good;
    good.width = 2;
    good.height = 2;
    good.palette = { red, green };
    good.frames = { gifSolidFrame (0, 0, 2, 2, 1) };
    const auto valid = writeGif (good);

    struct Case { const char* name; juce::MemoryBlock data; };
    std::vector<Case> cases;

    auto wrongSignature = valid;
    static_cast<char*> (wrongSignature.getData())[4] = '8';
    cases.push_back ({ "GIF88a", wrongSignature });

    // Width is stored in bytes 6 and 7, height in 8 and 9; both bytes of the field are cleared.
    for (int field : { 6, 8 })
    {
        auto empty = valid;
        static_cast<char*> (empty.getData())[field] = 0;
        static_cast<char*> (empty.getData())[field + 1] = 0;
        cases.push_back ({ field == 6 ? "zero width" : "zero height", empty });
    }

    // The signature and the screen descriptor take 6 + 7 = 13 bytes, so this is one short.
    cases.push_back ({ "twelve bytes", juce::MemoryBlock (valid.getData(), 12) });
    cases.push_back ({ "signature only", juce::MemoryBlock ("GIF89a", 6) });
    cases.push_back ({ "nothing", juce::MemoryBlock() });

    // 65535 x 65535 is 4294836225 pixels, beyond a signed 32-bit int. The frame itself is still 2
    // x 2, so the refusal has to come from the screen size.
    GifSpec huge = good;
    huge.width = 65535;
    huge.height = 65535;
    cases.push_back ({ "a screen of 4 G pixels", writeGif (huge) });

    for (const auto& c : cases)
    {
        // Starts with one image, so the count shows whether a failed call appends or clears
        // anything.
        juce::Array<juce::Image> frames { juce::Image() };
        EXPECT_FALSE (GifFrames::Decode (c.data.getData(), c.data.getSize(), frames)) << c.name;
        EXPECT_EQ (frames.size(), 1) << c.name << ": nothing appended";
    }

    juce::Array<juce::Image> frames;
    EXPECT_FALSE (GifFrames::Decode (nullptr, 100, frames));

    // GIF87a is as good as GIF89a.
    good.signature = "GIF87a";
    EXPECT_EQ (decode (writeGif (good)).size(), 1);
}

TEST (GifFramesTest, HostileFramesAreRefusedAndTheFramesBeforeThemKept)
{
    GifSpec base;
    base.width = 4;
    base.height = 4;
    base.palette = { red, green, blue, white };
    const auto good = gifSolidFrame (0, 0, 4, 4, 1);

    struct Case
    {
        const char* name;
        GifFrameSpec hostile;
        int framesKept;
        const char* logged;
    };

    auto codeSize12 = good;
    // A declared size of 12 means first codes of 13 bits, one more than GIF allows.
    codeSize12.declaredCodeSize = 12;
    auto codeSize0 = good;
    codeSize0.declaredCodeSize = 0x80;
    auto outOfTable = good;
    outOfTable.indices[5] = 4;
    auto outOfLocalTable = good;
    outOfLocalTable.palette = { blue, red };
    // Index 2 exists in the global table but not in the local one of two colours, so the check has
    // to use the frame's own table. It is the last pixel: the fifteen good ones before it do not
    // save the frame.
    outOfLocalTable.indices[15] = 2;
    auto tooLargeFrame = gifSolidFrame (0, 0, 8192, 8192, 1);
    tooLargeFrame.indices.assign (4, 1); // the data covers 4 pixels of 64 M

    auto shortData = good;
    shortData.indices.resize (1); // 16 pixels, the data of one

    const Case cases[] = {
        { "data too short for the frame", shortData, 1, "image data too short" },
        { "codes of 13 bits", codeSize12, 1, "LZW code size 12" },
        { "code size 128", codeSize0, 1, "LZW code size 128" },
        { "index past the global table", outOfTable, 1, "outside the colour table" },
        { "index past the local table", outOfLocalTable, 1, "outside the colour table" },
        { "a frame of 64 M pixels from 4 pixels of data", tooLargeFrame, 1, "frames too large" },
    };

    for (const auto& c : cases)
    {
        auto spec = base;
        // The good frame behind the hostile one must not appear: decoding ends at the refusal, so
        // one frame is kept, and Decode still returns true.
        spec.frames = { good, c.hostile, good };
        LogCapture log;
        bool ok = false;
        const auto frames = decode (writeGif (spec), &ok);
        EXPECT_TRUE (ok) << c.name;
        EXPECT_EQ (frames.size(), c.framesKept) << c.name;
        EXPECT_TRUE (log.contains (c.logged)) << c.name << ": " << log.snapshot().joinIntoString (" | ");
    }

    // Without any colour table every index is outside it.
    auto noTable = base;
    noTable.palette.clear();
    noTable.frames = { good };
    EXPECT_TRUE (decode (writeGif (noTable)).isEmpty());
}

TEST (GifFramesTest, TruncatedDataEndsTheDecodingAndNeverReadsPastIt)
{
    GifSpec spec;
    spec.width = 7;
    spec.height = 5;
    spec.palette = { red, green, blue };
    // The middle frame is smaller than the screen, so the cuts also cover a frame composed over
    // the previous one.
    spec.frames = { patternFrame (7, 5), gifSolidFrame (1, 1, 3, 3, 2), patternFrame (7, 5, true) };
    spec.frames[1].transparent = 0;
    const auto whole = writeGif (spec);
    const auto all = decode (whole);
    ASSERT_EQ (all.size(), 3);

    // Every cut: a copy of just the bytes kept (so a read past them is a
    // memory error under the sanitizers), frames complete before the cut
    // kept, and never more than the whole file gives.
    int previousCount = 0;

    for (size_t cut = 0; cut < whole.getSize(); ++cut)
    {
        std::vector<juce::uint8> bytes (static_cast<const juce::uint8*> (whole.getData()),
                                        static_cast<const juce::uint8*> (whole.getData()) + cut);
        juce::Array<juce::Image> frames;
        const bool ok = GifFrames::Decode (bytes.data(), bytes.size(), frames);

        // From 13 bytes on the header is complete and the call succeeds, even with no frame
        // decoded yet.
        EXPECT_EQ (ok, cut >= 13) << cut;
        EXPECT_GE (frames.size(), previousCount) << cut;
        // Only the longest cut, one byte short of the whole file, may give all three frames.
        EXPECT_LE (frames.size(), cut + 1 < whole.getSize() ? 2 : 3) << "the last frame needs its last sub-block: " << cut;
        previousCount = frames.size();

        // A kept frame has to equal that of the whole file in every pixel, so a partly decoded one
        // may not be appended.
        for (int i = 0; i < frames.size(); ++i)
            for (int y = 0; y < 5; ++y)
                for (int x = 0; x < 7; ++x)
                    ASSERT_EQ (argbAt (frames[i], x, y), argbAt (all[i], x, y)) << cut;
    }

    EXPECT_EQ (previousCount, 3) << "the trailer alone may be missing";
}

TEST (GifFramesTest, EndlessFramesStopAtTheFrameBound)
{
    GifSpec spec;
    spec.width = 1;
    spec.height = 1;
    spec.palette = { red, green };
    // No trailer marks the end, and 500 frames lie beyond the bound, so stopping there is up to
    // the decoder's own count.
    spec.trailer = false;

    for (int i = 0; i < GifFrames::maxFrames + 500; ++i)
        spec.frames.push_back (gifSolidFrame (0, 0, 1, 1, i % 2));

    LogCapture log;
    bool ok = false;
    const auto frames = decode (writeGif (spec), &ok);
    EXPECT_TRUE (ok);
    EXPECT_EQ (frames.size(), GifFrames::maxFrames);
    EXPECT_TRUE (log.contains ("more than 1000 frames"));
    // The alternating colours identify the last frame: with a bound of 1000 it is frame 999, an
    // odd one, so green.
    EXPECT_EQ (argbAt (frames.getLast(), 0, 0), opaque ((GifFrames::maxFrames - 1) % 2 == 0 ? red : green));
}

TEST (GifFramesTest, TheComposedPixelsAreBounded)
{
    // 2048 x 2048 screen: 8 full frames make the 32 M pixel bound.
    GifSpec spec;
    spec.width = 2048;
    spec.height = 2048;
    spec.palette = { red, green };

    // Each frame draws one pixel but counts as the whole screen, 4194304 pixels. Ten would come to
    // 41943040, so with a bound of 33554432 the last two are dropped.
    for (int i = 0; i < 10; ++i)
        spec.frames.push_back (gifSolidFrame (0, 0, 1, 1, 1));

    const auto frames = decode (writeGif (spec));
    EXPECT_EQ (frames.size(), (int) (GifFrames::maxComposedPixels / (2048 * 2048)));
    EXPECT_FALSE (frames[0].isValid()) << "no full frame: every frame is empty, but counts";
}

TEST (GifFramesTest, AFullBudgetRefusesTheFrameAndKeepsTheOnesBefore)
{
    GifSpec spec;
    spec.width = 64;
    spec.height = 64;
    spec.palette = { red, green };
    spec.frames = { gifSolidFrame (0, 0, 64, 64, 0), gifSolidFrame (0, 0, 64, 64, 1) };
    const auto data = writeGif (spec);

    const auto oldBudget = PixelBudget::GetBudget();
    // Room for one 64 x 64 frame on top of what is in use already; the 16 spare bytes are too few
    // for a second.
    PixelBudget::SetBudget (PixelBudget::GetBytesInUse() + PixelBudget::BytesFor (juce::Image::RGB, 64, 64) + 16);

    bool ok = false;
    const auto frames = decode (data, &ok);
    // The budget outlives this test, so it goes back before anything is checked; left lowered, it
    // could make later tests refuse their images.
    PixelBudget::SetBudget (oldBudget);

    EXPECT_TRUE (ok);
    EXPECT_EQ (frames.size(), 1);
}

TEST (GifFramesTest, TheStreamIsReadFromItsStartWhateverKindItIs)
{
    GifSpec spec;
    spec.width = 3;
    spec.height = 2;
    spec.palette = { red, green, blue };
    spec.frames = { patternFrame (3, 2), patternFrame (3, 2, true) };
    const auto data = writeGif (spec);

    juce::MemoryInputStream memory (data, false);
    // Position 10 lies past the signature; unless the reader goes back to the start, it finds no
    // GIF.
    memory.setPosition (10);
    juce::Array<juce::Image> fromMemory;
    EXPECT_TRUE (decodeGifFrames (memory, fromMemory));
    EXPECT_EQ (fromMemory.size(), 2);

    // A stream that is not a memory stream is read into memory first.
    auto* inner = new juce::MemoryInputStream (data, true);
    // The last argument hands inner to the buffered stream, which deletes it, so the test must
    // not.
    juce::BufferedInputStream buffered (inner, 7, true);
    buffered.setPosition (20);
    juce::Array<juce::Image> fromBuffered;
    EXPECT_TRUE (decodeGifFrames (buffered, fromBuffered));
    ASSERT_EQ (fromBuffered.size(), 2);
    EXPECT_EQ (argbAt (fromBuffered[1], 2, 1), argbAt (fromMemory[1], 2, 1));

    // Four bytes are enough to decide and three are too few, though they already spell GIF.
    EXPECT_TRUE (GifFrames::LooksLikeGif (data.getData(), 4));
    EXPECT_FALSE (GifFrames::LooksLikeGif (data.getData(), 3));
    EXPECT_FALSE (GifFrames::LooksLikeGif ("GIX8", 4));
}

TEST (GifFramesTest, TheStillImageReaderStillGivesTheFirstImageAtItsOwnSize)
{
    // The two readers share the LZW decoder; the still reader keeps its rules.
    GifSpec spec;
    spec.width = 9;
    spec.height = 9;
    spec.palette = { red, green, blue };
    spec.frames = { gifSolidFrame (2, 3, 4, 5, 2), gifSolidFrame (0, 0, 9, 9, 1) };
    spec.frames[0].interlaced = true;
    const auto data = writeGif (spec);

    const auto still = SafeImageReader::Decode (data.getData(), data.getSize());
    ASSERT_TRUE (still.isValid());
    // The still reader drops both the frame's offset (2, 3) and the 9 x 9 screen, so pixel (3, 4)
    // is the bottom right one.
    EXPECT_EQ (still.getBounds(), juce::Rectangle<int> (0, 0, 4, 5));
    EXPECT_EQ (argbAt (still, 3, 4), opaque (blue));

    const auto frames = decode (data);
    ASSERT_EQ (frames.size(), 2);
    // Here the same frame is empty, since it does not cover the screen and has none before it to
    // be drawn on.
    EXPECT_FALSE (frames[0].isValid());
    EXPECT_EQ (argbAt (frames[1], 8, 8), opaque (green));
}
