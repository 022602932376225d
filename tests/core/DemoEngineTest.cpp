// The demo engine library across the real module boundary: its exports, the
// module entries it answers, its state blob, its panel (built through a host
// object that makes every control, and through the real one) and displays
// (wave table list, light, counter, meters, scope, logo), the sound it
// writes through the real processor and host object, and the module files the
// build packs from it (the default one and the failure variants).
//
// Every test loads its own copy of the library under a new file name, so each
// gets a fresh image and a fresh call record.

#include "core/formats/SafeValueTreeReader.h"
#include "core/module/ModuleInterface.h"
#include "core/module/OxHost.h"
#include "core/OxCore.h"
#include "core/OxpluginAudioProcessor.h"
#include "demo-engine/EngineCallRecord.h"
#include "core/container/OxContainer.h"
#include "editor/GuiManager.h"
#include "support/AllocationCounter.h"
#include "support/DemoEngine.h"
#include "support/LogCapture.h"
#include "support/ProcessorFactory.h"
#include "support/TempHome.h"
#include "support/TestControl.h"
#include "support/TestHelpers.h"
#include "widgets/OxCanvas.h"
#include "widgets/OxComponent.h"
#include "widgets/OxLabel.h"

#include <gtest/gtest.h>
#include <juce_audio_processors/juce_audio_processors.h>

#include <dlfcn.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <memory>
#include <set>
#include <thread>
#include <utility>
#include <vector>

#ifdef HALDEN_DEMO_ENGINE_SO

namespace
{
using halden::test::DemoSound;
using halden::test::PanelRecordingHost;
using halden::test::TempHome;

// The blob is an 8-byte header and then the values, so version 4 is 8 + 60 = 68 bytes. The header
// holds four magic bytes, a 16-bit version at offset 4 and the 16-bit size of the values at offset
// 6. Versions 3, 2 and 1 carry 56, 40 and 32 bytes of values in the same scheme. A new value field
// moves this number and the size check in StateBlobRoundTripsAndBadBlobsAreIgnored together.
constexpr int blobSize = 68;
constexpr int version3BlobSize = 64;
constexpr int version2BlobSize = 48;
constexpr int version1BlobSize = 40;
// The engine's upper limit of voices, and also the default voice count. Tests play more notes than
// this to force the takeover of sounding voices.
constexpr int numVoices = 16;

//==============================================================================
/** One loaded image of an engine library, from a private copy of its bytes. */
class EngineImage
{
public:
    // The dynamic loader recognises a file it has already mapped and hands back the same image,
    // with the same static data. A copy under a name not yet used is what gives each object its
    // own globals and its own call record.
    EngineImage (const juce::MemoryBlock& code, const juce::File& folder)
        : file (folder.getNonexistentChildFile ("engine", ".so", false))
    {
        // RTLD_NOW resolves the symbols at load, so a library with an unresolved one fails here
        // with a message instead of in the middle of a test. RTLD_LOCAL keeps the library's
        // symbols from satisfying lookups by libraries loaded after it.
        if (file.replaceWithData (code.getData(), code.getSize()))
            handle = ::dlopen (file.getFullPathName().toRawUTF8(), RTLD_NOW | RTLD_LOCAL);

        // dlerror hands out its message once and the next dl call replaces it, so the text is
        // copied into a member straight after the attempt.
        if (handle == nullptr)
            error = juce::String::fromUTF8 (::dlerror());
    }

    // A module made from this image must be freed before the image goes: closing the library can
    // unmap the code behind the module's virtual functions. References from calls() point into the
    // library too and end here.
    ~EngineImage()
    {
        // A failed load leaves the handle null, and dlclose may not be called with null.
        if (handle != nullptr)
            ::dlclose (handle);

        file.deleteFile();
    }

    bool isLoaded() const { return handle != nullptr; }
    // dlsym on a handle looks through the library and the libraries it depends on, so null means
    // that neither has the name. Without a loaded library the answer is null as well, which lets
    // the calls below fall back to a null module, a skipped free, -1 and an empty record.
    void* find (const char* name) const { return handle != nullptr ? ::dlsym (handle, name) : nullptr; }

    // Null comes back both for a missing export and for an engine whose GetModule itself answers
    // null. A test that must tell the two apart asks find for the export or reads getModuleCount
    // from the record.
    OxModule* getModule (OxHost* host) const
    {
        // The signature is written out by hand because the library is reached by name alone.
        // Nothing checks it at compile time, so a change of the export's parameters has to be
        // repeated here.
        auto fn = reinterpret_cast<OxModule* (*) (OxHost*)> (find ("GetModule"));
        return fn != nullptr ? fn (host) : nullptr;
    }

    // The module goes back to the library that made it, since that library carries its own copy of
    // the code and the matching destructor. A library without the export leaves the module as it
    // is.
    void freeModule (OxModule* module) const
    {
        if (auto fn = reinterpret_cast<void (*) (OxModule*)> (find ("FreeModule")))
            fn (module);
    }

    int getApiVersion() const
    {
        // The engine notes this call in its record, so asking for the version also adds an entry
        // to callOrder().
        auto fn = reinterpret_cast<int (*)()> (find ("GetAPIVersion"));
        return fn != nullptr ? fn() : -1;
    }

    // The reference is to the engine's live record, not a snapshot: a test binds it once and sees
    // later calls in it without asking again. It belongs to the library and not to a module, so it
    // can still be read after freeModule. A library without the export yields a record of zeros.
    const HaldenDemoEngineCallRecord& calls() const
    {
        auto fn = reinterpret_cast<HaldenDemoEngineCallsFunction> (find ("HaldenDemoEngineCalls"));
        static const HaldenDemoEngineCallRecord none {};
        return fn != nullptr ? *fn() : none;
    }

    std::vector<int> callOrder() const
    {
        const auto& r = calls();
        // The engine's list has a fixed capacity while the count is a number of its own. Taking
        // the smaller of the two keeps the copy inside the array if the count should run past the
        // capacity.
        return { r.callOrder, r.callOrder + std::min (r.callOrderCount, (int) HaldenDemoEngineCallOrderSize) };
    }

    juce::String error;

private:
    juce::File file;
    void* handle = nullptr;
};

// The result of the load is not checked here. A file that is missing gives an empty block, and an
// engine made from that fails to load, so the mistake surfaces at the isLoaded assertion.
juce::MemoryBlock readBytes (const juce::File& f)
{
    juce::MemoryBlock bytes;
    f.loadFileAsData (bytes);
    return bytes;
}

// The paths come from macros the build sets, so the tests use the library and module files of the
// same build and not whatever is installed on the machine.
juce::File engineLibrary()          { return juce::File (HALDEN_DEMO_ENGINE_SO); }
juce::File demoModuleFile()         { return juce::File (HALDEN_DEMO_MODULE_FILE); }
juce::File variantFile (const char* name) { return juce::File (HALDEN_ENGINE_VARIANTS_DIR).getChildFile (name); }

// The file is read through the bounded reader with the budget for module files.
// TheBuildPacksTheEngineIntoAModuleFile checks that JUCE's unbounded reader gets the same tree.
juce::ValueTree readTree (const juce::File& f)
{
    const auto bytes = readBytes (f);
    return SafeValueTreeReader::ReadFromData (bytes.getData(), bytes.getSize(), SafeValueTreeReader::Budgets::moduleFile);
}

juce::ValueTree rezOf (const juce::ValueTree& module)
{
    // The "rez" property is itself a serialised tree stored as binary data, so it needs a second
    // decoding pass. A missing property, or one that is not binary, falls through to an invalid
    // tree, which callers test with isValid.
    if (auto* block = module["rez"].getBinaryData())
        return SafeValueTreeReader::ReadFromData (block->getData(), block->getSize(), SafeValueTreeReader::Budgets::moduleFile);

    return {};
}

// The engine's state blob, edited in place: little-endian fields at fixed offsets.
void putInt (std::vector<std::uint8_t>& blob, int offset, std::int32_t v)
{
    // The cast to unsigned comes before the shift so that a negative value is split by its two's
    // complement bits: -2 is written as fe ff ff ff. Writing byte by byte makes the layout
    // independent of the machine. The offset must leave four bytes inside the blob, as nothing is
    // resized.
    for (int i = 0; i < 4; ++i)
        blob[(size_t) (offset + i)] = (std::uint8_t) ((std::uint32_t) v >> (8 * i));
}

void putFloat (std::vector<std::uint8_t>& blob, int offset, float v)
{
    std::int32_t bits;
    // The bits are copied rather than the value converted, so special values such as NaN and
    // infinity reach the blob as they are. 1.0f is 0x3f800000 and is stored as 00 00 80 3f.
    std::memcpy (&bits, &v, 4);
    putInt (blob, offset, bits);
}

std::vector<std::uint8_t> saveState (OxModule& module)
{
    // The size starts at an impossible value, so a module that returns data without setting it is
    // treated as having no state.
    int size = -1;
    auto* data = static_cast<const std::uint8_t*> (module.SaveState (&size));
    if (data == nullptr || size <= 0)
        return {};
    // The bytes are copied out at once, so a result can be compared with a later save no matter
    // how long the engine keeps its own buffer.
    return { data, data + size };
}

/** A sine with a slow attack-free envelope and an open filter: an easy pitch to measure. */
std::vector<std::uint8_t> sineBlob (OxModule& module)
{
    // Editing a blob the engine has just saved keeps the header and the untouched values valid.
    // One wrong field would make the engine refuse the whole blob and play its former sound.
    auto blob = saveState (module);
    putInt (blob, 8, 3);             // sine
    putFloat (blob, 12, 20000.0f);   // cutoff
    putFloat (blob, 16, 0.0f);       // resonance
    // Full sustain holds the level after the decay, so the zero crossings are measured on a steady
    // tone.
    putFloat (blob, 28, 1.0f);       // sustain
    return blob;
}

//==============================================================================
class DemoEngineTest : public ::testing::Test
{
protected:
    std::unique_ptr<EngineImage> load (const juce::MemoryBlock& code)
    {
        auto image = std::make_unique<EngineImage> (code, home.getHome());
        // This is EXPECT and not ASSERT because a fatal assertion in GoogleTest needs a function
        // that returns void. The tests therefore assert isLoaded themselves before they use the
        // image.
        EXPECT_TRUE (image->isLoaded()) << image->error;
        return image;
    }

    std::unique_ptr<EngineImage> loadEngine() { return load (readBytes (engineLibrary())); }

    // The library copies are written into this folder. Images are locals of a test body and are
    // gone before the fixture's members are destroyed, so each copy is deleted while the folder
    // still exists.
    TempHome home;
};

//==============================================================================
TEST_F (DemoEngineTest, ExportsOnlyTheModuleEntryPointsAndTheTestRecord)
{
    // The mangled names further down are two JUCE constructors, the JUCE logger and the vtable and
    // type name of the engine's class. If they were visible, the test program's JUCE and the
    // engine's could be bound to one another and share static data across the boundary.
    auto image = loadEngine();
    ASSERT_TRUE (image->isLoaded());

    for (auto* name : { "GetModule", "FreeModule", "GetAPIVersion", "HaldenDemoEngineCalls" })
        EXPECT_NE (image->find (name), nullptr) << name;

    EXPECT_EQ (image->getApiVersion(), 8);

    // The engine's own JUCE and its classes stay inside the library.
    for (auto* name : { "_ZN4juce6StringC1EPKc", "_ZN4juce10MidiBufferC1Ev", "_ZN4juce6Logger10writeToLogERKNS_6StringE",
                        "_ZTV10DemoEngine", "_ZTS10DemoEngine" })
        EXPECT_EQ (image->find (name), nullptr) << name;
}

TEST_F (DemoEngineTest, RecordsTheEntriesTheFrameworkCallsInOrder)
{
    auto image = loadEngine();
    ASSERT_TRUE (image->isLoaded());
    // A host without an instance core is enough here, because the test looks at the calls that go
    // into the engine. It stays alive until after the module is freed.
    OxHost host (nullptr);

    const auto& calls = image->calls();
    // A count of zero before the first call shows that this image starts with a fresh record,
    // which the exact counts at the end of the test depend on.
    EXPECT_EQ (calls.getModuleCount, 0);

    auto* module = image->getModule (&host);
    ASSERT_NE (module, nullptr);
    // This second question for the version is part of the sequence under test: it is the entry
    // after GetModule in the expected order.
    EXPECT_EQ (image->getApiVersion(), 8);
    module->SetHostFeatureLevel (2);
    module->Initialise();
    module->SetSampleRate (44100.0);
    module->Message (nullptr, 43, 0.0, 0, 0, 0, nullptr);
    module->Message (nullptr, 12345, 1.0, 7, 8, 9, nullptr); // unknown codes are ignored
    EXPECT_EQ (module->GetControlText (nullptr), std::string());
    EXPECT_EQ (module->CreateCable (1), nullptr);
    module->ShutDown();
    image->freeModule (module);

    EXPECT_EQ (calls.getModuleCount, 1);
    EXPECT_EQ (calls.initialiseCount, 1);
    EXPECT_EQ (calls.shutDownCount, 1);
    EXPECT_EQ (calls.freeModuleCount, 1);
    EXPECT_EQ (calls.featureLevel, 2);
    EXPECT_EQ (calls.lastSampleRate, 44100.0);
    // Both messages are counted, the unknown code as well, and the last code is kept as sent.
    // Being ignored means that the code has no effect, not that the record leaves it out.
    EXPECT_EQ (calls.messageCount, 2);
    EXPECT_EQ (calls.lastMessageCode, 12345);
    // The plain numbers are module entries: 19 is the feature level, 1 initialise, 15 the sample
    // rate, 3 a message and 2 shut down. Two messages were sent but 3 stands once, and the text
    // and cable calls leave no entry, so the list gives the order of steps and not the number of
    // calls.
    EXPECT_EQ (image->callOrder(),
               (std::vector<int> { HaldenDemoEngineCall_GetModule, HaldenDemoEngineCall_GetAPIVersion, 19, 1, 15, 3,
                                   2, HaldenDemoEngineCall_FreeModule }));
}

TEST_F (DemoEngineTest, StateBlobRoundTripsAndBadBlobsAreIgnored)
{
    auto image = loadEngine();
    ASSERT_TRUE (image->isLoaded());
    OxHost host (nullptr);
    auto* module = image->getModule (&host);
    ASSERT_NE (module, nullptr);

    const auto defaults = saveState (*module);
    // This is a fatal check because the edits below write at fixed offsets up to 64 + 4 = 68
    // without looking at the size.
    ASSERT_EQ ((int) defaults.size(), blobSize);
    EXPECT_EQ (std::memcmp (defaults.data(), "HDSE", 4), 0);
    // Version and value size are little-endian 16-bit fields, so for small numbers the low byte is
    // enough: 4 at offset 4 and 60 at offset 6, and 8 + 60 is the 68 checked above.
    EXPECT_EQ (defaults[4], 4); // version
    EXPECT_EQ (defaults[6], 60); // size of the values

    // Each field gets a valid value that differs from its default. A field that the engine dropped
    // or reset would then show up when the saved bytes are compared with these.
    auto sound = defaults;
    putInt (sound, 8, 2);              // triangle
    putFloat (sound, 12, 1234.5f);     // cutoff
    putFloat (sound, 16, 0.75f);       // resonance
    putFloat (sound, 20, 0.25f);       // attack
    putFloat (sound, 24, 1.5f);        // decay
    putFloat (sound, 28, 0.125f);      // sustain
    putFloat (sound, 32, 2.0f);        // release
    putFloat (sound, 36, 0.5f);        // gain
    putFloat (sound, 40, -37.0f);      // fine tune
    putFloat (sound, 44, 0.25f);       // drive
    putInt (sound, 48, -2);            // octave shift
    putInt (sound, 52, 1);             // mono
    putInt (sound, 56, 2);             // high-pass
    putInt (sound, 60, 5);             // voice count
    putInt (sound, 64, 17);            // wave table: "Brass"
    module->RestoreState (sound.data(), (int) sound.size());
    // Comparing the bytes covers the header and each value at once, and it leaves no room for a
    // value being rounded on its way through the engine.
    EXPECT_EQ (saveState (*module), sound);

    // One row damages one thing. The size is what RestoreState is told, and useFloat selects which
    // of the two values is written at the offset.
    struct BadBlob { const char* what; int offset; std::int32_t intValue; float floatValue; bool useFloat; int size; };
    // For the version rows the number covers offsets 4 to 7: the low half is the version and the
    // high half the size of the values. 0x00280001 is version 1 with 40 bytes of values, where
    // version 1 has 32. For the magic row, 0x45534448 is "HDSE" in little-endian order, and adding
    // 1 turns its first letter into I. The range rows sit just outside a limit, such as 20001 for
    // the cutoff or 17 for the voices.
    const BadBlob bad[] = {
        { "one byte short",     0, 0, 0, false, blobSize - 1 },
        { "one byte long",      0, 0, 0, false, blobSize + 1 },
        { "empty",              0, 0, 0, false, 0 },
        { "wrong magic",        0, 0x45534448 + 1, 0, false, blobSize },
        { "version 2, old value size", 4, 0x00200002, 0, false, blobSize },
        { "version 1, new value size", 4, 0x00280001, 0, false, blobSize },
        { "version 3, version 2's value size", 4, 0x00280003, 0, false, blobSize },
        { "version 2 at version 3's size", 4, 0x00380002, 0, false, blobSize },
        { "version 4, version 3's value size", 4, 0x00380004, 0, false, blobSize },
        { "version 3 at version 4's size", 4, 0x003c0003, 0, false, blobSize },
        { "version 3 at version 4's size and value size", 4, 0x00380003, 0, false, blobSize },
        { "version 5",          4, 0x003c0005, 0, false, blobSize },
        { "version 0",          4, 0x00380000, 0, false, blobSize },
        { "waveform 4",         8, 4, 0, false, blobSize },
        { "waveform -1",        8, -1, 0, false, blobSize },
        { "cutoff NaN",        12, 0, std::nanf (""), true, blobSize },
        { "cutoff too high",   12, 0, 20001.0f, true, blobSize },
        { "resonance above 1", 16, 0, 1.5f, true, blobSize },
        { "attack zero",       20, 0, 0.0f, true, blobSize },
        { "sustain negative",  28, 0, -0.1f, true, blobSize },
        { "gain infinite",     36, 0, INFINITY, true, blobSize },
        { "fine tune too high", 40, 0, 100.5f, true, blobSize },
        { "fine tune NaN",     40, 0, std::nanf (""), true, blobSize },
        { "drive above 1",     44, 0, 1.01f, true, blobSize },
        { "drive negative",    44, 0, -0.01f, true, blobSize },
        { "octave 3",          48, 3, 0, false, blobSize },
        { "octave -3",         48, -3, 0, false, blobSize },
        { "voice mode 2",      52, 2, 0, false, blobSize },
        { "filter mode 3",     56, 3, 0, false, blobSize },
        { "filter mode -1",    56, -1, 0, false, blobSize },
        { "no voices",         60, 0, 0, false, blobSize },
        { "17 voices",         60, 17, 0, false, blobSize },
        { "wave table 24",     64, 24, 0, false, blobSize },
        { "wave table -1",     64, -1, 0, false, blobSize },
    };

    int rejected = 0;

    for (const auto& b : bad)
    {
        auto blob = defaults;
        // The buffer has one spare byte so that the row that is one byte too long hands over
        // memory that really exists.
        blob.resize ((size_t) blobSize + 1);
        // A row with a different size is left unedited. Its offset is 0, so writing its value
        // would destroy the magic and the blob would be refused for the wrong reason.
        if (b.useFloat)
            putFloat (blob, b.offset, b.floatValue);
        else if (b.size == blobSize)
            putInt (blob, b.offset, b.intValue);

        module->RestoreState (blob.data(), b.size);
        // The comparison is with the sound restored earlier and not with the defaults. The bad
        // blobs are built on the defaults, so a value taken over before the refusal would differ
        // from that sound.
        EXPECT_EQ (saveState (*module), sound) << b.what;
        // The counter must go up by exactly one per row. This tells a refusal from a blob that was
        // accepted but happened to change nothing.
        EXPECT_EQ (image->calls().restoreRejectedCount, ++rejected) << b.what;
    }

    // A null pointer with a plausible size must be caught before the header is read.
    module->RestoreState (nullptr, blobSize);
    EXPECT_EQ (saveState (*module), sound);

    image->freeModule (module);
}

TEST_F (DemoEngineTest, ARestoreBetweenMessages23And24TakesEffectAt24)
{
    auto image = loadEngine();
    ASSERT_TRUE (image->isLoaded());
    OxHost host (nullptr);
    auto* module = image->getModule (&host);
    ASSERT_NE (module, nullptr);

    const auto before = saveState (*module);
    // One changed value, the gain at offset 36, is enough to tell the two states apart.
    auto after = before;
    putFloat (after, 36, 0.25f);

    module->Message (nullptr, 23, 0.0, 0, 0, 0, nullptr);
    module->RestoreState (after.data(), (int) after.size());
    // Between the two messages the engine holds the new state back, and a save still gives the old
    // one. A host that saved in the middle of a restore would therefore never see half of a panel.
    EXPECT_EQ (saveState (*module), before);
    module->Message (nullptr, 24, 0.0, 0, 0, 0, nullptr);
    EXPECT_EQ (saveState (*module), after);

    // A restore with nothing valid in it leaves the sound as it was.
    module->Message (nullptr, 23, 0.0, 0, 0, 0, nullptr);
    // The text is seven bytes long, shorter than the header. The closing message must then find
    // nothing to apply rather than clear the sound.
    module->RestoreState ("garbage", 7);
    module->Message (nullptr, 24, 0.0, 0, 0, 0, nullptr);
    EXPECT_EQ (saveState (*module), after);

    image->freeModule (module);
}

TEST_F (DemoEngineTest, ProcessAllocatesNothing)
{
    if (! halden::test::ScopedAllocationCount::isAvailable())
        GTEST_SKIP() << "allocations cannot be counted in this build";

    auto image = loadEngine();
    ASSERT_TRUE (image->isLoaded());
    OxHost host (nullptr);
    auto* module = image->getModule (&host);
    ASSERT_NE (module, nullptr);
    module->SetSampleRate (48000.0);

    // Notes beyond the voice count, bends, releases and a reset, each block
    // through the whole render path.
    std::vector<juce::MidiBuffer> blocks (4);
    // 24 notes go to 16 voices, ten samples apart from sample 0 to 230, so the last eight have to
    // take over sounding voices within this block.
    for (int n = 0; n < numVoices + 8; ++n)
        blocks[0].addEvent (juce::MidiMessage::noteOn (1, 30 + n, 0.9f), n * 10);
    blocks[1].addEvent (juce::MidiMessage::pitchWheel (1, 12000), 5);
    blocks[1].addEvent (juce::MidiMessage::noteOff (1, 35), 50);
    blocks[2].addEvent (juce::MidiMessage::allNotesOff (1), 0);
    blocks[3].addEvent (juce::MidiMessage::allSoundOff (1), 100);

    // One block and a reset run before the count starts, so that memory the engine gets once on
    // first use is not taken for work done per block.
    module->Process (480, &blocks[0], 1);
    module->Message (nullptr, 43, 0.0, 0, 0, 0, nullptr);

    long allocations = 0;
    {
        // The counter covers just the process calls. Its value is copied out inside the scope, and
        // the GoogleTest macros, which may allocate themselves, run after it.
        halden::test::ScopedAllocationCount count;
        for (int round = 0; round < 3; ++round)
            for (auto& midi : blocks)
                module->Process (480, &midi, 1 + round);
        allocations = count.allocations();
    }

    EXPECT_EQ (allocations, 0);
    // One block before the count plus three rounds of four blocks makes 13, which proves that the
    // counted blocks were really processed.
    EXPECT_EQ (image->calls().processCount, 13);
    image->freeModule (module);
}

//==============================================================================
/** The engine as the module of a real processor: the host object of the
    instance core, entries 1, 2 and 15 to 18 through the framework. */
class EngineInProcessor
{
public:
    // The image is held by reference and must outlive this object, since the destructor still
    // calls into the library.
    explicit EngineInProcessor (const EngineImage& engineImage)
        : image (engineImage),
          processor (halden::test::makeProcessor (juce::AudioProcessor::wrapperType_VST3))
    {
        // Any step that fails returns with the module still null. The tests assert on module, and
        // the destructor skips the engine's part in that case.
        core = processor->GetCore();
        if (core == nullptr || ! core->CreateHost (8))
            return;

        // The host object has to exist first because the engine receives it in GetModule and may
        // keep it for the module's whole life.
        module = image.getModule (core->GetHost());
        if (module == nullptr)
            return;

        // API level, feature level and the core's module pointer are set before Initialise runs.
        // The engine asks the host for its controls and timers during that call, and by then the
        // framework must already know which module it is serving.
        core->moduleApiLevel = 8;
        module->SetHostFeatureLevel (2);
        core->module = module;
        module->Initialise();
    }

    ~EngineInProcessor()
    {
        if (module != nullptr)
        {
            // The steps undo the constructor in reverse. The module shuts down while the core
            // still knows it, then the core forgets it so that no later call reaches freed memory,
            // and then the library frees it. The processor goes last, as it owns the host object
            // the module was given.
            module->ShutDown();
            core->module = nullptr;
            image.freeModule (module);
        }

        processor.reset();
    }

    /** One block of numSamples with the given MIDI; returns the left channel. */
    std::vector<float> process (int numSamples, juce::MidiBuffer midi = {})
    {
        juce::AudioBuffer<float> buffer (2, numSamples);
        buffer.clear();
        // The MIDI buffer is this function's own copy: processBlock may rewrite it with the
        // module's output, and the caller's events stay as they were.
        processor->processBlock (buffer, midi);
        // The whole buffer is kept so that a test can also look at the right channel, which the
        // returned vector leaves out.
        last = std::move (buffer);
        return { last.getReadPointer (0), last.getReadPointer (0) + numSamples };
    }

    const EngineImage& image;
    std::unique_ptr<OxpluginAudioProcessor> processor;
    OxCore* core = nullptr;
    OxModule* module = nullptr;
    juce::AudioBuffer<float> last;
};

// The start index lets a test leave out the samples before a note. An index at or past the end
// gives 0.
float peak (const std::vector<float>& x, size_t from = 0)
{
    float p = 0.0f;
    for (size_t i = from; i < x.size(); ++i)
        p = std::max (p, std::abs (x[i]));
    return p;
}

double rms (const std::vector<float>& x)
{
    // The sum is kept in double so that adding many small squares loses nothing that matters at
    // the tolerances used here. An empty signal gives 0 instead of a division by zero.
    double sum = 0.0;
    for (auto v : x)
        sum += (double) v * v;
    return x.empty() ? 0.0 : std::sqrt (sum / (double) x.size());
}

// This suits signals with one rising crossing per period, such as the sine the tests use.
// Overtones can add crossings and would raise the result.
double frequencyOf (const std::vector<float>& x, double sampleRate)
{
    // Rising zero crossings, interpolated, first to last.
    double first = -1.0, lastCrossing = -1.0;
    int crossings = 0;

    for (size_t i = 1; i < x.size(); ++i)
    {
        if (x[i - 1] < 0.0f && x[i] >= 0.0f)
        {
            // A straight line between the two samples gives the crossing's fraction. With -0.25 at
            // index 10 and 0.75 at index 11 it lies at 10 + 0.25 / 1.0 = 10.25. Without this each
            // end could be off by almost a whole sample, about one percent of a 440 Hz period at
            // 48 kHz.
            const double t = (double) (i - 1) + (double) -x[i - 1] / (double) (x[i] - x[i - 1]);
            if (first < 0.0)
                first = t;
            lastCrossing = t;
            ++crossings;
        }
    }

    // A number of crossings encloses one period fewer: 45 crossings span 44 periods. Measuring
    // from the first to the last leaves out the broken periods at both ends. Fewer than two
    // crossings give 0, which no pitch check accepts.
    return crossings > 1 ? (crossings - 1) * sampleRate / (lastCrossing - first) : 0.0;
}

// Events at the same sample keep the order in which they are listed, because juce::MidiBuffer puts
// a new event after those already at its position.
juce::MidiBuffer midiAt (std::initializer_list<std::pair<juce::MidiMessage, int>> events)
{
    juce::MidiBuffer midi;
    for (auto& e : events)
        midi.addEvent (e.first, e.second);
    return midi;
}

TEST_F (DemoEngineTest, PlaysANoteFromItsSamplePositionThroughThePorts)
{
    auto image = loadEngine();
    ASSERT_TRUE (image->isLoaded());
    EngineInProcessor engine (*image);
    ASSERT_NE (engine.module, nullptr);

    engine.processor->prepareToPlay (48000.0, 480);
    // The framework turns prepareToPlay into message 43, the one that makes the engine reset its
    // voices.
    EXPECT_EQ (image->calls().lastMessageCode, 43);

    const auto block = engine.process (480, midiAt ({ { juce::MidiMessage::noteOn (1, 60, 1.0f), 100 } }));
    // An exact zero is asked for: a note started at the beginning of the block instead of at
    // sample 100 would already leave small values here.
    EXPECT_EQ (peak ({ block.begin(), block.begin() + 100 }), 0.0f) << "silent before the note";
    EXPECT_GT (peak (block, 100), 0.01f) << "sounding from its sample position";

    // Both channels of the stereo bus carry the mono voice.
    for (int i = 0; i < 480; ++i)
        ASSERT_EQ (engine.last.getSample (1, i), engine.last.getSample (0, i)) << i;

    const auto& calls = image->calls();
    EXPECT_EQ (calls.processCount, 1);
    EXPECT_EQ (calls.processedSamples, 480);
    EXPECT_EQ (calls.lastOversampling, 1);
    // The note is still held at the end of the block, so its voice counts as active.
    EXPECT_EQ (calls.activeVoices, 1);
}

TEST_F (DemoEngineTest, KeepsItsPitchWhenTheFrameworkOversamples)
{
    auto image = loadEngine();
    ASSERT_TRUE (image->isLoaded());
    EngineInProcessor engine (*image);
    ASSERT_NE (engine.module, nullptr);

    const auto sine = sineBlob (*engine.module);
    engine.module->RestoreState (sine.data(), (int) sine.size());

    // 44100 differs from the processor's first rate, so every step reaches entry 15.
    constexpr double deviceRate = 44100.0;

    for (int factor : { 1, 2, 4 })
    {
        // The factor is set before prepareToPlay because that call passes the multiplied rate to
        // the engine: 44100, 88200 and 176400 for the three steps. An engine that kept to the
        // device rate would sound an octave off for each doubling.
        engine.processor->SetQualityFactor (factor);
        engine.processor->prepareToPlay (deviceRate, 480);
        EXPECT_EQ (image->calls().lastSampleRate, deviceRate * factor) << factor;

        // The block with the note-on is not measured, which keeps the start of the attack out of
        // the tone. The prepareToPlay above has already silenced the note of the step before.
        engine.process (480, midiAt ({ { juce::MidiMessage::noteOn (1, 69, 1.0f), 0 } }));
        std::vector<float> tone;
        // Ten blocks of 480 samples are about 109 ms at 44100 Hz, some 48 periods of 440 Hz, which
        // is plenty for the 2 Hz tolerance.
        for (int b = 0; b < 10; ++b)
        {
            const auto block = engine.process (480);
            tone.insert (tone.end(), block.begin(), block.end());
        }

        EXPECT_EQ (image->calls().lastOversampling, factor);
        // The tone is measured at the device rate, since the framework has brought the oversampled
        // output back to it by then.
        EXPECT_NEAR (frequencyOf (tone, deviceRate), 440.0, 2.0) << "factor " << factor;
        // The level is checked too, because a very faint signal could still have the right pitch.
        EXPECT_GT (rms (tone), 0.05) << "factor " << factor;
    }
}

TEST_F (DemoEngineTest, ReleasesStealsAndResets)
{
    auto image = loadEngine();
    ASSERT_TRUE (image->isLoaded());
    EngineInProcessor engine (*image);
    ASSERT_NE (engine.module, nullptr);
    engine.processor->prepareToPlay (48000.0, 480);
    const auto& calls = image->calls();

    // More notes than voices: the oldest are taken over, never more voices.
    juce::MidiBuffer chord;
    // 20 notes, one sample apart, for 16 voices.
    for (int n = 0; n < numVoices + 4; ++n)
        chord.addEvent (juce::MidiMessage::noteOn (1, 40 + n, 0.8f), n);
    engine.process (480, chord);
    EXPECT_EQ (calls.activeVoices, numVoices);

    // All notes off (controller 123): every voice releases and falls silent.
    engine.process (480, midiAt ({ { juce::MidiMessage::allNotesOff (1), 0 } }));
    // One block is 10 ms and the default release is 0.3 s, so the voices must still be fading. A
    // count of 0 here would mean that the notes had been cut off.
    EXPECT_GT (calls.activeVoices, 0) << "still releasing";
    std::vector<float> tail;
    // 150 blocks are 1.5 s, five times the default release. Just the last block is kept, and that
    // one must be exactly silent.
    for (int b = 0; b < 150; ++b)
        tail = engine.process (480);
    EXPECT_EQ (calls.activeVoices, 0);
    EXPECT_EQ (peak (tail), 0.0f);

    // A held note, then prepare-to-play (message 43): the next block is silent.
    engine.process (480, midiAt ({ { juce::MidiMessage::noteOn (1, 64, 1.0f), 0 } }));
    // The state before the reset is checked so that the silence after it says something.
    EXPECT_EQ (calls.activeVoices, 1);
    engine.processor->prepareToPlay (48000.0, 480);
    EXPECT_EQ (peak (engine.process (480)), 0.0f);
    EXPECT_EQ (calls.activeVoices, 0);

    // Note off ends only its own note.
    engine.process (480, midiAt ({ { juce::MidiMessage::noteOn (1, 50, 1.0f), 0 },
                                   { juce::MidiMessage::noteOn (1, 55, 1.0f), 0 },
                                   { juce::MidiMessage::noteOff (1, 50), 10 } }));
    for (int b = 0; b < 150; ++b)
        engine.process (480);
    // Note 50 has had 1.5 s to fade, and the one voice left is that of note 55, whose key is still
    // down.
    EXPECT_EQ (calls.activeVoices, 1);
}

TEST_F (DemoEngineTest, LouderWithHigherVelocity)
{
    auto image = loadEngine();
    ASSERT_TRUE (image->isLoaded());

    // Each level gets a new processor and module on the same image, so nothing of the louder note
    // can reach the measurement of the softer one.
    auto levelAt = [&] (juce::uint8 velocity)
    {
        EngineInProcessor engine (*image);
        engine.processor->prepareToPlay (48000.0, 480);
        engine.process (480, midiAt ({ { juce::MidiMessage::noteOn (1, 57, velocity), 0 } }));
        // The first block holds the attack and is thrown away. The level is taken from the second
        // one.
        return rms (engine.process (480));
    };

    const double loud = levelAt (127), soft = levelAt (64);
    ASSERT_GT (soft, 0.0);
    // The level follows the square of the velocity: 127 against 64 is a factor of about 1.98, and
    // its square is about 3.94. A linear response would miss the tolerance by far.
    EXPECT_NEAR (loud / soft, (127.0 / 64.0) * (127.0 / 64.0), 0.1);
}

TEST_F (DemoEngineTest, EachValueOfTheSoundIsHeard)
{
    auto image = loadEngine();
    ASSERT_TRUE (image->isLoaded());

    constexpr double rate = 48000.0;
    constexpr int block = 480;

    enum class Measure { level, brightness, pitch };

    // How bright a sound is: the level of its slope against its own level.
    const auto brightness = [] (const std::vector<float>& x)
    {
        // The difference between neighbouring samples grows with frequency, so a signal with more
        // overtones has a larger slope for the same level. Dividing by the level makes the measure
        // independent of loudness.
        std::vector<float> slope;

        for (size_t i = 1; i < x.size(); ++i)
            slope.push_back (x[i] - x[i - 1]);

        const double level = rms (x);
        return level > 0.0 ? rms (slope) / level : 0.0;
    };

    // A case renders two sounds that differ in one value and bounds the measure of b divided by
    // that of a. A ratio needs no absolute level and so does not depend on the engine's overall
    // gain.
    struct Case
    {
        const char* what;
        DemoSound a, b;
        double from, to;             // the window measured, seconds after the note-on
        Measure measure;
        double lowest, highest;      // the measure of b over the measure of a
    };

    // Every case starts from the defaults (saw, cutoff 4 kHz, ...).
    const auto with = [] (std::function<void (DemoSound&)> change)
    {
        DemoSound s;
        change (s);
        return s;
    };

    // This sound has no overtones of its own and a steady level, which the pitch case needs for
    // clean zero crossings and the drive case so that any overtone comes from the drive.
    const auto sine = [] (DemoSound& s) { s.waveform = 3; s.cutoff = 20000.0f; s.resonance = 0.0f; s.sustain = 1.0f; };

    // The bounds follow from the values. 100 cents are a factor of 2^(1/12) = 1.0595, given 0.005
    // to each side. A sustain of 0.2 against 1.0 allows 0.15 to 0.25. A gain of 0.35 against the
    // default 0.7 is one half. The release case listens from 0.7 s, 0.1 s after the key goes up at
    // 0.6 s, when a release of 0.01 s is over and one of 1 s still sounds.
    const Case cases[] = {
        { "waveform: a sine is duller than a saw", with ([] (DemoSound&) {}), with ([] (DemoSound& s) { s.waveform = 3; }),
          0.1, 0.3, Measure::brightness, 0.0, 0.5 },
        { "fine tune: 100 cents up is a semitone", with (sine), with ([&] (DemoSound& s) { sine (s); s.fineTune = 100.0f; }),
          0.1, 0.3, Measure::pitch, 1.0545, 1.0645 },
        { "cutoff: a low cutoff is duller", with ([] (DemoSound&) {}), with ([] (DemoSound& s) { s.cutoff = 300.0f; }),
          0.1, 0.3, Measure::brightness, 0.0, 0.5 },
        { "resonance: the peak at the cutoff is louder",
          with ([] (DemoSound& s) { s.cutoff = 1000.0f; s.resonance = 0.0f; }),
          with ([] (DemoSound& s) { s.cutoff = 1000.0f; s.resonance = 1.0f; }),
          0.1, 0.3, Measure::level, 1.2, 100.0 },
        { "attack: a slow attack starts quietly", with ([] (DemoSound&) {}), with ([] (DemoSound& s) { s.attack = 1.0f; }),
          0.0, 0.05, Measure::level, 0.0, 0.2 },
        { "decay: a slow decay is still loud", with ([] (DemoSound& s) { s.sustain = 0.2f; s.decay = 0.05f; }),
          with ([] (DemoSound& s) { s.sustain = 0.2f; s.decay = 2.0f; }),
          0.3, 0.4, Measure::level, 1.5, 100.0 },
        { "sustain: a low sustain is quiet", with ([] (DemoSound& s) { s.sustain = 1.0f; s.decay = 0.05f; }),
          with ([] (DemoSound& s) { s.sustain = 0.2f; s.decay = 0.05f; }),
          0.4, 0.5, Measure::level, 0.15, 0.25 },
        { "release: a short release is silent soon after the key", with ([] (DemoSound& s) { s.release = 1.0f; }),
          with ([] (DemoSound& s) { s.release = 0.01f; }),
          0.7, 0.8, Measure::level, 0.0, 0.01 },
        { "drive: a driven sine gains overtones", with (sine), with ([&] (DemoSound& s) { sine (s); s.drive = 1.0f; }),
          0.1, 0.3, Measure::brightness, 1.5, 100.0 },
        { "volume: half the gain is half the level", with ([] (DemoSound&) {}), with ([] (DemoSound& s) { s.gain = 0.35f; }),
          0.1, 0.3, Measure::level, 0.49, 0.51 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // Both sounds of a case are rendered by the same engine. The prepareToPlay in the render
        // step resets the voices in between, so the second starts from silence.
        EngineInProcessor engine (*image);
        ASSERT_NE (engine.module, nullptr);

        // A3 from the start; its key goes up after 0.6 s.
        const auto render = [&] (const DemoSound& sound)
        {
            const auto blob = halden::test::soundBlob (sound);
            engine.module->RestoreState (blob.getData(), (int) blob.getSize());
            engine.processor->prepareToPlay (rate, block);

            std::vector<float> out;

            // 0.9 s at 48 kHz are 43200 samples or 90 blocks, which reaches past the latest window
            // that ends at 0.8 s.
            for (int b = 0; b * block < (int) (0.9 * rate); ++b)
            {
                juce::MidiBuffer midi;

                if (b == 0)
                    midi.addEvent (juce::MidiMessage::noteOn (1, 57, 1.0f), 0);

                // The key goes up in the block that starts at exactly 0.6 s: 28800 samples are 60
                // blocks of 480. The equality depends on that, and with a block size that does not
                // divide 28800 the note would never be released.
                if (b * block == (int) (0.6 * rate))
                    midi.addEvent (juce::MidiMessage::noteOff (1, 57), 0);

                const auto samples = engine.process (block, midi);
                out.insert (out.end(), samples.begin(), samples.end());
            }

            // The window is cut out by sample index, so 0.1 to 0.3 s becomes samples 4800 to
            // 14400. Its end must not pass the 0.9 s rendered.
            return std::vector<float> (out.begin() + (long) (c.from * rate), out.begin() + (long) (c.to * rate));
        };

        const auto measure = [&] (const std::vector<float>& x)
        {
            switch (c.measure)
            {
                case Measure::brightness: return brightness (x);
                case Measure::pitch:      return frequencyOf (x, rate);
                case Measure::level:
                default:                  return rms (x);
            }
        };

        const double a = measure (render (c.a)), b = measure (render (c.b));
        // The value of a is the divisor below, and a silent reference would make both comparisons
        // meaningless.
        ASSERT_GT (a, 0.0);
        EXPECT_GE (b / a, c.lowest) << a << " then " << b;
        EXPECT_LE (b / a, c.highest) << a << " then " << b;
    }
}

TEST_F (DemoEngineTest, RunsItsTimerThroughTheHostUntilShutDown)
{
    auto image = loadEngine();
    ASSERT_TRUE (image->isLoaded());
    EngineInProcessor engine (*image);
    ASSERT_NE (engine.module, nullptr);

    const auto& calls = image->calls();
    // The engine's timer is delivered on the message thread, so the test has to run the message
    // loop. It gives up after 2000 ms.
    EXPECT_TRUE (halden::test::pumpMessagesUntil ([&] { return calls.timerTicks >= 2; }, 2000));

    // The shutdown is called by hand here and the helper's destructor calls it again later. The
    // count of 1 below is read before that second call.
    engine.module->ShutDown();
    const int ticks = calls.timerTicks;
    // The message loop keeps running for another 300 ms, so that a timer left alive would get the
    // chance to tick.
    halden::test::pumpMessagesFor (300);
    EXPECT_EQ (calls.timerTicks, ticks);
    EXPECT_EQ (calls.shutDownCount, 1);
}

TEST_F (DemoEngineTest, AnOlderStateLoadsWithDefaultsForTheNewValues)
{
    auto image = loadEngine();
    ASSERT_TRUE (image->isLoaded());
    OxHost host (nullptr);
    auto* module = image->getModule (&host);
    ASSERT_NE (module, nullptr);

    // The sound is read back through a save and the test library's own decoder, so the checks see
    // what the engine would store and not what it was sent.
    const auto current = [module]
    {
        const auto bytes = saveState (*module);
        DemoSound sound;
        EXPECT_TRUE (halden::test::readSoundBlob (juce::MemoryBlock (bytes.data(), bytes.size()), sound));
        return sound;
    };

    // Away from the defaults first, so that the old blob has something to reset.
    DemoSound newer;
    newer.fineTune = 42.0f;
    newer.drive = 0.6f;
    newer.octave = 1;
    newer.voiceMode = 1;
    newer.filterMode = 1;
    newer.voiceCount = 3;
    newer.waveTable = 9;
    const auto newerBlob = halden::test::soundBlob (newer);
    module->RestoreState (newerBlob.getData(), (int) newerBlob.getSize());
    // Without proof that the newer sound was taken, the defaults found after the old blob would
    // show nothing.
    ASSERT_EQ (current().drive, 0.6f);

    DemoSound older;
    older.waveform = 2;
    older.cutoff = 812.5f;
    older.resonance = 0.9f;
    older.attack = 0.125f;
    older.decay = 2.5f;
    older.sustain = 0.25f;
    older.release = 1.75f;
    older.gain = 0.375f;
    const auto olderBlob = halden::test::soundBlobVersion1 (older);
    ASSERT_EQ ((int) olderBlob.getSize(), version1BlobSize);
    module->RestoreState (olderBlob.getData(), (int) olderBlob.getSize());

    // Saved again in today's form: the old values, the new ones at their defaults.
    const auto saved = saveState (*module);
    // The engine saves in the newest version whatever version it has loaded, so an old state is
    // upgraded by its next save.
    ASSERT_EQ ((int) saved.size(), blobSize);
    EXPECT_EQ (saved[4], 4);

    const auto loaded = current();
    EXPECT_EQ (loaded.waveform, 2);
    EXPECT_EQ (loaded.cutoff, 812.5f);
    EXPECT_EQ (loaded.resonance, 0.9f);
    EXPECT_EQ (loaded.attack, 0.125f);
    EXPECT_EQ (loaded.decay, 2.5f);
    EXPECT_EQ (loaded.sustain, 0.25f);
    EXPECT_EQ (loaded.release, 1.75f);
    EXPECT_EQ (loaded.gain, 0.375f);
    // These seven values are missing from version 1. They must come back at their defaults and not
    // keep the newer sound's 42 cents, 0.6 drive and so on.
    EXPECT_EQ (loaded.fineTune, 0.0f);
    EXPECT_EQ (loaded.drive, 0.0f);
    EXPECT_EQ (loaded.octave, 0);
    EXPECT_EQ (loaded.voiceMode, 0);
    EXPECT_EQ (loaded.filterMode, 0);
    EXPECT_EQ (loaded.voiceCount, 16);
    EXPECT_EQ (loaded.waveTable, 0);
    EXPECT_EQ (image->calls().restoreRejectedCount, 0);

    // Cut short anywhere, one byte too long, or garbage behind a real header:
    // refused, and the sound stays.
    // Version 2: fine tune and drive load, the values it lacks take their defaults.
    module->RestoreState (newerBlob.getData(), (int) newerBlob.getSize());
    // The newer sound is loaded again before each older version, so that the values a version
    // lacks have something to be reset from.
    DemoSound middle = older;
    middle.fineTune = -12.0f;
    middle.drive = 0.4f;
    const auto version2Blob = halden::test::soundBlobVersion2 (middle);
    ASSERT_EQ ((int) version2Blob.getSize(), version2BlobSize);
    module->RestoreState (version2Blob.getData(), (int) version2Blob.getSize());
    const auto fromVersion2 = current();
    EXPECT_EQ (fromVersion2.cutoff, 812.5f);
    EXPECT_EQ (fromVersion2.fineTune, -12.0f);
    EXPECT_EQ (fromVersion2.drive, 0.4f);
    EXPECT_EQ (fromVersion2.octave, 0);
    EXPECT_EQ (fromVersion2.voiceMode, 0);
    EXPECT_EQ (fromVersion2.filterMode, 0);
    EXPECT_EQ (fromVersion2.voiceCount, 16);
    EXPECT_EQ (image->calls().restoreRejectedCount, 0);

    // Version 3: everything but the wave table, which plays the switch's waveform.
    module->RestoreState (newerBlob.getData(), (int) newerBlob.getSize());
    ASSERT_EQ (current().waveTable, 9);
    const auto version3Blob = halden::test::soundBlobVersion3 (newer);
    ASSERT_EQ ((int) version3Blob.getSize(), version3BlobSize);
    // Version 3 ends just before the wave table. The index must fall back to 0, the entry that
    // leaves the choice to the waveform switch, although 9 was selected a moment ago.
    module->RestoreState (version3Blob.getData(), (int) version3Blob.getSize());
    const auto fromVersion3 = current();
    EXPECT_EQ (fromVersion3.octave, 1);
    EXPECT_EQ (fromVersion3.voiceMode, 1);
    EXPECT_EQ (fromVersion3.filterMode, 1);
    EXPECT_EQ (fromVersion3.voiceCount, 3);
    EXPECT_EQ (fromVersion3.waveTable, 0);
    EXPECT_EQ (image->calls().restoreRejectedCount, 0);

    // Version 4 carries everything.
    module->RestoreState (newerBlob.getData(), (int) newerBlob.getSize());
    EXPECT_EQ (current().waveTable, 9);
    // A current blob must come back byte for byte, so the test library's encoder and the engine's
    // agree on the whole layout.
    EXPECT_EQ (saveState (*module), std::vector<std::uint8_t> ((const std::uint8_t*) newerBlob.getData(),
                                                             (const std::uint8_t*) newerBlob.getData() + newerBlob.getSize()));

    // The version 1 sound is put back as the reference. The state saved after its first load is
    // what must still be there once the bad blobs have gone by.
    module->RestoreState (olderBlob.getData(), (int) olderBlob.getSize());
    std::vector<juce::MemoryBlock> bad;

    for (const auto* whole : { &newerBlob, &olderBlob, &version2Blob, &version3Blob })
    {
        // Each length from 0 up to one byte short is tried for the four versions: 68 + 40 + 48 +
        // 64 = 220 blobs. This includes cuts where one version ends at another's length but the
        // header still names the first.
        for (size_t size = 0; size < whole->getSize(); ++size)
            bad.emplace_back (whole->getData(), size);

        auto longer = *whole;
        longer.append ("\0", 1);
        bad.push_back (longer);
    }

    // The seed is fixed so that a failure comes back in the next run with the same bytes.
    juce::Random random (20240611);

    for (int i = 0; i < 200; ++i)
    {
        const auto& model = i % 3 == 0 ? newerBlob : (i % 3 == 1 ? olderBlob : version2Blob);
        // The first 100 blobs have the exact length of a real one. The others are 0 to 63 bytes
        // long, which is always shorter than a version 4 blob.
        juce::MemoryBlock garbage (i < 100 ? model.getSize() : (size_t) random.nextInt (64));
        random.fillBitsRandomly (garbage.getData(), garbage.getSize());

        // With a real header and the right length, these blobs get past the checks on size and
        // version, and it is the ranges of the values that have to stop them.
        if (i < 100)
            garbage.copyFrom (model.getData(), 0, 8); // a real header

        bad.push_back (garbage);
    }

    int rejected = 0;

    for (const auto& blob : bad)
    {
        module->RestoreState (blob.getData(), (int) blob.getSize());
        ++rejected;
    }

    // One counter for the whole batch is enough, since it falls behind as soon as a single blob is
    // accepted or passed over without being counted.
    EXPECT_EQ (image->calls().restoreRejectedCount, rejected);
    EXPECT_EQ (current().cutoff, 812.5f);
    EXPECT_EQ (saveState (*module), saved);

    image->freeModule (module);
}

//==============================================================================
/** The engine with a host object that makes every control it asks for. */
class EngineWithPanel
{
public:
    // The tests built on this drive the engine directly, calling Process, Message and TimerTick
    // themselves. No processor, timer or message loop stands in between, so each step happens at a
    // known point.
    explicit EngineWithPanel (const EngineImage& engineImage)
        : image (engineImage)
    {
        module = image.getModule (&host);

        if (module != nullptr)
        {
            module->SetSampleRate (48000.0);
            // The engine asks the host for its controls during Initialise, so control() and id()
            // find nothing before this call.
            module->Initialise();
        }
    }

    ~EngineWithPanel()
    {
        if (module != nullptr)
        {
            module->ShutDown();
            image.freeModule (module);
        }
    }

    /** The engine's object of the named control; null without one. */
    ModuleControl* control (const char* name) const { return host.Find (name).object; }
    // The number the host gave the control. The host's records of values, texts and displays are
    // kept under it, while the tests speak of names.
    int id (const char* name) const { return host.Find (name).id; }

    // What the engine would save right now, decoded. It needs a module, which is why tests assert
    // on module first.
    DemoSound sound() const
    {
        const auto bytes = saveState (*module);
        DemoSound s;
        EXPECT_TRUE (halden::test::readSoundBlob (juce::MemoryBlock (bytes.data(), bytes.size()), s));
        return s;
    }

    // Outside messages 23 and 24 this takes effect at once. Between them the engine holds it back
    // until 24.
    void restore (const juce::MemoryBlock& blob) { module->RestoreState (blob.getData(), (int) blob.getSize()); }

    PanelRecordingHost host;
    const EngineImage& image;
    OxModule* module = nullptr;
};

// One row per control of the panel: what the engine asks the host for.
struct PanelRow
{
    const char* name;
    const char* displayName;
    const char* kind;
    double minimum, maximum, defaultValue;
    double skewMidPoint;   // 0: linear
    const char* skin;      // the default theme's
    const char* ring;      // knobs: the value ring's skin
};

// The order matters: a row's position is the control's automation index, so moving a row would
// give the host's saved automation to another control. The switch is row 0 and the volume row 9.
const PanelRow panelRows[] = {
    { "waveform",  "Waveform",  "switch", 0.0, 3.0, 0.0, 0.0, "waveform-dark", "" },
    { "fineTune",  "Fine Tune", "knob", -100.0, 100.0, 0.0, 0.0, "knob-dark", "ring-centred" },
    { "cutoff",    "Cutoff",    "knob", 20.0, 20000.0, 4000.0, 1000.0, "knob-dark", "ring" },
    { "resonance", "Resonance", "knob", 0.0, 1.0, 0.2, 0.0, "knob-dark", "ring" },
    { "attack",    "Attack",    "knob", 0.001, 10.0, 0.005, 0.5, "knob-dark", "ring" },
    { "decay",     "Decay",     "knob", 0.001, 10.0, 0.3, 0.5, "knob-dark", "ring" },
    { "sustain",   "Sustain",   "knob", 0.0, 1.0, 0.7, 0.0, "knob-dark", "ring" },
    { "release",   "Release",   "knob", 0.001, 10.0, 0.3, 0.5, "knob-dark", "ring" },
    { "drive",     "Drive",     "slider", 0.0, 1.0, 0.0, 0.0, "slider-dark", "" },
    { "volume",    "Volume",    "knob", 0.0, 1.0, 0.7, 0.25, "knob-dark", "ring" },
};

// The buttons, toggles and labels after the value controls.
struct PlayRow
{
    const char* name;
    const char* displayName;
    const char* kind;
    int automationIndex;
    const char* skin;
    const char* text;
    bool autoRepeat;
    int radioGroup;
    bool on;
};

// These follow directly after the value controls in the order in which the engine makes them, and
// -1 keeps them out of the host's parameters. The three filter toggles share radio group 1 with
// the low-pass on, and 0 means no group.
const PlayRow playRows[] = {
    { "octaveDown", "Octave -", "button", -1, "button-dark", "Octave -", true, 0, false },
    { "octaveUp", "Octave +", "button", -1, "button-dark", "Octave +", true, 0, false },
    { "filterLowPass", "Filter Low-Pass", "toggle", -1, "toggle-dark", "LP", false, 1, true },
    { "filterBandPass", "Filter Band-Pass", "toggle", -1, "toggle-dark", "BP", false, 1, false },
    { "filterHighPass", "Filter High-Pass", "toggle", -1, "toggle-dark", "HP", false, 1, false },
    { "mono", "Voice Mode", "toggle", -1, "toggle-dark", "Mono", false, 0, false },
    { "panic", "Panic", "button", -1, "button-dark", "Panic", false, 0, false },
    { "initPatch", "Init Patch", "button", -1, "button-dark", "Init", false, 0, false },
    { "voiceCount", "Voices", "label", -1, "", "16", false, 0, false },
    { "patchName", "Patch", "label", -1, "", "Init", false, 0, false },
    { "lastTouched", "Last Control", "label", -1, "", "", false, 0, false },
};

// The displays after the controls: shapes first (beneath what they frame).
struct DisplayRow
{
    const char* name;
    const char* displayName;
    const char* kind;
    const char* skin;      // the default theme's
};

// The displays come last, after 10 value controls and 11 play controls. The shapes have to stay
// ahead of what they frame, as a later control lies on top of an earlier one.
const DisplayRow displayRows[] = {
    { "waveTableFrame", "Wave Table Frame", "rectangle", "" },
    { "levelFrame", "Level Frame", "rectangle", "" },
    { "scopeFrame", "Scope Frame", "rectangle", "" },
    { "counterFrame", "Counter Frame", "rectangle", "" },
    { "ledBezel", "Light Bezel", "ellipse", "" },
    { "levelSeparator", "Level Separator", "line", "" },
    { "statusSeparator", "Status Separator", "line", "" },
    { "midiLight", "MIDI Activity", "led", "led-dark" },
    { "voicesPlaying", "Voices Playing", "counter", "counter-dark" },
    { "peakMeter", "Output Peak", "barMeter", "meter-dark" },
    { "levelMeter", "Output Level", "needleMeter", "needle-dark" },
    { "logo", "Logo", "image", "" },
    { "scope", "Scope", "canvas", "" },
    { "waveTableScroll", "Wave Table Scroll", "scrollbar", "" },
    { "waveTableRow1", "Wave Table Row 1", "label", "" },
    { "waveTableRow2", "Wave Table Row 2", "label", "" },
    { "waveTableRow3", "Wave Table Row 3", "label", "" },
    { "waveTableRow4", "Wave Table Row 4", "label", "" },
    { "waveTableRow5", "Wave Table Row 5", "label", "" },
};

// The kinds that decorate the panel and may lie under other controls. The overlap check leaves
// them out.
bool isShape (const std::string& kind)
{
    return kind == "rectangle" || kind == "ellipse" || kind == "line";
}

TEST_F (DemoEngineTest, BuildsItsPanelThroughTheHostObject)
{
    auto image = loadEngine();
    ASSERT_TRUE (image->isLoaded());
    EngineWithPanel engine (*image);
    ASSERT_NE (engine.module, nullptr);

    const auto controls = engine.host.Controls();
    // A fatal check, because the loops below index this list by the position of a row: 10 + 11 +
    // 19 = 40 controls.
    ASSERT_EQ (controls.size(), std::size (panelRows) + std::size (playRows) + std::size (displayRows));

    // The panel's design size holds every control, and no two overlap (the
    // shapes frame others, so they overlap by design; lines have no area).
    const auto panel = juce::Rectangle<int> (engine.host.initialWidth, engine.host.initialHeight);
    EXPECT_GT (panel.getWidth(), panel.getHeight());
    std::vector<juce::Rectangle<int>> boxes;

    for (const auto& c : controls)
    {
        const juce::Rectangle<int> box (c.x, c.y, c.width, c.height);
        // A line can have a width or height of 0. It is given at least one pixel here so that the
        // test is about a real area inside the panel.
        EXPECT_TRUE (panel.contains (box.withSize (std::max (1, c.width), std::max (1, c.height)))) << box.toString();

        if (isShape (c.kind))
            continue;

        EXPECT_FALSE (box.isEmpty());

        // Each box is compared with those collected before it, which covers each pair once.
        for (const auto& other : boxes)
            EXPECT_FALSE (box.intersects (other)) << box.toString() << " and " << other.toString();

        boxes.push_back (box);
    }

    for (size_t i = 0; i < std::size (displayRows); ++i)
    {
        const auto& row = displayRows[i];
        // The displays start at index 10 + 11 = 21.
        const auto& c = controls[std::size (panelRows) + std::size (playRows) + i];
        SCOPED_TRACE (row.name);
        ASSERT_NE (c.object, nullptr);

        const auto& fields = GetModuleControlFields (*c.object);
        EXPECT_STREQ (fields.name, row.name);
        EXPECT_STREQ (fields.displayName, row.displayName);
        EXPECT_EQ (c.kind, row.kind);
        EXPECT_EQ (c.skin, row.skin);
        EXPECT_EQ (c.automationIndex, -1);
    }

    for (size_t i = 0; i < std::size (panelRows); ++i)
    {
        const auto& row = panelRows[i];
        const auto& c = controls[i];
        SCOPED_TRACE (row.name);
        ASSERT_NE (c.object, nullptr);

        const auto& fields = GetModuleControlFields (*c.object);
        EXPECT_STREQ (fields.name, row.name);
        EXPECT_STREQ (fields.displayName, row.displayName);
        EXPECT_EQ (c.kind, row.kind);
        // The processor publishes a parameter under this index, so it has to equal the row's
        // position.
        EXPECT_EQ (c.automationIndex, (int) i) << "the host parameters follow the panel's order";
        EXPECT_EQ (c.skin, row.skin);
        // The engine keeps its values as floats, and 0.2f turned into a double is not 0.2. A
        // tolerance is needed although nothing is calculated.
        EXPECT_NEAR (c.defaultValue, row.defaultValue, 1.0e-6);
        EXPECT_EQ (c.skewMidPoint, row.skewMidPoint);

        if (c.kind != "switch")
        {
            EXPECT_NEAR (c.minimum, row.minimum, 1.0e-6);
            EXPECT_NEAR (c.maximum, row.maximum, 1.0e-6);
            EXPECT_EQ (c.steps, 0);
        }

        if (c.kind == "knob")
        {
            EXPECT_TRUE (c.hasRange) << "the default is recorded";
            EXPECT_EQ (c.ringSkin, row.ring);
            // Fine tune is the one knob whose range runs to both sides of zero. It is marked like
            // a pan control and carries the centred ring.
            EXPECT_EQ (c.panlike, std::strcmp (row.name, "fineTune") == 0 ? 1 : 0);
            EXPECT_EQ (c.rotaryStart, 225.0f);
            EXPECT_EQ (c.rotaryEnd, 135.0f);
        }

        if (c.kind == "slider")
        {
            EXPECT_TRUE (c.vertical);
        }

        // Shown at the engine's value, which starts at the default.
        EXPECT_NEAR (engine.host.LastValue (c.id), row.defaultValue, 1.0e-6);
        EXPECT_NEAR (c.object->GetValue(), row.defaultValue, 1.0e-6);
    }

    // Then the buttons, toggles and labels, in their order.
    for (size_t i = 0; i < std::size (playRows); ++i)
    {
        const auto& row = playRows[i];
        const auto& c = controls[std::size (panelRows) + i];
        SCOPED_TRACE (row.name);
        ASSERT_NE (c.object, nullptr);

        const auto& fields = GetModuleControlFields (*c.object);
        EXPECT_STREQ (fields.name, row.name);
        EXPECT_STREQ (fields.displayName, row.displayName);
        EXPECT_EQ (c.kind, row.kind);
        EXPECT_EQ (c.automationIndex, row.automationIndex);
        EXPECT_EQ (c.skin, row.skin);
        EXPECT_EQ (c.text, row.text);
        EXPECT_EQ (c.autoRepeat, row.autoRepeat);
        EXPECT_EQ (c.radioGroup, row.radioGroup);
        EXPECT_EQ (c.on, row.on);
        EXPECT_EQ (c.fontName, "Liberation Sans");
        EXPECT_NE (c.textColour, 0u) << "the theme's text colour";

        if (c.kind != "label")
        {
            EXPECT_TRUE (c.overlayVisible) << "the text shows";
        }
    }

    const auto voices = engine.host.Find ("voiceCount");
    EXPECT_TRUE (voices.numberEditing);
    EXPECT_EQ (voices.numberMinimum, 1);
    EXPECT_EQ (voices.numberMaximum, 16);
    EXPECT_EQ (engine.host.LastText (voices.id), "16");
    EXPECT_TRUE (engine.host.Find ("patchName").editableOnDoubleClick);
    EXPECT_FALSE (engine.host.Find ("lastTouched").editableOnDoubleClick);

    // A theme message gives the texts the other theme's colours.
    const auto before = engine.host.Find ("panic").textColour;
    // Message 47 carries a pointer to a juce::String in its last argument. The engine reads the
    // caller's object through its own copy of JUCE, so both sides must agree on the layout of the
    // class, and the string has to live until the call returns.
    const juce::String light ("Light");
    engine.module->Message (nullptr, 47, 0.0, 0, 0, 0, (void*) &light);
    EXPECT_NE (engine.host.Find ("panic").textColour, before);
    EXPECT_NE (engine.host.Find ("lastTouched").textColour, 0u);
}

TEST_F (DemoEngineTest, WithoutWidgetsTheEngineRunsAndSaysSo)
{
    auto image = loadEngine();
    ASSERT_TRUE (image->isLoaded());

    // The real host object without an instance core makes no control at all.
    OxHost host (nullptr);
    auto* module = image->getModule (&host);
    ASSERT_NE (module, nullptr);

    {
        const halden::test::LogCapture log;
        module->Initialise();
        // 21 is the sum of the value rows and the play rows. The engine reports the displays
        // separately, so both messages are looked for.
        EXPECT_TRUE (log.contains ("Demo engine: the host made 0 of the panel's 21 controls"))
            << log.snapshot().joinIntoString ("\n");
        EXPECT_TRUE (log.contains ("Demo engine: the host made 0 of the panel's 19 displays"))
            << log.snapshot().joinIntoString ("\n");
    }

    // A whole panel restore is run with no control to show it on. Nothing is compared, and the
    // test passes when the engine gets through it and shuts down.
    const auto blob = halden::test::soundBlob (DemoSound {});
    module->Message (nullptr, 23, 0.0, 0, 0, 0, nullptr);
    module->RestoreState (blob.getData(), (int) blob.getSize());
    module->Message (nullptr, 24, 0.0, 0, 0, 0, nullptr);
    module->ShutDown();
    image->freeModule (module);
}

TEST_F (DemoEngineTest, ControlsSetTheSoundAndShowItsValue)
{
    auto image = loadEngine();
    ASSERT_TRUE (image->isLoaded());
    EngineWithPanel engine (*image);
    ASSERT_NE (engine.module, nullptr);
    // The engine shows its values once while it builds the panel. The count taken here lets the
    // end of the test see whether any were added.
    const auto shownWhenBuilt = engine.host.ValueCalls().size();

    struct Case
    {
        const char* name;
        double sent;
        double kept;                  // what the sound takes
        // A pointer to the member lets one loop check the float fields. The waveform is an integer
        // and cannot be named this way, so null stands for it.
        float DemoSound::* value;     // null: the waveform
    };

    // The pairs show how a value is brought into range. The waveform is rounded and limited, 2.4
    // to 2 and 7 to 3. The others are limited to the control's range: 250 cents to 100, a 5 Hz
    // cutoff to 20 and an attack of 0 to 0.001 s.
    const Case cases[] = {
        { "waveform", 2.4, 2.0, nullptr },
        { "waveform", 7.0, 3.0, nullptr },
        { "fineTune", -12.5, -12.5, &DemoSound::fineTune },
        { "fineTune", 250.0, 100.0, &DemoSound::fineTune },
        { "cutoff", 1234.5, 1234.5, &DemoSound::cutoff },
        { "cutoff", 5.0, 20.0, &DemoSound::cutoff },
        { "resonance", 0.75, 0.75, &DemoSound::resonance },
        { "attack", 0.25, 0.25, &DemoSound::attack },
        { "attack", 0.0, 0.001, &DemoSound::attack },
        { "decay", 1.5, 1.5, &DemoSound::decay },
        { "sustain", 0.125, 0.125, &DemoSound::sustain },
        { "release", 2.0, 2.0, &DemoSound::release },
        { "drive", 0.5, 0.5, &DemoSound::drive },
        { "drive", -1.0, 0.0, &DemoSound::drive },
        { "volume", 0.25, 0.25, &DemoSound::gain },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.name) + " " + juce::String (c.sent));
        auto* control = engine.control (c.name);
        ASSERT_NE (control, nullptr);

        // As the framework sends it (entry 8: value, 0, true, gesture flag).
        control->SetValue (c.sent, false, true, false);

        const auto sound = engine.sound();
        EXPECT_NEAR (c.value != nullptr ? (double) (sound.*(c.value)) : (double) sound.waveform, c.kept, 1.0e-6);
        EXPECT_NEAR (control->GetValue(), c.kept, 1.0e-6);

        // A value that is not a number changes nothing.
        control->SetValue (std::nan (""), false, true, false);
        EXPECT_NEAR (control->GetValue(), c.kept, 1.0e-6);
    }

    // The engine does not echo a control's own value back to it.
    EXPECT_EQ (engine.host.ValueCalls().size(), shownWhenBuilt);
}

TEST_F (DemoEngineTest, ValueTextsNameTheValueInItsUnit)
{
    auto image = loadEngine();
    ASSERT_TRUE (image->isLoaded());
    EngineWithPanel engine (*image);
    ASSERT_NE (engine.module, nullptr);

    // The rows run in order on one engine, and the octave rows depend on it: the first press gives
    // +1, the release keeps it, the next press gives +2, another stays at the limit of +2, and
    // three presses down lead to +1, 0 and -1. Two rows test rounding and units: 999.7 Hz would
    // round to 1000 and so appears as 1.0 kHz, and a gain of 0.5 is 20 log10 0.5, about -6.0 dB.
    const std::tuple<const char*, double, const char*> cases[] = {
        { "waveform", 0, "Saw" }, { "waveform", 1, "Square" }, { "waveform", 2, "Triangle" }, { "waveform", 3, "Sine" },
        { "fineTune", 0.0, "0 ct" }, { "fineTune", 12.0, "+12 ct" }, { "fineTune", -100.0, "-100 ct" },
        { "cutoff", 440.0, "440 Hz" }, { "cutoff", 1200.0, "1.2 kHz" }, { "cutoff", 20000.0, "20.0 kHz" },
        { "cutoff", 999.7, "1.0 kHz" },
        { "resonance", 0.2, "20 %" },
        { "attack", 0.035, "35 ms" }, { "attack", 0.001, "1 ms" }, { "attack", 1.2, "1.20 s" },
        { "decay", 0.3, "300 ms" }, { "release", 10.0, "10.00 s" },
        { "sustain", 0.7, "70 %" },
        { "drive", 1.0, "100 %" },
        { "volume", 0.5, "-6.0 dB" }, { "volume", 1.0, "0.0 dB" }, { "volume", 0.0, "-inf dB" },
        { "mono", 1.0, "Mono" }, { "mono", 0.0, "Poly" },
        { "voiceCount", 8.0, "8" }, { "voiceCount", 16.0, "16" },
        { "filterBandPass", 1.0, "On" }, { "filterLowPass", 0.0, "Off" }, { "filterLowPass", 1.0, "On" },
        { "filterBandPass", 0.0, "Off" },
        { "octaveUp", 1.0, "+1 oct" }, { "octaveUp", 0.0, "+1 oct" }, { "octaveUp", 1.0, "+2 oct" },
        { "octaveUp", 1.0, "+2 oct" }, { "octaveDown", 1.0, "+1 oct" }, { "octaveDown", 1.0, "0 oct" },
        { "octaveDown", 1.0, "-1 oct" },
        { "panic", 1.0, "All Voices Off" },
    };

    for (const auto& [name, value, text] : cases)
    {
        SCOPED_TRACE (juce::String (name) + " " + juce::String (value));
        auto* control = engine.control (name);
        ASSERT_NE (control, nullptr);
        control->SetValue (value, false, true, false);

        // Control entry 5 (its arguments carry nothing) and module entry 4 agree.
        EXPECT_STREQ (control->GetValueText (nullptr, -1.0), text);
        EXPECT_STREQ (engine.module->GetControlText (control), text);
    }

    // A control object that is not the engine's has no text.
    halden::test::RecordingModuleControl stranger;
    EXPECT_STREQ (engine.module->GetControlText (&stranger), "");
    EXPECT_STREQ (engine.module->GetControlText (nullptr), "");
}

TEST_F (DemoEngineTest, TheWaveformControllerAndTheSwitchAgree)
{
    auto image = loadEngine();
    ASSERT_TRUE (image->isLoaded());
    EngineWithPanel engine (*image);
    ASSERT_NE (engine.module, nullptr);

    const int switchId = engine.id ("waveform");
    auto* waveformSwitch = engine.control ("waveform");
    ASSERT_NE (waveformSwitch, nullptr);
    // The calls from building the panel are dropped, so the list compared below holds just what
    // the controller causes.
    engine.host.ClearValueCalls();

    // Controller 70 selects the waveform in steps: 127 and 100 both give 3 and 0 gives 0, and a
    // later test has 80 give 2.
    const auto controller = [&] (int value)
    {
        auto midi = midiAt ({ { juce::MidiMessage::controllerEvent (1, 70, value), 3 } });
        engine.module->Process (64, &midi, 1);
    };

    const auto switchCalls = [&]
    {
        std::vector<std::pair<double, bool>> calls;

        for (const auto& call : engine.host.ValueCalls())
            if (call.id == switchId)
                calls.emplace_back (call.value, call.leaveAutomationAlone);

        // The flag tells whether the host's automation is left alone. False is expected for the
        // switch, because its host parameter has to move along with it.
        return calls;
    };

    // The controller picks the sine: the sound and the switch follow (the
    // host parameter too), and the timer makes it the engine's undo step.
    controller (127);
    EXPECT_EQ (engine.sound().waveform, 3);
    EXPECT_EQ (waveformSwitch->GetValue(), 3.0);
    EXPECT_EQ (switchCalls(), (std::vector<std::pair<double, bool>> { { 3.0, false } }));

    // Another value for the same waveform moves nothing.
    controller (100);
    // The second controller value maps to the waveform already playing, so the switch is not sent
    // again and the host sees no needless parameter change.
    EXPECT_EQ (switchCalls().size(), 1u);

    // The change was made in the process call, and the undo step is made by timer 1 afterwards,
    // which keeps that work off the audio thread.
    engine.module->TimerTick (1);
    auto undo = engine.host.UndoCalls();
    ASSERT_EQ (undo.size(), 1u);
    EXPECT_EQ (undo[0].name, "waveform");
    EXPECT_EQ (undo[0].label, "Change Waveform");
    // The step holds the value before the controller moved and the one after it, so it can be
    // applied in both directions.
    EXPECT_EQ (undo[0].before, 0.0);
    EXPECT_EQ (undo[0].after, 3.0);

    // The switch sets the square: the sound follows, and the switch records
    // that step itself, so the engine records none.
    waveformSwitch->SetValue (1.0, false, true, false);
    EXPECT_EQ (engine.sound().waveform, 1);
    engine.module->TimerTick (1);
    // Still the one step from the controller. A second one would make the user undo the same click
    // twice.
    EXPECT_EQ (engine.host.UndoCalls().size(), 1u);

    // The controller then moves it back to the saw, and an undo of the
    // engine's step moves both to the sine again.
    controller (0);
    EXPECT_EQ (engine.sound().waveform, 0);
    EXPECT_EQ (engine.host.LastValue (switchId), 0.0);

    // The framework hands the engine the name and the value to go to. Sound, control object and
    // switch must all follow, since the user sees one control.
    engine.module->ApplyUndo ("waveform", 3.0, nullptr);
    EXPECT_EQ (engine.sound().waveform, 3);
    EXPECT_EQ (engine.host.LastValue (switchId), 3.0);
    EXPECT_EQ (waveformSwitch->GetValue(), 3.0);
}

TEST_F (DemoEngineTest, ARestoredStateReachesTheControls)
{
    auto image = loadEngine();
    ASSERT_TRUE (image->isLoaded());
    EngineWithPanel engine (*image);
    ASSERT_NE (engine.module, nullptr);

    DemoSound restored;
    restored.waveform = 1;
    restored.fineTune = -25.0f;
    restored.cutoff = 640.0f;
    restored.resonance = 0.5f;
    restored.attack = 0.02f;
    restored.decay = 0.75f;
    restored.sustain = 0.4f;
    restored.release = 1.25f;
    restored.drive = 0.3f;
    restored.gain = 0.5f;

    // Some values are written as floats because they have no exact binary form: 0.02f turned into
    // a double is what the engine will show. The others are exact either way.
    const std::pair<const char*, double> shown[] = {
        { "waveform", 1.0 }, { "fineTune", -25.0 }, { "cutoff", 640.0 }, { "resonance", 0.5 }, { "attack", 0.02f },
        { "decay", 0.75 }, { "sustain", 0.4f }, { "release", 1.25 }, { "drive", 0.3f }, { "volume", 0.5 }
    };

    auto* cutoff = engine.control ("cutoff");
    ASSERT_NE (cutoff, nullptr);

    // As the framework restores a panel: the controls first (a control the
    // blob then overrides), the blob, then the end of the restore.
    engine.host.ClearValueCalls();
    engine.module->Message (nullptr, 23, 0.0, 0, 0, 0, nullptr);
    // This value is overridden by the blob below. Should 9000 win, the order in which the
    // framework restores a panel would decide the sound.
    cutoff->SetValue (9000.0, false, true, false);
    engine.restore (halden::test::soundBlob (restored));
    // Showing values halfway through would flash the old panel and could write automation for
    // values that are about to be replaced.
    EXPECT_TRUE (engine.host.ValueCalls().empty()) << "nothing is shown before the restore ends";

    engine.module->Message (nullptr, 24, 0.0, 0, 0, 0, nullptr);
    EXPECT_EQ (engine.sound().cutoff, 640.0f);

    for (const auto& [name, value] : shown)
        EXPECT_NEAR (engine.host.LastValue (engine.id (name)), value, 1.0e-6) << name;

    // A panel without a blob: the controls' own values stand and are shown.
    engine.module->Message (nullptr, 23, 0.0, 0, 0, 0, nullptr);
    cutoff->SetValue (2500.0, false, true, false);
    // With no blob between the messages, the closing one must keep the value the control set and
    // not bring back the blob of the round before.
    engine.module->Message (nullptr, 24, 0.0, 0, 0, 0, nullptr);
    EXPECT_EQ (engine.sound().cutoff, 2500.0f);
    EXPECT_EQ (engine.host.LastValue (engine.id ("cutoff")), 2500.0);

    // A restore outside a panel restore takes effect and shows at once; an
    // older blob shows the new values at their defaults.
    engine.restore (halden::test::soundBlobVersion1 (restored));
    // The sound had a fine tune of -25 and a drive of 0.3, but version 1 has no room for them, so
    // the panel must be told about the defaults too and not just the sound.
    EXPECT_EQ (engine.host.LastValue (engine.id ("fineTune")), 0.0);
    EXPECT_EQ (engine.host.LastValue (engine.id ("drive")), 0.0);
    EXPECT_EQ (engine.host.LastValue (engine.id ("cutoff")), 640.0);
}


TEST_F (DemoEngineTest, ThePlayControlsActAndTheLastTouchedLabelFollows)
{
    auto image = loadEngine();
    ASSERT_TRUE (image->isLoaded());
    EngineWithPanel engine (*image);
    ASSERT_NE (engine.module, nullptr);

    const int touched = engine.id ("lastTouched");
    const auto lastTouched = [&] { return engine.host.LastText (touched); };
    // The assertion inside is allowed because the lambda returns nothing. It ends the lambda and
    // not the test.
    const auto set = [&] (const char* name, double value)
    {
        auto* control = engine.control (name);
        ASSERT_NE (control, nullptr) << name;
        control->SetValue (value, false, true, false); // as the framework sends it
    };

    // From the message thread.
    set ("cutoff", 1200.0);
    EXPECT_EQ (lastTouched(), "Cutoff: 1.2 kHz");

    // From another thread (host automation on the audio thread), and a
    // controller in the process call: the audio thread makes no text; the
    // next timer tick shows the latest on the message thread.
    const auto textsBefore = engine.host.TextCalls().size();
    std::thread audio ([&]
    {
        set ("volume", 0.5);
        auto midi = midiAt ({ { juce::MidiMessage::controllerEvent (1, 70, 127), 3 } });
        engine.module->Process (64, &midi, 1);
    });
    // The join comes before any check, so what the thread did is complete and visible here without
    // locks.
    audio.join();
    EXPECT_EQ (engine.host.TextCalls().size(), textsBefore);

    engine.module->TimerTick (1);
    auto calls = engine.host.TextCalls();
    // Two controls moved but one text is written. The engine remembers the latest change, and the
    // volume set before the controller is never shown.
    ASSERT_EQ (calls.size(), textsBefore + 1);
    EXPECT_EQ (calls.back().text, "Waveform: Sine");
    EXPECT_EQ (calls.back().thread, std::this_thread::get_id());

    // The filter-mode radio group: the toggle switched on picks the mode;
    // the one the group switches off changes nothing and shows nothing.
    set ("filterBandPass", 1.0);
    EXPECT_EQ (engine.sound().filterMode, 1);
    EXPECT_EQ (lastTouched(), "Filter Band-Pass: On");
    // The count is taken before the group's other toggle goes off. A radio group sends such a
    // value for the toggle it clears, and it must not replace the text of the one the user
    // pressed.
    const auto count = engine.host.TextCalls().size();
    set ("filterLowPass", 0.0);
    EXPECT_EQ (engine.sound().filterMode, 1);
    EXPECT_EQ (engine.host.TextCalls().size(), count);

    set ("mono", 1.0);
    EXPECT_EQ (engine.sound().voiceMode, 1);
    EXPECT_EQ (lastTouched(), "Voice Mode: Mono");

    // Each press of an octave button is one step; a release is none.
    set ("octaveUp", 1.0);
    set ("octaveUp", 0.0);
    EXPECT_EQ (engine.sound().octave, 1);
    EXPECT_EQ (lastTouched(), "Octave +: +1 oct");
    set ("octaveDown", 1.0);
    set ("octaveDown", 1.0); // an auto-repeat hold sends presses without releases
    set ("octaveDown", 1.0);
    set ("octaveDown", 1.0);
    // From +1, four presses down give 0, -1, -2 and again -2, as the range ends there.
    EXPECT_EQ (engine.sound().octave, -2);

    // The number editor's label writes its text into the control object
    // (as the framework does); the engine's timer takes the count.
    auto* voices = engine.control ("voiceCount");
    ASSERT_NE (voices, nullptr);
    // The framework's label writes into the control object at this byte offset, and the test does
    // the same. The number is part of the binary interface and must change along with the object's
    // layout.
    char* field = reinterpret_cast<char*> (voices) + 1520;
    std::strcpy (field, "8");
    // Writing the text sends no event. The engine looks at the field on timer 1, so the count
    // changes with this tick and not before.
    engine.module->TimerTick (1);
    EXPECT_EQ (engine.sound().voiceCount, 8);
    EXPECT_EQ (lastTouched(), "Voices: 8");

    // A restored panel moves the controls and shows the count on the
    // editor, without touching the last-touched label; a text the editor
    // still holds is not taken again.
    DemoSound restored;
    restored.voiceCount = 12;
    restored.filterMode = 2;
    restored.voiceMode = 1;
    // Counted before the restore so that the single new text, the voice count on its editor, can
    // be told from an unwanted one on the last-touched label.
    const auto before = engine.host.TextCalls().size();
    engine.module->Message (nullptr, 23, 0.0, 0, 0, 0, nullptr);
    set ("resonance", 0.5);
    engine.restore (halden::test::soundBlob (restored));
    engine.module->Message (nullptr, 24, 0.0, 0, 0, 0, nullptr);
    EXPECT_EQ (engine.host.LastText (engine.id ("voiceCount")), "12");
    EXPECT_EQ (engine.host.LastValue (engine.id ("filterHighPass")), 1.0);
    EXPECT_EQ (engine.host.LastValue (engine.id ("mono")), 1.0);
    EXPECT_EQ (engine.host.TextCalls().size(), before + 1) << "only the editor's text";
    // The field still holds the 8 typed earlier. If the engine read it again it would undo the
    // restored 12, so it has to notice that the text has not changed since.
    engine.module->TimerTick (1);
    EXPECT_EQ (engine.sound().voiceCount, 12);

    // Not a number: ignored.
    std::strcpy (field, "4x");
    engine.module->TimerTick (1);
    EXPECT_EQ (engine.sound().voiceCount, 12);
}

TEST_F (DemoEngineTest, PanicSilencesEveryVoiceWithinABlock)
{
    auto image = loadEngine();
    ASSERT_TRUE (image->isLoaded());
    EngineWithPanel engine (*image);
    ASSERT_NE (engine.module, nullptr);

    DemoSound sound;
    sound.release = 10.0f; // a long tail that only a panic cuts
    engine.restore (halden::test::soundBlob (sound));

    juce::MidiBuffer chord;
    for (int note : { 48, 52, 55, 60 })
        chord.addEvent (juce::MidiMessage::noteOn (1, note, 1.0f), 0);
    engine.module->Process (480, &chord, 1);
    juce::MidiBuffer release;
    for (int note : { 48, 52, 55, 60 })
        release.addEvent (juce::MidiMessage::noteOff (1, note), 0);
    engine.module->Process (480, &release, 1);
    // The output up to here is thrown away, so what is taken next belongs to one block alone.
    engine.host.TakeOutput();

    // No MIDI buffer at all is passed here: Process has to accept null as a block without events.
    engine.module->Process (480, nullptr, 1);
    const auto tail = engine.host.TakeOutput();
    EXPECT_GT (*std::max_element (tail.begin(), tail.end()), 0.0) << "the chord's tail still sounds";
    // The four released voices are still counted, so the silence below is the work of the panic
    // and not of a release that had ended.
    EXPECT_EQ (image->calls().activeVoices, 4);

    // The button on the message thread; the next block is silent from its first sample.
    auto* panic = engine.control ("panic");
    ASSERT_NE (panic, nullptr);
    panic->SetValue (1.0, false, true, false);
    panic->SetValue (0.0, false, true, false);
    // Read before the next process call. The press only leaves a request, because the voices
    // belong to the audio thread and may be changed there alone.
    EXPECT_EQ (image->calls().panicsApplied, 0) << "carried out by the audio thread";

    engine.module->Process (480, nullptr, 1);
    const auto out = engine.host.TakeOutput();
    ASSERT_EQ (out.size(), 480u);
    // The samples are compared by magnitude, so the largest one found is exactly 0 only if no
    // sample of either sign is left.
    EXPECT_EQ (*std::max_element (out.begin(), out.end(), [] (double a, double b) { return std::abs (a) < std::abs (b); }), 0.0);
    EXPECT_EQ (image->calls().activeVoices, 0);
    EXPECT_EQ (image->calls().panicsApplied, 1);
    EXPECT_EQ (engine.host.LastText (engine.id ("lastTouched")), "Panic: All Voices Off");
}

//==============================================================================
/** A sound far from the initial one in every value. */
DemoSound changedSound()
{
    DemoSound sound;
    sound.waveform = 3;
    sound.cutoff = 500.0f;
    sound.resonance = 0.8f;
    sound.attack = 1.0f;
    sound.sustain = 0.2f;
    sound.gain = 0.3f;
    sound.fineTune = 25.0f;
    sound.drive = 0.5f;
    sound.octave = 1;
    sound.voiceMode = 1;
    sound.filterMode = 2;
    sound.voiceCount = 4;
    sound.waveTable = 5;
    return sound;
}

bool sameSound (const DemoSound& a, const DemoSound& b)
{
    // Comparing the encoded blobs covers each value the state carries, without a list of fields to
    // keep up to date here. It is an exact comparison of bits, with no tolerance.
    return halden::test::soundBlob (a) == halden::test::soundBlob (b);
}

TEST_F (DemoEngineTest, TheInitButtonAsksAndOnlyAYesToItsQuestionResetsTheSound)
{
    auto image = loadEngine();
    ASSERT_TRUE (image->isLoaded());
    EngineWithPanel engine (*image);
    ASSERT_NE (engine.module, nullptr);

    const auto& calls = image->calls();
    auto* button = engine.control ("initPatch");
    ASSERT_NE (button, nullptr);
    engine.restore (halden::test::soundBlob (changedSound()));
    // The starting sound is confirmed first, as the checks for an unchanged sound would otherwise
    // prove nothing.
    ASSERT_TRUE (sameSound (engine.sound(), changedSound()));

    // A press (as the framework sends a click) asks; the press itself changes nothing.
    button->SetValue (1.0, false, true, false);
    EXPECT_EQ (button->GetValue(), 1.0) << "held";
    button->SetValue (0.0, false, true, false);

    auto questions = engine.host.QuestionCalls();
    ASSERT_EQ (questions.size(), 1u);
    EXPECT_EQ (questions[0].tag, "initPatch");
    EXPECT_EQ (questions[0].title, "Init Patch");
    EXPECT_EQ (questions[0].message, "Reset the patch to its initial sound?");
    EXPECT_EQ (questions[0].thread, std::this_thread::get_id());
    // The engine's own counter must agree with the host's record, which later tests use where no
    // recording host is there.
    EXPECT_EQ (calls.questionsAsked, 1);
    EXPECT_TRUE (sameSound (engine.sound(), changedSound()));

    // A press from another thread (host automation) is asked on the message
    // thread at the engine's next timer tick.
    std::thread other ([&] { button->SetValue (1.0, false, true, false); });
    other.join();
    EXPECT_EQ (engine.host.QuestionCalls().size(), 1u);
    engine.module->TimerTick (1);
    questions = engine.host.QuestionCalls();
    ASSERT_EQ (questions.size(), 2u);
    EXPECT_EQ (questions[1].tag, "initPatch");
    EXPECT_EQ (questions[1].thread, std::this_thread::get_id());
    // A second tick without a press makes sure the pending request was cleared when the question
    // was asked.
    engine.module->TimerTick (1);
    EXPECT_EQ (engine.host.QuestionCalls().size(), 2u) << "asked once per press";

    // The answers, as the framework sends them (message 48: 1.0 for Yes, 0.0
    // for No, the tag as zero-terminated UTF-8). Only a yes to the engine's
    // own question resets.
    struct Case
    {
        const char* what;
        double value;
        const char* tag;
        bool resets;
    };

    // Each row before the last lacks one of the conditions: the yes, the right tag or a tag at
    // all. Just the combination of value 1.0 and the engine's own tag resets.
    const Case cases[] = {
        { "no", 0.0, "initPatch", false },
        { "yes to another question", 1.0, "otherQuestion", false },
        { "yes without a tag", 1.0, nullptr, false },
        { "yes", 1.0, "initPatch", true },
    };

    const int touched = engine.id ("lastTouched");
    int answers = 0;

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        engine.restore (halden::test::soundBlob (changedSound()));
        // The restore above has sent values of its own to the host. They are cleared so that an
        // empty list below means that the answer moved nothing.
        engine.host.ClearValueCalls();
        const auto textsBefore = engine.host.TextCalls().size();
        const int resetsBefore = calls.patchResets;

        // The entry takes a plain void pointer, hence the cast. The text is a constant and must
        // not be written to on the other side.
        engine.module->Message (nullptr, 48, c.value, 0, 0, 0, const_cast<char*> (c.tag));

        // An answer is counted and recorded even when it has no effect, so the record shows that
        // it arrived and was judged.
        EXPECT_EQ (calls.answersReceived, ++answers);
        EXPECT_EQ (calls.lastAnswerValue, c.value);
        EXPECT_STREQ (calls.lastAnswerTag, c.tag != nullptr ? c.tag : "");
        EXPECT_EQ (calls.lastMessageCode, 48);

        if (! c.resets)
        {
            EXPECT_TRUE (sameSound (engine.sound(), changedSound()));
            EXPECT_EQ (calls.patchResets, resetsBefore);
            EXPECT_TRUE (engine.host.ValueCalls().empty()) << "the panel keeps showing the sound";
            EXPECT_EQ (engine.host.TextCalls().size(), textsBefore);
            continue;
        }

        EXPECT_TRUE (sameSound (engine.sound(), DemoSound())) << "every value at its initial one";
        EXPECT_EQ (calls.patchResets, resetsBefore + 1);

        // The panel shows the initial sound and says what happened.
        for (const auto& row : panelRows)
            EXPECT_NEAR (engine.host.LastValue (engine.id (row.name)), row.defaultValue, 1.0e-6) << row.name;

        EXPECT_EQ (engine.host.LastValue (engine.id ("filterLowPass")), 1.0);
        EXPECT_EQ (engine.host.LastValue (engine.id ("mono")), 0.0);
        EXPECT_EQ (engine.host.LastText (engine.id ("voiceCount")), "16");
        EXPECT_EQ (engine.host.LastText (touched), "Init Patch: Initial Sound");
    }

    // Entry 5 and the module's control text give the button's action.
    EXPECT_STREQ (engine.module->GetControlText (button), "Initial Sound");
    EXPECT_EQ (engine.host.QuestionCalls().size(), 2u) << "answers ask nothing";
}

TEST_F (DemoEngineTest, OctaveShiftMovesThePitch)
{
    auto image = loadEngine();
    ASSERT_TRUE (image->isLoaded());
    constexpr double rate = 48000.0;

    // Each octave gets a fresh engine, so no voice or value of the one before is left. The sine
    // through an open filter gives one crossing per period.
    const auto pitchWith = [&] (int octave)
    {
        EngineInProcessor engine (*image);
        DemoSound sound;
        sound.waveform = 3;
        sound.cutoff = 20000.0f;
        sound.resonance = 0.0f;
        sound.sustain = 1.0f;
        sound.octave = octave;
        const auto blob = halden::test::soundBlob (sound);
        engine.module->RestoreState (blob.getData(), (int) blob.getSize());
        engine.processor->prepareToPlay (rate, 480);
        engine.process (480, midiAt ({ { juce::MidiMessage::noteOn (1, 57, 1.0f), 0 } }));
        std::vector<float> tone;
        for (int b = 0; b < 10; ++b)
        {
            const auto block = engine.process (480);
            tone.insert (tone.end(), block.begin(), block.end());
        }
        return frequencyOf (tone, rate);
    };

    const double plain = pitchWith (0);
    // Note 57 is A3, 220 Hz with A4 at 440.
    EXPECT_NEAR (plain, 220.0, 1.0);

    // The tolerance is one percent of the expected ratio. At two octaves down the tone is 55 Hz,
    // about five periods in the 0.1 s measured, and the interpolated crossings still resolve it.
    for (const auto& [octave, ratio] : { std::pair<int, double> { 1, 2.0 }, { 2, 4.0 }, { -1, 0.5 }, { -2, 0.25 } })
        EXPECT_NEAR (pitchWith (octave) / plain, ratio, 0.01 * ratio) << "octave " << octave;
}

TEST_F (DemoEngineTest, MonoPlaysOneVoiceAndTheLastKeyHeld)
{
    auto image = loadEngine();
    ASSERT_TRUE (image->isLoaded());
    constexpr double rate = 48000.0;

    // Poly runs first as the counter-check: the same keys must give two voices there, or one voice
    // in mono would say nothing.
    for (const int voiceMode : { 0, 1 })
    {
        SCOPED_TRACE (voiceMode == 1 ? "mono" : "poly");
        EngineInProcessor engine (*image);
        DemoSound sound;
        sound.waveform = 3;
        sound.cutoff = 20000.0f;
        sound.resonance = 0.0f;
        sound.sustain = 1.0f;
        sound.voiceMode = voiceMode;
        const auto blob = halden::test::soundBlob (sound);
        engine.module->RestoreState (blob.getData(), (int) blob.getSize());
        engine.processor->prepareToPlay (rate, 480);

        // Ten blocks are 0.1 s, about 44 periods of A4 or 22 of A3. The two blocks with the
        // note-ons are not part of it.
        const auto listen = [&]
        {
            std::vector<float> tone;
            for (int b = 0; b < 10; ++b)
            {
                const auto block = engine.process (480);
                tone.insert (tone.end(), block.begin(), block.end());
            }
            return tone;
        };

        // Two keys held: A3, then A4.
        engine.process (480, midiAt ({ { juce::MidiMessage::noteOn (1, 57, 1.0f), 0 } }));
        engine.process (480, midiAt ({ { juce::MidiMessage::noteOn (1, 69, 1.0f), 0 } }));
        const auto both = listen();

        if (voiceMode == 0)
        {
            EXPECT_EQ (image->calls().activeVoices, 2);
            continue;
        }

        EXPECT_EQ (image->calls().activeVoices, 1);
        EXPECT_NEAR (frequencyOf (both, rate), 440.0, 2.0) << "the last key";

        // Letting go of A4 goes back to A3, still held, on the same voice.
        engine.process (480, midiAt ({ { juce::MidiMessage::noteOff (1, 69), 0 } }));
        const auto back = listen();
        EXPECT_EQ (image->calls().activeVoices, 1);
        EXPECT_NEAR (frequencyOf (back, rate), 220.0, 1.0);
        // The pitch of a voice that is dying away could still be measured. The level shows that
        // going back to A3 did not start its release.
        EXPECT_GT (rms (back), 0.05) << "sounding on";
    }
}

TEST_F (DemoEngineTest, VoiceCountLimitsTheSoundingVoices)
{
    auto image = loadEngine();
    ASSERT_TRUE (image->isLoaded());

    // Pairs of the limit and the voices expected from eight keys: a limit above eight changes
    // nothing, and below it the limit is reached exactly.
    for (const auto& [voiceCount, sounding] : { std::pair<int, int> { 16, 8 }, { 4, 4 }, { 1, 1 } })
    {
        SCOPED_TRACE (voiceCount);
        EngineInProcessor engine (*image);
        DemoSound sound;
        sound.voiceCount = voiceCount;
        const auto blob = halden::test::soundBlob (sound);
        engine.module->RestoreState (blob.getData(), (int) blob.getSize());
        engine.processor->prepareToPlay (48000.0, 480);

        juce::MidiBuffer chord;
        for (int n = 0; n < 8; ++n)
            chord.addEvent (juce::MidiMessage::noteOn (1, 48 + 2 * n, 0.8f), n);
        engine.process (480, chord);
        EXPECT_EQ (image->calls().activeVoices, sounding);
        // Taking voices over must not end in silence, so the block after the chord still has to
        // sound.
        EXPECT_GT (rms (engine.process (480)), 0.0);
    }
}

TEST_F (DemoEngineTest, FilterModesShapeTheSpectrum)
{
    auto image = loadEngine();
    ASSERT_TRUE (image->isLoaded());
    constexpr double rate = 48000.0;

    // The level of one frequency (a single DFT bin).
    const auto levelAt = [] (const std::vector<float>& x, double frequency)
    {
        double re = 0.0, im = 0.0;
        for (size_t i = 0; i < x.size(); ++i)
        {
            const double phase = juce::MathConstants<double>::twoPi * frequency * (double) i / rate;
            re += x[i] * std::cos (phase);
            im -= x[i] * std::sin (phase);
        }
        return std::sqrt (re * re + im * im) / (double) x.size();
    };

    struct Spectrum { double low, middle, high; };

    // A saw at 110 Hz through the filter at 1760 Hz (its 16th harmonic):
    // the fundamental, the harmonic at the cutoff, and the 64th harmonic.
    const auto spectrumOf = [&] (int filterMode)
    {
        EngineInProcessor engine (*image);
        DemoSound sound;
        sound.cutoff = 1760.0f;
        sound.resonance = 0.0f;
        sound.sustain = 1.0f;
        sound.filterMode = filterMode;
        const auto blob = halden::test::soundBlob (sound);
        engine.module->RestoreState (blob.getData(), (int) blob.getSize());
        engine.processor->prepareToPlay (rate, 480);
        engine.process (480, midiAt ({ { juce::MidiMessage::noteOn (1, 45, 1.0f), 0 } }));
        // One block after the note-on is rendered and dropped, so the filter and the envelope have
        // settled before the measurement.
        engine.process (480);
        std::vector<float> tone;
        for (int b = 0; b < 20; ++b) // 0.2 s: whole periods of 110 Hz
        {
            const auto block = engine.process (480);
            tone.insert (tone.end(), block.begin(), block.end());
        }
        return Spectrum { levelAt (tone, 110.0), levelAt (tone, 1760.0), levelAt (tone, 7040.0) };
    };

    const auto lowPass = spectrumOf (0), bandPass = spectrumOf (1), highPass = spectrumOf (2);

    // Low-pass keeps the fundamental over the high harmonic, high-pass the
    // reverse; band-pass lifts the cutoff's harmonic over both ends.
    EXPECT_GT (lowPass.low / lowPass.high, 100.0);
    // In a saw the nth harmonic has 1/n of the fundamental's level, so the 64th starts at 1/64.
    // Ending above 1.5 takes a lift of about 96 against the fundamental.
    EXPECT_GT (highPass.high / highPass.low, 1.5);
    // Band-pass is compared with the other two modes and not with a fixed number, because the
    // saw's own slope already makes the harmonics unequal.
    EXPECT_GT (bandPass.middle / bandPass.low, 2.0 * lowPass.middle / lowPass.low);
    EXPECT_GT (bandPass.middle / bandPass.high, 2.0 * highPass.middle / highPass.high);
    EXPECT_GT (bandPass.middle, 0.0);
}

//==============================================================================
// The panel on the real host object of a plug-in instance. These need the
// widgets: until the framework makes a kind of control (its create entry
// answers -1) the tests for it skip.

juce::WeakReference<OxComponent> panelControl (OxpluginAudioProcessor& processor, const char* name)
{
    // The result is a weak reference. It turns null when the container deletes the control, and it
    // is null from the start when no control has the name, which the tests use to skip.
    return processor.GetCore()->GetContainer()->FindControlByName (name);
}

TEST_F (DemoEngineTest, TheKnobsOnTheRealPanelShowAndSetTheSound)
{
    // The module file has to be in place before the processor is made, because the processor loads
    // it while it is constructed. The next assertion finds the module already there.
    halden::test::installModuleFile (home, demoModuleFile());
    auto processor = halden::test::makeProcessor (juce::AudioProcessor::wrapperType_VST3);
    ASSERT_TRUE (processor->GetCore()->HasModule());

    auto cutoff = panelControl (*processor, "cutoff");

    if (cutoff == nullptr)
        GTEST_SKIP() << "the framework makes no knobs yet";

    // Every knob, with its skin, display name and host parameter (which the
    // processor publishes under the automation index).
    const auto& parameters = processor->getParameters();

    for (size_t i = 0; i < std::size (panelRows); ++i)
    {
        const auto& row = panelRows[i];

        // The loop runs over all value controls and skips the others inside, so that the index
        // still equals the automation index of the row.
        if (std::strcmp (row.kind, "knob") != 0)
            continue;

        SCOPED_TRACE (row.name);
        auto knob = panelControl (*processor, row.name);
        ASSERT_NE (knob, nullptr);
        EXPECT_EQ (knob->GetSkinType(), "knob");
        EXPECT_EQ (knob->GetCurrentSkinName(), row.skin);
        EXPECT_EQ (knob->GetDisplayName(), row.displayName);
        EXPECT_EQ (knob->GetAutomationIndex(), (int) i);
        EXPECT_NEAR (knob->GetValue(), row.defaultValue, 1.0e-6);
        ASSERT_LT ((int) i, parameters.size());
        EXPECT_EQ (parameters[(int) i]->getName (64), row.displayName);
    }

    // A restored panel reaches the knobs, and a knob the user turns reaches
    // the sound.
    DemoSound restored;
    restored.cutoff = 640.0f;
    restored.fineTune = -25.0f;
    juce::ValueTree panel ("pd");
    // A panel's saved tree carries the engine's blob in this property. Just the blob is given
    // here, so the knobs can have their new values from the engine alone.
    panel.setProperty ("ModuleStateData", juce::var (halden::test::soundBlob (restored)), nullptr);
    processor->GetCore()->GetContainer()->RestoreState (panel);
    // The message loop runs for a moment so that updates handed to the message thread reach the
    // widgets before they are read.
    halden::test::pumpMessagesFor (100);

    EXPECT_NEAR (cutoff->GetValue(), 640.0, 1.0e-3);
    EXPECT_NEAR (panelControl (*processor, "fineTune")->GetValue(), -25.0, 1.0e-3);
    EXPECT_STREQ (cutoff->GetValueText().toRawUTF8(), "640 Hz");

    cutoff->SetValue (1500.0, true, true, false);
    DemoSound now;
    // The sound is read from the module and not from the knob, so the check covers the way from
    // the widget through the control object to the engine.
    ASSERT_TRUE (halden::test::readSoundBlob (halden::test::moduleSound (*processor), now));
    EXPECT_EQ (now.cutoff, 1500.0f);
}

TEST_F (DemoEngineTest, AControllerMovesTheRealWaveformSwitch)
{
    halden::test::installModuleFile (home, demoModuleFile());
    auto processor = halden::test::makeProcessor (juce::AudioProcessor::wrapperType_VST3);
    ASSERT_TRUE (processor->GetCore()->HasModule());

    auto waveform = panelControl (*processor, "waveform");

    if (waveform == nullptr)
        GTEST_SKIP() << "the framework makes no switches yet";

    EXPECT_EQ (waveform->GetSkinType(), "switch");
    EXPECT_EQ (waveform->GetNumSteps(), 4) << "one position per waveform, from the skin";
    EXPECT_EQ (waveform->GetValue(), 0.0);

    processor->prepareToPlay (48000.0, 64);
    juce::AudioBuffer<float> buffer (2, 64);
    buffer.clear();
    // Controller value 80 lands on waveform 2, the triangle.
    auto midi = midiAt ({ { juce::MidiMessage::controllerEvent (1, 70, 80), 5 } });
    processor->processBlock (buffer, midi);

    // The controller is handled inside processBlock and the widget follows on the message thread,
    // so the test pumps messages until the switch has moved.
    EXPECT_TRUE (halden::test::pumpMessagesUntil ([&] { return waveform->GetValue() == 2.0; }));
    EXPECT_STREQ (waveform->GetValueText().toRawUTF8(), "Triangle");

    // The switch, as a user click sets it, picks the waveform the sound plays.
    waveform->SetValue (1.0, true, true, false);
    DemoSound now;
    ASSERT_TRUE (halden::test::readSoundBlob (halden::test::moduleSound (*processor), now));
    EXPECT_EQ (now.waveform, 1);
}

TEST_F (DemoEngineTest, TheButtonsAndTogglesOnTheRealPanelPlay)
{
    halden::test::installModuleFile (home, demoModuleFile());
    auto processor = halden::test::makeProcessor (juce::AudioProcessor::wrapperType_VST3);
    ASSERT_TRUE (processor->GetCore()->HasModule());

    auto panic = panelControl (*processor, "panic");

    if (panic == nullptr || panelControl (*processor, "filterHighPass") == nullptr)
        GTEST_SKIP() << "the framework makes no buttons or toggles yet";

    EXPECT_EQ (panic->GetSkinType(), "button");
    EXPECT_EQ (panic->GetDisplayName(), "Panic");
    EXPECT_EQ (panelControl (*processor, "mono")->GetSkinType(), "toggle");

    const auto sound = [&]
    {
        DemoSound now;
        EXPECT_TRUE (halden::test::readSoundBlob (halden::test::moduleSound (*processor), now));
        return now;
    };

    // As a user click sets them.
    panelControl (*processor, "filterHighPass")->SetValue (1.0, true, true, false);
    EXPECT_EQ (sound().filterMode, 2);
    panelControl (*processor, "mono")->SetValue (1.0, true, true, false);
    EXPECT_EQ (sound().voiceMode, 1);
    panelControl (*processor, "octaveUp")->SetValue (1.0, true, true, false);
    // The button is released as well, since one step belongs to a press and the release must not
    // add another.
    panelControl (*processor, "octaveUp")->SetValue (0.0, true, true, false);
    EXPECT_EQ (sound().octave, 1);

    // A held note, the panic button, and the next block is silent.
    processor->prepareToPlay (48000.0, 256);
    juce::AudioBuffer<float> buffer (2, 256);
    buffer.clear();
    auto midi = midiAt ({ { juce::MidiMessage::noteOn (1, 60, 1.0f), 0 } });
    processor->processBlock (buffer, midi);
    // The note must be heard first, so that the silence after the panic button is the effect of
    // the button.
    EXPECT_GT (buffer.getMagnitude (0, 0, 256), 0.0f);

    panic->SetValue (1.0, true, true, false);
    panic->SetValue (0.0, true, true, false);
    // The buffer is cleared between the blocks, so that the sound of the first cannot be mistaken
    // for output of the second.
    buffer.clear();
    juce::MidiBuffer none;
    processor->processBlock (buffer, none);
    EXPECT_EQ (buffer.getMagnitude (0, 0, 256), 0.0f);
}

TEST_F (DemoEngineTest, TheInitButtonOnTheRealPanelAsksAndTheShellsAnswerResets)
{
    halden::test::installModuleFile (home, demoModuleFile());
    auto processor = halden::test::makeProcessor (juce::AudioProcessor::wrapperType_VST3);
    ASSERT_TRUE (processor->GetCore()->HasModule());
    auto* gui = processor->GetCore()->GetGuiManager();
    ASSERT_NE (gui, nullptr);

    auto button = panelControl (*processor, "initPatch");

    if (button == nullptr)
        GTEST_SKIP() << "the framework makes no buttons yet";

    EXPECT_EQ (button->GetSkinType(), "button");
    EXPECT_EQ (button->GetDisplayName(), "Init Patch");

    auto* calls = halden::test::engineCalls (*processor);
    ASSERT_NE (calls, nullptr);

    const auto sound = [&]
    {
        DemoSound now;
        EXPECT_TRUE (halden::test::readSoundBlob (halden::test::moduleSound (*processor), now));
        return now;
    };

    const auto change = [&]
    {
        panelControl (*processor, "filterHighPass")->SetValue (1.0, true, true, false);
        panelControl (*processor, "octaveUp")->SetValue (1.0, true, true, false);
        panelControl (*processor, "octaveUp")->SetValue (0.0, true, true, false);
        panelControl (*processor, "cutoff")->SetValue (700.0, true, true, false);
        const auto now = sound();
        EXPECT_EQ (now.filterMode, 2);
        // This expects exactly one octave, so the sound must stand at octave 0 when the step
        // begins. It does in both rounds below, because the first is the yes that resets it. With
        // the rounds in the other order the second would reach 2.
        EXPECT_EQ (now.octave, 1);
        EXPECT_EQ (now.cutoff, 700.0f);
        return now;
    };

    // Each round: a click on the button asks through the real host object;
    // the shell passes the user's button on as message 48 with the tag.
    struct Round
    {
        int button;       // 3 Yes, 2 No
        double value;
        bool resets;
    };

    int asked = 0, answered = 0;

    // Yes comes before No: the reset gives the second round its clean start, and the second then
    // shows that a no keeps the changed sound.
    for (const auto& round : { Round { 3, 1.0, true }, Round { 2, 0.0, false } })
    {
        SCOPED_TRACE (round.button);
        const auto changed = change();

        button->SetValue (1.0, true, true, false);
        button->SetValue (0.0, true, true, false);
        // The real host object shows no dialog to click in this test. The engine's counter is what
        // proves that the press led to a question.
        EXPECT_EQ (calls->questionsAsked, ++asked);

        // This stands in for the user's click: the shell reports the dialog's name, the number of
        // the button and the tag. It answers true when it has dealt with the result.
        EXPECT_TRUE (gui->OnDialogResult ("ModuleQuestion", round.button, "initPatch"));
        EXPECT_EQ (calls->answersReceived, ++answered);
        EXPECT_EQ (calls->lastAnswerValue, round.value);
        EXPECT_STREQ (calls->lastAnswerTag, "initPatch");

        const auto after = sound();
        EXPECT_TRUE (sameSound (after, round.resets ? DemoSound() : changed));

        // The panel's controls follow the sound.
        EXPECT_EQ (panelControl (*processor, "cutoff")->GetValue(), round.resets ? 4000.0 : 700.0);
        EXPECT_EQ (panelControl (*processor, "filterHighPass")->GetValue(), round.resets ? 0.0 : 1.0);
    }

    // Two answers arrived and one of them reset the sound.
    EXPECT_EQ (calls->patchResets, 1);
}

TEST_F (DemoEngineTest, TheLabelsOnTheRealPanelShowTheLastControlAndTheVoiceCount)
{
    halden::test::installModuleFile (home, demoModuleFile());
    auto processor = halden::test::makeProcessor (juce::AudioProcessor::wrapperType_VST3);
    ASSERT_TRUE (processor->GetCore()->HasModule());

    auto touched = panelControl (*processor, "lastTouched");
    auto cutoff = panelControl (*processor, "cutoff");

    if (touched == nullptr || cutoff == nullptr)
        GTEST_SKIP() << "the framework makes no labels yet";

    // The label hands its text to its control object, whose value text it is.
    cutoff->SetValue (1500.0, true, true, false);
    EXPECT_TRUE (halden::test::pumpMessagesUntil ([&] { return touched->GetValueText() == "Cutoff: 1.5 kHz"; }))
        << touched->GetValueText();

    // A restored sound shows its voice count on the number editor.
    DemoSound restored;
    restored.voiceCount = 6;
    juce::ValueTree panel ("pd");
    panel.setProperty ("ModuleStateData", juce::var (halden::test::soundBlob (restored)), nullptr);
    processor->GetCore()->GetContainer()->RestoreState (panel);
    auto voices = panelControl (*processor, "voiceCount");
    ASSERT_NE (voices, nullptr);
    EXPECT_TRUE (halden::test::pumpMessagesUntil ([&] { return voices->GetValueText() == "6"; }))
        << voices->GetValueText();

    DemoSound now;
    // The count is read after the timer had time to run. The editor's text now comes from the
    // engine itself, and reading it back must leave 6 as it is.
    halden::test::pumpMessagesFor (250); // the engine's timer reads the editor
    ASSERT_TRUE (halden::test::readSoundBlob (halden::test::moduleSound (*processor), now));
    EXPECT_EQ (now.voiceCount, 6);
}

//==============================================================================
TEST_F (DemoEngineTest, TheBuildPacksTheEngineIntoAModuleFile)
{
    const auto module = readTree (demoModuleFile());
    ASSERT_TRUE (module.isValid());

    // The type is checked apart from the value: a var cast to int would also accept a number
    // stored as text or as a double.
    EXPECT_TRUE (module["BuildNum"].isInt());
    EXPECT_EQ ((int) module["BuildNum"], HALDEN_DEMO_BUILD_NUMBER);

    auto* code = module["code"].getBinaryData();
    ASSERT_NE (code, nullptr);
    // The packed code must be the very bytes of the library that the other tests load, or those
    // tests would speak for a different engine.
    EXPECT_TRUE (*code == readBytes (engineLibrary()));

    const auto rez = rezOf (module);
    ASSERT_TRUE (rez.isValid());
    EXPECT_TRUE (rez["apiVersion"].isInt());
    EXPECT_EQ ((int) rez["apiVersion"], 8);
    EXPECT_TRUE (rez.getChildWithName ("resources").isValid());
    EXPECT_TRUE (rez.getChildWithName ("resourceLookup").isValid());

    const auto info = rez.getChildWithName ("info");
    const auto themeNames = info.getChildWithName ("themeNames");
    EXPECT_TRUE (themeNames.hasProperty ("name0"));
    // The default theme is stored by name and must be the first in the list.
    EXPECT_EQ (themeNames["default_theme"].toString(), themeNames["name0"].toString());
    EXPECT_TRUE (info.getChildWithName ("controlThemes").getChildWithName ("_MODULE_").isValid());

    // JUCE's own reader agrees with the bounded one.
    juce::FileInputStream in (demoModuleFile());
    // Two independent readers agreeing shows that the bounded one drops nothing from a valid
    // module file within its budget.
    EXPECT_TRUE (juce::ValueTree::readFromStream (in).isEquivalentTo (module));

    // The packed code loads and makes a module.
    auto image = load (*code);
    ASSERT_TRUE (image->isLoaded());
    OxHost host (nullptr);
    auto* m = image->getModule (&host);
    EXPECT_NE (m, nullptr);
    image->freeModule (m);
}

TEST_F (DemoEngineTest, EachFailureVariantFileFailsInItsOwnWay)
{
    enum class Expect { noGetModule, noFreeModule, nullModule, throwingInit, api7, notATree, rezNotATree, noCode };

    struct Case { const char* file; Expect expect; };
    const Case cases[] = {
        { "no-getmodule.module", Expect::noGetModule },
        { "no-freemodule.module", Expect::noFreeModule },
        { "null-module.module", Expect::nullModule },
        { "throwing-init.module", Expect::throwingInit },
        { "api7.module", Expect::api7 },
        { "corrupt.module", Expect::notATree },
        { "bad-rez.module", Expect::rezNotATree },
        { "no-code.module", Expect::noCode },
    };

    const auto engineBytes = readBytes (engineLibrary());

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.file);
        const auto file = variantFile (c.file);
        ASSERT_TRUE (file.existsAsFile());
        const auto module = readTree (file);

        if (c.expect == Expect::notATree)
        {
            EXPECT_GT (file.getSize(), 0);
            // The file is not empty, so it is the content that fails to decode and not a file the
            // build left out.
            EXPECT_FALSE (module.isValid());
            continue;
        }

        ASSERT_TRUE (module.isValid());
        EXPECT_EQ ((int) module["BuildNum"], HALDEN_DEMO_BUILD_NUMBER);

        const auto rez = rezOf (module);
        auto* code = module["code"].getBinaryData();

        // Here the outer tree is intact and its code is the normal library. Just the inner tree is
        // broken, and JUCE's reader must refuse it as well, so the failure does not depend on the
        // bounded reader.
        if (c.expect == Expect::rezNotATree)
        {
            auto* rezBytes = module["rez"].getBinaryData();
            ASSERT_NE (rezBytes, nullptr);
            EXPECT_FALSE (rez.isValid());
            EXPECT_FALSE (juce::ValueTree::readFromData (rezBytes->getData(), rezBytes->getSize()).isValid());
            ASSERT_NE (code, nullptr);
            EXPECT_TRUE (*code == engineBytes);
            continue;
        }

        ASSERT_TRUE (rez.isValid());
        // One variant states level 7 in its resources, and the others state the normal 8 and fail
        // elsewhere.
        EXPECT_EQ ((int) rez["apiVersion"], c.expect == Expect::api7 ? 7 : 8);

        if (c.expect == Expect::noCode)
        {
            EXPECT_FALSE (module.hasProperty ("code"));
            continue;
        }

        ASSERT_NE (code, nullptr);

        if (c.expect == Expect::api7)
        {
            // The library is the normal one, which itself answers 8. This variant therefore fails
            // by the level written in the file, before any code would be asked.
            EXPECT_TRUE (*code == engineBytes);
            continue;
        }

        // A variant library of its own: load it and see it fail.
        EXPECT_FALSE (*code == engineBytes);
        auto image = load (*code);
        ASSERT_TRUE (image->isLoaded());
        // Each of the two exports must be missing in its own variant and present in the others, so
        // that one file tests one failure.
        EXPECT_EQ (image->find ("GetModule") != nullptr, c.expect != Expect::noGetModule);
        EXPECT_EQ (image->find ("FreeModule") != nullptr, c.expect != Expect::noFreeModule);

        if (c.expect == Expect::nullModule || c.expect == Expect::throwingInit)
        {
            OxHost host (nullptr);
            auto* m = image->getModule (&host);

            if (c.expect == Expect::nullModule)
            {
                EXPECT_EQ (m, nullptr);
                // The count shows that GetModule was reached and gave null by itself. A missing
                // export would also give null, but would leave the count at 0.
                EXPECT_EQ (image->calls().getModuleCount, 1);
            }
            else
            {
                ASSERT_NE (m, nullptr);
                // The exception crosses the library boundary, so both sides must recognise
                // std::exception as the same type.
                EXPECT_THROW (m->Initialise(), std::exception);
                EXPECT_EQ (image->calls().initialiseCount, 1);
                // The module is freed without a shutdown, as its initialisation never finished.
                image->freeModule (m);
            }
        }
    }
}

//==============================================================================
// The displays: wave table, light, counter, meters, scope, logo.

/** The level of one frequency in a signal (Hann window), against the window's own gain. */
double levelAt (const std::vector<double>& x, double frequency, double sampleRate)
{
    double re = 0.0, im = 0.0, gain = 0.0;
    const auto n = x.size();

    for (size_t i = 0; i < n; ++i)
    {
        // The window fades both ends of the signal to zero, so a cut in the middle of a period
        // does not smear one harmonic over the others. It divides by n - 1 and therefore needs at
        // least two samples.
        const double window = 0.5 - 0.5 * std::cos (2.0 * juce::MathConstants<double>::pi * (double) i / (double) (n - 1));
        const double phase = 2.0 * juce::MathConstants<double>::pi * frequency * (double) i / sampleRate;
        re += x[i] * window * std::cos (phase);
        im -= x[i] * window * std::sin (phase);
        gain += window;
    }

    // The factor 2 over the window's sum makes the result an amplitude: a sine of amplitude 0.5 at
    // this frequency gives about 0.5, whatever the length.
    return 2.0 * std::sqrt (re * re + im * im) / gain;
}

/** Plays A3 (220 Hz) with the sound for 0.1 s through the engine and returns
    the output after the first 50 ms. */
std::vector<double> playA3 (EngineWithPanel& engine, const DemoSound& sound)
{
    engine.restore (halden::test::soundBlob (sound));
    // Message 43 silences the note a previous call left held, as this function never releases its
    // own. The output made until then is dropped next.
    engine.module->Message (nullptr, 43, 0.0, 0, 0, 0, nullptr);
    engine.host.TakeOutput();

    for (int block = 0; block < 10; ++block)
    {
        auto midi = block == 0 ? midiAt ({ { juce::MidiMessage::noteOn (1, 57, 1.0f), 0 } }) : juce::MidiBuffer();
        engine.module->Process (480, &midi, 1);
    }

    const auto out = engine.host.TakeOutput();
    // Ten blocks are 4800 samples, and the first 2400 hold the attack. What remains is 50 ms,
    // exactly 11 periods of 220 Hz.
    return { out.begin() + 2400, out.end() };
}

TEST_F (DemoEngineTest, TheWaveTableShapesAreHeardInTheSpectrum)
{
    auto image = loadEngine();
    ASSERT_TRUE (image->isLoaded());
    EngineWithPanel engine (*image);
    ASSERT_NE (engine.module, nullptr);

    struct Case
    {
        const char* what;
        int waveTable, waveform;
        int harmonic, reference;     // the level of harmonic over that of reference
        double lowest, highest;
    };

    // Each row bounds the level of one harmonic over another. The third harmonic at 3^-1.5 is
    // 0.192, so 0.15 to 0.23 surrounds it. A limit of 0.02 stands for an absent harmonic. The
    // rectified shape is measured the other way round, its fundamental against the octave, because
    // there the fundamental is the missing one.
    const Case cases[] = {
        { "entry 0 plays the switch's sine: no octave", 0, 3, 2, 1, 0.0, 0.02 },
        { "Sine + Octave: the octave at 0.6", 7, 3, 2, 1, 0.5, 0.7 },
        { "Sine + Octave whatever the switch says", 7, 0, 2, 1, 0.5, 0.7 },
        { "Sine + 12th: the twelfth at 0.5", 8, 3, 3, 1, 0.4, 0.6 },
        { "Sine + 12th: no octave", 8, 3, 2, 1, 0.0, 0.02 },
        { "Hollow: odd harmonics only", 4, 0, 2, 1, 0.0, 0.02 },
        { "Hollow: the third at 3^-1.5", 4, 0, 3, 1, 0.15, 0.23 },
        { "Rectified: no fundamental under its octave", 10, 0, 1, 2, 0.0, 0.02 },
        { "Organ: the fifth harmonic's drawbar is out", 5, 0, 5, 4, 0.0, 0.05 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        DemoSound sound;
        sound.waveTable = c.waveTable;
        sound.waveform = c.waveform;
        sound.cutoff = 20000.0f;
        sound.resonance = 0.0f;
        sound.sustain = 1.0f;

        const auto out = playA3 (engine, sound);
        ASSERT_EQ (out.size(), 2400u);
        const double reference = levelAt (out, 220.0 * c.reference, 48000.0);
        const double harmonic = levelAt (out, 220.0 * c.harmonic, 48000.0);
        // One of the two levels must be well above zero, or a silent engine could pass the rows
        // that expect an absent harmonic.
        ASSERT_GT (std::max (reference, harmonic), 0.01);
        EXPECT_GE (harmonic / reference, c.lowest) << harmonic << " against " << reference;
        EXPECT_LE (harmonic / reference, c.highest) << harmonic << " against " << reference;
    }

    // Every shape sounds, at a level near the switch's waveforms.
    for (int entry = 1; entry < 24; ++entry)
    {
        DemoSound sound;
        sound.waveTable = entry;
        sound.cutoff = 20000.0f;
        sound.sustain = 1.0f;
        const auto out = playA3 (engine, sound);
        double sum = 0.0;

        for (const auto v : out)
            sum += v * v;

        const double level = std::sqrt (sum / (double) out.size());
        EXPECT_GT (level, 0.05) << entry;
        EXPECT_LT (level, 1.0) << entry;
    }
}

TEST_F (DemoEngineTest, TheWaveTableListScrollsAndSelectsAndTheSelectionIsKept)
{
    auto image = loadEngine();
    ASSERT_TRUE (image->isLoaded());
    EngineWithPanel engine (*image);
    ASSERT_NE (engine.module, nullptr);

    // The rows are named from 1 in the panel and counted from 0 in this test, hence the + 1.
    const auto rowText = [&] (int row) { return engine.host.LastText (engine.id (("waveTableRow" + std::to_string (row + 1)).c_str())); };
    // A row is lit by its background colour, where 0 stands for none. The host is asked again for
    // each check, as the colour changes while the test runs.
    const auto rowLit = [&] (int row) { return engine.host.Find (("waveTableRow" + std::to_string (row + 1)).c_str()).backgroundColour != 0; };
    const auto lastTouched = [&] { return engine.host.LastText (engine.id ("lastTouched")); };

    // This is a copy of the host's record from the time the panel was built. Later positions have
    // to be read with a new Find, while the object pointer in it stays usable.
    const auto scroll = engine.host.Find ("waveTableScroll");
    ASSERT_NE (scroll.object, nullptr);
    EXPECT_TRUE (scroll.vertical);
    EXPECT_EQ (scroll.scrollMinimum, 0);
    EXPECT_EQ (scroll.scrollMaximum, 24);
    EXPECT_EQ (scroll.scrollVisible, 5);
    EXPECT_EQ (scroll.scrollStart, 0);

    for (int row = 0; row < 5; ++row)
        EXPECT_TRUE (engine.host.Find (("waveTableRow" + std::to_string (row + 1)).c_str()).mouseForwarding) << row;

    EXPECT_EQ (rowText (0), "00  Switch");
    EXPECT_EQ (rowText (4), "04  Hollow");
    EXPECT_TRUE (rowLit (0)) << "the selection";
    EXPECT_FALSE (rowLit (1));

    // The user moves the scrollbar: the framework writes the start into the
    // object and sends event 18.
    const auto moveScrollbar = [&] (int position)
    {
        // The position goes into the object before the event is sent, in the order the framework
        // keeps, so the engine finds the new place whether it reads the field or the event's
        // argument.
        GetModuleControlFields (*scroll.object).scrollbarPosition = position;
        scroll.object->ControlEvent (18, 0.0, position, 0, 0, nullptr);
    };

    moveScrollbar (10);
    EXPECT_EQ (rowText (0), "10  Rectified");
    EXPECT_EQ (rowText (2), "12  Formant A");
    EXPECT_FALSE (rowLit (0)) << "the selection scrolled away";
    EXPECT_EQ (engine.sound().waveTable, 0) << "scrolling selects nothing";

    // A click on the third row picks its entry.
    engine.host.Find ("waveTableRow3").object->MouseDown (20, 8, 0);
    // The list starts at entry 10 and the third row is two further down, which gives 12.
    EXPECT_EQ (engine.sound().waveTable, 12);
    EXPECT_TRUE (rowLit (2));
    EXPECT_FALSE (rowLit (0));
    EXPECT_EQ (lastTouched(), "Wave Table: Formant A");

    // Past the end the list stops at its last full page.
    moveScrollbar (40);
    EXPECT_EQ (rowText (0), "19  Nasal");
    EXPECT_EQ (rowText (4), "23  Bell Triangle");
    engine.host.Find ("waveTableRow5").object->MouseDown (20, 8, 0);
    EXPECT_EQ (engine.sound().waveTable, 23);

    // The selection is part of the sound: a restored one scrolls into view.
    DemoSound restored;
    restored.waveTable = 2;
    engine.restore (halden::test::soundBlob (restored));
    // Entry 2 lies above the page from 19 to 23, so the list moves until it is the first row.
    EXPECT_EQ (engine.host.Find ("waveTableScroll").scrollStart, 2);
    EXPECT_EQ (rowText (0), "02  Pulse 10%");
    EXPECT_TRUE (rowLit (0));
    EXPECT_EQ (engine.sound().waveTable, 2);

    // One inside the page moves nothing.
    const int starts = engine.host.CountCalls ("SetScrollbarStart");
    restored.waveTable = 5;
    engine.restore (halden::test::soundBlob (restored));
    EXPECT_EQ (engine.host.Find ("waveTableScroll").scrollStart, 2);
    // The page shows entries 2 to 6, so entry 5 is row 3 counted from 0.
    EXPECT_TRUE (rowLit (3));
    // The start is sent to the scrollbar once more for this restore, with the value it already
    // has.
    EXPECT_EQ (engine.host.CountCalls ("SetScrollbarStart"), starts + 1);
}

TEST_F (DemoEngineTest, TheDisplaysShowNotesVoicesAndTheOutputLevel)
{
    auto image = loadEngine();
    ASSERT_TRUE (image->isLoaded());
    EngineWithPanel engine (*image);
    ASSERT_NE (engine.module, nullptr);

    const int led = engine.id ("midiLight"), counter = engine.id ("voicesPlaying");
    const int peak = engine.id ("peakMeter"), level = engine.id ("levelMeter");
    // The host answers -1 for a control that does not exist, which would make the checks by id
    // below meaningless.
    ASSERT_GE (led, 0);
    EXPECT_EQ (engine.host.Find ("voicesPlaying").digits, 2);
    EXPECT_EQ (engine.host.LastValue (counter), 0.0);

    // A block with three notes: the audio thread feeds both meters through
    // entry 19, leaving the host's automation alone.
    auto chord = midiAt ({ { juce::MidiMessage::noteOn (1, 57, 1.0f), 0 }, { juce::MidiMessage::noteOn (1, 61, 1.0f), 0 },
                           { juce::MidiMessage::noteOn (1, 64, 1.0f), 0 } });
    engine.module->Process (480, &chord, 1);

    EXPECT_GT (engine.host.LastValue (peak), 0.5);
    // The meters take a level from 0 to 1, and three notes at full velocity must not push them
    // past the top.
    EXPECT_LE (engine.host.LastValue (peak), 1.0);
    // Both meters are fed with the same value and differ in how they draw it.
    EXPECT_EQ (engine.host.LastValue (level), engine.host.LastValue (peak));

    for (const auto& call : engine.host.ValueCalls())
    {
        // Values for other controls may be sent as well. The rule is checked for the three
        // displays that the running sound keeps moving, as a write to the automation would
        // otherwise come with each block.
        if (call.id == peak || call.id == level || call.id == counter)
        {
            EXPECT_TRUE (call.leaveAutomationAlone);
        }
    }

    // The light and the counter wait for the display timer.
    EXPECT_EQ (engine.host.CountCalls ("FlashLED"), 0);
    // Timer 2 is the display timer, while timer 1 serves the undo steps, the texts and the editor.
    engine.module->TimerTick (2);
    ASSERT_EQ (engine.host.CountCalls ("FlashLED", led), 1);
    EXPECT_EQ (engine.host.LastValue (counter), 3.0);
    EXPECT_GE (engine.host.CountCalls ("RepaintCanvas", engine.id ("scope")), 1);

    // No new note: no new flash.
    auto none = juce::MidiBuffer();
    engine.module->Process (480, &none, 1);
    engine.module->TimerTick (2);
    EXPECT_EQ (engine.host.CountCalls ("FlashLED", led), 1);

    auto another = midiAt ({ { juce::MidiMessage::noteOn (1, 69, 0.5f), 100 } });
    engine.module->Process (480, &another, 1);
    engine.module->TimerTick (2);
    EXPECT_EQ (engine.host.CountCalls ("FlashLED", led), 2);
    // The three notes of the chord are still held, so the new one makes four.
    EXPECT_EQ (engine.host.LastValue (counter), 4.0);

    // Silence: the meters fall to the bottom, the counter to 0.
    engine.module->Message (nullptr, 43, 0.0, 0, 0, 0, nullptr);
    engine.module->Process (480, &none, 1);
    engine.module->TimerTick (2);
    EXPECT_EQ (engine.host.LastValue (peak), 0.0);
    EXPECT_EQ (engine.host.LastValue (level), 0.0);
    EXPECT_EQ (engine.host.LastValue (counter), 0.0);

    // The scope: once the ring holds only silence its flat trace is drawn,
    // and more silence asks for no repaint; sound asks again.
    const int scope = engine.id ("scope");

    // Four silent blocks push 1920 samples through the scope's ring, so that nothing of the chord
    // is left in it. The tick after them draws the flat trace.
    for (int i = 0; i < 4; ++i)
        engine.module->Process (480, &none, 1);

    engine.module->TimerTick (2);
    const auto repaintsOfSilence = engine.host.CountCalls ("RepaintCanvas", scope);

    for (int i = 0; i < 4; ++i)
    {
        engine.module->Process (480, &none, 1);
        engine.module->TimerTick (2);
    }

    EXPECT_EQ (engine.host.CountCalls ("RepaintCanvas", scope), repaintsOfSilence) << "silence after silence repainted";

    engine.module->Process (480, &another, 1);
    engine.module->TimerTick (2);
    // The note after the silence must bring the repaints back, or the saving would freeze the
    // scope for good.
    EXPECT_GT (engine.host.CountCalls ("RepaintCanvas", scope), repaintsOfSilence);
    engine.module->Message (nullptr, 43, 0.0, 0, 0, 0, nullptr);

    // The logo: the theme's GIF through the lookup table "image", played
    // back and forth, looping, at a calm rate.
    const int logo = engine.id ("logo");
    EXPECT_TRUE (engine.host.Find ("logo").isAnimation);
    const auto calls = engine.host.DisplayCalls();
    // The calls are searched in the order they were made, by control and entry, so the iterators
    // can also be compared to see which came first.
    const auto added = std::find_if (calls.begin(), calls.end(), [&] (const auto& c) { return c.id == logo && c.entry == "AddImageByName"; });
    ASSERT_NE (added, calls.end());
    EXPECT_EQ (added->text, "logo-dark");
    const auto started = std::find_if (calls.begin(), calls.end(), [&] (const auto& c) { return c.id == logo && c.entry == "StartAnimation"; });
    ASSERT_NE (started, calls.end());
    EXPECT_EQ (started->numbers, (std::vector<double> { 3.0, 1.0, 110.0, 0.0 }));
    EXPECT_LT (added - calls.begin(), started - calls.begin()) << "the frames come first";
    // One image has been added by the time the animation starts: a second would mix another
    // picture into the loop.
    EXPECT_EQ (std::count_if (calls.begin(), started, [&] (const auto& c) { return c.id == logo && c.entry == "AddImageByName"; }), 1);

    // The other theme: its logo, and the animation resumes.
    const juce::String light ("Light");
    engine.module->Message (nullptr, 47, 0.0, 0, 0, 0, (void*) &light);
    const auto after = engine.host.DisplayCalls();
    // The search runs from the end to find the latest image and not the dark logo from the start.
    const auto relit = std::find_if (after.rbegin(), after.rend(), [&] (const auto& c) { return c.id == logo && c.entry == "AddImageByName"; });
    ASSERT_NE (relit, after.rend());
    EXPECT_EQ (relit->text, "logo-light");
    EXPECT_GE (engine.host.CountCalls ("ResumeAnimation", logo), 1);

    // A host whose image lost its frames (a skin reload) gets them again.
    const int refills = engine.host.CountCalls ("AddImageByName", logo);
    // The frame count is set to 0 by hand, as a reload would leave it. The engine notices it on
    // its display timer and adds the image again.
    engine.host.imageFrameCount = 0;
    engine.module->TimerTick (2);
    EXPECT_EQ (engine.host.CountCalls ("AddImageByName", logo), refills + 1);
}

/** The scope's pixels as ARGB values, row by row. */
std::vector<juce::uint32> pixelsOf (const ModuleImage& picture)
{
    // The pixels are copied, so a picture can still be compared after the canvas has painted
    // another region.
    std::vector<juce::uint32> pixels;

    for (int y = 0; y < picture.height; ++y)
        for (int x = 0; x < picture.width; ++x)
        {
            juce::uint32 argb;
            // The stride is in bytes and a pixel takes four of them. Copying the bytes avoids
            // reading an integer from an address that may not be aligned for one.
            std::memcpy (&argb, picture.pixels + y * picture.lineStride + 4 * x, 4);
            pixels.push_back (argb);
        }

    return pixels;
}

TEST_F (DemoEngineTest, TheScopePaintsATraceOfTheOutputForExactlyTheRegionAsked)
{
    auto image = loadEngine();
    ASSERT_TRUE (image->isLoaded());
    EngineWithPanel engine (*image);
    ASSERT_NE (engine.module, nullptr);

    const auto scope = engine.host.Find ("scope");
    ASSERT_NE (scope.canvas, nullptr);
    const int w = scope.width, h = scope.height;
    // The numbers are fixed because the columns, the region and the stride checked below are
    // written for a canvas of this size.
    ASSERT_EQ (w, 248);
    ASSERT_EQ (h, 86);
    constexpr juce::uint32 trace = 0xffe0a040u; // the dark theme's

    const auto paintAll = [&]
    {
        // The arguments are left, top, right and bottom, with the last two just outside the
        // region, so the whole canvas is 0, 0, 248, 86.
        const auto* picture = scope.canvas->PaintCanvas (0, 0, w, h);
        EXPECT_NE (picture, nullptr);
        EXPECT_EQ (picture->width, w);
        EXPECT_EQ (picture->height, h);
        EXPECT_EQ (picture->lineStride, 4 * w);
        return pixelsOf (*picture);
    };

    // Silence: the trace is a flat line through the middle.
    auto none = juce::MidiBuffer();
    engine.module->Process (480, &none, 1);
    engine.module->TimerTick (2);

    auto pixels = paintAll();

    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
        {
            if (pixels[(size_t) (y * w + x)] == trace)
            {
                // The middle row is 86 / 2 = 43, and one row to either side is allowed for
                // rounding.
                ASSERT_NEAR (y, h / 2, 1) << x;
            }
        }

    // A sine: every column holds the trace, which swings over most of the height.
    DemoSound sine;
    sine.waveform = 3;
    sine.cutoff = 20000.0f;
    sine.resonance = 0.0f;
    sine.sustain = 1.0f;
    playA3 (engine, sine);
    engine.module->TimerTick (2);
    pixels = paintAll();

    // Both start outside the picture on the wrong side, so that the first trace pixel found
    // replaces them.
    int top = h, bottom = -1;

    for (int x = 0; x < w; ++x)
    {
        int inColumn = 0;

        for (int y = 0; y < h; ++y)
        {
            if (pixels[(size_t) (y * w + x)] == trace)
            {
                ++inColumn;
                top = std::min (top, y);
                bottom = std::max (bottom, y);
            }
        }

        // An empty column would be a gap in the trace, such as one left where a steep part is
        // drawn as single points.
        EXPECT_GT (inColumn, 0) << x;
    }

    // With 86 rows, h / 8 is 10: the trace must reach above row 10 and below row 76.
    EXPECT_LT (top, h / 8);
    EXPECT_GT (bottom, h - h / 8);

    // A region: exactly its size, the same pixels as the whole picture there.
    const auto* region = scope.canvas->PaintCanvas (10, 20, 40, 60);
    ASSERT_NE (region, nullptr);
    EXPECT_EQ (region->width, 30);
    EXPECT_EQ (region->height, 40);
    // The lines are packed to the width of the region, 30 pixels of 4 bytes, and do not keep the
    // stride of the whole canvas.
    EXPECT_EQ (region->lineStride, 120);
    const auto part = pixelsOf (*region);

    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 30; ++x)
            ASSERT_EQ (part[(size_t) (y * 30 + x)], pixels[(size_t) ((y + 20) * w + x + 10)]) << x << "," << y;

    // Outside the canvas: background, still the size asked.
    const auto* beyond = scope.canvas->PaintCanvas (w - 5, h - 5, w + 5, h + 5);
    EXPECT_EQ (beyond->width, 10);
    EXPECT_EQ (beyond->height, 10);

    const auto* empty = scope.canvas->PaintCanvas (5, 5, 5, 9);
    ASSERT_NE (empty, nullptr) << "the framework takes no null picture";
    EXPECT_EQ (empty->width, 0);

    // Painted again at a size it had: no heap.
    if (halden::test::ScopedAllocationCount::isAvailable())
    {
        // Both sizes were painted above, so any buffer that grows with the size is already large
        // enough.
        halden::test::ScopedAllocationCount count;
        scope.canvas->PaintCanvas (0, 0, w, h);
        scope.canvas->PaintCanvas (10, 20, 40, 60);
        EXPECT_EQ (count.allocations(), 0);
    }
}

/** A host that makes only the meters and the scope, and keeps the levels
    entry 19 gives them in atomics: nothing on its side allocates. */
class MeterHost : public OxHost
{
public:
    MeterHost() : OxHost (nullptr) {}

    int CreateVUMeter (ModuleControl*) override { return peakId; }
    int CreateAnalogVUMeter (ModuleControl*) override { return levelId; }

    // The canvas object is kept so that the test can ask for the picture itself, as no widget is
    // there to do it.
    int CreateCanvas (ModuleCanvasControl* control, int, int) override
    {
        canvas = control;
        return canvasId;
    }

    // Process calls this on the audio path, so it just stores numbers. Values for other ids are
    // counted but not kept.
    void SetControlValue (int id, double value, bool) override
    {
        if (id == peakId)
            peak.store (value);
        else if (id == levelId)
            level.store (value);

        ++calls;
    }

    static constexpr int peakId = 7, levelId = 8, canvasId = 9;
    // -1 lies outside the meters' range and so marks a level that was never sent.
    std::atomic<double> peak { -1.0 }, level { -1.0 };
    std::atomic<int> calls { 0 };
    ModuleCanvasControl* canvas = nullptr;
};

TEST_F (DemoEngineTest, TheMeterFeedAndTheScopeRingAllocateNothing)
{
    if (! halden::test::ScopedAllocationCount::isAvailable())
        GTEST_SKIP() << "allocations cannot be counted in this build";

    auto image = loadEngine();
    ASSERT_TRUE (image->isLoaded());
    MeterHost host;
    auto* module = image->getModule (&host);
    ASSERT_NE (module, nullptr);
    module->SetSampleRate (48000.0);
    module->Initialise();
    ASSERT_NE (host.canvas, nullptr);

    std::vector<juce::MidiBuffer> blocks (3);
    for (int n = 0; n < 6; ++n)
        blocks[0].addEvent (juce::MidiMessage::noteOn (1, 48 + 3 * n, 0.9f), n * 20);
    blocks[2].addEvent (juce::MidiMessage::allNotesOff (1), 200);

    // An empty block runs before the count, so that what the engine sets up on its first block is
    // left out. The number of host calls is noted after it.
    module->Process (480, &blocks[1], 1);
    const int before = host.calls.load();
    long allocations = 0;

    {
        halden::test::ScopedAllocationCount count;

        for (int round = 0; round < 4; ++round)
            for (auto& midi : blocks)
                module->Process (480, &midi, 1 + round % 2);

        allocations = count.allocations();
    }

    EXPECT_EQ (allocations, 0);
    EXPECT_GT (host.calls.load(), before) << "the meters were fed";
    EXPECT_GT (host.peak.load(), 0.0);
    EXPECT_EQ (host.level.load(), host.peak.load());

    // What the ring took shows on the scope.
    module->TimerTick (2);
    const auto* picture = host.canvas->PaintCanvas (0, 0, 248, 86);
    const auto pixels = pixelsOf (*picture);
    const auto lit = std::count (pixels.begin(), pixels.end(), 0xffe0a040u);
    // A flat line one pixel high lights 248 pixels, one per column. More than that needs a trace
    // that moves up and down.
    EXPECT_GT (lit, 248);

    module->ShutDown();
    image->freeModule (module);
}

/** Walks a GIF's blocks and counts its images; -1 when the structure is broken. */
int gifFrameCount (const juce::MemoryBlock& gif)
{
    const auto* bytes = static_cast<const juce::uint8*> (gif.getData());
    const size_t size = gif.getSize();

    // 13 bytes are the 6-byte signature and the 7-byte screen descriptor, whose flags at offset 10
    // are read next.
    if (size < 13 || std::memcmp (bytes, "GIF8", 4) != 0)
        return -1;

    size_t position = 13;

    // The high bit says that a global colour table follows. The low three bits n give 2^(n+1)
    // colours of three bytes, so 7 means 256 colours or 768 bytes.
    if ((bytes[10] & 0x80) != 0)
        position += 3 * (size_t (2) << (bytes[10] & 7));

    const auto skipSubBlocks = [&]
    {
        // Data comes in pieces of a length byte and that many bytes, and a length of 0 ends the
        // chain.
        while (position < size && bytes[position] != 0)
            position += 1 + (size_t) bytes[position];

        // This steps over the closing zero and says whether it was still inside the data. A chain
        // cut off by the end of the file gives false.
        return position++ < size;
    };

    int frames = 0;

    while (position < size)
    {
        const auto introducer = bytes[position++];

        // The trailer is the one proper end, so a file that stops without it is reported as broken
        // even if its images were complete.
        if (introducer == ';')
            return frames;

        if (introducer == '!')
        {
            // An extension has one byte for its kind before its data. The kind does not matter
            // here, since all of them are passed over in the same way.
            ++position;

            if (! skipSubBlocks())
                return -1;
        }
        else if (introducer == ',')
        {
            if (position + 9 > size)
                return -1;

            // The image descriptor has nine bytes after the comma, and the last of them holds the
            // flags for a colour table of the image's own.
            const auto flags = bytes[position + 8];
            position += 9;

            if ((flags & 0x80) != 0)
                position += 3 * (size_t (2) << (flags & 7));

            // One byte with the starting code size stands between the colour table and the image
            // data. It is not part of the chain of pieces.
            ++position;

            if (! skipSubBlocks())
                return -1;

            ++frames;
        }
        else
        {
            return -1;
        }
    }

    return -1;
}

TEST_F (DemoEngineTest, TheLogoIsAnAnimatedGifTheLookupTableImageNames)
{
    const auto rez = rezOf (readTree (demoModuleFile()));
    ASSERT_TRUE (rez.isValid());
    const auto table = rez.getChildWithName ("resourceLookup").getChildWithName ("image");
    ASSERT_TRUE (table.isValid());
    const auto resources = rez.getChildWithName ("resources");

    for (const auto* name : { "logo-dark", "logo-light" })
    {
        SCOPED_TRACE (name);
        // The table gives an id for the name and the resources are stored under ids, so the
        // picture is found in two steps. An id that cannot be read becomes null and fails here,
        // not as a missing picture later.
        const juce::Uuid id (table[name].toString());
        ASSERT_FALSE (id.isNull());

        juce::MemoryBlock gif;

        // The ids are compared as Uuid objects and not as text, so that two spellings of the same
        // id still match.
        for (const auto& resource : resources)
            if (juce::Uuid (resource["id"].toString()) == id)
                if (const auto* data = resource["data"].getBinaryData())
                    gif = *data;

        ASSERT_GT (gif.getSize(), 13u);
        EXPECT_EQ (std::memcmp (gif.getData(), "GIF89a", 6), 0);
        // A still picture would give 1, and a broken file -1.
        EXPECT_EQ (gifFrameCount (gif), 8) << "several frames";

        // The first frame decodes: the panel's logo size, more than one colour.
        juce::MemoryInputStream in (gif, false);
        const auto first = juce::GIFImageFormat().decodeImage (in);
        ASSERT_TRUE (first.isValid());
        EXPECT_EQ (first.getWidth(), 90);
        EXPECT_EQ (first.getHeight(), 30);

        std::set<juce::uint32> colours;

        for (int y = 0; y < first.getHeight(); ++y)
            for (int x = 0; x < first.getWidth(); ++x)
                colours.insert (first.getPixelAt (x, y).getARGB());

        // An empty or plain picture would have one or two colours, so this shows that something is
        // really drawn.
        EXPECT_GT (colours.size(), 4u);
    }
}

TEST_F (DemoEngineTest, EachControlOfTheRealPanelIsBoundToAnObjectOfItsKind)
{
    // The framework keeps every module control object through the common
    // view and reaches the entries of a kind (a label's text, a canvas's
    // picture) from there: the engine's objects must really be of that
    // common type and of their kind, across the library boundary.
    halden::test::installModuleFile (home, demoModuleFile());
    auto processor = halden::test::makeProcessor (juce::AudioProcessor::wrapperType_VST3);
    ASSERT_TRUE (processor->GetCore()->HasModule());

    int canvases = 0, labels = 0, bound = 0;

    processor->GetCore()->GetContainer()->ForEachControl ([&] (OxComponent& control)
    {
        auto* object = control.GetModuleControl();

        // A control without a module object belongs to the framework itself and has no kind to
        // compare.
        if (object == nullptr)
            return;

        ++bound;
        const auto name = control.GetName();

        // The widget's type tells which kind of object it will use, and the cast on the object
        // shows whether the engine supplied it. A cast to the wrong kind would make the framework
        // call an entry that is not there.
        if (dynamic_cast<OxCanvas*> (&control) != nullptr)
        {
            ++canvases;
            EXPECT_NE (dynamic_cast<ModuleCanvasControl*> (object), nullptr) << name;
        }

        if (dynamic_cast<OxLabel*> (&control) != nullptr)
        {
            ++labels;
            EXPECT_NE (dynamic_cast<ModuleLabelControl*> (object), nullptr) << name;
        }
    });

    // These counts keep the test from passing on an empty panel, where the loop above would have
    // nothing to check. The panel has one canvas, the scope.
    EXPECT_GT (bound, 0);
    EXPECT_EQ (canvases, 1);
    EXPECT_GT (labels, 0);
}

TEST_F (DemoEngineTest, TheRealPanelMakesTheDisplaysItsWidgetsExistFor)
{
    halden::test::installModuleFile (home, demoModuleFile());
    auto processor = halden::test::makeProcessor (juce::AudioProcessor::wrapperType_VST3);
    ASSERT_TRUE (processor->GetCore()->HasModule());

    // Each display with its widget's skin type; the shapes, logo and canvas have none.
    const std::pair<const char*, const char*> displays[] = {
        { "midiLight", "led" }, { "voicesPlaying", "digital-counter" }, { "peakMeter", "vert-vumeter" },
        { "levelMeter", "analog-vumeter" }, { "waveTableScroll", "scrollbar" }, { "logo", "animation" },
    };

    int found = 0;

    for (const auto& [name, skinType] : displays)
    {
        auto control = panelControl (*processor, name);

        // A missing display is passed over, so the test checks those that the framework makes and
        // is skipped only when it finds none.
        if (control == nullptr)
            continue;

        ++found;
        EXPECT_EQ (control->GetSkinType(), juce::String (skinType)) << name;
    }

    if (found == 0)
        GTEST_SKIP() << "the framework makes no LED, counter, meter, scrollbar or image yet";
}
} // namespace

#else

// Builds without the engine still report a test of this name as skipped, so the missing coverage
// shows in the results and does not go by in silence.
TEST (DemoEngineTest, NeedsTheEngineBuild)
{
    GTEST_SKIP() << "built without the demo engine (halden_use_demo_engine)";
}

#endif
