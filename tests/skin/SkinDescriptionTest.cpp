// Skin descriptions: default size and entry type parsing, lookups, and the
// acquisitions a loaded skin holds on the resources it names.

#include "core/formats/Utf8Text.h"
#include "skin/ResourceManager.h"
#include "skin/SkinDescription.h"
#include "skin/StateImageSet.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <limits>
#include <string>

namespace
{
// Gives the binary form of a tree, which the fixture stores as the "data" of a type 4 resource and
// LoadById reads back.
juce::MemoryBlock toBinary (const juce::ValueTree& tree)
{
    juce::MemoryOutputStream out;
    tree.writeToStream (out);
    return out.getMemoryBlock();
}

void deleteStore()
{
    // The loop drops the references that are still outstanding and does nothing when the count is
    // already 0.
    while (ResourceManager::GetReferenceCount() > 0)
        ResourceManager::ReleaseReference();

    // Taking and releasing one more reference makes the count go from 1 to 0 even when the loop
    // had nothing to release, so a store obtained through GetInstance() without a reference goes
    // through the same last release.
    ResourceManager::AddReference();
    ResourceManager::ReleaseReference();
}

const juce::Uuid skinId ("5a000000000000000000000000000001");
const juce::Uuid otherSkinId ("5a000000000000000000000000000002");
const juce::Uuid brokenSkinId ("5a000000000000000000000000000003");
const juce::Uuid imageA ("0a000000000000000000000000000001");
const juce::Uuid imageB ("0b000000000000000000000000000001");
const juce::Uuid imageC ("0c000000000000000000000000000001"); // not in the store at first

// Builds one section entry. A null id leaves "ID" out and void data leaves "Data" out, so the
// lookup tests can tell an absent property from an empty one. The type is text because skins may
// give it as a name, "image", or as a digit, "2".
juce::ValueTree entry (const juce::String& name, const juce::Uuid& id, const juce::String& type, const juce::var& data = {})
{
    juce::ValueTree node (name);

    if (! id.isNull())
        node.setProperty ("ID", id.toDashedString(), nullptr);

    node.setProperty ("Type", type, nullptr);

    if (! data.isVoid())
        node.setProperty ("Data", data, nullptr);

    return node;
}

// A knob skin: "background" names A for two states and B once, C (absent),
// and one entry without a resource; "Shapes" holds plain values.
juce::ValueTree knobSkin (const juce::Uuid& id = skinId)
{
    juce::ValueTree skin ("skin");

    if (! id.isNull())
        skin.setProperty ("ID", id.toString(), nullptr);

    skin.setProperty ("Name", "Big Knob", nullptr);
    skin.setProperty ("defaultSize", "64,48", nullptr);
    skin.setProperty ("ringColour", "ff112233", nullptr);

    juce::ValueTree background ("background");
    background.appendChild (entry ("normal", imageA, "image"), nullptr);
    background.appendChild (entry ("hover", imageA, "image"), nullptr);
    background.appendChild (entry ("pushed", imageB, "image"), nullptr);
    background.appendChild (entry ("disabled", imageC, "image", "art/disabled.png"), nullptr);

    juce::ValueTree shapes ("Shapes");
    // "Data" is 24 and "wkwidth" is 23, so a lookup that reads the wrong property of this entry
    // returns a visibly different number.
    auto width = entry ("whiteKeyWidth", juce::Uuid::null(), "data", 24);
    width.setProperty ("wkwidth", 23, nullptr);
    shapes.appendChild (width, nullptr);
    shapes.appendChild (entry ("outline", juce::Uuid::null(), "2", "ff000000"), nullptr);

    juce::ValueTree sections ("Sections");
    // The order sets the section indexes the tests use: "background" is 0 and "Shapes" is 1.
    sections.appendChild (background, nullptr);
    sections.appendChild (shapes, nullptr);
    skin.appendChild (sections, nullptr);
    return skin;
}

// Builds one child in the form ImportResources takes. In these tests type 4 marks a skin and type
// 1 an image.
juce::ValueTree resourceChild (const juce::Uuid& id, int type, const juce::MemoryBlock& data)
{
    juce::ValueTree child ("resource");
    child.setProperty ("id", id.toString(), nullptr);
    child.setProperty ("type", type, nullptr);
    child.setProperty ("data", data, nullptr);
    return child;
}

// Starts each test with a new store in which the import holds one acquisition on each of five
// resources. The expected counts below are therefore 1 for the import plus whatever the loaded
// skins took.
class SkinDescriptionTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        deleteStore();

        // knobSkin builds a new tree on each call, so removing the size here leaves the first
        // skin's "64,48" alone. Loading this skin later must find no size at all.
        auto otherSkin = knobSkin (otherSkinId);
        otherSkin.removeProperty ("defaultSize", nullptr);

        juce::ValueTree resources ("resources");
        resources.appendChild (resourceChild (skinId, 4, toBinary (knobSkin())), nullptr);
        resources.appendChild (resourceChild (otherSkinId, 4, toBinary (otherSkin)), nullptr);
        // Bytes that cannot be read as a skin tree. LoadById returns false for this resource,
        // unlike for an id that names no skin.
        resources.appendChild (resourceChild (brokenSkinId, 4, juce::MemoryBlock ("\x05\xff\xff\xff\x7f garbage", 13)), nullptr);
        resources.appendChild (resourceChild (imageA, 1, juce::MemoryBlock ("A", 1)), nullptr);
        resources.appendChild (resourceChild (imageB, 1, juce::MemoryBlock ("B", 1)), nullptr);
        store().ImportResources (resources);
    }

    void TearDown() override { deleteStore(); }

    ResourceManager& store() { return *ResourceManager::GetInstance(); }
    int count (const juce::Uuid& id) { return store().GetAcquisitionCount (id); }

    // Releases the import's acquisitions, as the container does at unload.
    void unloadModule()
    {
        for (const auto& id : { skinId, otherSkinId, brokenSkinId, imageA, imageB })
            store().ReleaseResource (id);
    }
};
} // namespace

//==============================================================================
struct DefaultSizeCase
{
    // Set on the tree in this order; a row may hold several names to show which one wins.
    std::vector<std::pair<const char*, const char*>> properties;
    bool read;
    // For a row that is not read these are 7 and 9, the values the outputs had before the call.
    int width, height;
};

TEST (SkinDefaultSize, ParsingTable)
{
    // "defaultSize" wins over the width and height pair and needs exactly two comma-separated
    // tokens, so "120,80," fails with a third, empty one. A quoted comma does not split: "1,2" in
    // quotes is one token, read as 0. Each token gives its leading integer, clamped to the int
    // range. An empty value falls through to another spelling of the name. The separate pair is
    // stricter: both must be present, and "80px", "-5" or an empty text rejects it.
    const DefaultSizeCase cases[] = {
        { { { "defaultSize", "120,80" }, { "defaultWidth", "10" }, { "defaultHeight", "10" } }, true, 120, 80 },
        { { { "defaultSize", "120" } }, false, 7, 9 },
        { { { "defaultSize", "1,2,3" } }, false, 7, 9 },
        { { { "defaultSize", "120,80," } }, false, 7, 9 },
        { { { "defaultSize", "" }, { "DefaultSize", "50,50" } }, true, 50, 50 },
        { { { "defaultsize", " 30, 40" } }, true, 30, 40 },
        { { { "defaultSize", "12px,4.5" } }, true, 12, 4 },
        { { { "defaultSize", "abc,def" } }, true, 0, 0 },
        { { { "defaultSize", "\"1,2\",3" } }, true, 0, 3 },
        { { { "defaultSize", "99999999999,5" } }, true, std::numeric_limits<int>::max(), 5 },
        { { { "defaultWidth", "120" }, { "defaultHeight", "80" } }, true, 120, 80 },
        { { { "defaultWidth", "120" }, { "defaultHeight", "80px" } }, false, 7, 9 },
        { { { "defaultWidth", "120" } }, false, 7, 9 },
        { { { "defaultWidth", "-5" }, { "defaultHeight", "80" } }, false, 7, 9 },
        { { { "defaultWidth", "" }, { "defaultHeight", "80" } }, false, 7, 9 },
        { {}, false, 7, 9 },
    };

    for (const auto& c : cases)
    {
        juce::ValueTree skin ("skin");
        juce::String described;

        for (const auto& [key, value] : c.properties)
        {
            skin.setProperty (key, value, nullptr);
            described << key << "=" << value << " ";
        }

        // Set again for each row, so a rejected size that wrote even one output shows up as a
        // changed 7 or 9.
        int width = 7, height = 9;
        EXPECT_EQ (SkinDescription::ParseDefaultSize (skin, width, height), c.read) << described;
        EXPECT_EQ (width, c.width) << described;
        EXPECT_EQ (height, c.height) << described;
    }
}

TEST (SkinEntryType, ParsingTable)
{
    // Names match only in exact lower case and without surrounding spaces. Digits are accepted
    // from 0 to 4; outside that range, or too long for an int, the result is 0, the same as for an
    // unknown name.
    const std::pair<const char*, int> cases[] = {
        { "", 0 }, { "image", 1 }, { "color", 2 }, { "data", 3 }, { "audio", 4 },
        { "0", 0 }, { "3", 3 }, { "4", 4 }, { "7", 0 }, { "-1", 0 },
        { "IMAGE", 0 }, { "Image", 0 }, { "colour", 0 }, { " image", 0 },
        { "99999999999999999999", 0 },
    };

    for (const auto& [text, type] : cases)
        EXPECT_EQ (SkinDescription::ParseEntryType (text), type) << "\"" << text << "\"";
}

//==============================================================================
TEST_F (SkinDescriptionTest, ANewSkinIsEmpty)
{
    SkinDescription skin;

    EXPECT_FALSE (skin.IsValid());
    EXPECT_TRUE (skin.GetId().isNull());
    EXPECT_EQ (skin.GetTree().getType().toString(), "skin");
    // An empty skin still carries an "ID" property, written as 32 zeros, and an empty "Sections"
    // child. IsValid therefore depends on the id being non-null, not on the property being there.
    EXPECT_EQ (skin.GetTree()["ID"].toString(), juce::String::repeatedString ("0", 32));
    EXPECT_EQ (skin.GetSectionCount(), 0);
    EXPECT_TRUE (skin.GetTree().getChildWithName ("Sections").isValid());
    EXPECT_EQ (skin.GetDefaultWidth(), 0);
    EXPECT_EQ (skin.GetDefaultHeight(), 0);
}

TEST_F (SkinDescriptionTest, AnswersTheWidgetsLookups)
{
    SkinDescription skin;
    ASSERT_TRUE (skin.LoadById (skinId));

    EXPECT_TRUE (skin.IsValid());
    EXPECT_EQ (skin.GetId(), skinId);
    EXPECT_EQ (skin.GetName(), "Big Knob");
    EXPECT_EQ (skin.GetDefaultWidth(), 64);
    EXPECT_EQ (skin.GetDefaultHeight(), 48);

    EXPECT_EQ (skin.GetSectionCount(), 2);
    EXPECT_EQ (skin.GetSectionName (1), "Shapes");
    // Indexes out of range, negative ones included, give an empty name, a zero count or a null id.
    EXPECT_EQ (skin.GetSectionName (2), "");
    EXPECT_EQ (skin.GetSectionName (-1), "");
    EXPECT_EQ (skin.GetEntryCount (0), 4);
    EXPECT_EQ (skin.GetEntryCount (5), 0);
    EXPECT_EQ (skin.FindImage ("background"), 0);
    // Section names are compared with case, and -1 means not found.
    EXPECT_EQ (skin.FindImage ("Background"), -1);

    EXPECT_EQ (skin.GetEntryId (0, 2), imageB);
    // "whiteKeyWidth" exists but names no resource, so its null id looks the same as that of an
    // entry that is not there.
    EXPECT_TRUE (skin.GetEntryId (1, 0).isNull());
    EXPECT_TRUE (skin.GetEntryId (9, 9).isNull());
    EXPECT_EQ (skin.GetResourceId ("background", "hover"), imageA);
    EXPECT_TRUE (skin.GetResourceId ("background", "missing").isNull());

    EXPECT_EQ (skin.GetType ("background", "normal"), SkinDescription::imageEntry);
    // The entry stores the type as "2", which reads as the same type as "color".
    EXPECT_EQ (skin.GetType ("Shapes", "outline"), SkinDescription::colorEntry);
    EXPECT_EQ (skin.GetType ("Shapes", "missing"), 0);

    // C is not in the store, yet its entry and file name can still be read: lookups go to the
    // tree, not to the store.
    EXPECT_EQ (skin.GetData ("background", "disabled").toString(), "art/disabled.png");
    EXPECT_TRUE (skin.GetData ("background", "normal").isVoid());
    EXPECT_EQ ((int) skin.GetProperty ("Shapes", "whiteKeyWidth", "wkwidth"), 23);
    EXPECT_TRUE (skin.GetProperty ("Shapes", "whiteKeyWidth", "bkwidth").isVoid());
    EXPECT_TRUE (skin.GetProperty ("Nowhere", "whiteKeyWidth", "wkwidth").isVoid());
    EXPECT_EQ (skin.GetSkinProperty ("ringColour").toString(), "ff112233");
    EXPECT_TRUE (skin.GetSkinProperty ("missing").isVoid());

    EXPECT_TRUE (skin.GetEntry ("background", "pushed").isValid());
    EXPECT_FALSE (skin.GetEntry ("background", "").isValid());
}

TEST_F (SkinDescriptionTest, TakesOneAcquisitionPerNamedResourceAndReleasesExactlyThose)
{
    {
        SkinDescription skin;
        ASSERT_TRUE (skin.LoadById (skinId));

        // One from the import and one from the skin, which also holds the resource it was loaded
        // from. A has 1 + 2 = 3 because two states name it.
        EXPECT_EQ (count (skinId), 2);
        EXPECT_EQ (count (imageA), 3) << "named twice, taken twice";
        EXPECT_EQ (count (imageB), 2);

        // A resource that appears after the skin loaded was not taken and is
        // not released.
        juce::ValueTree late ("resources");
        late.appendChild (resourceChild (imageC, 1, juce::MemoryBlock ("C", 1)), nullptr);
        // The import gives C a count of 1. The skin names C but loaded before it existed, so
        // releasing by the names in the tree, rather than by what was taken, would bring C to 0
        // here.
        store().ImportResources (late);

        skin.Clear();
        EXPECT_FALSE (skin.IsValid());
        EXPECT_EQ (count (skinId), 1);
        EXPECT_EQ (count (imageA), 1);
        EXPECT_EQ (count (imageB), 1);
        EXPECT_EQ (count (imageC), 1);

        skin.Clear();
        EXPECT_EQ (count (imageA), 1) << "a second clear releases nothing";

        ASSERT_TRUE (skin.LoadById (skinId));
        ASSERT_TRUE (skin.LoadById (skinId));
        // A is 1 + 2 = 3 after two loads, where a load that kept the earlier acquisitions would
        // give 5. C is now in the store when the skin loads, so it is taken this time and stands
        // at 2.
        EXPECT_EQ (count (imageA), 3) << "a reload releases the previous load";
        EXPECT_EQ (count (imageC), 2);
    }

    EXPECT_EQ (count (skinId), 1) << "destruction releases";
    EXPECT_EQ (count (imageA), 1);
    EXPECT_EQ (count (imageC), 1);
}

TEST_F (SkinDescriptionTest, AShownSkinOutlivesItsModuleAndCanBeReloaded)
{
    SkinDescription skin;
    ASSERT_TRUE (skin.LoadById (skinId));
    unloadModule();

    // The import's share is gone: A falls from 3 to 2 and the skin resource from 2 to 1. The
    // broken skin had only the import's acquisition, so it leaves the store.
    EXPECT_EQ (count (imageA), 2);
    EXPECT_EQ (count (skinId), 1);
    EXPECT_EQ (store().FindResource (brokenSkinId, false), nullptr);

    // The new acquisitions come before the old ones go.
    ASSERT_TRUE (skin.LoadById (skinId));
    EXPECT_TRUE (skin.IsValid());
    // A goes from 2 to 4 and back to 2. If the old acquisitions went first, the resources held by
    // this skin alone would reach 0 and leave the store before the reload could take them.
    EXPECT_EQ (count (imageA), 2);

    skin.Clear();
    // After the unload this skin was the last holder, so clearing it empties the store.
    EXPECT_EQ (store().GetNumResources(), 0);
}

TEST_F (SkinDescriptionTest, ASkinThatFailsToLoadLeavesTheCurrentOneInPlace)
{
    SkinDescription skin;
    ASSERT_TRUE (skin.LoadById (skinId));

    {
        // The capture lives only in this block, so the message count covers the failed LoadById
        // and nothing else.
        halden::test::LogCapture log;
        EXPECT_FALSE (skin.LoadById (brokenSkinId));
        EXPECT_EQ (log.snapshot().size(), 1) << log.snapshot().joinIntoString ("\n");
    }

    // An invalid tree is refused before the current skin is touched, so the ids and counts below
    // are still those of the first load.
    EXPECT_FALSE (skin.LoadTree (juce::ValueTree()));

    EXPECT_EQ (skin.GetId(), skinId);
    EXPECT_EQ (skin.GetResourceId ("background", "normal"), imageA);
    EXPECT_EQ (count (imageA), 3);
    EXPECT_EQ (count (skinId), 2);
}

TEST_F (SkinDescriptionTest, AUuidOfNoSkinResourceGivesAnEmptySkin)
{
    SkinDescription skin;
    ASSERT_TRUE (skin.LoadById (skinId));

    // An image, an id that is not in the store and the null id. LoadById returns true for these
    // because replacing the current skin with an empty one is a successful outcome; callers must
    // ask IsValid to learn whether there is a skin.
    for (const auto& id : { imageA, juce::Uuid ("99000000000000000000000000000000"), juce::Uuid::null() })
    {
        EXPECT_TRUE (skin.LoadById (id)) << id.toString();
        EXPECT_FALSE (skin.IsValid());
        EXPECT_EQ (skin.GetSectionCount(), 0);
    }

    // The earlier skin's acquisitions were released, and the image id passed to LoadById was not
    // acquired either.
    EXPECT_EQ (count (imageA), 1);
    EXPECT_EQ (count (skinId), 1);
}

TEST_F (SkinDescriptionTest, ASkinTreeWithoutIdIsLoadedForLookupsButTakesNothing)
{
    auto anonymous = knobSkin (juce::Uuid::null());

    SkinDescription skin;
    ASSERT_TRUE (skin.LoadById (skinId));
    // Here false does not mean that the old skin stayed. The new tree replaces it and answers
    // lookups, whereas an invalid tree leaves the old one in place.
    EXPECT_FALSE (skin.LoadTree (anonymous));

    EXPECT_FALSE (skin.IsValid());
    EXPECT_EQ (skin.GetResourceId ("background", "normal"), imageA);
    EXPECT_EQ (count (imageA), 1) << "the previous skin released, nothing taken";
    EXPECT_EQ (count (skinId), 1);

    skin.Clear();
    EXPECT_EQ (skin.GetResourceId ("background", "normal"), imageA) << "clear leaves an id-less tree as it is";
    EXPECT_EQ (count (imageA), 1);
}

TEST_F (SkinDescriptionTest, ClearingDoesNotEmptyTheTreeItWasGiven)
{
    // A juce::ValueTree is a handle to shared data, so copying it copies no nodes. Clear must not
    // remove the sections through the caller's handle, or the tree could not be loaded a second
    // time.
    const auto tree = knobSkin();
    const int sections = tree.getChildWithName ("Sections").getNumChildren();

    SkinDescription skin;
    ASSERT_TRUE (skin.LoadTree (tree));
    skin.Clear();

    EXPECT_EQ (skin.GetSectionCount(), 0);
    EXPECT_EQ (skin.GetName(), "Big Knob") << "the name stays";
    EXPECT_EQ (skin.GetDefaultWidth(), 64) << "the default size stays";
    EXPECT_EQ (tree["Name"].toString(), "Big Knob");
    EXPECT_EQ (tree.getChildWithName ("Sections").getNumChildren(), sections);

    // Loading the same tree again works.
    ASSERT_TRUE (skin.LoadTree (tree));
    EXPECT_EQ (skin.GetSectionCount(), sections);
}

TEST_F (SkinDescriptionTest, ASkinWithoutASizeKeepsThePreviousOne)
{
    SkinDescription skin;
    ASSERT_TRUE (skin.LoadById (skinId));
    // The second skin has no size property, so ParseDefaultSize leaves the outputs as they were
    // and 64 by 48 carries over from the first. Reusing one object can thus give a different size
    // from loading into a new one.
    ASSERT_TRUE (skin.LoadById (otherSkinId));

    EXPECT_EQ (skin.GetId(), otherSkinId);
    EXPECT_EQ (skin.GetDefaultWidth(), 64);
    EXPECT_EQ (skin.GetDefaultHeight(), 48);
}

TEST_F (SkinDescriptionTest, ReportsTheResourcesItUsesOnceEachWithoutTakingThem)
{
    SkinDescription skin;
    ASSERT_TRUE (skin.LoadById (skinId));

    juce::Array<BrenResource*> used;
    // B is in the array beforehand, so it must keep its place and not be added again.
    used.add (store().FindResource (imageB, false));
    skin.ApplyResources (used);

    // B, then the skin's own resource, then A once although two states name it. C is not in the
    // store and is not listed.
    ASSERT_EQ (used.size(), 3);
    EXPECT_EQ (used[0]->GetId(), imageB);
    EXPECT_EQ (used[1]->GetId(), skinId);
    EXPECT_EQ (used[2]->GetId(), imageA);
    EXPECT_EQ (count (imageA), 3);
}

//==============================================================================
namespace
{
/** A String holding these bytes as they are, as JUCE makes one from bytes
    it does not check. */
juce::String unchecked (const std::string& bytes)
{
    return juce::String (juce::CharPointer_UTF8 (bytes.data()), juce::CharPointer_UTF8 (bytes.data() + bytes.size()));
}

bool wellFormed (const juce::var& value)
{
    // The text is kept in a local because the pointer from toRawUTF8 is valid only while its
    // String lives.
    const auto text = value.toString();
    return Utf8Text::IsValid (text.toRawUTF8(), std::strlen (text.toRawUTF8()));
}

const juce::Uuid hostileSkinId ("5e1d0a47-3c2b-4f10-9a6e-00000000beef");
} // namespace

TEST_F (SkinDescriptionTest, SkinResourcesWithIllFormedTextLoadSafely)
{
    // Skin resources as module files carried them: a stray byte between the
    // quoted numbers of "defaultSize", an "ID" of B7 bytes only, and an
    // image entry whose "Data" file name ends in F7.
    struct Case
    {
        const char* what;
        // Built with explicit lengths because the bytes contain zeros, at which a plain literal
        // would end.
        std::string bytes;
        // Runs while the skin is still loaded, before its acquisitions are released.
        std::function<void (SkinDescription&)> check;
    };

    const Case cases[] = {
        { "defaultSize",
          std::string ("skin\0\1\2ID\0\1&\5" "5e1d0a47-3c2b-4f10-9a6e-00000000beef\0defaultSize\0\1\x0b\5\"64\"\xac\"48\"\0\0", 76),
          [] (SkinDescription& skin)
          {
              EXPECT_EQ (skin.GetId(), hostileSkinId);
              EXPECT_TRUE (wellFormed (skin.GetSkinProperty ("defaultSize")));
              // The stray byte stands where the comma should be. With no second token nothing is
              // written, and a new skin starts at 0 by 0.
              EXPECT_EQ (skin.GetDefaultWidth(), 0) << "one token: the size is kept";
              EXPECT_EQ (skin.GetDefaultHeight(), 0);
          } },
        { "ID",
          std::string ("skin\0\1\1ID\0\1\x1a\5", 13) + std::string (24, '\xb7') + std::string ("\0\0", 2),
          [] (SkinDescription& skin)
          {
              EXPECT_TRUE (wellFormed (skin.GetSkinProperty ("ID")));
              EXPECT_TRUE (skin.GetId().isNull()) << skin.GetId().toString() << ": no hex digit in the text";
          } },
        { "Data",
          std::string ("skin\0\1\1ID\0\1&\5" "5e1d0a47-3c2b-4f10-9a6e-00000000beef\0\1\1Sections\0\0\1\1knob\0\0\1\1normal\0\1\3ID\0\1&\5"
                       "00000000-0000-0000-0000-0000000000aa\0Type\0\1\7\5image\0Data\0\1\5\5x.\xf7\0\0", 151),
          [] (SkinDescription& skin)
          {
              EXPECT_EQ (skin.GetId(), hostileSkinId);
              EXPECT_TRUE (wellFormed (skin.GetData ("knob", "normal")));
              StateImageSet images;
              // Passes the entry with the ill-formed file name through the image set. The lookup
              // after it, made while the set is alive, shows that nothing was stored under the
              // entry's id.
              images.LoadFromSkin (skin, "knob");
              EXPECT_EQ (ResourceManager::GetInstance()->FindResource (skin.GetResourceId ("knob", "normal"), false), nullptr);
          } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // The id in the store differs from the "ID" inside the bytes, which is the one GetId
        // reports.
        const juce::Uuid id ("5e000000000000000000000000000099");
        juce::ValueTree resources ("resources");
        resources.appendChild (resourceChild (id, 4, juce::MemoryBlock (c.bytes.data(), c.bytes.size())), nullptr);
        store().ImportResources (resources);

        {
            SkinDescription skin;
            // True even for the row whose id is null: LoadById reports that the resource was read,
            // not that the skin is valid.
            EXPECT_TRUE (skin.LoadById (id));
            c.check (skin);
        }

        // The skin is already destroyed, so this drops the import's acquisition and the next row
        // can import its bytes under the same id.
        store().ReleaseResource (id);
    }
}

TEST_F (SkinDescriptionTest, IllFormedTextMadeElsewhereIsReadSafely)
{
    // The same texts in a tree built in this process from unchecked bytes.
    auto tree = knobSkin();
    // LoadTree takes the tree directly, so this text does not pass through the binary reader
    // first.
    tree.setProperty ("defaultSize", unchecked ("\"64\"\xac\"48\""), nullptr);

    SkinDescription skin;
    ASSERT_TRUE (skin.LoadTree (tree));
    EXPECT_EQ (skin.GetDefaultWidth(), 0);

    int width = 7, height = 9;
    auto sized = juce::ValueTree ("skin");
    // E0 opens a three-byte UTF-8 sequence. A decoder that trusted it would swallow the comma and
    // the 2, leaving one token instead of 1 and 2.
    sized.setProperty ("defaultSize", unchecked ("1\xe0,2"), nullptr);
    EXPECT_TRUE (SkinDescription::ParseDefaultSize (sized, width, height));
    EXPECT_EQ (width, 1);
    EXPECT_EQ (height, 2);

    auto anonymous = knobSkin();
    anonymous.setProperty ("ID", unchecked (std::string (26, '\xb7')), nullptr);
    EXPECT_FALSE (skin.LoadTree (anonymous));
    EXPECT_TRUE (skin.GetId().isNull());

    auto notANumber = knobSkin();
    // An "ID" that is a number instead of text counts as no id.
    notANumber.setProperty ("ID", std::numeric_limits<double>::quiet_NaN(), nullptr);
    EXPECT_FALSE (skin.LoadTree (notANumber));
    EXPECT_TRUE (skin.GetId().isNull());

    auto typed = knobSkin();
    // C0 80 is an overlong form of the zero character and ends the number, giving 3; reading on to
    // 39 would be out of range and give 0. The literal is split so that the 9 does not become part
    // of the hex escape.
    typed.getChildWithName ("Sections").getChild (0).getChild (0).setProperty ("Type", unchecked ("3\xc0\x80" "9"), nullptr);
    ASSERT_TRUE (skin.LoadTree (typed));
    EXPECT_EQ (skin.GetType ("background", "normal"), 3);
}

TEST_F (SkinDescriptionTest, NumbersOutsideTheIntRangeAreHandedOutClamped)
{
    // Values beyond the int range come out as its nearest limit and NaN as 0, while 2.5 keeps its
    // fraction: the number is limited, not converted to int.
    const std::pair<double, double> cases[] = {
        { 1.0e88, 2147483647.0 },
        { -1.0e88, -2147483648.0 },
        { std::numeric_limits<double>::infinity(), 2147483647.0 },
        { std::numeric_limits<double>::quiet_NaN(), 0.0 },
        { 2.5, 2.5 },
    };

    for (const auto& [stored, handedOut] : cases)
    {
        auto tree = knobSkin();
        tree.setProperty ("ringWidth", stored, nullptr);
        // The child handle shares its node with the tree, so setting properties on it changes what
        // LoadTree receives.
        auto entryNode = tree.getChildWithName ("Sections").getChildWithName ("Shapes").getChildWithName ("whiteKeyWidth");
        entryNode.setProperty ("wkwidth", stored, nullptr);
        entryNode.setProperty ("Data", stored, nullptr);

        SkinDescription skin;
        ASSERT_TRUE (skin.LoadTree (tree));

        for (const auto& value : { skin.GetSkinProperty ("ringWidth"),
                                   skin.GetProperty ("Shapes", "whiteKeyWidth", "wkwidth"),
                                   skin.GetData ("Shapes", "whiteKeyWidth") })
        {
            // Checked first because an int would also pass the comparison below after the cast to
            // double.
            ASSERT_TRUE (value.isDouble()) << stored;
            EXPECT_EQ ((double) value, handedOut) << stored;
        }
    }
}
