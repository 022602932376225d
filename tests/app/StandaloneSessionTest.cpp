// The standalone program's session across starts: the preset it had loaded
// survives a kill, and a preset named on the command line at a start is the
// only preset that start loads.
#include "ChildProgram.h"
#include "DemoPanelOnScreen.h"
#include "PrivateXServer.h"

#include "support/TempHome.h"
#include "support/TestHelpers.h"

#include <gtest/gtest.h>

#include <csignal>

using halden::test::ChildProgram;
using halden::test::PrivateXServer;
using halden::test::TempHome;

namespace
{
constexpr int startTimeoutMs = 30000;
constexpr int exitTimeoutMs = 15000;

class StandaloneSessionTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE (xServer.IsRunning()) << "Xvfb did not start (install xvfb: tools/setup-debian.sh)";

        // The module and the demo engine's factory presets, as the README's
        // run command installs them.
        const auto config = home.getHome().getChildFile (".config");
        ASSERT_EQ (ChildProgram::Run ({ "/bin/bash", HALDEN_INSTALL_DEMO_CONTENT, HALDEN_BINARY_DIR, config.getFullPathName() },
                                      { { "HOME", home.getHome().getFullPathName().toStdString() } }, 60000),
                   std::optional<int> (0));

        auto presets = home.getProductFolder().getChildFile ("Factory Presets").getChildFile ("Halden Factory")
                           .findChildFiles (juce::File::findFiles, true, "*.haldenpreset");
        presets.sort();
        ASSERT_GE (presets.size(), 2);
        first = presets[0];
        second = presets[1];
    }

    std::unique_ptr<ChildProgram> start (const juce::StringArray& arguments = {})
    {
        auto program = std::make_unique<ChildProgram>();
        juce::StringArray argv (HALDEN_STANDALONE_PROGRAM);
        argv.addArray (arguments);
        EXPECT_TRUE (program->Start (argv,
                                     { { "HOME", home.getHome().getFullPathName().toStdString() },
                                       { "DISPLAY", xServer.GetDisplayName().toStdString() },
                                       { "XDG_RUNTIME_DIR", std::nullopt },
                                       { "XDG_CONFIG_HOME", std::nullopt },
                                       { "JACK_NO_START_SERVER", "1" } },
                                     home.getHome().getChildFile ("program-output.txt")));
        return program;
    }

    juce::String settingsValue (const juce::String& key) const
    {
        if (const auto xml = juce::parseXML (home.getSettingsFile()))
            for (auto* value : xml->getChildWithTagNameIterator ("VALUE"))
                if (value->getStringAttribute ("name") == key)
                    return value->getStringAttribute ("val");

        return {};
    }

    /** The log of the running start (the test empties the log folder before
        each start). */
    juce::String newestLog() const
    {
        const auto logs = home.getLogFolder().findChildFiles (juce::File::findFiles, false, "Log*.txt");
        return logs.size() == 1 ? logs[0].loadFileAsString() : juce::String();
    }

    std::string describe() const
    {
        return ("program output:\n" + home.getHome().getChildFile ("program-output.txt").loadFileAsString()
                + "\nnewest log:\n" + newestLog()).toStdString();
    }

    TempHome home;
    PrivateXServer xServer;
    juce::File first, second;
};

TEST_F (StandaloneSessionTest, AKilledProgramStartsAgainWithThePresetItHadLoaded)
{
    // Started on a preset file (as opening it from a file manager does).
    auto program = start ({ first.getFullPathName() });

    // While it runs, the settings file comes to name that preset.
    EXPECT_TRUE (halden::test::WaitUntil ([&] { return settingsValue ("LastPresetLoadedForStandalone") == first.getFullPathName()
                                                       || ! program->IsRunning(); }, startTimeoutMs));
    ASSERT_EQ (settingsValue ("LastPresetLoadedForStandalone"), first.getFullPathName()) << describe();
    EXPECT_EQ (settingsValue ("last-preset-location"), first.getFullPathName());

    // Killed, so nothing is saved at the end.
    program->Signal (SIGKILL);
    ASSERT_EQ (program->WaitForExit (exitTimeoutMs), std::optional<int> (128 + SIGKILL));

    // The next start (with a log of its own) loads it again.
    ASSERT_TRUE (home.getLogFolder().deleteRecursively());
    const auto loaded = "Loading preset file " + first.getFullPathName();
    program = start();
    EXPECT_TRUE (halden::test::WaitUntil ([&] { return newestLog().contains (loaded) || ! program->IsRunning(); }, startTimeoutMs))
        << describe();

    program->Signal (SIGTERM);
    EXPECT_EQ (program->WaitForExit (exitTimeoutMs), std::optional<int> (0)) << describe();
    EXPECT_TRUE (newestLog().contains (loaded)) << describe();
    EXPECT_FALSE (newestLog().contains ("Last session preset could not be loaded")) << describe();
}

TEST_F (StandaloneSessionTest, APresetOnTheCommandLineIsTheOnlyPresetAStartLoads)
{
    // The last session's preset is the same file or another one.
    for (const auto* lastSession : { &first, &second })
    {
        SCOPED_TRACE (lastSession->getFileName());
        ASSERT_TRUE (home.getLogFolder().deleteRecursively());

        juce::StringPairArray settings;
        settings.set ("LoggingOn", "1");
        settings.set ("LoadLastPresetStandalone", "1");
        settings.set ("LastPresetLoadedForStandalone", lastSession->getFullPathName());
        settings.set ("last-preset-location", lastSession->getFullPathName());
        ASSERT_TRUE (halden::test::writeSettings (home, settings));

        auto program = start ({ first.getFullPathName() });
        const auto loadedFirst = "Loading preset file " + first.getFullPathName();

        // Both start-up jobs have run once the command line's preset is loaded
        // and the last session's job has said what it did.
        EXPECT_TRUE (halden::test::WaitUntil ([&] { const auto log = newestLog();
                                                    return (log.contains (loadedFirst) && log.contains ("Last session preset"))
                                                           || ! program->IsRunning(); }, startTimeoutMs))
            << describe();

        program->Signal (SIGTERM);
        EXPECT_EQ (program->WaitForExit (exitTimeoutMs), std::optional<int> (0)) << describe();

        const auto log = newestLog();
        EXPECT_EQ (log.indexOf (loadedFirst), log.lastIndexOf (loadedFirst)) << "loaded once\n" << describe();
        EXPECT_FALSE (log.contains ("Loading preset file " + second.getFullPathName())) << describe();
        EXPECT_FALSE (log.contains ("Last session preset could not be loaded")) << describe();
        EXPECT_EQ (settingsValue ("LastPresetLoadedForStandalone"), first.getFullPathName());
    }
}
} // namespace
