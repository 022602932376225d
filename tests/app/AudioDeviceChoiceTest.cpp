// The standalone program's audio device page against a real JACK server: a
// device and buffer size chosen with the page's own controls are stored as
// "audioDeviceSettings" when the settings panel closes, and the built
// program, started again with those settings, opens the same device and
// buffer size (read from its log).
//
// The first half runs in this process (the standalone window, its plug-in
// holder and the settings panel as the program makes them), because the
// page's combo boxes are driven through their own controls rather than
// by pointer events; the second half is the real program.
#include "ChildProgram.h"
#include "PrivateJackServer.h"
#include "PrivateXServer.h"

#include "app/OxStandaloneFilterWindow.h"
#include "core/OxCore.h"
#include "core/OxpluginAudioProcessor.h"
#include "core/OxPrefs.h"
#include "editor/AudioPrefs.h"
#include "editor/GuiManager.h"
#include "editor/OxPreferencePanel.h"
#include "editor/SafeDialog.h"
#include "support/DemoEngine.h"
#include "support/Singletons.h"
#include "support/StandaloneProgram.h"
#include "support/TempHome.h"
#include "support/TestHelpers.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>

using namespace halden::test;

namespace
{
/** Sets an environment variable while it exists. */
struct ScopedVariable
{
    ScopedVariable (const char* n, const juce::String& value) : name (n)
    {
        if (const char* old = std::getenv (n))
            previous = juce::String (old);

        ::setenv (n, value.toRawUTF8(), 1);
    }

    ~ScopedVariable()
    {
        if (previous.has_value())
            ::setenv (name, previous->toRawUTF8(), 1);
        else
            ::unsetenv (name);
    }

    const char* name;
    std::optional<juce::String> previous;
};

/** The combo box a label of the selector is attached to ("Output:", "Audio buffer size:" ...). */
juce::ComboBox* comboLabelled (juce::Component& root, const juce::String& labelText)
{
    for (auto* child : root.getChildren())
    {
        if (auto* label = dynamic_cast<juce::Label*> (child))
            if (label->getText() == labelText)
                if (auto* combo = dynamic_cast<juce::ComboBox*> (label->getAttachedComponent()))
                    return combo;

        if (auto* found = comboLabelled (*child, labelText))
            return found;
    }

    return nullptr;
}

/** Selects the item whose text starts with the given text, as a user's choice in the list does. */
bool choose (juce::ComboBox& combo, const juce::String& textStart)
{
    for (int i = 0; i < combo.getNumItems(); ++i)
    {
        if (combo.getItemText (i).startsWith (textStart))
        {
            combo.setSelectedItemIndex (i, juce::sendNotificationSync);
            return true;
        }
    }

    return false;
}

juce::StringArray itemsOf (const juce::ComboBox& combo)
{
    juce::StringArray items;

    for (int i = 0; i < combo.getNumItems(); ++i)
        items.add (combo.getItemText (i));

    return items;
}

juce::Array<juce::File> logFiles (const TempHome& h)
{
    return h.getProductFolder().getChildFile ("Logs").findChildFiles (juce::File::findFiles, false);
}

/** The text of the log file that is not among the earlier ones. */
juce::String newLog (const TempHome& h, const juce::Array<juce::File>& earlier)
{
    for (const auto& file : logFiles (h))
        if (! earlier.contains (file))
            return file.loadFileAsString();

    return {};
}

/** A settings value as text; an XML value is kept as a child element. */
juce::String storedValue (const TempHome& h, const juce::String& key)
{
    if (auto xml = juce::parseXML (h.getSettingsFile()))
        for (auto* value : xml->getChildWithTagNameIterator ("VALUE"))
            if (value->getStringAttribute ("name") == key)
                return value->getFirstChildElement() != nullptr ? value->getFirstChildElement()->toString()
                                                                : value->getStringAttribute ("val");

    return {};
}
} // namespace

TEST (AudioDeviceChoiceTest, TheChosenJackDeviceAndBufferSizeOpenAgainAtTheNextStart)
{
    TempHome home;
    PrivateXServer xServer;
    ASSERT_TRUE (xServer.IsRunning());
    const PrivateJackServer jack (home.getHome().getChildFile ("jackd-output.txt"));
    ASSERT_TRUE (jack.IsRunning()) << jack.GetProblem();

    std::optional<std::string> serverName;

    for (const auto& [name, value] : jack.GetEnvironment())
        if (name == "JACK_DEFAULT_SERVER")
            serverName = value;

    ASSERT_TRUE (serverName.has_value());
    installModuleFile (home, demoModuleFile());

    juce::String storedXml;

    {
        const ScopedVariable server ("JACK_DEFAULT_SERVER", juce::String (*serverName));
        const ScopedVariable noStart ("JACK_NO_START_SERVER", "1");
        auto application = std::make_unique<ScopedStandaloneProgram>();

        // The window the program makes: its plug-in holder opens the devices.
        auto window = std::make_unique<OxStandaloneFilterWindow> ("Halden", juce::Colours::black);
        window->addToDesktop();
        auto* holder = window->getPluginHolder();
        ASSERT_NE (holder, nullptr);
        ASSERT_NE (holder->GetProcessor(), nullptr);
        auto& manager = holder->deviceManager;
        EXPECT_EQ (holder->GetProcessor()->GetCore()->audioDeviceManager, &manager);
        EXPECT_EQ (OxPreferencePanel::FindStandaloneDeviceManager(), &manager);

        auto* gui = holder->GetProcessor()->GetCore()->GetGuiManager();
        ASSERT_NE (gui, nullptr);
        gui->ShowPreferences();
        auto* panel = gui->GetPreferencePanel();
        panel->setCurrentPage ("Audio/MIDI");
        auto* page = dynamic_cast<AudioPrefs*> (panel->GetCurrentPageComponent());
        ASSERT_NE (page, nullptr);
        EXPECT_EQ (page->getName(), "Audio/MIDI");

        // No inputs and no MIDI output are offered.
        auto& selector = page->GetSelector();
        EXPECT_EQ (comboLabelled (selector, "Input:"), nullptr);
        EXPECT_EQ (comboLabelled (selector, "MIDI Output:"), nullptr);

        auto* type = comboLabelled (selector, "Audio device type:");
        ASSERT_NE (type, nullptr);
        ASSERT_TRUE (choose (*type, "JACK")) << itemsOf (*type).joinIntoString (", ");
        pumpMessagesFor (200);

        // Away from the server and back: a choice, which JACK then runs at its own buffer size.
        auto* output = comboLabelled (selector, "Output:");
        ASSERT_NE (output, nullptr);
        const auto outputs = itemsOf (*output);
        ASSERT_TRUE (outputs.contains ("system")) << outputs.joinIntoString (", ");
        ASSERT_TRUE (choose (*output, "<< none >>")) << outputs.joinIntoString (", ");
        pumpMessagesFor (200);
        output = comboLabelled (selector, "Output:");
        ASSERT_NE (output, nullptr);
        ASSERT_TRUE (choose (*output, "system"));
        pumpMessagesFor (200);

        auto* buffer = comboLabelled (selector, "Audio buffer size:");
        ASSERT_NE (buffer, nullptr);
        ASSERT_TRUE (choose (*buffer, "256 samples")) << itemsOf (*buffer).joinIntoString (", ");

        EXPECT_TRUE (pumpMessagesUntil ([&]
        {
            auto* stored = OxPrefs::getInstance()->audioDeviceSettings.get();
            return stored != nullptr && stored->getStringAttribute ("audioOutputDeviceName") == "system";
        })) << "stored at once";

        auto* stored = OxPrefs::getInstance()->audioDeviceSettings.get();
        ASSERT_NE (stored, nullptr);
        EXPECT_EQ (stored->getStringAttribute ("deviceType"), "JACK");
        // JUCE leaves out a buffer size that is the device's default (JACK's is the server's).
        EXPECT_EQ (stored->getIntAttribute ("audioDeviceBufferSize", manager.getCurrentAudioDevice()->getDefaultBufferSize()), 256);
        // The settings file has it soon, the panel still open (a crash keeps the choice).
        EXPECT_TRUE (pumpMessagesUntil ([&] { return storedValue (home, "audioDeviceSettings").contains ("system"); }, 10000))
            << home.getSettingsFile().loadFileAsString();

        auto* dialog = panel->GetDialog();
        ASSERT_NE (dialog, nullptr);
        dialog->buttonClicked (dialog->GetCloseButton());
        storedXml = storedValue (home, "audioDeviceSettings");
        EXPECT_TRUE (storedXml.contains ("system")) << home.getSettingsFile().loadFileAsString();

        window.reset();
        application.reset();
        resetProcessSingletons();
    }

    // The built program, started again with those settings.
    const auto earlierLogs = logFiles (home);
    ChildProgram program;
    ASSERT_TRUE (program.Start ({ HALDEN_STANDALONE_PROGRAM },
                                { { "HOME", home.getHome().getFullPathName().toStdString() },
                                  { "DISPLAY", xServer.GetDisplayName().toStdString() },
                                  { "XDG_RUNTIME_DIR", std::nullopt },
                                  { "XDG_CONFIG_HOME", std::nullopt },
                                  { "JACK_DEFAULT_SERVER", *serverName },
                                  { "JACK_NO_START_SERVER", "1" } },
                                home.getHome().getChildFile ("program-output.txt")));

    const auto end = juce::Time::getMillisecondCounter() + 20000;

    while (! newLog (home, earlierLogs).contains ("Output device = ") && juce::Time::getMillisecondCounter() < end && program.IsRunning())
        juce::Thread::sleep (50);

    const auto log = newLog (home, earlierLogs);
    program.Signal (SIGTERM);
    program.WaitForExit (10000);

    EXPECT_TRUE (log.contains ("Audio/MIDI set-up from the settings: type = JACK output = system")) << log;
    EXPECT_TRUE (log.contains ("Output device = system buffer size = 256")) << log;
    EXPECT_TRUE (log.contains ("Audio/MIDI init result: \n") || log.contains ("Audio/MIDI init result: \r\n")) << "opened without an error";
}
