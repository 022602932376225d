// Loading the installed module file at start-up: the demo engine across the
// real library boundary, and every kind of broken module file.

#include "core/container/OxContainer.h"
#include "core/module/LocalModuleLoader.h"
#include "core/module/ModuleInterface.h"
#include "core/module/OxHost.h"
#include "core/OxCore.h"
#include "core/OxPrefs.h"
#include "online/OxInternet.h"
#include "support/DemoEngine.h"
#include "support/ProcessorFactory.h"
#include "support/TempHome.h"
#include "support/TestControl.h"
#include "support/TestHelpers.h"

#include <gtest/gtest.h>

using namespace halden::test;

namespace
{
// One row of the table for the broken-file test: which engine variant gets installed, and the line
// the log must then hold.
struct BrokenModuleCase
{
    const char* file;
    const char* logLine; // "%s" stands for the installed file's path
};

class BrokenModuleFile : public ::testing::TestWithParam<BrokenModuleCase>
{
protected:
    // Being a fixture member, the home outlives the processor that the test body creates, so the
    // log can still be read from it after that processor has been reset.
    TempHome home;
};
} // namespace

TEST_P (BrokenModuleFile, IsLoggedLeavesNoModuleAndAsksForARedownload)
{
    const auto& c = GetParam();
    const auto source = engineVariantFile (c.file);
    ASSERT_TRUE (source.existsAsFile()) << source.getFullPathName();
    const auto installed = installModuleFile (home, source);
    // The handler stays in the singleton's catalog when the test returns, so it shares ownership
    // of the counter. A reference to a local would dangle if a later test triggered it.
    const auto redownloads = std::make_shared<int> (0);
    // Must be set before makeProcessor(), because the installed module is loaded, and the
    // redownload asked for, while the processor is being made.
    OxInternet::GetInstance()->GetCatalog().onRedownloadRequested = [redownloads] { ++*redownloads; };

    auto processor = makeProcessor();
    auto* core = processor->GetCore();

    EXPECT_EQ (core->module, nullptr);
    EXPECT_EQ (*redownloads, 1);
    EXPECT_FALSE (installed.exists()) << "the broken file is deleted for the redownload";
    // The host-visible parameter count does not depend on a module: 512 are present even though
    // the load failed.
    EXPECT_EQ (processor->getParameters().size(), 512);

    // Silence, and nothing of the failed engine is called.
    processor->prepareToPlay (48000.0, 64);
    juce::AudioBuffer<float> buffer (2, 64);
    buffer.applyGain (0.0f);
    // A single full-scale sample goes in, so a magnitude of 0 afterwards proves that the block
    // overwrites its input. With an all-zero buffer, a processor that passed audio straight
    // through would also succeed.
    buffer.setSample (0, 0, 1.0f);
    juce::MidiBuffer midi;
    processor->processBlock (buffer, midi);
    EXPECT_EQ (buffer.getMagnitude (0, 64), 0.0f);
    processor.reset();

    const auto texts = logTexts (home);
    // Only rows with "%s" change here: "Unable to read file %s" gets the full path of the
    // installed file, the other lines stay as written.
    const auto expected = juce::String (c.logLine).replace ("%s", installed.getFullPathName());
    // indexOf gives -1 for a line that is absent, hence the check for at least 0. The general
    // failure message must then come at a higher index, so the specific reason is logged before
    // the redownload is announced.
    const int line = texts.indexOf (expected);
    EXPECT_GE (line, 0) << "missing: " << expected << "\n" << texts.joinIntoString ("\n");
    EXPECT_GT (texts.indexOf ("Failed to load module. Deleting and attempting redownload."), line);
}

// The last argument turns file names into test names. GoogleTest accepts only letters, digits and
// underscores there, so "no-getmodule.module" becomes "no_getmodule_module". Two files that differ
// only in "-", "_" or "." would collide.
INSTANTIATE_TEST_SUITE_P (Variants, BrokenModuleFile,
    ::testing::Values (
        BrokenModuleCase { "no-getmodule.module", "Failed to find GetModule() function" },
        BrokenModuleCase { "no-freemodule.module", "Failed to find FreeModule() function" },
        BrokenModuleCase { "null-module.module", "Failed to create new module" },
        BrokenModuleCase { "throwing-init.module", "Exception initializing module instance" },
        BrokenModuleCase { "api7.module", "Module API Level 7 does not match Host API Level 8" },
        BrokenModuleCase { "corrupt.module", "Unable to read file %s" },
        BrokenModuleCase { "bad-rez.module", "Error: LoadCodeRezFile: Invalid rez block 2." },
        BrokenModuleCase { "no-code.module", "Error: LoadCodeRezFile: Invalid codeblock." }),
    [] (const auto& info) { return juce::File::createLegalFileName (info.param.file).replace ("-", "_").replace (".", "_").toStdString(); });

TEST (ModuleLoad, AModuleWhoseInitialiseThrowsIsFreedByItsLibrary)
{
    TempHome home;
    // This variant gets as far as creating its module object and fails afterwards, so there is
    // something to free. It has to be in place before the processor is made.
    installModuleFile (home, engineVariantFile ("throwing-init.module"));

    auto processor = makeProcessor();
    EXPECT_EQ (processor->GetCore()->module, nullptr);

    // The call record lives inside the engine library, so it can be read here only because a
    // failed initialise does not unload that library. The processor must stay alive while the
    // pointer is used.
    auto* calls = engineCalls (*processor);
    ASSERT_NE (calls, nullptr) << "the library stays loaded with the container";
    EXPECT_EQ (calls->getModuleCount, 1);
    EXPECT_EQ (calls->freeModuleCount, 1) << "the module object made before the failure is not leaked";
}

namespace
{
// Installs the working demo engine before each test, so that any processor the test makes loads it
// at start-up. Tests create their own processors, which lets them set up handlers first or run two
// instances from the same home.
class DemoModule : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A fatal failure in SetUp makes GoogleTest skip the test body, so a demo module that was
        // not built is reported here and not as a string of null modules.
        ASSERT_TRUE (demoModuleFile().existsAsFile());
        installModuleFile (home, demoModuleFile());
    }

    TempHome home;
};

// Renders blocks and returns the largest output magnitude.
float render (OxpluginAudioProcessor& processor, juce::MidiBuffer& midi, int blocks, int blockSize)
{
    // The largest absolute sample over both channels and all blocks. A result of exactly 0
    // therefore means that not one sample sounded.
    float peak = 0.0f;
    juce::AudioBuffer<float> buffer (2, blockSize);

    for (int i = 0; i < blocks; ++i)
    {
        buffer.clear();
        processor.processBlock (buffer, midi);
        // After processBlock the buffer holds the module's output MIDI. Left in place, the demo
        // engine's echo of note 57 would enter the next block as a new note 69, then 81, and so
        // on. Clearing it also means the caller's events reach the first block only, and the
        // caller gets an empty buffer back.
        midi.clear();
        peak = juce::jmax (peak, buffer.getMagnitude (0, blockSize));
    }

    return peak;
}
} // namespace

TEST_F (DemoModule, LoadsInOrderAndLogsItsBuild)
{
    const auto redownloads = std::make_shared<int> (0);
    OxInternet::GetInstance()->GetCatalog().onRedownloadRequested = [redownloads] { ++*redownloads; };

    auto processor = makeProcessor();
    auto* core = processor->GetCore();
    ASSERT_NE (core->module, nullptr);
    EXPECT_EQ (core->moduleApiLevel, 8);
    EXPECT_EQ (*redownloads, 0);
    // The catalog takes its revision from the module that was loaded; the log check further down
    // shows that it was 0 before.
    EXPECT_EQ (OxInternet::GetInstance()->GetCatalog().GetModuleProduct().revisionNumber, HALDEN_DEMO_BUILD_NUMBER);

    auto* calls = engineCalls (*processor);
    ASSERT_NE (calls, nullptr);
    // Guards the four reads below. It asks for at least four, since calls made after
    // initialisation are recorded too and their number does not matter here.
    ASSERT_GE (calls->callOrderCount, 4);
    EXPECT_EQ (calls->callOrder[0], HaldenDemoEngineCall_GetModule);
    // The API version is asked for before anything else is called on the new module, so a module
    // of another level can be turned away before it is initialised.
    EXPECT_EQ (calls->callOrder[1], HaldenDemoEngineCall_GetAPIVersion);
    EXPECT_EQ (calls->callOrder[2], 19);
    EXPECT_EQ (calls->callOrder[3], 1);
    EXPECT_EQ (calls->featureLevel, 2);
    EXPECT_EQ (calls->initialiseCount, 1);

    // The engine library runs from a private temporary file while loaded.
    const juce::File library (core->GetContainer()->GetLoadedLibraryFile());
    EXPECT_TRUE (library.existsAsFile());
    EXPECT_TRUE (library.getFileName().startsWith (".temp_"));
    EXPECT_TRUE (library.getFileName().endsWith ("VQ"));

    // Unloads the engine library, and with it the record that calls points to. That pointer must
    // not be used from here on.
    processor.reset();
    EXPECT_FALSE (library.exists()) << "the temporary library file goes with the container";

    const auto texts = logTexts (home);
    // The position of this line is the anchor for the checks below: the result and build lines
    // have to come after it, which shows they belong to this load.
    const int code = texts.indexOf ("Loading module code.");
    ASSERT_GE (code, 0) << texts.joinIntoString ("\n");
    EXPECT_GT (texts.indexOf ("Result: 1"), code);
    EXPECT_GE (texts.indexOf ("Build loaded was not the same as what was in the file. File was "
                              + juce::String (HALDEN_DEMO_BUILD_NUMBER) + " and db was 0 this has been corrected."),
               code);
    EXPECT_GE (texts.indexOf ("Module Halden Build: " + juce::String (HALDEN_DEMO_BUILD_NUMBER)), code);
    // An index below 0 means the line is absent: a good load must not announce a redownload.
    EXPECT_LT (texts.indexOf ("Failed to load module. Deleting and attempting redownload."), 0);
}

TEST_F (DemoModule, ModuleRateIsTheDeviceRateTimesTheOversamplingFactor)
{
    auto processor = makeProcessor();
    auto* calls = engineCalls (*processor);
    ASSERT_NE (calls, nullptr);

    // Both factors are still 1, so the module gets the device rate itself.
    processor->prepareToPlay (44100.0, 256);
    EXPECT_EQ (calls->lastSampleRate, 44100.0);

    // 44100 x 2 = 88200: the quality factor multiplies the device rate.
    processor->SetQualityFactor (2);
    EXPECT_EQ (calls->lastSampleRate, 88200.0);

    // The module's own factor multiplies on top of the quality factor and does not replace it:
    // 44100 x 2 x 2 = 176400. The host record must show the same rate as the module was given.
    processor->SetModuleOversampling (2);
    EXPECT_EQ (calls->lastSampleRate, 176400.0);
    EXPECT_EQ (processor->GetCore()->GetHost()->sampleRate, 176400.0);

    // Taken as a snapshot, so the check does not depend on how many rate calls the steps above
    // needed.
    const int setRateCalls = calls->setSampleRateCount;
    processor->SetQualityFactor (2); // unchanged: nothing is called
    EXPECT_EQ (calls->setSampleRateCount, setRateCalls);

    juce::MidiBuffer midi;
    render (*processor, midi, 1, 256);
    // The process call is given the product of both factors, 2 x 2 = 4, matching the rate set
    // above.
    EXPECT_EQ (calls->lastOversampling, 4);
}

TEST_F (DemoModule, ANoteSoundsAndItsReleaseDecaysToSilence)
{
    auto processor = makeProcessor();
    processor->prepareToPlay (48000.0, 512);

    juce::MidiBuffer midi;
    midi.addEvent (juce::MidiMessage::noteOn (1, 57, 0.9f), 0);
    // 20 blocks of 512 are 10240 samples, about 0.21 s at 48 kHz, which leaves the attack time to
    // rise above the threshold.
    const float sounding = render (*processor, midi, 20, 512);
    EXPECT_GT (sounding, 0.01f);

    // render() has emptied the buffer, so the note-off is the only event in the next block.
    midi.addEvent (juce::MidiMessage::noteOff (1, 57), 0);
    // 400 x 512 = 204800 samples, about 4.3 s at 48 kHz. The output of this stretch is ignored, as
    // it still contains the release.
    render (*processor, midi, 400, 512); // a few seconds: longer than any release
    // Compared with exactly 0, not a small threshold: the voice has to end, not just fade to an
    // inaudible level. The voice count below confirms it.
    EXPECT_EQ (render (*processor, midi, 2, 512), 0.0f);
    EXPECT_EQ (engineCalls (*processor)->activeVoices, 0);
}

TEST_F (DemoModule, TheModulesMidiOutputReplacesTheBlocksMidi)
{
    auto processor = makeProcessor();
    processor->prepareToPlay (48000.0, 256);

    // The engine plays every note-on back an octave up at the same sample.
    juce::MidiBuffer midi;
    midi.addEvent (juce::MidiMessage::noteOn (2, 60, 0.5f), 96);
    // A controller the engine does not echo. If the output were added to the incoming events
    // instead of replacing them, this one would still be there and the count would be 3.
    midi.addEvent (juce::MidiMessage::controllerEvent (2, 1, 64), 10);
    juce::AudioBuffer<float> buffer (2, 256);
    processor->processBlock (buffer, midi);

    ASSERT_EQ (midi.getNumEvents(), 1);
    // The iterator yields a view into the buffer's own bytes, so midi must stay unchanged until
    // the checks on out are done.
    const auto out = *midi.begin();
    EXPECT_EQ (out.samplePosition, 96);
    EXPECT_TRUE (out.getMessage().isNoteOn());
    // One octave is 12 semitones: 60 + 12 = 72. Position 96 and channel 2 are carried over from
    // the incoming note.
    EXPECT_EQ (out.getMessage().getNoteNumber(), 72);
    EXPECT_EQ (out.getMessage().getChannel(), 2);
    // The host's output buffer is emptied once its events have been handed over; otherwise the
    // next block would send the same note again.
    EXPECT_TRUE (processor->GetCore()->GetHost()->midiOutput->isEmpty());

    // A block without output MIDI leaves the block's MIDI empty.
    midi.clear();
    // The engine echoes note-ons only, so this note-off yields no output, and the incoming event
    // itself must not remain either.
    midi.addEvent (juce::MidiMessage::noteOff (2, 60), 5);
    processor->processBlock (buffer, midi);
    EXPECT_TRUE (midi.isEmpty());
}

TEST_F (DemoModule, NotesFromTheUserInterfaceAreMergedIntoTheNextBlock)
{
    auto processor = makeProcessor();
    processor->prepareToPlay (48000.0, 256);
    processor->HandleMidiMessage (juce::MidiMessage::noteOn (1, 50, 0.8f));

    // Starts empty, so both the sound and the echoed event can only come from the note queued
    // through HandleMidiMessage. The echo is again an octave up: 50 + 12 = 62.
    juce::MidiBuffer midi;
    juce::AudioBuffer<float> buffer (2, 256);
    processor->processBlock (buffer, midi);

    EXPECT_GT (buffer.getMagnitude (0, 256), 0.0f);
    ASSERT_EQ (midi.getNumEvents(), 1) << "the merged note reached the engine, which echoed it";
    EXPECT_EQ ((*midi.begin()).getMessage().getNoteNumber(), 62);
}

TEST_F (DemoModule, OversamplingFourRunsThroughTheOutputFilters)
{
    auto processor = makeProcessor();
    processor->prepareToPlay (48000.0, 256);
    processor->SetQualityFactor (4);

    juce::MidiBuffer midi;
    midi.addEvent (juce::MidiMessage::noteOn (1, 64, 1.0f), 0);
    const float peak = render (*processor, midi, 10, 256);
    EXPECT_GT (peak, 0.01f);
    // The upper bound catches filters that become unstable or add gain: such output would pass the
    // test for sound alone.
    EXPECT_LT (peak, 2.0f);
    EXPECT_NE (processor->GetOutputFilter (0, 0).y1, 0.0) << "the left filter of port 0 ran";
    // The module's own oversampling is still 1, so the quality factor of 4 arrives unchanged.
    EXPECT_EQ (engineCalls (*processor)->lastOversampling, 4);
}

TEST_F (DemoModule, StateBlobRoundTripsIntoAnotherInstance)
{
    auto first = makeProcessor();
    auto second = makeProcessor();
    auto* a = first->GetCore()->module;
    auto* b = second->GetCore()->module;
    ASSERT_NE (a, nullptr);
    ASSERT_NE (b, nullptr);

    // A sound unlike the default one (square wave, low cutoff) in the first.
    const auto defaultSound = moduleSound (*second);
    const auto sound = soundBlob (1, 350.0f);
    a->RestoreState (sound.getData(), (int) sound.getSize());
    const auto saved = moduleSound (*first);
    ASSERT_GT (saved.getSize(), 0u);
    // Without this difference the comparison after the restore would succeed even if RestoreState
    // did nothing, since both instances would hold the default sound.
    ASSERT_NE (saved, defaultSound);

    b->RestoreState (saved.getData(), (int) saved.getSize());
    EXPECT_EQ (moduleSound (*second), saved);

    // Garbage is ignored: the sound stays.
    const char garbage[] = "not a state";
    b->RestoreState (garbage, (int) sizeof (garbage));
    EXPECT_EQ (moduleSound (*second), saved);
}

TEST_F (DemoModule, TheEngineIsShutDownAndFreedOnce)
{
    auto processor = makeProcessor();
    auto* calls = engineCalls (*processor);
    ASSERT_NE (calls, nullptr);
    EXPECT_EQ (calls->shutDownCount, 0);

    // The record lives in the library image, which goes with the processor:
    // look at it through the container's free path instead.
    auto* core = processor->GetCore();
    // The shut-down comes first, while the module object still exists. FreeModuleInstance then
    // destroys the object but keeps the library loaded, which is why calls can still be read
    // below.
    core->module->ShutDown();
    core->GetContainer()->FreeModuleInstance();
    EXPECT_EQ (core->module, nullptr);
    // Still 1 after the free: FreeModuleInstance does not shut the module down a second time.
    EXPECT_EQ (calls->shutDownCount, 1);
    EXPECT_EQ (calls->freeModuleCount, 1);

    // Without a module the block is silent again.
    juce::MidiBuffer midi;
    midi.addEvent (juce::MidiMessage::noteOn (1, 60, 1.0f), 0);
    EXPECT_EQ (render (*processor, midi, 2, 128), 0.0f);
}

TEST_F (DemoModule, TheLibraryOfALoadedModuleIsNeverReplaced)
{
    auto processor = makeProcessor();
    auto* core = processor->GetCore();
    auto* container = core->GetContainer();
    auto* module = core->module;
    ASSERT_NE (module, nullptr);
    const auto library = container->GetLoadedLibraryFile();
    const auto code = moduleFileBlock (demoModuleFile(), "code");
    // The code block must be real engine code. Otherwise the refusal below could be due to an
    // empty block and not to the module already running.
    ASSERT_GT (code.getSize(), 0u);

    EXPECT_FALSE (container->LoadModuleCode (code));
    EXPECT_EQ (core->module, module);
    EXPECT_EQ (container->GetLoadedLibraryFile(), library);
    EXPECT_TRUE (juce::File (library).existsAsFile());

    // The module still plays from its library.
    processor->prepareToPlay (48000.0, 256);
    juce::MidiBuffer midi;
    midi.addEvent (juce::MidiMessage::noteOn (1, 60, 1.0f), 0);
    EXPECT_GT (render (*processor, midi, 4, 256), 0.0f);
    // The record belongs to the first library image. A count of 1 shows that the refused load did
    // not create another module from it.
    EXPECT_EQ (engineCalls (*processor)->getModuleCount, 1);
}

//==============================================================================
// The local development load: a library and a resource file named by the
// settings (or picked in a file chooser), loaded at start-up.

namespace
{
// Tests write their library and resource files into a folder below the temporary home, then call
// start(), which names them in the settings before the instance is made. Unlike the demo fixture,
// no module file is installed, so a module can only come from the local load.
class LocalModuleLoad : public ::testing::Test
{
protected:
    // Nobody answers a file chooser here: the user picks nothing.
    void SetUp() override
    {
        // The chooser is a static hook shared by the whole process. An empty File stands for a
        // cancelled dialog, so a missing file ends the load instead of blocking the test run on a
        // window.
        LocalModuleLoader::chooseFile = [] (const juce::String&, const juce::String&) { return juce::File(); };
    }

    void TearDown() override
    {
        // The hook outlives the test. Left set, it would affect later tests, and a replacement
        // that captures a test's locals by reference would dangle.
        LocalModuleLoader::chooseFile = nullptr;
    }

    // Gives the path without creating it; the helpers below create the folder before they write
    // into it.
    juce::File folder() const { return home.getHome().getChildFile ("dev"); }

    // A library file made from a module file's engine.
    juce::File library (const juce::File& moduleFile, const juce::String& name)
    {
        folder().createDirectory();
        return writeModuleFileBlock (moduleFile, "code", folder().getChildFile (name));
    }

    juce::File resources()
    {
        folder().createDirectory();
        return writeModuleFileBlock (demoModuleFile(), "rez", folder().getChildFile ("demo.resource"));
    }

    // Starts an instance with the local development load on.
    void start (const juce::File& libraryFile, const juce::File& resourceFile)
    {
        juce::StringPairArray settings;
        settings.set ("LoadPluginLocally", "1");
        settings.set ("pluginFileLocation", libraryFile.getFullPathName());
        settings.set ("pluginResourceFileLocation", resourceFile.getFullPathName());
        // The settings are read while the instance starts, so they have to be on disk before
        // makeProcessor() runs.
        ASSERT_TRUE (writeSettings (home, settings));

        processor = makeProcessor();
        ASSERT_NE (processor, nullptr);
        core = processor->GetCore();
    }

    // Declared before the processor so that it is destroyed after it: members go in reverse order,
    // and the instance needs its home until the end.
    TempHome home;
    std::unique_ptr<OxpluginAudioProcessor> processor;
    // Owned by the processor and not cleared by processor.reset(), so it must not be used after a
    // reset.
    OxCore* core = nullptr;
};

struct LocalFailureCase
{
    // Used as the test name, so letters, digits and underscores only.
    const char* what;
    const char* moduleFile;     // engine variant whose library is used; null: a file that is no library
    // False names a resource file that is never written. With the fixture's chooser answering
    // nothing, the load then has no resources.
    bool withResources;
    const char* logLine;
};

// Adds parameters through WithParamInterface because the base is already a GoogleTest fixture.
// TestWithParam would bring in a second copy of ::testing::Test.
class LocalModuleLoadFailure : public LocalModuleLoad,
                               public ::testing::WithParamInterface<LocalFailureCase>
{
};

/** A control the framework shows for the module; notes how many modules the
    engine image had freed when the control went. */
class ProbeControl : public TestControl
{
public:
    ProbeControl (OxCore* instance, const HeldEngineImage& image) : TestControl (instance), engine (image) {}

    ~ProbeControl() override
    {
        // Without a record the static keeps its previous value, so a test that set it to -1 can
        // tell that nothing was noted.
        if (auto* calls = engine.calls())
            freedModulesWhenDeleted = calls->freeModuleCount;
    }

    // Held by reference: the image must outlive the control, whose destructor reads from it.
    const HeldEngineImage& engine;
    // Static, because the control no longer exists when the test looks at the result. -1 means
    // nothing was noted; 0 means the control went before the module was freed.
    static inline int freedModulesWhenDeleted = -1;
};
} // namespace

TEST_P (LocalModuleLoadFailure, IsLoggedAndLeavesNoModule)
{
    const auto& c = GetParam();
    juce::File libraryFile;

    if (c.moduleFile != nullptr)
    {
        libraryFile = library (engineVariantFile (c.moduleFile), "engine.so");
        ASSERT_TRUE (libraryFile.existsAsFile());
    }
    else
    {
        folder().createDirectory();
        libraryFile = folder().getChildFile ("not-a-library.so");
        // The file exists, so it is not reported as missing and no chooser is needed; the load
        // fails when the system loader tries to open it.
        libraryFile.replaceWithText ("not a shared object");
    }

    const auto resourceFile = c.withResources ? resources() : folder().getChildFile ("missing.resource");
    start (libraryFile, resourceFile);

    EXPECT_EQ (core->module, nullptr);
    // A failed load takes away the module but leaves the host in place.
    EXPECT_NE (core->GetHost(), nullptr);

    processor.reset();
    const auto texts = logTexts (home);
    EXPECT_TRUE (texts.contains (c.logLine)) << texts.joinIntoString ("\n");
}

INSTANTIATE_TEST_SUITE_P (Cases, LocalModuleLoadFailure,
    ::testing::Values (
        LocalFailureCase { "no_resource_file", "no-getmodule.module", false, "Failed to open plugin resource file" },
        LocalFailureCase { "not_a_library", nullptr, true, "Failed to open module file" },
        LocalFailureCase { "no_GetModule", "no-getmodule.module", true, "Failed to find GetModule() function" },
        LocalFailureCase { "no_FreeModule", "no-freemodule.module", true, "Failed to find FreeModule() function" },
        LocalFailureCase { "null_module", "null-module.module", true, "Failed to create new module" },
        LocalFailureCase { "throwing_initialise", "throwing-init.module", true, "Exception initializing module instance" }),
    [] (const auto& testCase) { return std::string (testCase.param.what); });

TEST_F (LocalModuleLoad, AFileThatIsNoLibraryLogsTheSystemLoadersReason)
{
    folder().createDirectory();
    const auto libraryFile = folder().getChildFile ("not-a-library.so");
    libraryFile.replaceWithText ("not a shared object");
    start (libraryFile, resources());
    processor.reset();

    // The system loader's own text (dlerror) names the file it refused.
    const auto texts = logTexts (home);
    const int failure = texts.indexOf ("Failed to open module file");
    ASSERT_GE (failure, 0) << texts.joinIntoString ("\n");
    int reason = -1;

    // The line that announces the load also contains the file name and is skipped; counting it
    // would let the test pass without any reason from the system loader. If several lines match,
    // the last is kept, which makes no difference as only its existence is checked.
    for (int i = 0; i < texts.size(); ++i)
        if (texts[i].contains (libraryFile.getFileName()) && ! texts[i].startsWith ("Loading module from file"))
            reason = i;

    EXPECT_GE (reason, 0) << texts.joinIntoString ("\n");
}

TEST_F (LocalModuleLoad, MissingFilesAreAskedForAndTheModuleLoads)
{
    const auto libraryFile = library (demoModuleFile(), "demo-engine.so");
    const auto resourceFile = resources();

    juce::StringArray asked;
    LocalModuleLoader::chooseFile = [&] (const juce::String& title, const juce::String& pattern)
    {
        asked.add (title + " | " + pattern);
        // One hook serves both dialogs, so the title decides which file is picked.
        return title.contains ("*module*") ? libraryFile : resourceFile;
    };

    start (folder().getChildFile ("gone.so"), folder().getChildFile ("gone.resource"));

    ASSERT_NE (core->module, nullptr);
    EXPECT_FALSE (core->GetHost()->reloading);
    EXPECT_EQ (core->moduleApiLevel, 8);
    // Checks order and number at once: the library is asked for first, then the resource file,
    // each exactly once.
    EXPECT_EQ (asked, juce::StringArray ({ "Locate the plugin *module* file | *.so",
                                           "Locate the plugin *resource* file | *.module;*.resource" }));
    auto* prefs = OxPrefs::getInstance();
    // The picked files replace the missing paths in the preferences.
    EXPECT_EQ (prefs->pluginFileLocation, libraryFile.getFullPathName());
    EXPECT_EQ (prefs->pluginResourceFileLocation, resourceFile.getFullPathName());

    // The engine was made, told its feature level and initialised, in order.
    const HeldEngineImage engine (*processor);
    auto* calls = engine.calls();
    ASSERT_NE (calls, nullptr);
    ASSERT_GE (calls->callOrderCount, 4);
    EXPECT_EQ (calls->callOrder[0], HaldenDemoEngineCall_GetModule);
    EXPECT_EQ (calls->callOrder[1], HaldenDemoEngineCall_GetAPIVersion);
    EXPECT_EQ (calls->callOrder[2], 19);
    EXPECT_EQ (calls->callOrder[3], 1);

    // A second load leaves the running module and its library alone.
    auto* module = core->module;
    const auto libraryCopy = core->GetContainer()->GetLoadedLibraryFile();
    EXPECT_FALSE (processor->LoadModuleLocally());
    EXPECT_EQ (core->module, module);
    EXPECT_EQ (core->GetContainer()->GetLoadedLibraryFile(), libraryCopy);
    EXPECT_EQ (calls->getModuleCount, 1);

    // It plays.
    processor->prepareToPlay (48000.0, 256);
    juce::MidiBuffer midi;
    midi.addEvent (juce::MidiMessage::noteOn (1, 60, 1.0f), 0);
    EXPECT_GT (render (*processor, midi, 4, 256), 0.0f);

    // At the end the module is told to shut down, and its controls go
    // before it is freed.
    auto* probe = new ProbeControl (core, engine);
    core->GetContainer()->AddControl (probe);
    // Set back first, so that the 0 expected below can only have been written by this probe's
    // destructor.
    ProbeControl::freedModulesWhenDeleted = -1;
    processor.reset();

    EXPECT_EQ (calls->shutDownCount, 1);
    EXPECT_EQ (calls->freeModuleCount, 1);
    // 0 here and a final count of 1 above give the order: the control was destroyed first, the
    // module freed after it.
    EXPECT_EQ (ProbeControl::freedModulesWhenDeleted, 0);

    const auto texts = logTexts (home);
    EXPECT_TRUE (texts.contains ("Library file not found: " + folder().getChildFile ("gone.so").getFullPathName()));
    EXPECT_TRUE (texts.contains ("Locate the plugin *module* file"));
    EXPECT_TRUE (texts.contains ("Resource file not found: " + folder().getChildFile ("gone.resource").getFullPathName()));
    EXPECT_TRUE (texts.contains ("Locate the plugin *resource* file"));
}

TEST_F (LocalModuleLoad, AModuleWhoseInitialiseThrowsIsFreedAfterItsControls)
{
    // Started without a module, then loaded locally, with a control already
    // in the panel as the module would have made it before failing.
    processor = makeProcessor();
    core = processor->GetCore();
    auto* prefs = OxPrefs::getInstance();
    // start() is not used here, so the paths go straight into the preferences of the running
    // instance, where LoadModuleLocally() finds them.
    prefs->pluginFileLocation = library (engineVariantFile ("throwing-init.module"), "throwing.so").getFullPathName();
    prefs->pluginResourceFileLocation = resources().getFullPathName();

    auto* probe = new TestControl (core);
    core->GetContainer()->AddControl (probe);

    EXPECT_FALSE (processor->LoadModuleLocally());
    EXPECT_EQ (core->module, nullptr);
    // The pointer serves as an identity only: the control is already gone and must not be
    // dereferenced.
    EXPECT_TRUE (TestControl::WasDeleted (probe));
    EXPECT_EQ (core->GetContainer()->GetNumControls(), 0);

    // Can be taken even though the load failed, because the library stays loaded. The single
    // initialise call shows that the failure came from there and not from an earlier step.
    const HeldEngineImage engine (*processor);
    ASSERT_NE (engine.calls(), nullptr);
    EXPECT_EQ (engine.calls()->initialiseCount, 1);
    EXPECT_EQ (engine.calls()->freeModuleCount, 1) << "the module object is not leaked";
}
