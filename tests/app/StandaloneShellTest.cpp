// The standalone shell's classes in this process, with the program's real
// application object (never run): command lines reaching the editor shell,
// the downloads question of the close button, and the plug-in holder playing
// the processor at the stored tempo through JUCE's player.
#include "app/OxStandaloneFilterApp.h"
#include "app/OxStandalonePluginHolder.h"
#include "core/module/OxHost.h"
#include "core/OxCore.h"
#include "core/OxpluginAudioProcessor.h"
#include "editor/GuiManager.h"
#include "online/OxInternet.h"

#include "support/DemoEngine.h"
#include "support/ProcessorFactory.h"
#include "support/TempHome.h"
#include "support/TestHelpers.h"
#include "support/TestServices.h"

#include <gtest/gtest.h>

using halden::test::ActionRecorder;
using halden::test::TempHome;

namespace
{
/** The program's application object exists (so the process counts as the
    standalone program) for the object's lifetime. */
class ScopedApplication
{
public:
    ScopedApplication()
    {
        // JUCE lets an application object be made only while a creation
        // function is registered.
        previousCreate = juce::JUCEApplicationBase::createInstance;
        juce::JUCEApplicationBase::createInstance = [] () -> juce::JUCEApplicationBase* { return nullptr; };
        application = std::make_unique<OxStandaloneFilterApp>();
    }

    ~ScopedApplication()
    {
        application.reset();
        juce::JUCEApplicationBase::createInstance = previousCreate;
        juce::PluginHostType::jucePlugInClientCurrentWrapperType = juce::AudioProcessor::wrapperType_Undefined;
    }

    OxStandaloneFilterApp& operator*() const { return *application; }
    OxStandaloneFilterApp* operator->() const { return application.get(); }

private:
    juce::JUCEApplicationBase::CreateInstanceFunction previousCreate = nullptr;
    std::unique_ptr<OxStandaloneFilterApp> application;
};

/** An audio device that never runs: it only answers what JUCE's player asks
    before a block. */
class SilentDevice : public juce::AudioIODevice
{
public:
    SilentDevice() : AudioIODevice ("Silent", "Test") {}

    juce::StringArray getOutputChannelNames() override { return { "L", "R" }; }
    juce::StringArray getInputChannelNames() override { return {}; }
    juce::Array<double> getAvailableSampleRates() override { return { sampleRate }; }
    juce::Array<int> getAvailableBufferSizes() override { return { blockSize }; }
    int getDefaultBufferSize() override { return blockSize; }
    juce::String open (const juce::BigInteger&, const juce::BigInteger&, double, int) override { return {}; }
    void close() override {}
    bool isOpen() override { return true; }
    void start (juce::AudioIODeviceCallback*) override {}
    void stop() override {}
    bool isPlaying() override { return true; }
    juce::String getLastError() override { return {}; }
    int getCurrentBufferSizeSamples() override { return blockSize; }
    double getCurrentSampleRate() override { return sampleRate; }
    int getCurrentBitDepth() override { return 32; }
    juce::BigInteger getActiveOutputChannels() const override { return 3; }
    juce::BigInteger getActiveInputChannels() const override { return 0; }
    int getOutputLatencyInSamples() override { return 0; }
    int getInputLatencyInSamples() override { return 0; }

    static constexpr double sampleRate = 48000.0;
    static constexpr int blockSize = 256;
};

class StandaloneShellTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // No JACK server of anybody else's is used by the holder here.
        ::setenv ("JACK_DEFAULT_SERVER", "halden-shell-test-none", 1);
        ::setenv ("JACK_NO_START_SERVER", "1", 1);
    }

    TempHome home;
};

//==============================================================================
TEST_F (StandaloneShellTest, CommandLineIsSplitAndReachesEveryEditorShell)
{
    ScopedApplication application;
    auto processor = halden::test::makeProcessor (juce::AudioProcessor::wrapperType_Standalone);
    auto* gui = processor->GetCore()->GetGuiManager();

    ActionRecorder recorder;
    application->addActionListener (&recorder);
    const auto received = std::make_shared<int> (0);
    gui->onCommandLineReceived = [received] (const juce::StringArray&) { ++*received; };

    application->anotherInstanceStarted ("a \"b c\"\tz\nlast");
    ASSERT_TRUE (recorder.waitFor ("APP_NEW_COMMAND_LINE"));
    ASSERT_TRUE (halden::test::pumpMessagesUntil ([&] { return *received == 1; }));

    const juce::StringArray expected { "a", "\"b c\"", "z", "last" };
    EXPECT_EQ (application->GetCommandLineTokens(), expected);
    EXPECT_EQ (gui->GetReceivedCommandLine(), expected);

    // An empty command line changes nothing and tells nobody.
    application->anotherInstanceStarted ({});
    halden::test::pumpMessagesFor (100);
    EXPECT_EQ (recorder.messages.size(), 1);
    EXPECT_EQ (*received, 1);
    EXPECT_EQ (application->GetCommandLineTokens(), expected);

    application->removeActionListener (&recorder);
    processor.reset();
}

TEST_F (StandaloneShellTest, QuittingAsksOnlyWhileDownloadsRunInTheStandaloneProgram)
{
    struct Case
    {
        const char* name;
        bool standalone;
        int downloads;
        bool answer;
        bool expectedResult;
        int expectedQuestions;
    };

    const Case cases[] = {
        { "no download", true, 0, false, true, 0 },
        { "download, OK", true, 1, true, true, 1 },
        { "downloads, Cancel", true, 3, false, false, 1 },
        { "plug-in with a download", false, 1, false, true, 0 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        std::optional<ScopedApplication> application;

        if (c.standalone)
            application.emplace();

        auto prompts = std::make_shared<halden::test::TestPrompts>();
        prompts->answer = [&] (const juce::String&, const juce::String&) { return c.answer; };
        InstanceServices services;
        services.prompts = prompts;
        auto processor = halden::test::makeProcessor (services, c.standalone ? juce::AudioProcessor::wrapperType_Standalone
                                                                              : juce::AudioProcessor::wrapperType_VST3);
        const int& questions = prompts->questions;
        const juce::String& title = prompts->title;
        const juce::String& message = prompts->message;

        OxInternet::GetInstance()->downloadsInProgress = c.downloads;
        EXPECT_EQ (processor->GetCore()->GetGuiManager()->ConfirmQuitWithDownloads(), c.expectedResult);
        EXPECT_EQ (questions, c.expectedQuestions);

        if (questions > 0)
        {
            EXPECT_EQ (title, "Downloads In Progress");
            EXPECT_EQ (message, "One or more downloads are in progress. If you exit now, the downloads will be "
                                "incomplete. Are you sure you want to exit?");
        }

        OxInternet::GetInstance()->downloadsInProgress = 0;
        processor.reset();
    }
}

// JUCE's player gives the processor a play head without a tempo: the
// processor runs its internal clock at the standalone tempo, which starts as
// the stored "LastStandaloneTempo".
TEST_F (StandaloneShellTest, HolderPlaysAtTheStoredTempoOnTheInternalClock)
{
    halden::test::installModuleFile (home, halden::test::demoModuleFile());
    juce::XmlElement settings ("PROPERTIES");
    auto* tempo = settings.createNewChildElement ("VALUE");
    tempo->setAttribute ("name", "LastStandaloneTempo");
    tempo->setAttribute ("val", "97.5");
    home.getSettingsFile().getParentDirectory().createDirectory();
    ASSERT_TRUE (settings.writeTo (home.getSettingsFile()));

    ScopedApplication application;
    OxStandalonePluginHolder holder;
    auto* processor = holder.GetProcessor();
    ASSERT_NE (processor, nullptr);
    ASSERT_TRUE (processor->GetCore()->HasModule());
    EXPECT_EQ (processor->wrapperType, juce::AudioProcessor::wrapperType_Standalone);
    EXPECT_EQ (processor->GetCore()->audioDeviceManager, &holder.deviceManager);
    EXPECT_DOUBLE_EQ (processor->GetCore()->standaloneTempo.load(), 97.5);

    // Whatever device the machine has is closed; the test's device plays instead.
    holder.deviceManager.closeAudioDevice();
    SilentDevice device;
    holder.audioDeviceAboutToStart (&device);

    constexpr int blocks = 40;
    juce::AudioBuffer<float> output (2, SilentDevice::blockSize);

    for (int i = 0; i < blocks; ++i)
        holder.audioDeviceIOCallbackWithContext (nullptr, 0, output.getArrayOfWritePointers(), 2,
                                                 SilentDevice::blockSize, {});

    const auto& host = *processor->GetCore()->GetHost();
    const double seconds = blocks * SilentDevice::blockSize / SilentDevice::sampleRate;
    EXPECT_DOUBLE_EQ (host.tempo, 97.5);
    EXPECT_TRUE (host.isPlaying);
    // The position of the last block's start, on the internal clock at 97.5 beats a minute.
    EXPECT_NEAR (host.ppqPosition, (seconds - SilentDevice::blockSize / SilentDevice::sampleRate) * 97.5 / 60.0, 1.0e-9);
    EXPECT_NEAR (processor->GetCore()->beatPosition, seconds * 97.5 / 60.0, 1.0e-9);

    holder.audioDeviceStopped();
}
} // namespace
