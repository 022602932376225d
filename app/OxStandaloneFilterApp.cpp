#include "app/OxStandaloneFilterApp.h"

#include "core/ActionMessages.h"
#include "core/OxCore.h"
#include "core/OxPrefs.h"
#include "core/OxUtils.h"
#include "core/OxpluginAudioProcessor.h"
#include "online/OxInternet.h"

#include <iostream>

namespace
{
// How long a second start tries to hand its command line over, or to take
// the lock of a copy that is quitting (the running copy may itself be
// starting, or shutting down).
constexpr int handOverTimeoutMs = 15000;

constexpr int quitRetryDelayMs = 100;

// The tokens of one command line that are written to the log.
constexpr int maxLoggedCommandLineTokens = 32;
} // namespace

OxStandaloneFilterApp::OxStandaloneFilterApp()
{
    juce::PluginHostType::jucePlugInClientCurrentWrapperType = juce::AudioProcessor::wrapperType_Standalone;
}

OxStandaloneFilterApp::~OxStandaloneFilterApp() = default;

OxStandaloneFilterApp* OxStandaloneFilterApp::GetInstance()
{
    return dynamic_cast<OxStandaloneFilterApp*> (juce::JUCEApplicationBase::getInstance());
}

//==============================================================================
void OxStandaloneFilterApp::initialise (const juce::String& commandLine)
{
    if (! becomeTheOnlyCopy (commandLine))
    {
        quit();
        return;
    }

    // Logout, kill and service managers end the program as a quit request,
    // so the settings are saved and the log closed.
    quitSignals = std::make_unique<QuitSignals> ([this] { systemRequestedQuit(); });

    handleCommandLine (commandLine);

    mainWindow.reset (createWindow());

    // The processor's start-up has read the settings.
    auto* prefs = OxPrefs::getInstance();
    mainWindow->PlaceAt (prefs->WindowX, prefs->WindowY);
    mainWindow->setVisible (true);
    UpdateWindowTitle();

    if (instanceChannel != nullptr && instanceChannel->GetLastError().isNotEmpty())
        juce::Logger::writeToLog ("Single instance check: " + instanceChannel->GetLastError());
}

bool OxStandaloneFilterApp::becomeTheOnlyCopy (const juce::String& commandLine)
{
    const auto name = getApplicationName();
    instanceChannel = std::make_unique<SingleInstanceChannel> (SingleInstanceChannel::GetDefaultFolder (name),
                                                               "Velmora-" + name);

    switch (instanceChannel->ClaimOrHandOver (commandLine, handOverTimeoutMs))
    {
        case SingleInstanceChannel::Outcome::becameOwner:
            // Command lines are taken on the message thread, and only while
            // the program runs: a start during the shut-down waits for the
            // lock instead.
            instanceChannel->StartListening ([] (const juce::String& text)
            {
                auto* app = GetInstance();

                if (app == nullptr || app->shuttingDown)
                    return false;

                app->anotherInstanceStarted (text);
                return true;
            });
            return true;

        case SingleInstanceChannel::Outcome::handedOver:
            instanceChannel = nullptr;
            return false;

        case SingleInstanceChannel::Outcome::noAnswer:
            // A copy holds the lock but does not take the command line: this one does not run beside it.
            std::cerr << name << " is already running but did not take the command line: "
                      << instanceChannel->GetLastError() << std::endl;
            setApplicationReturnValue (1);
            instanceChannel = nullptr;
            return false;

        case SingleInstanceChannel::Outcome::unavailable:
        default:
            // Without a private folder the check cannot be made; the program
            // runs (the reason goes to the log once it runs).
            return true;
    }
}

void OxStandaloneFilterApp::shutdown()
{
    // From now on a new start waits for this copy to end and runs in its place.
    shuttingDown = true;

    if (instanceChannel != nullptr)
        instanceChannel->StopAccepting();

    if (mainWindow != nullptr)
    {
        auto* prefs = OxPrefs::getInstance();
        prefs->WindowX = mainWindow->getX();
        prefs->WindowY = mainWindow->getY();

        // The tempo the program ran at is the one it starts with next time.
        if (auto* processor = mainWindow->getPluginHolder()->GetProcessor())
        {
            if (auto* core = processor->GetCore())
            {
                const double tempo = core->standaloneTempo.load();

                if (tempo >= 1.0 && tempo <= 450.0)
                    prefs->LastStandaloneTempo = (float) tempo;
            }
        }
    }

    // The processor's destruction saves the settings (with the position) and ends the log.
    mainWindow = nullptr;

    // Released last: a new start meanwhile waits for this copy, not beside it.
    instanceChannel = nullptr;

    // Until here a termination signal cannot cut the saving short.
    quitSignals = nullptr;
}

void OxStandaloneFilterApp::anotherInstanceStarted (const juce::String& commandLine)
{
    handleCommandLine (commandLine);
}

void OxStandaloneFilterApp::systemRequestedQuit()
{
    if (juce::ModalComponentManager::getInstance()->cancelAllModalComponents())
    {
        juce::Timer::callAfterDelay (quitRetryDelayMs, []
        {
            if (auto* app = juce::JUCEApplicationBase::getInstance())
                app->systemRequestedQuit();
        });
    }
    else
    {
        quit();
    }
}

//==============================================================================
void OxStandaloneFilterApp::handleCommandLine (const juce::String& commandLine)
{
    if (commandLine.isEmpty())
        return;

    commandLineTokens = SplitCommandLine (commandLine);

    // Tokens come from whoever starts the program: each is logged as one
    // clean line of bounded length, and only the first few of them.
    const int logged = juce::jmin (commandLineTokens.size(), maxLoggedCommandLineTokens);

    for (int i = 0; i < logged; ++i)
        juce::Logger::writeToLog ("Command line token: " + OxUtils::MakeLogText (commandLineTokens[i]));

    if (commandLineTokens.size() > logged)
        juce::Logger::writeToLog ("Command line: " + juce::String (commandLineTokens.size() - logged) + " more tokens not logged");

    sendActionMessage (ActionMessages::AppNewCommandLine);
}

juce::StringArray OxStandaloneFilterApp::SplitCommandLine (const juce::String& commandLine)
{
    juce::StringArray tokens;
    tokens.addTokens (commandLine, " \n\r\t", "\"");
    return tokens;
}

//==============================================================================
OxStandaloneFilterWindow* OxStandaloneFilterApp::createWindow()
{
    return new OxStandaloneFilterWindow (getApplicationName(),
                                         juce::LookAndFeel::getDefaultLookAndFeel().findColour (juce::ResizableWindow::backgroundColourId));
}

void OxStandaloneFilterApp::UpdateWindowTitle()
{
    if (mainWindow == nullptr)
        return;

    const int revision = OxInternet::GetInstance()->GetCatalog().GetModuleProduct().revisionNumber;
    const bool testServer = OxPrefs::getInstance()->UseTestServer;

    mainWindow->setName (MakeWindowTitle (getApplicationName(), getApplicationVersion(), revision, testServer));
}

juce::String OxStandaloneFilterApp::MakeWindowTitle (const juce::String& name, const juce::String& version,
                                                      int moduleRevision, bool testServer)
{
    auto title = name;

    if (version.isNotEmpty())
        title << " " << version;

    if (moduleRevision > 0)
        title << " (B" << moduleRevision << ")";

    if (testServer)
        title << " (TEST SERVER!)";

    return title;
}
