// The image and animation control: its host block (entries 111 to 122),
// frames from the skin, from resources named through the lookup table
// "image", from memory blocks and from GIFs; painting; the animation's four
// modes, once or looping, stepped by calling its timer; delays; changes
// from other threads reaching it on the message thread; mouse forwarding.
//
// Images are made through the host object of a real processor and bound to
// a module control object that records what reaches it.

#include "support/SkinFixtures.h"
#include "core/container/OxContainer.h"
#include "core/module/OxHost.h"
#include "core/OxCore.h"
#include "editor/GuiManager.h"
#include "skin/ResourceManager.h"
#include "support/GifWriter.h"
#include "support/ProcessorFactory.h"
#include "support/TempHome.h"
#include "support/TestControl.h"
#include "support/TestHelpers.h"
#include "support/WidgetTesting.h"
#include "widgets/OxImage.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

using namespace halden::test;

namespace
{
using halden::test::resource;
using halden::test::imageSection;

// The position in this array ties the pictures together: colours[i] is the fill of "picture i" and
// also palette entry i in the GIFs. Any two entries differ by 255 in at least one channel, far
// beyond the tolerance of isColour(), so one can't pass for another.
const juce::Colour colours[] = { juce::Colour (0xffff0000), juce::Colour (0xff00ff00), juce::Colour (0xff0000ff),
                                 juce::Colour (0xffffff00) };

juce::Uuid pictureId (int index)
{
    // The fixed eight digits and the 24 padded ones make up the 32 hex digits of a Uuid. The index
    // is raised by one, so index 0 ends in 1 and index 3 ends in 4.
    return juce::Uuid ("1a9e0000" + juce::String::toHexString (index + 1).paddedLeft ('0', 24));
}

// This id and the next end in a1 and b1, clear of the four picture ids, which end in 1 to 4.
const juce::Uuid gifId ("1a9e00000000000000000000000000a1");
const juce::Uuid brokenId ("1a9e00000000000000000000000000b1");

// PNG is lossless, so the decoded frame has exactly the colour given. The stream hands out a block
// cut to the bytes written, which lets callers pass getSize() on as the length.
juce::MemoryBlock solidPng (int size, juce::Colour colour)
{
    juce::Image image (juce::Image::ARGB, size, size, true);
    image.clear (image.getBounds(), colour);
    juce::MemoryOutputStream out;
    juce::PNGImageFormat().writeImageToStream (image, out);
    return out.getMemoryBlock();
}

// The mask drops the alpha byte that the palette has no room for: 0xffff0000 becomes 0xff0000.
juce::uint32 rgbOf (juce::Colour colour) { return colour.getARGB() & 0xffffff; }

/** A GIF of 40 x 40 pixels, one solid frame per colour given; a first frame
    smaller than the screen when asked. */
juce::MemoryBlock solidGif (const std::vector<int>& colourIndices, bool smallFirstFrame = false)
{
    GifSpec spec;
    spec.width = 40;
    spec.height = 40;

    // The palette is filled in the order of the colours array, so a frame's colour index can be
    // checked against colours[index] later.
    for (const auto& colour : colours)
        spec.palette.push_back (rgbOf (colour));

    // The small frame covers 10 x 10 pixels from (5, 5) and goes in ahead of the others. It counts
    // as a frame of its own: two indices with this flag make a GIF of three frames.
    if (smallFirstFrame)
        spec.frames.push_back (gifSolidFrame (5, 5, 10, 10, 3));

    for (int index : colourIndices)
        spec.frames.push_back (gifSolidFrame (0, 0, 40, 40, index));

    return writeGif (spec);
}

// Each pair gives a section name and the id of the resource it shows. Names are not checked here,
// so a test can leave gaps in the frame numbers.
juce::ValueTree skinWith (const std::vector<std::pair<juce::String, juce::Uuid>>& images)
{
    // The counter lives as long as the program, so two skins built within one test still get
    // different IDs. It is raised before use, and the first skin ends in 1.
    static int skinCounter = 0;

    juce::ValueTree skin ("skin");
    skin.setProperty ("ID", juce::Uuid ("1a9e5c00" + juce::String::toHexString (++skinCounter).paddedLeft ('0', 24)).toString(),
                      nullptr);
    skin.setProperty ("Name", "image skin", nullptr);
    juce::ValueTree sections ("Sections");

    for (const auto& image : images)
        sections.appendChild (imageSection (image.first, image.second), nullptr);

    skin.appendChild (sections, nullptr);
    return skin;
}

// Each colour channel must lie less than 30 from the expected one: a red of 226 still matches 255,
// one of 225 does not. The alpha limit keeps a pixel that was never painted from matching.
bool isColour (juce::Colour pixel, juce::Colour expected)
{
    return std::abs (pixel.getRed() - expected.getRed()) < 30 && std::abs (pixel.getGreen() - expected.getGreen()) < 30
        && std::abs (pixel.getBlue() - expected.getBlue()) < 30 && pixel.getAlpha() > 220;
}

//==============================================================================
class ImageTest : public ::testing::Test
{
protected:
    // The resources are imported first and then named, since the tests reach them only by way of
    // the lookup table. A failed assertion here ends the set-up early, and the test body is then
    // not run.
    void SetUp() override
    {
        processor = makeProcessor();
        core = processor->GetCore();
        ASSERT_TRUE (core->CreateHost (8));
        host = core->GetHost();
        container = core->GetContainer();
        gui = core->GetGuiManager();
        gui->GetUpdateQueue().stopTimer(); // drained by hand

        juce::ValueTree resources ("resources");

        for (int i = 0; i < (int) std::size (colours); ++i)
            resources.appendChild (resource (pictureId (i), 1, solidPng (40, colours[i])), nullptr);

        // The frames run blue, green, red, the reverse of the colours array, so a frame index
        // mistaken for a colour index shows up at the first and last frame.
        resources.appendChild (resource (gifId, 1, solidGif ({ 2, 1, 0 })), nullptr);
        // The length of 13 covers the text without its terminating zero.
        resources.appendChild (resource (brokenId, 1, juce::MemoryBlock ("not a picture", 13)), nullptr);
        container->ImportResources (resources);

        for (int i = 0; i < (int) std::size (colours); ++i)
            container->AddLookupEntry (pictureId (i).toString(), "picture " + juce::String (i), "image");

        container->AddLookupEntry (gifId.toString(), "moving", "image");
        container->AddLookupEntry (brokenId.toString(), "broken", "image");
        // The same picture is already listed as "picture 3" in the "image" table. This second name
        // sits in another table, so a lookup that ignored the table would wrongly find it.
        container->AddLookupEntry (pictureId (3).toString(), "elsewhere", "knob");
    }

    // The result is null both for an id that is not found and for a control of another class. The
    // pointer doesn't own the image and must not be used after DeleteControl.
    OxImage* imageWithId (int id) { return dynamic_cast<OxImage*> (container->FindControlById (id).get()); }

    /** An image made through entry 111, 40 pixels square at the container's origin. */
    OxImage* makeImage (bool animation)
    {
        // The id of the newest image replaces the previous one, so host calls through imageId
        // reach only the latest. A test that makes two images has to address the first through its
        // pointer.
        imageId = host->CreateImage (&module, animation ? 1 : 0);
        auto* made = imageWithId (imageId);

        // A failed creation is passed on as null, so that the caller's assertion reports it
        // instead of a crash here.
        if (made != nullptr)
            made->setBounds (0, 0, 40, 40);

        return made;
    }

    /** An animation holding the given number of frames (solid pictures). */
    OxImage* makeAnimation (int frameCount)
    {
        auto* made = makeImage (true);

        // Only four pictures exist, so the names wrap: a fifth frame would show picture 0 again.
        for (int i = 0; i < frameCount; ++i)
            host->AddImageByName (imageId, ("picture " + juce::String (i % 4)).toRawUTF8());

        return made;
    }

    static juce::Colour centreColour (OxImage& image)
    {
        // The snapshot renders the component into an image without needing a window. Pixel (20,
        // 20) is the middle of the 40 pixel square, and it stays transparent when the frame draws
        // nothing.
        return image.createComponentSnapshot (image.getLocalBounds(), true, 1.0f).getPixelAt (20, 20);
    }

    /** The frames shown by count steps of the timer, after the start frame. */
    static std::vector<int> run (OxImage& image, int count)
    {
        // The list opens with the frame already showing, so it holds count + 1 entries.
        std::vector<int> shown { image.GetFrameIndex() };

        for (int i = 0; i < count; ++i)
        {
            // The callback is called directly, so no time has to pass. It is also called when the
            // timer has stopped, which lets a test see that the frame stays put. Real ticks don't
            // interfere, because they need the message thread, and the test is occupying it.
            image.timerCallback();
            shown.push_back (image.GetFrameIndex());
        }

        return shown;
    }

    // Members are destroyed in reverse order, so the processor goes before the module control that
    // its images are bound to, and before the temporary home. Keep the processor declared after
    // both.
    TempHome home;
    RecordingModuleControl module { "picture", "Picture" };
    std::unique_ptr<OxpluginAudioProcessor> processor;
    // These raw pointers are borrowed from the processor and are valid only while it lives.
    OxCore* core = nullptr;
    OxHost* host = nullptr;
    OxContainer* container = nullptr;
    GuiManager* gui = nullptr;
    int imageId = -1;
};
} // namespace

//==============================================================================
TEST_F (ImageTest, CreateMakesAStillImageOrAnAnimationThatLetsClicksThrough)
{
    auto* still = makeImage (false);
    ASSERT_NE (still, nullptr);
    EXPECT_FALSE (still->IsAnimation());
    EXPECT_EQ (still->GetSkinType(), "image");
    EXPECT_EQ (still->GetName(), "picture");
    EXPECT_EQ (still->GetDisplayName(), "Picture");
    EXPECT_TRUE (still->isVisible());
    EXPECT_EQ (still->getParentComponent(), container);
    // The last child is the one drawn in front, so a new image lies on top of its siblings.
    EXPECT_EQ (container->getChildComponent (container->getNumChildComponents() - 1), still);

    // Both flags start as true, so the false checked below must have come from the call.
    bool clicks = true, childClicks = true;
    still->getInterceptsMouseClicks (clicks, childClicks);
    EXPECT_FALSE (clicks) << "clicks reach what lies beneath";

    auto* animation = makeImage (true);
    ASSERT_NE (animation, nullptr);
    EXPECT_TRUE (animation->IsAnimation());
    EXPECT_EQ (animation->GetSkinType(), "animation");
    EXPECT_EQ (animation->GetFrameCount(), 0);
    EXPECT_EQ (animation->GetFrameDelay(), 15);
    EXPECT_EQ (animation->GetDirection(), 1);
    EXPECT_FALSE (animation->isTimerRunning());

    EXPECT_EQ (host->CreateImage (nullptr, 0), -1);
    // The start value of 0 differs from the expected -1, so the check can't pass without the call.
    // The join comes before the read, which makes reading the variable here free of a race.
    int madeOffThread = 0;
    std::thread ([&] { madeOffThread = host->CreateImage (&module, 1); }).join();
    EXPECT_EQ (madeOffThread, -1) << "no component is made off the message thread";
}

TEST_F (ImageTest, EntriesOnAnIdThatIsNoImageDoNothing)
{
    // This image is a bystander: its frame count is checked at the end to show that none of the
    // calls fell through to it.
    auto* other = makeImage (false);
    ASSERT_NE (other, nullptr);
    const int labelId = host->CreateLabel (&module, "text");
    ASSERT_GE (labelId, 0);

    // The two ids cover a control that exists but is no image, and an id that nothing uses.
    for (int id : { labelId, 999999 })
    {
        host->AddImageByName (id, "picture 0");
        host->AddImageFromMemory (id, "x", 1);
        host->SetImageFrame (id, 1);
        host->StartAnimation (id, 0, true, 10, 0);
        EXPECT_EQ (host->GetImageFrameCount (id), 0);
        EXPECT_EQ (host->GetImageFrame (id), 0);
    }

    EXPECT_EQ (other->GetFrameCount(), 0);
}

TEST_F (ImageTest, ResourcesAreFoundByNameThroughTheImageLookupTable)
{
    auto* image = makeImage (true);
    ASSERT_NE (image, nullptr);

    struct Step { const char* entry; const char* name; int count; };
    // The steps build on each other, so their order matters. The adds give 1, 2, then 2 + 3 = 5
    // with the GIF and 6 with the broken one; the misses leave 6, and each set starts again from
    // nothing.
    const Step steps[] = {
        { "add", "picture 1", 1 },
        { "add", "PICTURE 2", 2 },       // names compare ignoring case
        { "add", "moving", 5 },          // a GIF gives each of its frames
        { "add", "broken", 6 },          // one frame even when it does not decode
        { "add", "elsewhere", 6 },       // listed in another table only
        { "add", "", 6 },
        { "set", "picture 3", 1 },       // replaces
        { "set", "nothing", 0 },         // replaces with nothing
    };

    for (const auto& step : steps)
    {
        // The text is wrapped in a String because comparing two char pointers would compare
        // addresses, not letters.
        if (juce::String (step.entry) == "add")
            host->AddImageByName (imageId, step.name);
        else
            host->SetImageByName (imageId, step.name);

        EXPECT_EQ (host->GetImageFrameCount (imageId), step.count) << step.entry << " " << step.name;
    }

    // The GIF's frames: the first holds the resource, the others none.
    host->SetImageByName (imageId, "moving");
    ASSERT_EQ (image->GetFrameCount(), 3);
    EXPECT_EQ (image->GetFrame (0)->GetResourceId (0, true), gifId);
    EXPECT_TRUE (image->GetFrame (1)->GetResourceId (0, true).isNull());

    // This is the fixture GIF's frame order, palette indices 2, 1, 0.
    const juce::Colour gifColours[] = { colours[2], colours[1], colours[0] };

    for (int i = 0; i < 3; ++i)
    {
        host->SetImageFrame (imageId, i);
        EXPECT_TRUE (isColour (centreColour (*image), gifColours[i])) << i;
    }

    // Used resources: each once, the GIF and the picture.
    host->AddImageByName (imageId, "picture 0");
    host->AddImageByName (imageId, "picture 0");
    juce::Array<BrenResource*> used;
    // The image now holds five frames, three from the GIF and two from the same picture, and they
    // must come down to two resources.
    image->CollectUsedResources (used);
    auto* resources = ResourceManager::GetInstance();
    EXPECT_TRUE (used.contains (resources->FindResource (gifId, false)));
    EXPECT_TRUE (used.contains (resources->FindResource (pictureId (0), false)));
    EXPECT_EQ (used.size(), 2);
}

TEST_F (ImageTest, AStillImageShowsOnlyItsFirstFrame)
{
    auto* still = makeImage (false);
    ASSERT_NE (still, nullptr);

    host->AddImageByName (imageId, "picture 1");
    host->AddImageByName (imageId, "picture 2");
    // The index does move to 1 on a still image; only the painting stays with frame 0, as the two
    // checks below show together.
    host->SetImageFrame (imageId, 1);
    EXPECT_EQ (host->GetImageFrame (imageId), 1);
    EXPECT_TRUE (isColour (centreColour (*still), colours[1]));

    // A GIF: its first frame.
    host->SetImageByName (imageId, "moving");
    EXPECT_EQ (still->GetFrameCount(), 3);
    EXPECT_TRUE (isColour (centreColour (*still), colours[2]));

    // From here imageId means the animation. Both images cover the same square, but a snapshot
    // draws only the component it is taken from.
    auto* animation = makeImage (true);
    host->SetImageByName (imageId, "moving");
    host->SetImageFrame (imageId, 1);
    EXPECT_TRUE (isColour (centreColour (*animation), colours[1])) << "an animation shows the frame it stands at";
}

TEST_F (ImageTest, FramesComeFromTheSkin)
{
    auto* still = makeImage (false);
    auto* animation = makeImage (true);
    ASSERT_NE (still, nullptr);

    SkinDescription skin;
    // "frame3" is left out on purpose, so "frame4" must not be reached. The "image" section has a
    // different colour from frames 0 to 2, which shows which section each kind of control reads.
    ASSERT_TRUE (skin.LoadTree (skinWith ({ { "image", pictureId (3) }, { "frame0", pictureId (0) },
                                            { "frame1", pictureId (1) }, { "frame2", pictureId (2) },
                                            { "frame4", pictureId (3) } })));

    still->LoadImages (skin);
    EXPECT_EQ (still->GetFrameCount(), 1);
    EXPECT_TRUE (isColour (centreColour (*still), colours[3]));

    animation->LoadImages (skin);
    EXPECT_EQ (animation->GetFrameCount(), 3) << "up to the first missing number";
    animation->SetFrameIndex (2);
    EXPECT_TRUE (isColour (centreColour (*animation), colours[2]));

    // A still image gets its one frame also when the skin has no "image".
    SkinDescription framesOnly;
    ASSERT_TRUE (framesOnly.LoadTree (skinWith ({ { "frame0", pictureId (0) } })));
    // Loading again replaces the earlier frame: the count stays at 1 and the old picture is gone.
    still->LoadImages (framesOnly);
    EXPECT_EQ (still->GetFrameCount(), 1);
    EXPECT_EQ (centreColour (*still).getAlpha(), 0) << "an empty frame draws nothing";
}

TEST_F (ImageTest, MemoryBlocksAddFramesAndHostileOnesAreBounded)
{
    auto* image = makeImage (true);
    ASSERT_NE (image, nullptr);

    const auto png = solidPng (40, colours[3]);
    // The two full frames use palette entries 0 and 1, and the small one ahead of them makes three
    // in all.
    const auto gif = solidGif ({ 0, 1 }, true);
    GifSpec badHeader;
    badHeader.signature = "GIF89a";
    badHeader.width = 0;
    badHeader.height = 5;
    const auto unreadableGif = writeGif (badHeader);

    struct Case { const char* name; const void* data; int length; int added; };
    // All cases add to one image, so the order of the rows fixes the indices checked further down:
    // the PNG is frame 0, the GIF frames 1 to 3, the garbage frame 4 and the empty block frame 5.
    // The lowest int is written as a subtraction because 2147483648 does not fit an int.
    const Case cases[] = {
        { "a PNG", png.getData(), (int) png.getSize(), 1 },
        { "a GIF whose first frame is small: an empty frame first", gif.getData(), (int) gif.getSize(), 3 },
        { "a GIF with an unreadable header", unreadableGif.getData(), (int) unreadableGif.getSize(), 0 },
        { "neither GIF nor a bitmap: one empty frame", "garbage!", 8, 1 },
        { "no bytes: one empty frame", "x", 0, 1 },
        { "a negative length", png.getData(), -1, 0 },
        { "a huge negative length", png.getData(), -2147483647 - 1, 0 },
        { "a null pointer", nullptr, 100, 0 },
    };

    for (const auto& c : cases)
    {
        // Only the growth is compared, since the frames of the earlier rows remain.
        const int before = image->GetFrameCount();
        host->AddImageFromMemory (imageId, c.data, c.length);
        EXPECT_EQ (image->GetFrameCount() - before, c.added) << c.name;
    }

    // The small first frame and the unreadable block draw nothing; the others do.
    const std::pair<int, juce::Colour> shown[] = { { 0, colours[3] }, { 2, colours[0] }, { 3, colours[1] } };

    for (const auto& [index, colour] : shown)
    {
        image->SetFrameIndex (index);
        EXPECT_TRUE (isColour (centreColour (*image), colour)) << index;
    }

    // These are the GIF's small first frame, the garbage block and the block of no bytes.
    for (int index : { 1, 4, 5 })
    {
        image->SetFrameIndex (index);
        EXPECT_EQ (centreColour (*image).getAlpha(), 0) << index;
    }
}

TEST_F (ImageTest, ALaterBlockAtTheSameAddressIsNotTakenForTheEarlierOne)
{
    auto* image = makeImage (true);
    ASSERT_NE (image, nullptr);

    // One buffer, refilled: the entry copies it each time.
    const auto first = solidPng (40, colours[0]);
    const auto second = solidPng (40, colours[2]);
    // Equal sizes are needed for the refill below: copyFrom writes within the block's present size
    // and would cut off a longer picture. The block also keeps its address, so both calls pass the
    // same pointer and length and only the bytes differ.
    ASSERT_EQ (first.getSize(), second.getSize());
    juce::MemoryBlock buffer (first);

    host->AddImageFromMemory (imageId, buffer.getData(), (int) buffer.getSize());
    buffer.copyFrom (second.getData(), 0, second.getSize());
    host->AddImageFromMemory (imageId, buffer.getData(), (int) buffer.getSize());

    ASSERT_EQ (image->GetFrameCount(), 2);
    image->SetFrameIndex (0);
    EXPECT_TRUE (isColour (centreColour (*image), colours[0]));
    image->SetFrameIndex (1);
    EXPECT_TRUE (isColour (centreColour (*image), colours[2]));
}

TEST_F (ImageTest, SetFrameLimitsTheIndexAndClearKeepsTheTimer)
{
    auto* image = makeAnimation (3);
    ASSERT_NE (image, nullptr);

    struct Case { int asked, shown; };
    // With three frames the highest index is 2, so 3 and 100 end there, and negative values end at
    // 0.
    const Case cases[] = { { 1, 1 }, { 2, 2 }, { 3, 2 }, { 100, 2 }, { -1, 0 }, { -100, 0 } };

    for (const auto& c : cases)
    {
        host->SetImageFrame (imageId, c.asked);
        EXPECT_EQ (host->GetImageFrame (imageId), c.shown) << c.asked;
    }

    host->StartAnimation (imageId, 0, true, 20, 0);
    host->ClearImages (imageId);
    EXPECT_EQ (host->GetImageFrameCount (imageId), 0);
    EXPECT_TRUE (image->isTimerRunning()) << "clearing the frames does not stop the timer";

    // Without frames there is no valid index, and the result is -1 whatever was asked for.
    host->SetImageFrame (imageId, 5);
    EXPECT_EQ (host->GetImageFrame (imageId), -1) << "no frames";
    EXPECT_EQ (centreColour (*image).getAlpha(), 0);
}

TEST_F (ImageTest, StartPicksItsFirstFrameByModeAndBounds)
{
    auto* image = makeAnimation (4);
    ASSERT_NE (image, nullptr);

    struct Case { int mode, startFrame, frame, direction; };
    // A start frame past the end becomes the last frame, 3, in the modes listed with one. A
    // negative one depends on the mode: modes 0 and 3 begin at 0 going forward, modes 1 and 2 at 3
    // going backward. The unknown mode 7 begins like mode 0.
    const Case cases[] = {
        { 0, 2, 2, 1 }, { 0, 4, 3, 1 }, { 0, 9, 3, 1 }, { 0, -1, 0, 1 },
        { 1, 1, 1, -1 }, { 1, 4, 3, -1 }, { 1, -5, 3, -1 },
        { 2, -1, 3, -1 }, { 2, 7, 3, -1 }, { 3, -1, 0, 1 }, { 3, 4, 3, 1 },
        { 7, -1, 0, 1 },
    };

    // The same image is restarted for each row without being stopped, so a direction left over
    // from the row before would show up as a failure.
    for (const auto& c : cases)
    {
        host->StartAnimation (imageId, c.mode, false, 25, c.startFrame);
        EXPECT_EQ (image->GetFrameIndex(), c.frame) << c.mode << ", " << c.startFrame;
        EXPECT_EQ (image->GetDirection(), c.direction) << c.mode << ", " << c.startFrame;
        EXPECT_EQ (image->GetMode(), c.mode);
        EXPECT_TRUE (image->isTimerRunning());
        EXPECT_EQ (image->getTimerInterval(), 25);
    }

    EXPECT_EQ (image->GetFrameDelay(), 15) << "start does not change the frame delay";

    host->StartAnimation (imageId, 0, false, 0, 0);
    EXPECT_EQ (image->getTimerInterval(), 1) << "intervals below 1 ms count as 1 ms";
    host->StartAnimation (imageId, 0, false, -40, 0);
    EXPECT_EQ (image->getTimerInterval(), 1);
}

TEST_F (ImageTest, EachModeStepsThroughItsFramesOnceOrLooping)
{
    struct Case
    {
        const char* name;
        int frames, mode;
        bool loop;
        int startFrame;
        std::vector<int> shown;
        bool runsAtTheEnd;
    };

    // In the ping-pong rows the end frame appears twice, because the tick that turns the direction
    // round does not move the frame: 2, 1, 0, then 0 again, then 1. Looping forward or backward
    // has no such pause and wraps straight from one end to the other.
    const Case cases[] = {
        { "forward once", 4, 0, false, 0, { 0, 1, 2, 3, 3, 3 }, false },
        { "forward looping", 4, 0, true, 0, { 0, 1, 2, 3, 0, 1, 2, 3, 0 }, true },
        { "backward once", 4, 1, false, -1, { 3, 2, 1, 0, 0, 0 }, false },
        { "backward looping", 3, 1, true, -1, { 2, 1, 0, 2, 1, 0, 2 }, true },
        { "ping-pong from the end, looping", 3, 2, true, -1, { 2, 1, 0, 0, 1, 2, 2, 1, 0, 0, 1 }, true },
        { "ping-pong from the end, once", 3, 2, false, -1, { 2, 1, 0, 0, 0 }, false },
        { "ping-pong from the start, looping", 3, 3, true, 0, { 0, 1, 2, 2, 1, 0, 0, 1, 2, 2, 1 }, true },
        { "ping-pong from the start, once", 3, 3, false, 0, { 0, 1, 2, 2, 2 }, false },
        { "an unknown mode stands still", 3, 9, true, 1, { 1, 1, 1 }, true },
    };

    for (const auto& c : cases)
    {
        // Each row gets a fresh image, so neither frames nor direction carry over from the row
        // before.
        auto* image = makeAnimation (c.frames);
        ASSERT_NE (image, nullptr);
        host->StartAnimation (imageId, c.mode, c.loop, 10, c.startFrame);

        // Once the timer stops no more ticks would come; further calls show
        // that the frame stays.
        std::vector<int> shown { image->GetFrameIndex() };
        // This is set only when a pass finds the timer already stopped, so a row that runs once
        // must list at least one entry beyond the stop. "forward once" therefore ends in 3, 3, 3.
        bool stoppedEarly = false;

        for (size_t i = 1; i < c.shown.size(); ++i)
        {
            if (! image->isTimerRunning())
                stoppedEarly = true;
            else
                image->timerCallback();

            shown.push_back (image->GetFrameIndex());
        }

        EXPECT_EQ (shown, c.shown) << c.name;
        EXPECT_EQ (image->isTimerRunning(), c.runsAtTheEnd) << c.name;
        EXPECT_EQ (stoppedEarly, ! c.runsAtTheEnd) << c.name;
    }
}

TEST_F (ImageTest, ModeChangesKeepTheDirectionAndResumeKeepsTheFrame)
{
    auto* image = makeAnimation (3);
    ASSERT_NE (image, nullptr);

    host->StartAnimation (imageId, 2, true, 10, -1);
    // Two ticks bring the animation to frame 0 while its direction is still backward, the state
    // that the mode change below has to keep.
    EXPECT_EQ (run (*image, 2), (std::vector<int> { 2, 1, 0 }));

    // Forward ping-pong now, still going backward.
    host->SetAnimationMode (imageId, 3);
    EXPECT_EQ (image->GetDirection(), -1);
    // The first 0 is the frame already showing. The first tick turns the direction round at the
    // start without moving, and the next two reach 1 and 2.
    EXPECT_EQ (run (*image, 3), (std::vector<int> { 0, 0, 1, 2 }));

    // Stopped at the end of a non-looping forward run, resume goes on from there.
    host->StartAnimation (imageId, 0, false, 10, 2);
    // The run started on the last frame, so this single tick has nowhere to go and stops the
    // timer.
    image->timerCallback();
    EXPECT_FALSE (image->isTimerRunning());
    host->SetImageFrame (imageId, 0);
    host->ResumeAnimation (imageId, false);
    EXPECT_TRUE (image->isTimerRunning());
    // Resume takes the stored frame delay, not the 10 ms given to the earlier start.
    EXPECT_EQ (image->getTimerInterval(), 15) << "the frame delay";
    EXPECT_EQ (run (*image, 3), (std::vector<int> { 0, 1, 2, 2 }));
    EXPECT_FALSE (image->isTimerRunning());
}

TEST_F (ImageTest, ADelayWithoutApplyNowWaitsForTheNextTick)
{
    auto* image = makeAnimation (4);
    ASSERT_NE (image, nullptr);

    host->StartAnimation (imageId, 0, true, 10, 0);
    host->SetAnimationDelay (imageId, 50, false);
    EXPECT_EQ (image->getTimerInterval(), 10) << "the old interval for one more tick";
    EXPECT_EQ (image->GetFrameDelay(), 50);
    EXPECT_TRUE (image->HasPendingDelay());

    // One tick does both jobs: it moves to the next frame and switches the timer to the waiting
    // delay.
    image->timerCallback();
    EXPECT_EQ (image->getTimerInterval(), 50);
    EXPECT_FALSE (image->HasPendingDelay());
    EXPECT_EQ (image->GetFrameIndex(), 1);

    host->SetAnimationDelay (imageId, 70, true);
    EXPECT_EQ (image->getTimerInterval(), 70) << "at once";
    EXPECT_FALSE (image->HasPendingDelay());

    // A stopped timer is not started by a delay.
    image->stopTimer();
    // The delay is still stored while the timer is stopped, which is why the resume below runs at
    // 30 ms.
    host->SetAnimationDelay (imageId, 30, true);
    EXPECT_FALSE (image->isTimerRunning());
    host->ResumeAnimation (imageId, true);
    EXPECT_EQ (image->getTimerInterval(), 30);
    EXPECT_TRUE (image->IsLooping());
}

TEST_F (ImageTest, ChangesFromAnotherThreadAreAppliedOnTheMessageThread)
{
    auto* image = makeAnimation (2);
    ASSERT_NE (image, nullptr);

    const auto png = solidPng (40, colours[3]);

    std::thread ([this, &png]
    {
        host->AddImageFromMemory (imageId, png.getData(), (int) png.getSize());
        host->AddImageByName (imageId, "moving");
        // The very long interval keeps a real tick from arriving while messages are pumped. A tick
        // would move the frame and use up the waiting delay, and the checks below would fail.
        host->StartAnimation (imageId, 1, true, 100000, -1);
        host->SetAnimationDelay (imageId, 44, false);
        host->SetAnimationMode (imageId, 3);
    }).join();

    EXPECT_EQ (host->GetImageFrameCount (imageId), 2) << "not before the message thread runs";
    EXPECT_FALSE (image->isTimerRunning());

    // The count is 2 + 1 + 3 = 6. The mode is the last change sent, so waiting for it as well
    // means that the earlier ones have been applied.
    ASSERT_TRUE (pumpMessagesUntil ([image] { return image->GetFrameCount() == 6 && image->GetMode() == 3; }));
    // Had the start been applied before the frames were added, it would have picked frame 1, the
    // last of two.
    EXPECT_EQ (host->GetImageFrame (imageId), 5) << "started backward at the last frame, after the frames arrived";
    EXPECT_EQ (image->getTimerInterval(), 100000);
    EXPECT_TRUE (image->HasPendingDelay());

    std::thread ([this] { host->SetImageFrame (imageId, 2); host->ClearImages (imageId); }).join();
    EXPECT_EQ (host->GetImageFrame (imageId), 5);
    ASSERT_TRUE (pumpMessagesUntil ([image] { return image->GetFrameCount() == 0; }));
    // Clearing leaves the index alone, so the 2 set just before remains even though no frames are
    // left. It also shows that the two changes ran in the order they were sent.
    EXPECT_EQ (host->GetImageFrame (imageId), 2);

    // An image deleted before its posted change runs is skipped.
    std::thread ([this] { host->AddImageByName (imageId, "picture 0"); }).join();
    // The add has been sent but can't have run yet, since this thread has not handled messages
    // since. Pumping afterwards gives it the chance to run with its image gone.
    host->DeleteControl (imageId);
    pumpMessagesFor (50);
    EXPECT_EQ (imageWithId (imageId), nullptr);
}

TEST_F (ImageTest, TheMouseReachesTheModuleOnlyWithForwardingOnAndTheWheelIsSwallowed)
{
    auto* image = makeAnimation (1);
    ASSERT_NE (image, nullptr);
    FakeMouse mouse (*image);

    mouse.move ({ 5.0f, 6.0f });
    mouse.click ({ 5.0f, 6.0f });
    EXPECT_TRUE (module.Entries().empty()) << "forwarding off";

    host->SetControlMouseForwarding (imageId, true);
    bool clicks = false, childClicks = false;
    image->getInterceptsMouseClicks (clicks, childClicks);
    // Forwarding has to switch click interception on, or the component would get no mouse events
    // to pass along.
    EXPECT_TRUE (clicks);

    mouse.move ({ 5.0f, 6.0f });
    mouse.press ({ 7.0f, 8.0f });
    mouse.dragTo ({ 9.0f, 8.0f });
    mouse.release ({ 9.0f, 8.0f });
    mouse.doubleClick ({ 3.0f, 3.0f });
    mouse.exit ({ 50.0f, 50.0f });
    // The whole list is compared in order, so a missing, extra or swapped entry fails. Six
    // gestures leave ten entries, as one gesture can record more than one.
    EXPECT_EQ (module.Entries(), (std::vector<int> { 35, 37, 35, 38, 37, 38, 37, 38, 41, 36 }));

    // The wheel is neither forwarded nor passed to the parent.
    struct Parent : juce::Component
    {
        // By default a component hands wheel events to its parent, so the count would rise if the
        // image didn't handle the wheel itself.
        int wheels = 0;
        void mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails&) override { ++wheels; }
    } parent;

    // A component has one parent at a time, so this takes the image out of the container.
    parent.addAndMakeVisible (image);
    module.Clear();
    mouse.wheel ({ 5.0f, 5.0f }, 1.0f);
    // The image goes back before the local parent is destroyed, so the container has its child
    // again for the rest of the test.
    container->addAndMakeVisible (image);
    EXPECT_TRUE (module.Entries().empty());
    EXPECT_EQ (parent.wheels, 0);

    // Disabled: nothing is forwarded.
    image->setEnabled (false);
    mouse.move ({ 5.0f, 6.0f });
    EXPECT_TRUE (module.Entries().empty());
}

TEST_F (ImageTest, DeletingTheImageStopsItsTimer)
{
    auto* image = makeAnimation (3);
    ASSERT_NE (image, nullptr);
    // The 5 ms interval is short compared with the 30 ms of pumping below, which leaves room for
    // several ticks if the timer were still running.
    host->StartAnimation (imageId, 0, true, 5, 0);
    ASSERT_TRUE (image->isTimerRunning());

    host->DeleteControl (imageId);
    // The check goes by id because the image pointer is no longer valid after the deletion.
    EXPECT_EQ (imageWithId (imageId), nullptr);
    pumpMessagesFor (30); // a timer left running would reach a deleted image
}
