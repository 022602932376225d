// The demo engine's module file carries real panel resources made by the
// packer: the file's rez tree holds them, and an instance that loads the
// module imports them into the resource store without complaint.

#include "core/container/OxContainer.h"
#include "core/formats/SafeImageReader.h"
#include "core/formats/SafeValueTreeReader.h"
#include "core/OxCore.h"
#include "core/OxpluginAudioProcessor.h"
#include "core/OxUtils.h"
#include "skin/DrawableCache.h"
#include "skin/ResourceManager.h"
#include "skin/SkinDescription.h"
#include "skin/StateImageSet.h"
#include "support/DemoEngine.h"
#include "support/ProcessorFactory.h"
#include "support/TempHome.h"
#include "support/TestHelpers.h"
#include "demo-engine/PanelLayout.h"
#include "tools/module-packer/DemoResources.h"
#include "tools/module-packer/KeyboardArt.h"

#include <gtest/gtest.h>

using namespace halden::test;

namespace
{
// Checks the picture, font and skin resources in the demo module file, first as bytes in its rez
// tree and last through an instance that has loaded the module. The fixture reads the rez tree
// anew for each test, and the helpers go from an id to a resource and from there to its bytes,
// which are then decoded, parsed or compared with the tables written here and in PanelLayout. The
// resource store is shared by the process, so it is emptied before and after each test. One test
// gives the font to the store directly, and the last one installs the file in a temporary home,
// makes a processor and examines the store, the container and the log.
void deleteStore()
{
    // The loop runs until the count is zero, whatever number of references an earlier test left
    // behind, because a single release would leave the store alive with its contents.
    while (ResourceManager::GetReferenceCount() > 0)
        ResourceManager::ReleaseReference();

    // With the count at zero the loop above does nothing, yet a store may still exist, since
    // GetInstance is also called here without taking a reference. Raising the count to 1 and
    // dropping it to 0 again makes the last release happen at least once.
    ResourceManager::AddReference();
    ResourceManager::ReleaseReference();
}

// Used for the module file, for the rez tree inside it and for the skins inside that, so all three
// levels are read under the same moduleFile budgets.
juce::ValueTree readTree (const juce::MemoryBlock& bytes)
{
    return SafeValueTreeReader::ReadFromData (bytes.getData(), bytes.getSize(), SafeValueTreeReader::Budgets::moduleFile);
}

// The rez tree of the demo module file, read the way the container reads it.
juce::ValueTree demoRez()
{
    // The module file is itself a serialized tree, and its rez property is a binary block that
    // holds a second serialized tree, so the bytes are parsed twice. An unreadable file or a rez
    // property that is not binary gives an invalid tree, which SetUp turns into a failure.
    juce::MemoryBlock file;

    if (! demoModuleFile().loadFileAsData (file))
        return {};

    const auto module = readTree (file);

    if (const auto* rez = module.getProperty ("rez").getBinaryData())
        return readTree (*rez);

    return {};
}

// Ids are compared as Uuid values and not as text, so dashes or letter case in the stored string
// make no difference. The first match wins, and an id that is not found gives an invalid tree.
juce::ValueTree findResource (const juce::ValueTree& resources, const char* id)
{
    for (const auto& child : resources)
        if (juce::Uuid (child.getProperty ("id").toString()) == juce::Uuid (id))
            return child;

    return {};
}

juce::MemoryBlock dataOf (const juce::ValueTree& resource)
{
    // An invalid tree has no properties, so the result of a failed findResource can be passed
    // straight in. It gives an empty block, which the size, signature or parse checks of the
    // callers then reject.
    const auto* data = resource.getProperty ("data").getBinaryData();
    return data != nullptr ? *data : juce::MemoryBlock();
}

// Walks a GIF's blocks and counts its images; -1 when the structure is broken.
int countGifFrames (const juce::MemoryBlock& gif)
{
    // The walk uses the block lengths alone and decodes no pixels, so it can tell how many images
    // the data holds even though an image reader returns just the first.
    const auto* bytes = static_cast<const juce::uint8*> (gif.getData());
    const size_t size = gif.getSize();

    // 13 bytes are the 6-byte signature and the 7-byte logical screen descriptor. The size is
    // tested first, so that neither the comparison nor the read of bytes[10] below can go past the
    // end.
    if (size < 13 || std::memcmp (bytes, "GIF89a", 6) != 0)
        return -1;

    size_t position = 13;

    // The top bit of the flags says that a global colour table follows, and the low three bits
    // give its size as a power of two. With low bits of 1 the table has 2 << 1 = 4 colours of 3
    // bytes, so 12 bytes are skipped. A table that claims more than the data has moves position
    // past the end, the main loop does not start and the result is -1.
    if ((bytes[10] & 0x80) != 0)
        position += 3 * (size_t (2) << (bytes[10] & 7));

    // Sub-blocks are a length byte followed by that many bytes, and a length of zero ends the
    // chain. For 03 a b c 00 the position moves by 4 to the zero, and the return statement steps
    // over it.
    const auto skipSubBlocks = [&]
    {
        while (position < size && bytes[position] != 0)
            position += 1 + (size_t) bytes[position];

        // The comparison uses the position of the terminator before the increment, so the result
        // is false when the chain ran off the end without one. Callers must stop then, as position
        // is no longer inside the data.
        return position++ < size;
    };

    int frames = 0;

    while (position < size)
    {
        const auto introducer = bytes[position++];

        // The trailer has to be the very last byte. Position is already one past it here, so it
        // equals size in a well-formed file, and bytes after the trailer count as broken
        // structure.
        if (introducer == ';')
            return position == size ? frames : -1;

        if (introducer == '!')
        {
            // The label, which tells the kinds of extension apart, does not matter for counting,
            // because the extensions' contents all follow as sub-blocks.
            ++position; // label

            if (! skipSubBlocks())
                return -1;
        }
        else if (introducer == ',')
        {
            // The image descriptor has 9 bytes after the comma: four 16-bit values for position
            // and size, then the flags at offset 8. All nine must be present before the flags are
            // read.
            if (position + 9 > size)
                return -1;

            const auto flags = bytes[position + 8];
            position += 9;

            // An image can have a colour table of its own, sized by the same rule as the global
            // one. Without this skip its colours would be taken for the code size and sub-block
            // lengths.
            if ((flags & 0x80) != 0)
                position += 3 * (size_t (2) << (flags & 7));

            ++position; // minimum code size

            if (! skipSubBlocks())
                return -1;

            // An image counts once its data has been followed to the terminator, so a truncated
            // last frame gives -1 and not a smaller number that looks plausible.
            ++frames;
        }
        else
        {
            // Between blocks just three introducers are possible, so another byte means that an
            // earlier length was wrong and the walk has lost its place.
            return -1;
        }
    }

    // The data ended without a trailer, which is an error even if all the images before it were
    // complete.
    return -1;
}

// Common ground of the tests: an empty store, a temporary home, and the rez tree with its
// resources child at hand. Tests that look at the tree alone never need a processor.
class DemoResourcesTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The store goes first, so that counts and lookups in a test cannot see what an earlier
        // test in the same process put there.
        deleteStore();
        rez = demoRez();
        // A fatal failure in SetUp keeps the test body from running, so an unreadable module file
        // is reported once here and not as a long list of resources that were not found.
        ASSERT_TRUE (rez.isValid());
        resources = rez.getChildWithName ("resources");
    }

    // This runs after the locals of the test body are gone, so a processor made there has already
    // let go of the store, and before the members are destroyed, so the temporary home still
    // exists.
    void TearDown() override { deleteStore(); }

    TempHome home;
    juce::ValueTree rez, resources;
};
} // namespace

//==============================================================================
TEST_F (DemoResourcesTest, TheRezTreeListsEveryResourceOnceWithItsType)
{
    // A resource is expected by id and type alone. Its contents are the business of the tests
    // further down.
    struct Expected
    {
        const char* id;
        int type;
    };

    const Expected expected[] = {
        { DemoResources::darkBackgroundId, BrenResource::imageType },
        { DemoResources::darkBackgroundLowId, BrenResource::imageType },
        { DemoResources::lightBackgroundId, BrenResource::imageType },
        { DemoResources::lightBackgroundLowId, BrenResource::imageType },
        { DemoResources::knobFaceId, BrenResource::imageType },
        { DemoResources::knobFaceLowId, BrenResource::imageType },
        { DemoResources::activityGifId, BrenResource::imageType },
        { DemoResources::fontId, BrenResource::fontType },
        { DemoResources::darkPanelSkinId, BrenResource::skinType },
        { DemoResources::lightPanelSkinId, BrenResource::skinType },
        { DemoResources::dialSkinId, BrenResource::skinType },
        { DemoResources::darkKnobSkinId, BrenResource::skinType },
        { DemoResources::lightKnobSkinId, BrenResource::skinType },
        { DemoResources::ringSkinId, BrenResource::skinType },
        { DemoResources::centredRingSkinId, BrenResource::skinType },
        { DemoResources::darkSliderSkinId, BrenResource::skinType },
        { DemoResources::lightSliderSkinId, BrenResource::skinType },
        { DemoResources::darkSwitchSkinId, BrenResource::skinType },
        { DemoResources::lightSwitchSkinId, BrenResource::skinType },
        { DemoResources::darkButtonSkinId, BrenResource::skinType },
        { DemoResources::lightButtonSkinId, BrenResource::skinType },
        { DemoResources::darkToggleSkinId, BrenResource::skinType },
        { DemoResources::lightToggleSkinId, BrenResource::skinType },
        { DemoResources::darkLedSkinId, BrenResource::skinType },
        { DemoResources::lightLedSkinId, BrenResource::skinType },
        { DemoResources::darkCounterSkinId, BrenResource::skinType },
        { DemoResources::lightCounterSkinId, BrenResource::skinType },
        { DemoResources::darkBarMeterSkinId, BrenResource::skinType },
        { DemoResources::lightBarMeterSkinId, BrenResource::skinType },
        { DemoResources::darkNeedleSkinId, BrenResource::skinType },
        { DemoResources::lightNeedleSkinId, BrenResource::skinType },
    };

    // The controls' and displays' art: SVG pictures, and the logo's GIFs.
    std::vector<Expected> all (std::begin (expected), std::end (expected));

    // The art ids are kept in arrays and are added by looping over them, so a picture added to one
    // of these arrays is expected in the file without a change here.
    for (const auto* id : DemoResources::knobArtIds)
        all.push_back ({ id, BrenResource::imageType });

    for (const auto* id : DemoResources::ringArtIds)
        all.push_back ({ id, BrenResource::imageType });

    for (const auto* id : DemoResources::sliderArtIds)
        all.push_back ({ id, BrenResource::imageType });

    for (const auto* id : DemoResources::buttonArtIds)
        all.push_back ({ id, BrenResource::imageType });

    for (const auto* id : DemoResources::switchArtIds)
        all.push_back ({ id, BrenResource::imageType });

    // The arrays can differ in length and so in type, which a braced list does not allow. Copying
    // each into a vector of pointers gives them one type, and a single loop can take them all.
    for (const auto& ids : { std::vector<const char*> (std::begin (DemoResources::ledArtIds), std::end (DemoResources::ledArtIds)),
                             std::vector<const char*> (std::begin (DemoResources::counterArtIds), std::end (DemoResources::counterArtIds)),
                             std::vector<const char*> (std::begin (DemoResources::barMeterArtIds), std::end (DemoResources::barMeterArtIds)),
                             std::vector<const char*> (std::begin (DemoResources::needleArtIds), std::end (DemoResources::needleArtIds)),
                             std::vector<const char*> (std::begin (DemoResources::logoGifIds), std::end (DemoResources::logoGifIds)) })
        for (const auto* id : ids)
            all.push_back ({ id, BrenResource::imageType });

    // The keyboard's key pictures and its two skins.
    for (const auto* id : KeyboardArt::keyArtIds)
        all.push_back ({ id, BrenResource::imageType });

    all.push_back ({ KeyboardArt::darkKeyboardSkinId, BrenResource::skinType });
    all.push_back ({ KeyboardArt::lightKeyboardSkinId, BrenResource::skinType });

    EXPECT_EQ ((int) rez.getProperty ("apiVersion"), 8);
    // The equal count works together with the lookups below: as long as the listed ids differ from
    // one another, finding all of them among the same number of children leaves no room for an
    // extra resource or a duplicate.
    ASSERT_EQ (resources.getNumChildren(), (int) all.size());

    for (const auto& item : all)
    {
        SCOPED_TRACE (item.id);
        const auto child = findResource (resources, item.id);
        ASSERT_TRUE (child.isValid());

        // The resource is parsed from its tree without going through the store. A type that does
        // not fit or an empty data block is then reported under the id given to SCOPED_TRACE.
        BrenResource resource;
        EXPECT_TRUE (resource.ReadTree (child).wasOk());
        EXPECT_EQ (resource.GetType(), item.type);
        EXPECT_GT (resource.GetData().getSize(), 0u);
    }
}

TEST_F (DemoResourcesTest, BackgroundsArePngsInBothLayersAtFullAndHalfSize)
{
    // The low layer has to be exactly half the full size in both directions, by integer division
    // of the same constants, so the two layers cannot drift apart in proportion.
    const struct
    {
        const char* id;
        int width, height;
    } pictures[] = {
        { DemoResources::darkBackgroundId, DemoResources::backgroundWidth, DemoResources::backgroundHeight },
        { DemoResources::darkBackgroundLowId, DemoResources::backgroundWidth / 2, DemoResources::backgroundHeight / 2 },
        { DemoResources::lightBackgroundId, DemoResources::backgroundWidth, DemoResources::backgroundHeight },
        { DemoResources::lightBackgroundLowId, DemoResources::backgroundWidth / 2, DemoResources::backgroundHeight / 2 },
    };

    for (const auto& picture : pictures)
    {
        SCOPED_TRACE (picture.id);
        const auto data = dataOf (findResource (resources, picture.id));
        // The signature check below compares 8 bytes, so the size must be asserted first. This
        // also stops the test when the id was not found, as the block is then empty.
        ASSERT_GT (data.getSize(), 8u);
        EXPECT_EQ (std::memcmp (data.getData(), "\x89PNG\r\n\x1a\n", 8), 0);
        // A picture resource may hold either kind of data, a bitmap or SVG text, so the PNG data
        // must not be mistaken for SVG by the shell's own test.
        EXPECT_FALSE (OxUtils::IsSvgBlock (data));

        const auto image = SafeImageReader::Decode (data.getData(), data.getSize());
        ASSERT_TRUE (image.isValid());
        EXPECT_EQ (image.getWidth(), picture.width);
        EXPECT_EQ (image.getHeight(), picture.height);
    }

    // The two themes differ.
    const auto dark = SafeImageReader::Decode (dataOf (findResource (resources, DemoResources::darkBackgroundId)).getData(),
                                               dataOf (findResource (resources, DemoResources::darkBackgroundId)).getSize());
    const auto light = SafeImageReader::Decode (dataOf (findResource (resources, DemoResources::lightBackgroundId)).getData(),
                                                dataOf (findResource (resources, DemoResources::lightBackgroundId)).getSize());
    // Sizes and formats would also match if one picture had been packed under both ids. A pixel
    // close to the corner must be darker in the dark theme, which catches that as well as swapped
    // ids.
    EXPECT_LT (dark.getPixelAt (5, 5).getBrightness(), light.getPixelAt (5, 5).getBrightness());
}

TEST_F (DemoResourcesTest, KnobFacesAreSvgThatParsesInBothLayers)
{
    // Unlike the backgrounds, both layers are vector art here, and the same expected size holds
    // for the full and the low id.
    for (const auto* id : { DemoResources::knobFaceId, DemoResources::knobFaceLowId })
    {
        SCOPED_TRACE (id);
        const auto data = dataOf (findResource (resources, id));
        EXPECT_TRUE (OxUtils::IsSvgBlock (data));

        auto drawable = DrawableCache::ParseSvg (data.getData(), data.getSize());
        ASSERT_NE (drawable, nullptr);
        // The result is a general Drawable, so the cast shows that the SVG became a group of
        // shapes.
        EXPECT_NE (dynamic_cast<juce::DrawableComposite*> (drawable.get()), nullptr);

        const auto bounds = drawable->getDrawableBounds();
        // The bounds are those of the drawn shapes and not of the view box, so outlines can shift
        // them a little. The tolerance accepts widths from 58 to 62.
        EXPECT_NEAR (bounds.getWidth(), 60.0f, 2.0f);
        EXPECT_NEAR (bounds.getHeight(), 60.0f, 2.0f);
    }
}

TEST_F (DemoResourcesTest, TheActivityLightIsAThreeFrameGifWhoseFirstFrameDecodes)
{
    const auto gif = dataOf (findResource (resources, DemoResources::activityGifId));
    // The frames are counted by walking the blocks because the decoder below yields one image, so
    // a file with a single frame would pass all the pixel checks.
    EXPECT_EQ (countGifFrames (gif), DemoResources::gifFrames);

    const auto image = SafeImageReader::Decode (gif.getData(), gif.getSize());
    ASSERT_TRUE (image.isValid());
    // These are fatal because the loop at the end visits each pixel up to gifSize in both readers'
    // images and needs both dimensions to be right.
    ASSERT_EQ (image.getWidth(), DemoResources::gifSize);
    ASSERT_EQ (image.getHeight(), DemoResources::gifSize);

    // Frame 0: the first lamp lit (its centre the highlight), the others off,
    // the corner background.
    EXPECT_EQ (image.getPixelAt (2, 8).getARGB(), 0xffffe0a0u);
    EXPECT_EQ (image.getPixelAt (1, 8).getARGB(), 0xffe0a040u);
    // One pixel beside the highlight the lamp has its plain lit colour. The other two lamps are
    // sampled at x = 7 and x = 12, each 5 pixels further on in the same row, so a lamp that is lit
    // in the wrong frame shows up here.
    EXPECT_EQ (image.getPixelAt (7, 8).getARGB(), 0xff3b414bu);
    EXPECT_EQ (image.getPixelAt (12, 8).getARGB(), 0xff3b414bu);
    EXPECT_EQ (image.getPixelAt (0, 0).getARGB(), 0xff15171bu);

    // JUCE's own reader (safe on this data, which the build made) agrees.
    const auto juceImage = juce::ImageFileFormat::loadFrom (gif.getData(), gif.getSize());
    ASSERT_TRUE (juceImage.isValid());

    // The few sampled pixels above cannot show a shift or a wrong colour elsewhere, so the two
    // readers are compared over the whole picture. The assertion is fatal, which ends the test at
    // the first difference and avoids a message for each pixel.
    for (int y = 0; y < DemoResources::gifSize; ++y)
        for (int x = 0; x < DemoResources::gifSize; ++x)
            ASSERT_EQ (juceImage.getPixelAt (x, y).getARGB(), image.getPixelAt (x, y).getARGB()) << x << "," << y;
}

TEST_F (DemoResourcesTest, TheFontBecomesATypefaceThroughTheStoresFontPath)
{
    const auto child = findResource (resources, DemoResources::fontId);
    BrenResource resource;
    ASSERT_TRUE (resource.ReadTree (child).wasOk());

    // The store is used here without a reference being taken, so the count stays as it was, and it
    // is the extra add and release in deleteStore that covers this case at the end of the test.
    auto& store = *ResourceManager::GetInstance();
    ASSERT_TRUE (store.LoadFont (resource));

    // The typeface is looked up by the file name of the font, while the name it reports is the
    // family name from the font data. The two are different keys and should not be exchanged.
    auto typeface = store.FindTypeface (DemoResources::fontFileName);
    ASSERT_NE (typeface, nullptr);
    EXPECT_EQ (typeface->getName(), "Liberation Sans");
    // A typeface can carry the right name and still have no usable glyphs, so some text is
    // measured as well.
    EXPECT_GT (juce::Font (typeface).getStringWidthFloat ("Halden"), 0.0f);
}

TEST_F (DemoResourcesTest, SkinsNameTheirPicturesInBothLayers)
{
    // The layers are named in two ways. In the background section both sizes are entries, with
    // "back" for the low one and "back hi-res" for the full one. Elsewhere the low picture has a
    // section of its own with the suffix "-low-quality" and the entry is "normal" in both.
    const struct
    {
        const char* id;
        const char* name;
        std::vector<std::tuple<const char*, const char*, const char*>> entries;
    } skins[] = {
        { DemoResources::darkPanelSkinId, "Panel Dark",
          { { "background", "back", DemoResources::darkBackgroundLowId },
            { "background", "back hi-res", DemoResources::darkBackgroundId },
            { "panel", "normal", DemoResources::darkBackgroundId },
            { "panel-low-quality", "normal", DemoResources::darkBackgroundLowId } } },
        { DemoResources::lightPanelSkinId, "Panel Light",
          { { "background", "back", DemoResources::lightBackgroundLowId },
            { "background", "back hi-res", DemoResources::lightBackgroundId },
            { "panel", "normal", DemoResources::lightBackgroundId },
            { "panel-low-quality", "normal", DemoResources::lightBackgroundLowId } } },
        { DemoResources::dialSkinId, "Dial",
          { { "knob", "normal", DemoResources::knobFaceId },
            { "knob-low-quality", "normal", DemoResources::knobFaceLowId },
            { "activity", "normal", DemoResources::activityGifId } } },
    };

    for (const auto& expected : skins)
    {
        SCOPED_TRACE (expected.name);
        const auto tree = readTree (dataOf (findResource (resources, expected.id)));
        ASSERT_TRUE (tree.hasType ("skin"));

        // Nothing is in the store here, so the skin takes no acquisitions.
        SkinDescription skin;
        ASSERT_TRUE (skin.LoadTree (tree));
        EXPECT_EQ (skin.GetId(), juce::Uuid (expected.id));
        // The name is read from the tree itself, while the id above comes from the loaded
        // description, so both the raw data and its interpretation are checked.
        EXPECT_EQ (tree.getProperty ("Name").toString(), expected.name);

        for (const auto& [section, entry, id] : expected.entries)
        {
            SCOPED_TRACE (juce::String (section) + "/" + entry);
            // The type is checked apart from the id, so an entry that is there but is not an image
            // is told apart from one that points to the wrong picture.
            EXPECT_EQ (skin.GetType (section, entry), SkinDescription::imageEntry);
            EXPECT_EQ (skin.GetResourceId (section, entry), juce::Uuid (id));
        }
    }
}

TEST_F (DemoResourcesTest, ControlArtIsSvgInTheArtsOwnSize)
{
    // The order inside the arrays matters. Slider art comes in fours per theme: empty track,
    // filled track, handle, handle under the mouse. That is why indices 2, 3, 6 and 7 have the
    // handle's height and the others the full height of the slider.
    const struct
    {
        const char* id;
        int width, height;
    } art[] = {
        { DemoResources::knobArtIds[0], PanelLayout::knobArtSize, PanelLayout::knobArtSize },
        { DemoResources::knobArtIds[1], PanelLayout::knobArtSize, PanelLayout::knobArtSize },
        { DemoResources::knobArtIds[2], PanelLayout::knobArtSize, PanelLayout::knobArtSize },
        { DemoResources::knobArtIds[3], PanelLayout::knobArtSize, PanelLayout::knobArtSize },
        { DemoResources::knobArtIds[4], PanelLayout::knobArtSize, PanelLayout::knobArtSize },
        { DemoResources::knobArtIds[5], PanelLayout::knobArtSize, PanelLayout::knobArtSize },
        { DemoResources::ringArtIds[0], PanelLayout::ringArtSize, PanelLayout::ringArtSize },
        { DemoResources::ringArtIds[1], PanelLayout::ringArtSize, PanelLayout::ringArtSize },
        { DemoResources::sliderArtIds[0], PanelLayout::sliderArtWidth, PanelLayout::sliderArtHeight },
        { DemoResources::sliderArtIds[1], PanelLayout::sliderArtWidth, PanelLayout::sliderArtHeight },
        { DemoResources::sliderArtIds[2], PanelLayout::sliderArtWidth, PanelLayout::sliderHandleHeight },
        { DemoResources::sliderArtIds[3], PanelLayout::sliderArtWidth, PanelLayout::sliderHandleHeight },
        { DemoResources::sliderArtIds[4], PanelLayout::sliderArtWidth, PanelLayout::sliderArtHeight },
        { DemoResources::sliderArtIds[5], PanelLayout::sliderArtWidth, PanelLayout::sliderArtHeight },
        { DemoResources::sliderArtIds[6], PanelLayout::sliderArtWidth, PanelLayout::sliderHandleHeight },
        { DemoResources::sliderArtIds[7], PanelLayout::sliderArtWidth, PanelLayout::sliderHandleHeight },
    };

    // Everything is gathered as id, width and height first, so that a single loop can apply the
    // same checks to the hand-listed art and to the arrays whose pictures share a size.
    std::vector<std::tuple<const char*, int, int>> pictures;

    for (const auto& a : art)
        pictures.emplace_back (a.id, a.width, a.height);

    for (const auto* id : DemoResources::switchArtIds)
        pictures.emplace_back (id, PanelLayout::switchArtWidth, PanelLayout::switchArtHeight);

    for (const auto* id : DemoResources::buttonArtIds)
        pictures.emplace_back (id, PanelLayout::buttonArtWidth, PanelLayout::buttonArtHeight);

    for (const auto* id : DemoResources::ledArtIds)
        pictures.emplace_back (id, PanelLayout::ledArtSize, PanelLayout::ledArtSize);

    for (int half = 0; half < 2; ++half)
    {
        // Counter art has 12 pictures per theme, so the second theme starts at index 12. The first
        // of each dozen is the back plate, which has a size of its own.
        const auto* counter = DemoResources::counterArtIds + 12 * half;
        pictures.emplace_back (counter[0], PanelLayout::counterBackWidth, PanelLayout::counterBackHeight);

        // Indices 1 to 11 are the unlit cell and the ten digits. They share one size, so a digit
        // can take the place of the unlit cell without moving anything.
        for (int i = 1; i < 12; ++i)
            pictures.emplace_back (counter[i], PanelLayout::counterDigitWidth, PanelLayout::counterDigitHeight);
    }

    for (const auto* id : DemoResources::barMeterArtIds)
        pictures.emplace_back (id, PanelLayout::barMeterArtWidth, PanelLayout::barMeterArtHeight);

    for (const auto* id : DemoResources::needleArtIds)
        pictures.emplace_back (id, PanelLayout::needleArtWidth, PanelLayout::needleArtHeight);

    for (const auto& [id, width, height] : pictures)
    {
        SCOPED_TRACE (id);
        const auto data = dataOf (findResource (resources, id));
        EXPECT_TRUE (OxUtils::IsSvgBlock (data));

        auto drawable = DrawableCache::ParseSvg (data.getData(), data.getSize());
        ASSERT_NE (drawable, nullptr);
        auto* composite = dynamic_cast<juce::DrawableComposite*> (drawable.get());
        ASSERT_NE (composite, nullptr);

        // The widgets scale a picture by its view box.
        EXPECT_EQ (composite->getContentArea().toNearestInt(), juce::Rectangle<int> (width, height));
        // A picture with the right view box but no shapes in it would satisfy the size check
        // above, so the bounds of what is really drawn must not be empty.
        EXPECT_FALSE (drawable->getDrawableBounds().isEmpty());
    }

    // The switch's four positions are four different pictures.
    for (int i = 0; i < 4; ++i)
        for (int j = i + 1; j < 4; ++j)
            EXPECT_NE (dataOf (findResource (resources, DemoResources::switchArtIds[i])),
                       dataOf (findResource (resources, DemoResources::switchArtIds[j])));
}

TEST_F (DemoResourcesTest, ControlSkinsCarryTheKeysTheirWidgetsRead)
{
    using Entries = std::vector<std::tuple<const char*, const char*, const char*>>;

    // In these arrays the dark theme's pictures come first and the light theme's follow at the
    // same offsets: 3 per theme for the knob and 4 each for the slider and the switch. Knob back,
    // for instance, is 0 in dark and 3 in light.
    const auto& knob = DemoResources::knobArtIds;
    const auto& slider = DemoResources::sliderArtIds;
    const auto& positions = DemoResources::switchArtIds;

    // The section and entry names are plain strings that have to match letter for letter. Both
    // ring skins list the same two pictures, so what separates them is a property, which is
    // checked at the end of this test.
    const struct
    {
        const char* id;
        Entries entries;
    } skins[] = {
        { DemoResources::darkKnobSkinId, { { "knobBack", "normal", knob[0] }, { "knobBack", "hover", knob[1] },
                                           { "knobTop", "normal", knob[2] } } },
        { DemoResources::lightKnobSkinId, { { "knobBack", "normal", knob[3] }, { "knobBack", "hover", knob[4] },
                                            { "knobTop", "normal", knob[5] } } },
        { DemoResources::ringSkinId, { { "dialOff", "normal", DemoResources::ringArtIds[0] },
                                       { "dialOn", "normal", DemoResources::ringArtIds[1] } } },
        { DemoResources::centredRingSkinId, { { "dialOff", "normal", DemoResources::ringArtIds[0] },
                                              { "dialOn", "normal", DemoResources::ringArtIds[1] } } },
        { DemoResources::darkSliderSkinId, { { "slider-track-back", "normal", slider[0] },
                                             { "slider-track-filled", "normal", slider[1] },
                                             { "slider-handle", "normal", slider[2] },
                                             { "slider-handle", "hover", slider[3] } } },
        { DemoResources::lightSliderSkinId, { { "slider-track-back", "normal", slider[4] },
                                              { "slider-track-filled", "normal", slider[5] },
                                              { "slider-handle", "normal", slider[6] },
                                              { "slider-handle", "hover", slider[7] } } },
        { DemoResources::darkSwitchSkinId, { { "state0", "normal", positions[0] }, { "state1", "normal", positions[1] },
                                             { "state2", "normal", positions[2] }, { "state3", "normal", positions[3] } } },
        { DemoResources::lightSwitchSkinId, { { "state0", "normal", positions[4] }, { "state1", "normal", positions[5] },
                                              { "state2", "normal", positions[6] }, { "state3", "normal", positions[7] } } },
    };

    for (const auto& expected : skins)
    {
        SCOPED_TRACE (expected.id);
        const auto tree = readTree (dataOf (findResource (resources, expected.id)));
        SkinDescription skin;
        // The skin is loaded from its tree and not by id through the store, which holds none of
        // these resources at this point.
        ASSERT_TRUE (skin.LoadTree (tree));
        EXPECT_EQ (skin.GetId(), juce::Uuid (expected.id));

        for (const auto& [section, entry, id] : expected.entries)
        {
            SCOPED_TRACE (juce::String (section) + "/" + entry);
            EXPECT_EQ (skin.GetType (section, entry), SkinDescription::imageEntry);
            EXPECT_EQ (skin.GetResourceId (section, entry), juce::Uuid (id));
        }
    }

    // The displays: light (on, off, two levels), counter (back, unlit cell,
    // ten digits), bar meter (base, signal), needle meter (face).
    for (int half = 0; half < 2; ++half)
    {
        // Each display has its own stride per theme: 4 lamps, 12 counter pictures, 2 meter
        // pictures. For the light theme the pointers therefore start at indices 4, 12 and 2.
        const auto* led = DemoResources::ledArtIds + 4 * half;
        const auto* counter = DemoResources::counterArtIds + 12 * half;
        const auto* bar = DemoResources::barMeterArtIds + 2 * half;
        Entries counterEntries { { "back", "normal", counter[0] }, { "numoff", "normal", counter[1] } };
        // The entries keep bare pointers, so the section names have to outlive the loop. String
        // literals do, whereas the text of a temporary string put together from the digit would be
        // gone by the time it is compared.
        static const char* const digitNames[] = { "num0", "num1", "num2", "num3", "num4", "num5", "num6", "num7", "num8", "num9" };

        // The digits follow the back plate and the unlit cell, so digit 7 is at index 2 + 7 = 9 of
        // its dozen, which is index 21 of the whole array in the light theme.
        for (int digit = 0; digit < 10; ++digit)
            counterEntries.emplace_back (digitNames[digit], "normal", counter[2 + digit]);

        // The order of these rows is relied on further down, where the lamp, the bar meter and the
        // needle are fetched again as rows 0, 2 and 3. A new row belongs at the end.
        const struct
        {
            const char* id;
            Entries entries;
        } displaySkins[] = {
            { half == 0 ? DemoResources::darkLedSkinId : DemoResources::lightLedSkinId,
              { { "led", "normal", led[3] }, { "ledOff", "normal", led[0] }, { "led_1", "normal", led[1] },
                { "led_2", "normal", led[2] } } },
            { half == 0 ? DemoResources::darkCounterSkinId : DemoResources::lightCounterSkinId, counterEntries },
            { half == 0 ? DemoResources::darkBarMeterSkinId : DemoResources::lightBarMeterSkinId,
              { { "base", "normal", bar[0] }, { "signal", "normal", bar[1] } } },
            { half == 0 ? DemoResources::darkNeedleSkinId : DemoResources::lightNeedleSkinId,
              { { "base", "normal", DemoResources::needleArtIds[half] } } },
        };

        for (const auto& expected : displaySkins)
        {
            SCOPED_TRACE (expected.id);
            SkinDescription skin;
            ASSERT_TRUE (skin.LoadTree (readTree (dataOf (findResource (resources, expected.id)))));

            for (const auto& [section, entry, id] : expected.entries)
            {
                SCOPED_TRACE (juce::String (section) + "/" + entry);
                EXPECT_EQ (skin.GetType (section, entry), SkinDescription::imageEntry);
                EXPECT_EQ (skin.GetResourceId (section, entry), juce::Uuid (id));
            }
        }

        // The light's two levels between off and on: four sections.
        SkinDescription ledSkin;
        ASSERT_TRUE (ledSkin.LoadTree (readTree (dataOf (findResource (resources, displaySkins[0].id)))));
        // The entry checks above would not notice surplus sections. The exact count does, so a
        // fifth lamp level cannot slip in.
        EXPECT_EQ (ledSkin.GetSectionCount(), 4);

        SkinDescription barSkin;
        ASSERT_TRUE (barSkin.LoadTree (readTree (dataOf (findResource (resources, displaySkins[2].id)))));
        EXPECT_FALSE ((bool) barSkin.GetProperty ("properties", "properties", "signalReversed"));

        // The needle sweeps symmetrically about straight up, in an opaque colour.
        SkinDescription needle;
        ASSERT_TRUE (needle.LoadTree (readTree (dataOf (findResource (resources, displaySkins[3].id)))));
        EXPECT_EQ ((int) needle.GetProperty ("needle", "needle", "startDegrees"), PanelLayout::needleStartDegrees);
        EXPECT_EQ ((int) needle.GetProperty ("needle", "needle", "endDegrees"), PanelLayout::needleEndDegrees);
        EXPECT_EQ ((int) needle.GetProperty ("needle", "needle", "borderSize"), PanelLayout::needleBorder);
        const auto colour = needle.GetProperty ("needle", "needle", "color").toString();
        // The colour is stored as eight hex digits with alpha in front, so a leading FF means
        // fully opaque. The length is checked too, because a six-digit colour can also begin with
        // FF and would then say nothing about alpha.
        EXPECT_EQ (colour.length(), 8);
        EXPECT_TRUE (colour.startsWith ("FF")) << colour;
    }

    // The switch has exactly four positions and lies horizontally.
    SkinDescription waveform;
    ASSERT_TRUE (waveform.LoadTree (readTree (dataOf (findResource (resources, DemoResources::darkSwitchSkinId)))));
    // A negative index means that there is no such image. The table above has shown state0 to
    // state3, so the missing state4 fixes the number of positions at four.
    EXPECT_LT (waveform.FindImage ("state4"), 0);
    EXPECT_EQ (waveform.GetSkinProperty ("direction").toString(), "horizontal");

    // The rings: the knob art sits inside the ring's width; one ring lights
    // from the middle of the travel.
    for (const auto& [id, panlike] : { std::pair<const char*, bool> { DemoResources::ringSkinId, false },
                                       std::pair<const char*, bool> { DemoResources::centredRingSkinId, true } })
    {
        // Both skins must state the same dial size, and the loop's flag is the expected value of
        // panlike: false for the plain ring and true for the centred one.
        SkinDescription ring;
        ASSERT_TRUE (ring.LoadTree (readTree (dataOf (findResource (resources, id)))));
        EXPECT_EQ ((int) ring.GetSkinProperty ("dialSize"), PanelLayout::ringWidth);
        EXPECT_EQ ((bool) ring.GetSkinProperty ("panlike"), panlike);
    }
}

TEST_F (DemoResourcesTest, LookupTablesAndThemesNameTheSkins)
{
    // The tables turn a name into a resource id. The first key is the child, such as module or
    // dial, and the second is the property in it, which is the order used by the later comparisons
    // as well.
    const auto lookup = rez.getChildWithName ("resourceLookup");
    const auto module = lookup.getChildWithName ("module");
    const auto dial = lookup.getChildWithName ("dial");

    // Stored ids are turned into Uuid values on both sides, as in findResource, so the way the
    // string is written in the file does not matter.
    EXPECT_EQ (juce::Uuid (module.getProperty ("background").toString()), juce::Uuid (DemoResources::darkPanelSkinId));
    EXPECT_EQ (juce::Uuid (module.getProperty ("background-light").toString()), juce::Uuid (DemoResources::lightPanelSkinId));
    EXPECT_EQ (juce::Uuid (module.getProperty ("activity").toString()), juce::Uuid (DemoResources::activityGifId));
    EXPECT_EQ (juce::Uuid (dial.getProperty ("knob").toString()), juce::Uuid (DemoResources::dialSkinId));

    const auto info = rez.getChildWithName ("info");
    const auto themeNames = info.getChildWithName ("themeNames");
    EXPECT_EQ (themeNames.getProperty ("name0").toString(), "Dark");
    EXPECT_EQ (themeNames.getProperty ("name1").toString(), "Light");
    // Themes are numbered from name0 upwards, so the absence of name2 shows that there are exactly
    // two in the sequence.
    EXPECT_FALSE (themeNames.hasProperty ("name2"));
    EXPECT_EQ (themeNames.getProperty ("default_theme").toString(), "Dark");

    const auto panelThemes = info.getChildWithName ("controlThemes").getChildWithName ("_MODULE_");
    ASSERT_TRUE (panelThemes.isValid());
    // The panel's themes map straight to a resource id. The controls below do it in two steps,
    // from theme to skin name and from skin name to id through the lookup table, so the two kinds
    // of value must not be mixed up.
    EXPECT_EQ (juce::Uuid (panelThemes.getProperty ("Dark").toString()), juce::Uuid (DemoResources::darkPanelSkinId));
    EXPECT_EQ (juce::Uuid (panelThemes.getProperty ("Light").toString()), juce::Uuid (DemoResources::lightPanelSkinId));

    // The controls' skins, by the names the engine applies, in the tables of
    // their widgets' skin types.
    const std::tuple<const char*, const char*, const char*> controlSkins[] = {
        { "knob", "knob-dark", DemoResources::darkKnobSkinId },
        { "knob", "knob-light", DemoResources::lightKnobSkinId },
        { "vert-slider", "slider-dark", DemoResources::darkSliderSkinId },
        { "vert-slider", "slider-light", DemoResources::lightSliderSkinId },
        { "switch", "waveform-dark", DemoResources::darkSwitchSkinId },
        { "switch", "waveform-light", DemoResources::lightSwitchSkinId },
        { "dial-ring", "ring", DemoResources::ringSkinId },
        { "dial-ring", "ring-centred", DemoResources::centredRingSkinId },
        { "button", "button-dark", DemoResources::darkButtonSkinId },
        { "button", "button-light", DemoResources::lightButtonSkinId },
        { "toggle", "toggle-dark", DemoResources::darkToggleSkinId },
        { "toggle", "toggle-light", DemoResources::lightToggleSkinId },
    };

    // The last two rows are the exception among these: the logo names lead directly to GIF
    // pictures and not to skins, so their table is "image".
    const std::tuple<const char*, const char*, const char*> displaySkins[] = {
        { "led", "led-dark", DemoResources::darkLedSkinId },
        { "led", "led-light", DemoResources::lightLedSkinId },
        { "digital-counter", "counter-dark", DemoResources::darkCounterSkinId },
        { "digital-counter", "counter-light", DemoResources::lightCounterSkinId },
        { "vert-vumeter", "meter-dark", DemoResources::darkBarMeterSkinId },
        { "vert-vumeter", "meter-light", DemoResources::lightBarMeterSkinId },
        { "analog-vumeter", "needle-dark", DemoResources::darkNeedleSkinId },
        { "analog-vumeter", "needle-light", DemoResources::lightNeedleSkinId },
        { "image", "logo-dark", DemoResources::logoGifIds[0] },
        { "image", "logo-light", DemoResources::logoGifIds[1] },
    };

    for (const auto& [table, name, id] : displaySkins)
        EXPECT_EQ (juce::Uuid (lookup.getChildWithName (table).getProperty (name).toString()), juce::Uuid (id))
            << table << " " << name;

    for (const auto& [table, name, id] : controlSkins)
        EXPECT_EQ (juce::Uuid (lookup.getChildWithName (table).getProperty (name).toString()), juce::Uuid (id))
            << table << " " << name;

    // Each control with a skin (every one but the labels) names it per
    // theme, in the table of its skin type.
    const auto controlThemes = info.getChildWithName ("controlThemes");
    // Counted while looping, for the check of the total number of theme entries further down.
    int skinned = 0;

    for (const auto& control : PanelLayout::controls)
    {
        SCOPED_TRACE (control.name);
        const auto themes = controlThemes.getChildWithName (control.name);

        // Number editors are treated like labels here. Neither kind may have an entry in the theme
        // tree, and the loop goes on without counting it.
        if (control.kind == PanelLayout::Kind::label || control.kind == PanelLayout::Kind::numberEditor)
        {
            EXPECT_FALSE (themes.isValid());
            continue;
        }

        ++skinned;
        ASSERT_TRUE (themes.isValid());
        EXPECT_EQ (themes.getProperty ("Dark").toString(), control.darkSkin);
        EXPECT_EQ (themes.getProperty ("Light").toString(), control.lightSkin);

        // This must agree with the table names in the file. Any kind that is not named here falls
        // through to "switch", so a new kind of control with a skin needs a branch of its own or
        // it is looked up in the wrong table.
        const auto* table = control.kind == PanelLayout::Kind::knob ? "knob"
                          : control.kind == PanelLayout::Kind::slider ? "vert-slider"
                          : control.kind == PanelLayout::Kind::button ? "button"
                          : control.kind == PanelLayout::Kind::toggle ? "toggle" : "switch";

        // The theme entry is of no use unless its name can be resolved, so each of the two names
        // must also exist as a property of the table for this kind.
        for (const auto* skin : { control.darkSkin, control.lightSkin })
            EXPECT_TRUE (lookup.getChildWithName (table).hasProperty (skin)) << skin;
    }

    // The displays with skins (light, counter, meters) too.
    int skinnedDisplays = 0;

    for (const auto& display : PanelLayout::displays)
    {
        SCOPED_TRACE (display.name);
        const auto themes = controlThemes.getChildWithName (display.name);

        // For displays the layout itself carries the table name, and a null one marks a display
        // without a skin. The pointer has to be tested before it is used as a child name below.
        if (display.skinType == nullptr)
        {
            EXPECT_FALSE (themes.isValid());
            continue;
        }

        ++skinnedDisplays;
        ASSERT_TRUE (themes.isValid());
        EXPECT_EQ (themes.getProperty ("Dark").toString(), display.darkSkin);
        EXPECT_EQ (themes.getProperty ("Light").toString(), display.lightSkin);

        for (const auto* skin : { display.darkSkin, display.lightSkin })
            EXPECT_TRUE (lookup.getChildWithName (display.skinType).hasProperty (skin)) << skin;
    }

    // A fixed number, so that a display losing its skin type in the layout is noticed. The loop
    // alone would accept it as one more display without a skin.
    EXPECT_EQ (skinnedDisplays, 4);

    // The keyboard, which is not one of the panel's controls, names its skins too.
    const auto keyboardThemes = controlThemes.getChildWithName (PanelLayout::keyboardName);
    EXPECT_EQ (keyboardThemes.getProperty ("Dark").toString(), PanelLayout::keyboardDarkSkin);
    EXPECT_EQ (keyboardThemes.getProperty ("Light").toString(), PanelLayout::keyboardLightSkin);
    // This follows the keyboard's skin name the whole way to the id. The two lines above show just
    // that the theme tree and the layout agree on the name.
    EXPECT_EQ (juce::Uuid (lookup.getChildWithName ("keyboard").getProperty (PanelLayout::keyboardDarkSkin).toString()),
               juce::Uuid (KeyboardArt::darkKeyboardSkinId));
    EXPECT_EQ (juce::Uuid (lookup.getChildWithName ("keyboard").getProperty (PanelLayout::keyboardLightSkin).toString()),
               juce::Uuid (KeyboardArt::lightKeyboardSkinId));


    // The total is the panel's own _MODULE_ entry, the controls, the displays and the keyboard: 1
    // + 18 + 4 + 1 = 24. An entry for something that is not in the layout makes the sum wrong.
    EXPECT_EQ (controlThemes.getNumChildren(), 1 + skinned + skinnedDisplays + 1);
    // The sum above moves along with the layout, so on its own it would still hold if a control
    // vanished from both the layout and the file. The fixed number catches that.
    EXPECT_EQ (skinned, 18);
}

//==============================================================================
TEST_F (DemoResourcesTest, AnInstanceImportsTheResourcesWithoutWarnings)
{
    // The file has to be in the home before the processor is made, since the module is expected to
    // be loaded as soon as makeProcessor returns.
    installModuleFile (home, demoModuleFile());
    auto processor = makeProcessor();
    ASSERT_TRUE (processor->GetCore()->HasModule());

    // The store is looked at after the processor exists, and the processor stays alive to the end
    // of the test, so the contents seen here are those the import left.
    auto& store = *ResourceManager::GetInstance();
    auto* container = processor->GetCore()->GetContainer();

    // Every resource but the font stays in the store; the font is a typeface.
    for (const auto& child : resources)
    {
        const juce::Uuid id (child.getProperty ("id").toString());
        const bool isFont = (int) child.getProperty ("type") == BrenResource::fontType;
        // One comparison covers both directions: a picture or skin must be found, and the font
        // must not be. The id is printed because the loop has no trace of its own.
        EXPECT_EQ (store.FindResource (id, false) != nullptr, ! isFont) << id.toDashedString();
    }

    // The count completes the loop above. The tree's resources less the single font is all that
    // may be there, so nothing is imported twice or left over from elsewhere.
    EXPECT_EQ (store.GetNumResources(), resources.getNumChildren() - 1);
    EXPECT_NE (store.FindTypeface (DemoResources::fontFileName), nullptr);

    // The lookup tables resolve, and the skins they name load with their pictures.
    EXPECT_EQ (container->TranslateThroughLookup ("background", "module"), juce::Uuid (DemoResources::darkPanelSkinId));
    EXPECT_EQ (container->TranslateThroughLookup ("knob", "dial"), juce::Uuid (DemoResources::dialSkinId));

    // The import holds the full background once; the container's own panel
    // skin holds it twice ("back hi-res" and "panel"), its background art once.
    const juce::Uuid darkBackground (DemoResources::darkBackgroundId);
    // 1 for the import, 2 for the container's panel skin and 1 for its background art make 4. The
    // number must be read before the panel skin is loaded below, which changes it.
    EXPECT_EQ (store.GetAcquisitionCount (darkBackground), 4);

    SkinDescription panel;
    // Loading by id goes through the store, unlike LoadTree on bytes earlier on, and takes an
    // acquisition for each entry that names the picture. This second panel skin names the full
    // background twice, so the count goes from 4 to 6.
    ASSERT_TRUE (panel.LoadById (container->TranslateThroughLookup ("background", "module")));
    EXPECT_EQ (store.GetAcquisitionCount (darkBackground), 6);

    StateImageSet panelImages;
    ASSERT_TRUE (panelImages.LoadFromSkin (panel, "panel"));
    // The panel is packed in two layers, so both values of the flag are asked for. The art below
    // that comes in a single layer is asked for with true alone.
    EXPECT_TRUE (panelImages.HasPicture (StateImageSet::normalState, true));
    EXPECT_TRUE (panelImages.HasPicture (StateImageSet::normalState, false));

    SkinDescription dialSkin;
    ASSERT_TRUE (dialSkin.LoadById (container->TranslateThroughLookup ("knob", "dial")));
    StateImageSet knob, activity;
    EXPECT_TRUE (knob.LoadFromSkin (dialSkin, "knob"));
    EXPECT_TRUE (knob.HasPicture (StateImageSet::normalState, true));
    EXPECT_TRUE (activity.LoadFromSkin (dialSkin, "activity"));
    EXPECT_TRUE (activity.HasPicture (StateImageSet::normalState, true));

    // The controls' skins resolve and load their art as their widgets do.
    const std::tuple<const char*, const char*, const char*> controlArt[] = {
        { "knob-light", "knob", "knobBack" },
        { "knob-dark", "knob", "knobTop" },
        { "ring-centred", "dial-ring", "dialOn" },
        { "slider-dark", "vert-slider", "slider-handle" },
        { "waveform-light", "switch", "state3" },
        { "button-dark", "button", "button" },
        { "toggle-light", "toggle", "button" },
        { "toggle-dark", "toggle", "buttonDown" },
    };

    // The rows are a sample across the tables and both themes. Name and table go through the
    // container's lookup, and the last column is the section whose pictures are loaded, including
    // later ones such as state3 and buttonDown.
    for (const auto& [name, table, image] : controlArt)
    {
        SCOPED_TRACE (name);
        SkinDescription skin;
        ASSERT_TRUE (skin.LoadById (container->TranslateThroughLookup (name, table)));
        // The skin and the image set are made anew in each round, so a picture from the round
        // before cannot make a failed load look successful.
        ASSERT_TRUE (skin.IsValid());
        StateImageSet art;
        EXPECT_TRUE (art.LoadFromSkin (skin, image));
        EXPECT_TRUE (art.HasPicture (StateImageSet::normalState, true));
    }

    // The info tree reached the container as the file holds it.
    EXPECT_TRUE (container->GetImportedInfo().isEquivalentTo (rez.getChildWithName ("info")));

    // The log is read at the end, so it also covers what the lookups and picture loads above may
    // have written and not just the import.
    const auto lines = logTexts (home);
    // The log is the one the load wrote (it names the module's build).
    ASSERT_TRUE (lines.joinIntoString ("\n").contains (" Build: "));

    for (const auto& fullLine : lines)
    {
        // Paths of the build (which may be in a folder named after anything)
        // are not what the checks look for.
        const auto line = fullLine.replace (HALDEN_BINARY_DIR, "<build>");
        // Any line that names the store counts as a complaint, whatever else it says. This is why
        // the build folder is replaced first: a path with that word in it would otherwise fail the
        // test on some machines.
        EXPECT_FALSE (line.containsIgnoreCase ("ResourceManager")) << line;
        // Both words must be in the same line, so a message that merely mentions a resource passes
        // and one that says it was ignored fails.
        EXPECT_FALSE (line.containsIgnoreCase ("resource") && line.containsIgnoreCase ("ignored")) << line;
        EXPECT_FALSE (line.containsIgnoreCase ("svg")) << line;
    }
}
