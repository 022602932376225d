// The process-wide resource store: Uuid order, the reference rule across
// instances and import/unload cycles, image file names, embedded fonts, and
// broken resources.

#include "core/container/OxContainer.h"
#include "core/formats/SafeValueTreeReader.h"
#include "core/OxCore.h"
#include "core/OxpluginAudioProcessor.h"
#include "skin/ResourceManager.h"
#include "support/DemoEngine.h"
#include "support/LogCapture.h"
#include "support/ProcessorFactory.h"
#include "support/TempHome.h"

#include <gtest/gtest.h>

#include <string>

using namespace halden::test;

namespace
{
// Serialises in JUCE's binary ValueTree format. The tests nest it: a font or skin tree becomes the
// "data" of a resource, and a whole "rez" tree becomes one property of a module tree.
juce::MemoryBlock toBinary (const juce::ValueTree& tree)
{
    juce::MemoryOutputStream out;
    tree.writeToStream (out);
    return out.getMemoryBlock();
}

// The block holds the UTF-8 bytes without a terminating zero, so textBlock ("image A") is 7 bytes
// long. Tests build both the imported data and the expected data with it, which makes the
// comparisons byte for byte.
juce::MemoryBlock textBlock (const juce::String& text)
{
    return juce::MemoryBlock (text.toRawUTF8(), text.getNumBytesAsUTF8());
}

// The type of the var passed as data decides what the import meets: a MemoryBlock becomes a binary
// property, while a string literal becomes text, which the broken-resource test uses on purpose.
// An empty id is still written as a property, with an empty value.
juce::ValueTree resourceChild (const juce::String& id, int type, const juce::var& data)
{
    juce::ValueTree child ("resource");
    child.setProperty ("id", id, nullptr);
    child.setProperty ("type", type, nullptr);

    // A void var leaves "data" out of the tree altogether, which is different from storing an
    // empty value.
    if (! data.isVoid())
        child.setProperty ("data", data, nullptr);

    return child;
}

// A font resource is wrapped twice: its "data" is itself a serialised "font" tree, which holds the
// raw font bytes and a file name. That file name, not the resource id, is what FindTypeface
// (fileName) later matches.
juce::MemoryBlock fontResourceData (const juce::MemoryBlock& fontBytes, const juce::String& fileName)
{
    juce::ValueTree font ("font");
    font.setProperty ("extra font.windowsBuffer", fontBytes, nullptr);
    font.setProperty ("extra font.fileName", fileName, nullptr);
    return toBinary (font);
}

// The result of loadFileAsData is not looked at: when the file is missing the block stays empty,
// and tests that need the real font check isEmpty() and skip themselves.
juce::MemoryBlock systemFontBytes (const juce::String& fileName)
{
    juce::MemoryBlock bytes;
    juce::File ("/usr/share/fonts/truetype/liberation").getChildFile (fileName).loadFileAsData (bytes);
    return bytes;
}

// Resources in the store, 0 when there is no store.
int storeSize()
{
    // Asking through GetInstance() would create a store, so a test could no longer tell that the
    // old one had been deleted. A missing store counts as 0 here, the same as an empty one.
    auto* manager = ResourceManager::GetInstanceWithoutCreating();
    return manager != nullptr ? manager->GetNumResources() : 0;
}

// Like storeSize(), this does not bring a store into being, so it can be used after instances have
// gone.
int acquisitions (const juce::String& id)
{
    auto* manager = ResourceManager::GetInstanceWithoutCreating();
    return manager != nullptr ? manager->GetAcquisitionCount (juce::Uuid (id)) : 0;
}

// Deletes the store whatever its reference count, as a new process starts.
void deleteStore()
{
    // Gives back whatever references a test has left open, one at a time, until the count reaches
    // 0.
    while (ResourceManager::GetReferenceCount() > 0)
        ResourceManager::ReleaseReference();

    // A store made by GetInstance() alone may exist with a count of 0, and the loop above never
    // touches it. Taking one reference and giving it back moves the count from 0 to 1 to 0, and
    // reaching 0 is what deletes the store.
    ResourceManager::AddReference();
    ResourceManager::ReleaseReference();
}

// A small module "resources" tree: two images, a skin, other data and a font.
const juce::String imageA ("0a000000-0000-4000-8000-00000000000a");
// The first bytes of the five ids ascend as 0a, 0b, 5a, dd, f0, which is the order the store
// keeps. moduleResources() lists them in a different order.
const juce::String imageB ("0b000000-0000-4000-8000-00000000000b");
const juce::String skinS ("5a000000-0000-4000-8000-00000000005a");
const juce::String dataD ("dd000000-0000-4000-8000-0000000000dd");
const juce::String fontF ("f0000000-0000-4000-8000-0000000000f0");

// Five children go in but four resources remain after an import, because the font is turned into a
// typeface and its resource is dropped. The counts of 4 and 5 in the tests below come from this;
// change them together with this tree.
juce::ValueTree moduleResources()
{
    juce::ValueTree skin ("skin");
    // The skin tree carries the same id as the resource that wraps it.
    skin.setProperty ("ID", skinS, nullptr);
    skin.setProperty ("Name", "knob", nullptr);

    juce::ValueTree resources ("resources");
    resources.appendChild (resourceChild (skinS, BrenResource::skinType, toBinary (skin)), nullptr);
    resources.appendChild (resourceChild (imageB, BrenResource::imageType, textBlock ("<svg/>")), nullptr);
    // Type 9 is none of the image, skin and font types, so this entry shows that data of another
    // type is stored and counted like the rest.
    resources.appendChild (resourceChild (dataD, 9, textBlock ("other data")), nullptr);
    resources.appendChild (resourceChild (fontF, BrenResource::fontType,
                                          fontResourceData (systemFontBytes ("LiberationSans-Regular.ttf"), "EmbeddedSans.ttf")),
                           nullptr);
    resources.appendChild (resourceChild (imageA, BrenResource::imageType, textBlock ("image A")), nullptr);
    return resources;
}

// The store is shared by the whole process, so every test must start and end without one, or
// counts would carry over. The home member is constructed before SetUp and destroyed after
// TearDown, so it outlives the store that a test fills.
class ResourceManagerTest : public ::testing::Test
{
protected:
    void SetUp() override { deleteStore(); }
    void TearDown() override { deleteStore(); }

    // Looks the instance up anew on each call and creates it if needed, so it stays valid after
    // deleteStore(). It takes no reference: GetReferenceCount() is the same before and after. Use
    // storeSize() where creating a store would spoil the check.
    ResourceManager& store() { return *ResourceManager::GetInstance(); }

    TempHome home;
};
} // namespace

//==============================================================================
TEST_F (ResourceManagerTest, KeepsResourcesInUuidByteOrderWhateverTheImportOrder)
{
    // Ascending by bytes read as unsigned numbers, the first byte most
    // significant; dashes make no difference.
    const char* const sorted[] = {
        "00000000000000000000000000000001",
        "00000000000000000000000000000100",
        "00000000-0000-0000-0000-010000000000",
        "01000000000000000000000000000000",
        "7f000000000000000000000000000000",
        "80000000000000000000000000000000",
        "ff000000-0000-0000-0000-000000000000",
        "ffffffffffffffffffffffffffffffff",
    };

    // The order forces insertion everywhere: index 5 goes in first, 0 in front of it, 7 at the
    // end, 2 in the middle. The neighbours 7f and 80 would swap if bytes were compared as signed,
    // and the ids ending in 0001 and 0100 would swap if the last byte counted most.
    const int importOrder[] = { 5, 0, 7, 2, 6, 1, 4, 3 };
    juce::ValueTree resources ("resources");

    for (auto i : importOrder)
        resources.appendChild (resourceChild (sorted[i], 1, textBlock (sorted[i])), nullptr);

    store().ImportResources (resources);

    // An ASSERT, because the loop below uses the indexes up to this size.
    ASSERT_EQ (store().GetNumResources(), (int) std::size (sorted));

    // Checks the order by position and then the lookup by id. Each resource holds its own id as
    // text, so a match also proves that the data stayed with its id while others were inserted
    // around it.
    for (int i = 0; i < (int) std::size (sorted); ++i)
    {
        EXPECT_EQ (store().GetResource (i)->GetId(), juce::Uuid (sorted[i])) << i;

        auto* found = store().FindResource (juce::Uuid (sorted[i]), false);
        ASSERT_NE (found, nullptr) << sorted[i];
        EXPECT_EQ (found->GetData(), textBlock (sorted[i]));
    }

    // A Uuid that differs in its last byte only is not found.
    EXPECT_EQ (store().FindResource (juce::Uuid ("00000000000000000000000000000002"), false), nullptr);
    // This near miss sorts between the last two entries, and the one above it between the first
    // two, so the search has to give up at both ends of the list.
    EXPECT_EQ (store().FindResource (juce::Uuid ("fffffffffffffffffffffffffffffffe"), false), nullptr);
}

// Follows one count through its whole life: the import makes it 1, a lookup with true makes it 2,
// and two releases take it to 0, where the resource leaves the store.
TEST_F (ResourceManagerTest, EveryAcquisitionIsBalancedByOneRelease)
{
    store().ImportResources (moduleResources());
    const juce::Uuid a (imageA);

    EXPECT_EQ (store().GetAcquisitionCount (a), 1);
    EXPECT_NE (store().FindResource (a, false), nullptr);
    EXPECT_EQ (store().GetAcquisitionCount (a), 1) << "a plain lookup takes nothing";

    // Passing true takes an acquisition that the caller must give back with ReleaseResource. The
    // weak reference itself holds nothing, so it can show the moment at which the object is
    // destroyed.
    juce::WeakReference<BrenResource> weak (store().FindResource (a, true));
    EXPECT_EQ (store().GetAcquisitionCount (a), 2);

    store().ReleaseResource (a);
    EXPECT_EQ (store().GetAcquisitionCount (a), 1);
    EXPECT_NE (weak.get(), nullptr);

    store().ReleaseResource (a);
    EXPECT_EQ (store().FindResource (a, false), nullptr);
    EXPECT_EQ (weak.get(), nullptr) << "the last release removes the resource even with a weak reference left";

    // A Uuid that names nothing is ignored.
    const int before = store().GetNumResources();
    // The id was removed above, so this release must neither push a count below zero nor take a
    // neighbouring resource with it.
    store().ReleaseResource (a);
    // A default-constructed juce::Uuid is a new random id, not the null one, so it matches nothing
    // in the store.
    store().ReleaseResource (juce::Uuid());
    EXPECT_EQ (store().GetNumResources(), before);
}

// Two counts are at work: acquisitions decide how long a resource can be found in the store, and
// the Ptr's reference count decides how long the object lives.
TEST_F (ResourceManagerTest, AHolderOfAPtrKeepsARemovedResourceAlive)
{
    store().ImportResources (moduleResources());
    // Looked up with false, so the import's acquisition is the only one and a single release is
    // enough to remove the resource while the Ptr still holds it.
    BrenResource::Ptr held (store().FindResource (juce::Uuid (imageA), false));

    store().ReleaseResource (juce::Uuid (imageA));

    EXPECT_EQ (store().FindResource (juce::Uuid (imageA), false), nullptr);
    EXPECT_EQ (held->GetData(), textBlock ("image A"));
}

TEST_F (ResourceManagerTest, AUuidListedTwiceInOneModuleIsAcquiredOnce)
{
    auto resources = moduleResources();
    // A later child with an id already seen in the same import neither raises the count nor
    // replaces the data, so the store still answers with "image A".
    resources.appendChild (resourceChild (imageA, 1, textBlock ("a second image A")), nullptr);
    // Two children without an id both fall under the null Uuid. They must share one entry with a
    // count of 1, as a repeated valid id does.
    resources.appendChild (resourceChild ({}, 1, textBlock ("no id")), nullptr);
    resources.appendChild (resourceChild ({}, 1, textBlock ("no id either")), nullptr);

    store().ImportResources (resources);

    EXPECT_EQ (store().GetAcquisitionCount (juce::Uuid (imageA)), 1);
    EXPECT_EQ (store().FindResource (juce::Uuid (imageA), false)->GetData(), textBlock ("image A")) << "the first one counts";

    // At most one resource under the null Uuid, empty and of type 0.
    auto* empty = store().FindResource (juce::Uuid::null(), false);
    ASSERT_NE (empty, nullptr);
    // The child asked for type 1 and brought the text "no id", yet neither reaches the store: an
    // entry without a valid id is kept only as an empty shell.
    EXPECT_EQ (empty->GetType(), 0);
    EXPECT_TRUE (empty->GetData().isEmpty());
    EXPECT_EQ (store().GetAcquisitionCount (juce::Uuid::null()), 1);
}

//==============================================================================
// Two containers share one import; after both have released, nothing is left.
TEST_F (ResourceManagerTest, ContainersShareResourcesAndLeaveAnEmptyStore)
{
    auto first = makeProcessor();
    auto second = makeProcessor();
    auto* one = first->GetCore()->GetContainer();
    auto* two = second->GetCore()->GetContainer();
    ASSERT_NE (one, nullptr);
    ASSERT_NE (two, nullptr);

    // One tree is handed to both containers, as happens when two instances load the same module.
    // The second import must add acquisitions but no resources.
    const auto resources = moduleResources();
    one->ImportResources (resources);
    // The size after the first import is kept as the yardstick: it must not move until the last
    // container has released.
    const int count = store().GetNumResources();
    EXPECT_EQ (count, 4) << "the font's resource goes at once";
    EXPECT_EQ (store().GetNumTypefaces(), 1);

    two->ImportResources (resources);
    EXPECT_EQ (store().GetNumResources(), count);
    EXPECT_EQ (store().GetNumTypefaces(), 1) << "the same font resource is not registered twice";

    for (const auto& id : { imageA, imageB, skinS, dataD })
        EXPECT_EQ (store().GetAcquisitionCount (juce::Uuid (id)), 2) << id;

    // The list of imported ids includes the font's, although its resource is already gone from the
    // store, so it has five entries against four stored resources.
    EXPECT_EQ (one->GetImportedResourceIds().size(), 5);

    one->ReleaseResources();

    for (const auto& id : { imageA, imageB, skinS, dataD })
        EXPECT_EQ (store().GetAcquisitionCount (juce::Uuid (id)), 1) << id;

    // The container's list of what it holds must be used up by the first release. Otherwise this
    // call would take the second container's acquisitions, and the resources would vanish while
    // still in use.
    one->ReleaseResources();
    EXPECT_EQ (store().GetNumResources(), count) << "a second release of the same import releases nothing";

    two->ReleaseResources();
    // Only the resources are expected to be gone. Nothing is said here about the typeface, which
    // has no acquisition count of its own in these tests.
    EXPECT_EQ (store().GetNumResources(), 0);
}

// A leak of one acquisition per cycle would be easy to miss in a single pass; here it stops the
// test at the first cycle that leaves something behind.
TEST_F (ResourceManagerTest, NoAcquisitionLeaksOverAHundredImportUnloadCycles)
{
    auto first = makeProcessor();
    auto second = makeProcessor();
    auto* one = first->GetCore()->GetContainer();
    auto* two = second->GetCore()->GetContainer();
    const auto resources = moduleResources();

    // In cycles 0, 10, 20 and so on the first container imports twice but releases once, so ten of
    // the hundred cycles also cover the re-import.
    for (int cycle = 0; cycle < 100; ++cycle)
    {
        one->ImportResources (resources);
        two->ImportResources (resources);

        // A re-import without an unload releases the previous import.
        if (cycle % 10 == 0)
            one->ImportResources (resources);

        one->ReleaseResources();
        // Exactly 1 must be left, the second container's. After a re-import, 2 here would mean
        // that the earlier import had not been given back.
        EXPECT_EQ (store().GetAcquisitionCount (juce::Uuid (imageA)), 1);
        two->ReleaseResources();
        ASSERT_EQ (store().GetNumResources(), 0) << "cycle " << cycle;
    }

    // An upper bound, so the test holds whether the typeface stays after the last release or goes
    // with it. What it rules out is one more typeface for each import.
    EXPECT_LE (store().GetNumTypefaces(), 1) << "the font list does not grow";
}

TEST_F (ResourceManagerTest, ARezFileLoadedWithoutItsEngineIsReleasedWhenTheInstanceGoes)
{
    juce::ValueTree rez ("rez");
    // The version is the host's own API level, so the file does not ask for anything newer than
    // the host offers.
    rez.setProperty ("apiVersion", OxContainer::hostApiLevel, nullptr);
    rez.appendChild (moduleResources(), nullptr);
    juce::ValueTree lookup ("resourceLookup");
    juce::ValueTree knobs ("knob");
    // The name is stored in mixed case and asked for below as "big knob", so the check also covers
    // a lookup that ignores case after loading from a file.
    knobs.setProperty ("Big Knob", skinS, nullptr);
    lookup.appendChild (knobs, nullptr);
    rez.appendChild (lookup, nullptr);

    const auto file = home.getHome().getChildFile ("module.rez");
    // toBinary runs twice, once for the pointer and once for the size. The temporary blocks live
    // until the end of the full expression, so the pointer stays valid throughout the call.
    ASSERT_TRUE (file.replaceWithData (toBinary (rez).getData(), toBinary (rez).getSize()));

    auto processor = makeProcessor();
    auto* container = processor->GetCore()->GetContainer();
    EXPECT_TRUE (container->LoadRezFile (file.getFullPathName()));

    EXPECT_EQ (store().GetNumResources(), 4);
    EXPECT_EQ (container->TranslateThroughLookup ("big knob", "knob"), juce::Uuid (skinS));

    // Nobody has called ReleaseResources, so destroying the instance has to give the acquisitions
    // back. The check uses storeSize(), which passes for a deleted store as well as for an empty
    // one.
    processor.reset();
    EXPECT_EQ (storeSize(), 0);
}

// The real loading path: the demo engine's module file, its "resources"
// replaced by ours, loaded by two instances.
TEST_F (ResourceManagerTest, TwoInstancesOfOneModuleShareItsResources)
{
    ASSERT_TRUE (demoModuleFile().existsAsFile());

    juce::FileInputStream in (demoModuleFile());
    // The file is a tree within a tree: the outer module tree holds the "rez" tree as a binary
    // property. Both layers have to be read before the resources can be swapped.
    auto moduleTree = SafeValueTreeReader::ReadFromStream (in, SafeValueTreeReader::Budgets::moduleFile);
    ASSERT_TRUE (moduleTree.isValid());
    const auto* rezBytes = moduleTree["rez"].getBinaryData();
    // getBinaryData() returns null when the property is missing or is not binary, so this must
    // hold before the bytes are read.
    ASSERT_NE (rezBytes, nullptr);
    auto rez = SafeValueTreeReader::ReadFromData (rezBytes->getData(), rezBytes->getSize(), SafeValueTreeReader::Budgets::moduleFile);
    ASSERT_TRUE (rez.isValid());

    // Only the "resources" child is exchanged; the rest of the demo module's tree stays, so the
    // instances load an otherwise real module. The layers are then packed again from the inside
    // out.
    rez.removeChild (rez.getChildWithName ("resources"), nullptr);
    rez.appendChild (moduleResources(), nullptr);
    moduleTree.setProperty ("rez", toBinary (rez), nullptr);

    const auto source = home.getHome().getChildFile ("with-resources.module");
    const auto bytes = toBinary (moduleTree);
    ASSERT_TRUE (source.replaceWithData (bytes.getData(), bytes.getSize()));
    // Has to come before makeProcessor(), because the instances are expected to have their module
    // as soon as they are made.
    installModuleFile (home, source);

    auto first = makeProcessor();
    ASSERT_TRUE (first->GetCore()->HasModule());
    EXPECT_EQ (storeSize(), 4);

    auto second = makeProcessor();
    ASSERT_TRUE (second->GetCore()->HasModule());
    // Still 4 with a second instance: the size counts distinct resources, and the sharing shows
    // only in the acquisition counts checked next.
    EXPECT_EQ (storeSize(), 4);

    for (const auto& id : { imageA, imageB, skinS, dataD })
        EXPECT_EQ (acquisitions (id), 2) << id;

    EXPECT_NE (store().FindTypeface ("EmbeddedSans.ttf"), nullptr);

    // Destroying one instance must give back exactly its own share: each count drops from 2 to 1
    // and the resources stay for the other instance.
    first.reset();

    for (const auto& id : { imageA, imageB, skinS, dataD })
        EXPECT_EQ (acquisitions (id), 1) << id;

    second.reset();
    EXPECT_EQ (storeSize(), 0);
}

TEST_F (ResourceManagerTest, TheDemoModuleLeavesAnEmptyStoreWhenBothInstancesGo)
{
    installModuleFile (home, demoModuleFile());

    auto first = makeProcessor();
    auto second = makeProcessor();
    ASSERT_TRUE (first->GetCore()->HasModule());
    ASSERT_TRUE (second->GetCore()->HasModule());

    // Each instance holds the same acquisitions: its import's, and its
    // panel skin's and background art's.
    const int shared = storeSize();
    // Counts by store position. They can be compared by index later because the store is ordered
    // by Uuid and, as asserted below, its size does not change when the first instance goes.
    juce::Array<int> held;

    for (int i = 0; i < shared; ++i)
    {
        held.add (store().GetAcquisitionCount (store().GetResource (i)->GetId()));
        EXPECT_GE (held[i], 2);
        // Both instances do the same work, so each count must split evenly. An odd one would mean
        // that one instance took something the other did not.
        EXPECT_EQ (held[i] % 2, 0);
    }

    first.reset();
    // Guards the indexes into held, and shows that no resource belonged to the first instance
    // alone. After it each count must be exactly half, for example 4 becomes 2.
    ASSERT_EQ (storeSize(), shared);

    for (int i = 0; i < shared; ++i)
        EXPECT_EQ (store().GetAcquisitionCount (store().GetResource (i)->GetId()), held[i] / 2);

    second.reset();
    EXPECT_EQ (storeSize(), 0);
}

//==============================================================================
TEST_F (ResourceManagerTest, ImageFileNamesAreJudgedByTheTextAfterTheLastDot)
{
    const std::pair<const char*, bool> cases[] = {
        { "knob.png", true },
        { "KNOB.PNG", true },
        { "back.Svg", true },
        { "photo.jpg", true },
        { "anim.gif", true },
        { "old.bmp", true },
        { "folder.v2/knob.png", true },
        { ".png", true },
        { "photo.jpeg", false },
        { "scan.tif", false },
        { "scan.tiff", false },
        { "knob.png.zip", false },
        { "noextension", false },
        { "", false },
        { "dir.png\\knob", false },
        { "dir.png/knob", false },
        { "knob.", false },
    };

    for (const auto& [name, accepted] : cases)
        EXPECT_EQ (ResourceManager::IsImageFileName (name), accepted) << name;

    // The extension comes back with its dot and in its original case, so ignoring case is the
    // business of IsImageFileName and not of this function.
    EXPECT_EQ (ResourceManager::GetFileNameExtension ("a.b.PNG"), ".PNG");
    // A separator after the last dot means that the dot belongs to a folder name, so there is no
    // extension. The backslash counts as a separator here just as the slash does.
    EXPECT_EQ (ResourceManager::GetFileNameExtension ("a.b\\c"), "");
}

TEST_F (ResourceManagerTest, ImageFilesBecomeResourcesUnderTheCallersUuid)
{
    const auto folder = home.getHome().getChildFile ("art");
    ASSERT_TRUE (folder.createDirectory());
    // The upper-case extension makes this more than a read test: the name has to pass the same
    // case-blind check as in the table above.
    const auto png = folder.getChildFile ("KNOB.PNG");
    ASSERT_TRUE (png.replaceWithText ("png bytes"));
    const auto tiff = folder.getChildFile ("knob.tif");
    ASSERT_TRUE (tiff.replaceWithText ("tiff bytes"));

    // The id comes from the caller and is not derived from the path or the content. It alone
    // decides whether a file is read or an existing resource is returned.
    const juce::Uuid id ("12000000000000000000000000000034");
    auto* resource = store().FindImageFile (png.getFullPathName(), id);
    ASSERT_NE (resource, nullptr);
    EXPECT_EQ (resource->GetId(), id);
    EXPECT_EQ (resource->GetType(), BrenResource::imageType);
    EXPECT_EQ (resource->GetName(), png.getFullPathName());
    EXPECT_EQ (resource->GetData(), textBlock ("png bytes"));
    EXPECT_EQ (store().GetAcquisitionCount (id), 1);

    // The file exists and can be read, so the null result comes from its name alone. The store
    // still holds one resource afterwards, so the refusal left no entry behind.
    EXPECT_EQ (store().FindImageFile (tiff.getFullPathName(), juce::Uuid ("56000000000000000000000000000078")), nullptr);
    EXPECT_EQ (store().GetNumResources(), 1);

    // A Uuid that names a resource already: that one, one more acquisition,
    // and the file system is not asked (this file does not exist).
    auto* again = store().FindImageFile (folder.getChildFile ("missing.png").getFullPathName(), id);
    // The same object comes back although the path is a different one, which means the id is
    // checked before the file name is used.
    EXPECT_EQ (again, resource);
    EXPECT_EQ (store().GetAcquisitionCount (id), 2);
}

TEST_F (ResourceManagerTest, IllFormedFileNamesAreJudgedByTheirRepairedText)
{
    // Names as a skin's "Data" may hold them, in Strings made from unchecked bytes.
    const auto unchecked = [] (const std::string& bytes)
    {
        // The end pointer fixes the length, so the bytes are taken up to the end of the
        // std::string even if the last one announces a longer sequence than is there.
        return juce::String (juce::CharPointer_UTF8 (bytes.data()), juce::CharPointer_UTF8 (bytes.data() + bytes.size()));
    };

    // Each bad byte has to be replaced on its own. In the last case e0 announces three bytes; a
    // reader that believed it would swallow the space and the dot and leave "gif" without an
    // extension. In the third, the bad byte stands where the G should be, so the extension is not
    // ".PNG".
    const std::pair<std::string, bool> cases[] = {
        { "x.\xf7", false },
        { "a\xc0\x80.png", true },        // an overlong zero does not end the name
        { "knob.PN\xe0", false },
        { "\xe0 .gif", true },
    };

    for (const auto& [name, accepted] : cases)
        EXPECT_EQ (ResourceManager::IsImageFileName (unchecked (name)), accepted) << name;

    // The file is looked for under the repaired name.
    const auto folder = home.getHome().getChildFile ("art");
    ASSERT_TRUE (folder.createDirectory());
    // The bytes ef bf bd are U+FFFD, the replacement character, in UTF-8. This is the name that
    // the file must have on disk for the lookup below to succeed.
    ASSERT_TRUE (folder.getChildFile (juce::String (juce::CharPointer_UTF8 ("caf\xef\xbf\xbd.png"))).replaceWithText ("png bytes"));

    const juce::Uuid id ("12000000000000000000000000000035");
    // The single byte e0 stands in front of ".png". It must turn into one replacement character
    // without taking the dot along, or the extension check would already fail.
    auto* resource = store().FindImageFile (unchecked (folder.getFullPathName().toStdString() + "/caf\xe0.png"), id);
    ASSERT_NE (resource, nullptr);
    EXPECT_EQ (resource->GetData(), textBlock ("png bytes"));
    // The resource also keeps the repaired path as its name, so no ill-formed text is passed on
    // from the store.
    EXPECT_TRUE (resource->GetName().endsWith (juce::String (juce::CharPointer_UTF8 ("caf\xef\xbf\xbd.png"))));
}

TEST_F (ResourceManagerTest, UnreadableFilesStoreNothing)
{
    const auto folder = home.getHome();
    // An existing file of no bytes is treated like a missing one, so a stored file resource does
    // not start out empty.
    ASSERT_TRUE (folder.getChildFile ("empty.png").create());
    // A folder may carry an image's name. It exists, so a mere check for existence would let it
    // through.
    ASSERT_TRUE (folder.getChildFile ("folder.png").createDirectory());

    for (const auto* name : { "missing.png", "empty.png", "folder.png" })
        EXPECT_EQ (store().AddFileResource (juce::Uuid(), 1, folder.getChildFile (name).getFullPathName()), nullptr) << name;

    EXPECT_EQ (store().AddFileResource (juce::Uuid(), 1, {}), nullptr);
    // Each failed call used a fresh random id, so any entry left behind would show up here as an
    // extra resource.
    EXPECT_EQ (store().GetNumResources(), 0);
}

TEST_F (ResourceManagerTest, RelativeNamesAreLookedForInTheSearchFoldersThenTheCurrentFolder)
{
    const auto searched = home.getHome().getChildFile ("searched");
    const auto current = home.getHome().getChildFile ("current");
    ASSERT_TRUE (searched.getChildFile ("img").createDirectory());
    ASSERT_TRUE (current.getChildFile ("img").createDirectory());
    ASSERT_TRUE (searched.getChildFile ("img/both.png").replaceWithText ("from search folder"));
    ASSERT_TRUE (current.getChildFile ("img/both.png").replaceWithText ("from current folder"));
    ASSERT_TRUE (current.getChildFile ("img/only.png").replaceWithText ("only in current folder"));

    // The working directory belongs to the whole process, so the old one is kept in order to be
    // put back for the tests that follow.
    const auto previousFolder = juce::File::getCurrentWorkingDirectory();
    ASSERT_TRUE (current.setAsCurrentWorkingDirectory());

    // Without search folders a relative name is read from the current folder.
    auto* plain = store().FindImageFile ("img/both.png", juce::Uuid ("01000000000000000000000000000000"));
    ASSERT_NE (plain, nullptr);
    EXPECT_EQ (plain->GetData(), textBlock ("from current folder"));

    // The first folder does not exist. The search has to pass over it and go on to the second one.
    store().SetImageSearchFolders ({ home.getHome().getChildFile ("nowhere"), searched });
    // Every lookup uses an id of its own, because an id already in the store would return the
    // earlier resource without looking at any file. This name exists in both folders, so its
    // content tells which one was asked first.
    auto* fromSearch = store().FindImageFile ("img/both.png", juce::Uuid ("02000000000000000000000000000000"));
    auto* fallback = store().FindImageFile ("img/only.png", juce::Uuid ("03000000000000000000000000000000"));

    // Put back before the checks below, since a failing ASSERT returns from the test at once and
    // would leave the process in the wrong folder.
    previousFolder.setAsCurrentWorkingDirectory();

    ASSERT_NE (fromSearch, nullptr);
    EXPECT_EQ (fromSearch->GetData(), textBlock ("from search folder"));
    ASSERT_NE (fallback, nullptr);
    EXPECT_EQ (fallback->GetData(), textBlock ("only in current folder"));
}

//==============================================================================
TEST_F (ResourceManagerTest, AFontResourceLeavesOnlyItsTypefaceFoundByExactFileName)
{
    const auto regular = systemFontBytes ("LiberationSans-Regular.ttf");
    const auto bold = systemFontBytes ("LiberationSans-Bold.ttf");

    if (regular.isEmpty() || bold.isEmpty())
        GTEST_SKIP() << "fonts-liberation is not installed";

    const juce::String boldId ("b0000000000000000000000000000001");
    juce::ValueTree resources ("resources");
    resources.appendChild (resourceChild (fontF, 6, fontResourceData (regular, "EmbeddedSans.ttf")), nullptr);
    resources.appendChild (resourceChild (boldId, 6, fontResourceData (bold, "EmbeddedSans-Bold.ttf")), nullptr);

    // Captures from before the import, so that good fonts are also shown to load without any log
    // line, in contrast to the broken ones further down.
    halden::test::LogCapture log;
    store().ImportResources (resources);
    EXPECT_TRUE (log.snapshot().isEmpty()) << log.snapshot().joinIntoString ("\n");

    EXPECT_EQ (store().FindResource (juce::Uuid (fontF), false), nullptr);
    EXPECT_EQ (store().GetNumResources(), 0);

    auto typeface = store().FindTypeface ("EmbeddedSans.ttf");
    ASSERT_NE (typeface, nullptr);
    // The typeface's own name comes from inside the font data. It is the family that the lookups
    // by style below use, while "EmbeddedSans.ttf" is only the name given in the resource.
    EXPECT_EQ (typeface->getName(), "Liberation Sans");

    // The file name is compared exactly, case and all.
    EXPECT_EQ (store().FindTypeface ("embeddedsans.ttf"), nullptr);
    EXPECT_EQ (store().FindTypeface ("EmbeddedSans"), nullptr);

    // The look and feel's lookup: by family (or file) name and style.
    auto boldFace = store().FindTypeface ("EmbeddedSans-Bold.ttf");
    ASSERT_NE (boldFace, nullptr);
    // The two flags are bold and italic. Both embedded files share the family name, so the flags
    // alone choose between them.
    EXPECT_EQ (store().FindTypeface ("Liberation Sans", false, false), typeface);
    EXPECT_EQ (store().FindTypeface ("Liberation Sans", true, false), boldFace);
    EXPECT_EQ (store().FindTypeface ("Liberation Sans", false, true), typeface) << "no italic: the first of the family";
    EXPECT_EQ (store().FindTypeface ("liberation sans", false, false), nullptr);
    EXPECT_EQ (store().FindTypeface ("", false, false), nullptr);

    // A Font made from the embedded typeface and then made bold forgets the
    // typeface; the lookup still finds the embedded one.
    juce::Font font (typeface);
    font.setBold (true);
    EXPECT_EQ (store().FindTypefaceForFont (font), boldFace);
    // Clearing bold leads back to the regular face, so the lookup follows the style the Font has
    // at that moment and not an earlier result.
    font.setBold (false);
    EXPECT_EQ (store().FindTypefaceForFont (font), typeface);
}

TEST_F (ResourceManagerTest, ALaterFontWithTheSameFileNameDoesNotReplaceTheFirst)
{
    const auto regular = systemFontBytes ("LiberationSans-Regular.ttf");
    const auto serif = systemFontBytes ("LiberationSerif-Regular.ttf");

    if (regular.isEmpty() || serif.isEmpty())
        GTEST_SKIP() << "fonts-liberation is not installed";

    juce::ValueTree resources ("resources");
    resources.appendChild (resourceChild ("c0000000000000000000000000000001", 6, fontResourceData (regular, "Panel.ttf")), nullptr);
    resources.appendChild (resourceChild ("c0000000000000000000000000000002", 6, fontResourceData (serif, "Panel.ttf")), nullptr);
    store().ImportResources (resources);

    // Both typefaces are registered although their file names are equal. The name lookup then
    // answers with the first one imported, so its family is "Liberation Sans" and not "Liberation
    // Serif".
    EXPECT_EQ (store().GetNumTypefaces(), 2);
    ASSERT_NE (store().FindTypeface ("Panel.ttf"), nullptr);
    EXPECT_EQ (store().FindTypeface ("Panel.ttf")->getName(), "Liberation Sans");
}

//==============================================================================
struct HostileResource
{
    // Used only in failure messages, to tell which case went wrong.
    const char* what;
    // A tree node can have only one parent, so the test appends a copy and leaves the table's own
    // tree unattached.
    juce::ValueTree child;
    // A part of the expected log line. It tells the reasons for refusal apart, so a case cannot
    // pass by failing for another reason.
    const char* logText;
};

TEST_F (ResourceManagerTest, BrokenResourcesAreRefusedWithALogLine)
{
    const auto font = systemFontBytes ("LiberationSans-Regular.ttf");
    // At most 200 bytes, and fewer if the font is shorter; without an installed font the block is
    // simply empty, so this never reads past the end.
    juce::MemoryBlock truncatedFont (font.getData(), juce::jmin ((size_t) 200, font.getSize()));
    juce::MemoryBlock fontHeaderOnly;
    // The length is passed explicitly because the literal contains zero bytes, and anything that
    // measured it as a C string would stop at the first one.
    fontHeaderOnly.append ("\x00\x01\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00", 12);
    juce::MemoryBlock random (4096);
    // A fixed seed gives the same bytes in every run, so a failure can be repeated.
    juce::Random rng (1234);
    rng.fillBitsRandomly (random.getData(), random.getSize());

    // A well-formed tree that names a file but has no font bytes. It gets past the reading step
    // and has to be caught by the check after it.
    juce::ValueTree fontWithoutBuffer ("font");
    fontWithoutBuffer.setProperty ("extra font.fileName", "Nothing.ttf", nullptr);

    juce::ValueTree badType ("resource");
    badType.setProperty ("id", "e0000000000000000000000000000001", nullptr);
    badType.setProperty ("type", "six", nullptr);
    badType.setProperty ("data", textBlock ("data"), nullptr);

    juce::ValueTree hugeType ("resource");
    hugeType.setProperty ("id", "e0000000000000000000000000000002", nullptr);
    // Far beyond the range of an int. Converting such a double to int is undefined in C++, so the
    // value has to be checked before any conversion.
    hugeType.setProperty ("type", 1.0e300, nullptr);

    // The random block appears twice and is refused at two different steps: wrapped in a valid
    // tree it fails as a font, and used directly as "data" it fails as a tree.
    const HostileResource cases[] = {
        { "text that is not a font", resourceChild ("f1000000000000000000000000000001", 6, fontResourceData (textBlock ("this is not a font"), "Text.ttf")), "is not a usable font" },
        { "a truncated font", resourceChild ("f1000000000000000000000000000002", 6, fontResourceData (truncatedFont, "Cut.ttf")), "is not a usable font" },
        { "a font header only", resourceChild ("f1000000000000000000000000000003", 6, fontResourceData (fontHeaderOnly, "Header.ttf")), "is not a usable font" },
        { "random bytes as a font", resourceChild ("f1000000000000000000000000000004", 6, fontResourceData (random, "Random.ttf")), "is not a usable font" },
        { "font data that is no tree", resourceChild ("f1000000000000000000000000000005", 6, random), "is not readable" },
        { "a font tree without bytes", resourceChild ("f1000000000000000000000000000006", 6, toBinary (fontWithoutBuffer)), "holds no font" },
        { "no id", resourceChild ({}, 1, textBlock ("x")), "has no valid id" },
        { "an id of no hex digits", resourceChild ("----", 1, textBlock ("x")), "has no valid id" },
        { "a type that is text", badType, "not a whole number" },
        { "a type out of range", hugeType, "not a whole number" },
        { "data that is text", resourceChild ("e0000000000000000000000000000003", 1, "not binary"), "not binary" },
    };

    for (const auto& c : cases)
    {
        // A new store for each case, so that the typeface and resource counts below belong to that
        // case alone. The log capture is also new each time, so an earlier case's line cannot
        // satisfy a later one.
        deleteStore();
        halden::test::LogCapture log;
        juce::ValueTree resources ("resources");
        resources.appendChild (c.child.createCopy(), nullptr);

        store().ImportResources (resources);

        EXPECT_TRUE (log.contains (c.logText)) << c.what << "\n" << log.snapshot().joinIntoString ("\n");
        // A refused font must not be registered, not even as an unusable entry, or a later lookup
        // by its file name could find it.
        EXPECT_EQ (store().GetNumTypefaces(), 0) << c.what;

        // Whatever was stored holds nothing of the refused content.
        for (int i = 0; i < store().GetNumResources(); ++i)
        {
            // The import may leave an entry behind or none; both are accepted. An entry that
            // exists must have type 0 and no data.
            EXPECT_EQ (store().GetResource (i)->GetType(), 0) << c.what;
            EXPECT_TRUE (store().GetResource (i)->GetData().isEmpty()) << c.what;
        }
    }
}

// Covers empty input, plain text, a whole font, and then cuts of that font at growing sizes: 1, 2,
// 4, 7, 11, 17, 26 and so on. The cuts have no expected answer; the calls only have to return.
TEST_F (ResourceManagerTest, FontBytesAreCheckedBeforeJuceSeesThem)
{
    // A null pointer with a length, and then a real pointer with length 0. Both must be refused
    // before a byte is read.
    EXPECT_FALSE (ResourceManager::IsUsableFontData (nullptr, 10));
    EXPECT_FALSE (ResourceManager::IsUsableFontData ("x", 0));
    EXPECT_FALSE (ResourceManager::IsUsableFontData ("not a font at all", 17));

    const auto font = systemFontBytes ("LiberationSans-Regular.ttf");

    if (font.isEmpty())
        GTEST_SKIP() << "fonts-liberation is not installed";

    EXPECT_TRUE (ResourceManager::IsUsableFontData (font.getData(), font.getSize()));

    // Every cut of the file is refused or opens; none crashes.
    for (size_t size = 1; size < font.getSize(); size = size * 3 / 2 + 1)
        ResourceManager::IsUsableFontData (font.getData(), size);
}

TEST_F (ResourceManagerTest, TheLastReferenceDeletesTheStoreAndALaterUseStartsAnEmptyOne)
{
    // Two references stand for two users of the store. The import below does not change their
    // number, as acquisitions of resources are counted apart from references to the store.
    ResourceManager::AddReference();
    ResourceManager::AddReference();
    store().ImportResources (moduleResources());
    EXPECT_EQ (ResourceManager::GetReferenceCount(), 2);

    ResourceManager::ReleaseReference();
    EXPECT_NE (ResourceManager::GetInstanceWithoutCreating(), nullptr);

    ResourceManager::ReleaseReference();
    // The import's acquisitions were never released. The store goes all the same, because only the
    // reference count decides about its life.
    EXPECT_EQ (ResourceManager::GetInstanceWithoutCreating(), nullptr);
    EXPECT_EQ (ResourceManager::GetReferenceCount(), 0);

    // store() creates a new instance here without taking a reference. Nothing of the old contents
    // may come back, neither resources nor typefaces.
    EXPECT_EQ (store().GetNumResources(), 0);
    EXPECT_EQ (store().GetNumTypefaces(), 0);
}

//==============================================================================
TEST_F (ResourceManagerTest, LookupTablesTranslateNamesIntoResourceIds)
{
    auto processor = makeProcessor();
    auto* container = processor->GetCore()->GetContainer();

    juce::ValueTree lookup ("resourceLookup");
    juce::ValueTree knob ("knob");
    knob.setProperty ("Big Knob", skinS, nullptr);
    juce::ValueTree image ("image");
    image.setProperty ("Blank", imageA, nullptr);
    image.setProperty ("Logo", imageB, nullptr);
    // A table without entries, so that a lookup in it by name can be told apart from one in a
    // table that does not exist.
    juce::ValueTree empty ("overlay");
    juce::ValueTree button ("button"); // tried before "image"
    // The same name as in "image" but with an empty value, in a table that comes earlier. A search
    // over all tables has to pass over it and go on to imageA, while a search in "button" alone
    // must end with the null id.
    button.setProperty ("Blank", "", nullptr);
    lookup.appendChild (button, nullptr);
    lookup.appendChild (knob, nullptr);
    lookup.appendChild (image, nullptr);
    lookup.appendChild (empty, nullptr);

    EXPECT_TRUE (container->ImportLookupTables (lookup));

    // An empty table name means that the tables are searched in the order they were added;
    // otherwise only the named one is used.
    struct Case
    {
        const char* key;
        const char* table;
        juce::String expected; // empty: the null id
    };

    const Case cases[] = {
        { "Big Knob", "knob", skinS },
        { "BIG KNOB", "knob", skinS },  // names ignore case
        { "Big Knob", "KNOB", {} },     // table names do not
        { "Big Knob", "image", {} },
        { "Logo", "", imageB },
        { "Blank", "", imageA },        // the first non-empty value of any table
        { "Blank", "button", {} },
        { "Missing", "", {} },
        { "Logo", "overlay", {} },
    };

    for (const auto& c : cases)
        EXPECT_EQ (container->TranslateThroughLookup (c.key, c.table), c.expected.isEmpty() ? juce::Uuid::null() : juce::Uuid (c.expected))
            << c.key << " in \"" << c.table << "\"";

    // The way back, from an id to its name within one table. The name comes out in the spelling it
    // was imported with.
    EXPECT_EQ (container->ReverseLookup (imageB, "image"), "Logo");

    // A new import replaces everything; a tree without entries reads nothing.
    EXPECT_FALSE (container->ImportLookupTables (juce::ValueTree ("resourceLookup")));
    // The import above reported false, yet the old tables are gone. A caller cannot count on the
    // previous entries after a failed import.
    EXPECT_TRUE (container->TranslateThroughLookup ("Big Knob", "knob").isNull());
    EXPECT_TRUE (container->ReverseLookup (imageB, "image").isEmpty());
}

// How the look and feel keeps an embedded font drawn: JUCE resolves a Font
// whose style changed through the DEFAULT look and feel's getTypefaceForFont.
TEST_F (ResourceManagerTest, ADefaultLookAndFeelAskingTheStoreKeepsTheEmbeddedFontDrawn)
{
    const auto regular = systemFontBytes ("LiberationSans-Regular.ttf");
    const auto bold = systemFontBytes ("LiberationSans-Bold.ttf");

    if (regular.isEmpty() || bold.isEmpty())
        GTEST_SKIP() << "fonts-liberation is not installed";

    juce::ValueTree resources ("resources");
    resources.appendChild (resourceChild (fontF, 6, fontResourceData (regular, "EmbeddedSans.ttf")), nullptr);
    resources.appendChild (resourceChild ("b0000000000000000000000000000001", 6, fontResourceData (bold, "EmbeddedSans-Bold.ttf")), nullptr);
    store().ImportResources (resources);

    const auto regularFace = store().FindTypeface ("EmbeddedSans.ttf");
    const auto boldFace = store().FindTypeface ("EmbeddedSans-Bold.ttf");
    ASSERT_NE (regularFace, nullptr);
    ASSERT_NE (boldFace, nullptr);

    // JUCE alone forgets the typeface made from memory.
    juce::Typeface::clearTypefaceCache();
    // The counterpart to the checks at the end: without help from the look and feel, making the
    // font bold does not lead to the embedded bold face.
    EXPECT_NE (juce::Font (regularFace).boldened().getTypefacePtr(), boldFace);

    // Asks the store first and leaves every font that the store does not know to JUCE's own
    // choice, so ordinary fonts keep working.
    struct StoreLookAndFeel : public juce::LookAndFeel_V4
    {
        juce::Typeface::Ptr getTypefaceForFont (const juce::Font& font) override
        {
            if (auto typeface = ResourceManager::GetInstance()->FindTypefaceForFont (font))
                return typeface;

            return LookAndFeel_V4::getTypefaceForFont (font);
        }
    } lookAndFeel;

    // JUCE is given a plain pointer to a local object, so it has to be withdrawn before this
    // function ends.
    juce::LookAndFeel::setDefaultLookAndFeel (&lookAndFeel);
    // Typefaces resolved before the switch may still be cached, and a cached answer would be used
    // without asking the new look and feel.
    juce::Typeface::clearTypefaceCache();

    auto font = juce::Font (regularFace).withHeight (20.0f);
    const auto drawnBold = font.boldened().getTypefacePtr();
    // Goes to bold and back, so the Font has lost its original typeface on the way and must find
    // the regular face again through the store.
    const auto drawnRegular = font.boldened().withStyle (juce::Font::plain).getTypefacePtr();

    juce::LookAndFeel::setDefaultLookAndFeel (nullptr);
    // Clears what was resolved through the local look and feel, so that later tests do not get
    // this test's embedded faces from the cache.
    juce::Typeface::clearTypefaceCache();

    // Compares pointers, not names: the face drawn must be the very object the store holds, and
    // not an installed font of the same family.
    EXPECT_EQ (drawnBold, boldFace);
    EXPECT_EQ (drawnRegular, regularFace);
}
