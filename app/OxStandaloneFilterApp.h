#pragma once

#include "app/OxStandaloneFilterWindow.h"
#include "app/QuitSignals.h"
#include "app/SingleInstanceChannel.h"

#include <juce_gui_basics/juce_gui_basics.h>

/** The standalone program: a JUCE application hosting one processor in its
    main window.

    One copy runs per user. A later start hands its command line to the
    running copy through the user's SingleInstanceChannel and ends with exit
    code 0; the running copy receives it in anotherInstanceStarted. Once the
    running copy has begun to quit it takes no more: a later start then waits
    for it to end and runs in its place. The
    latest non-empty command line is kept as tokens (split at blanks, line
    feeds, carriage returns and tabs; double-quoted parts stay one token,
    quotes included), and the action listeners (each editor shell) are sent
    "APP_NEW_COMMAND_LINE" for each one.

    Message thread only.
*/
class OxStandaloneFilterApp : public juce::JUCEApplication,
                              public juce::ActionBroadcaster
{
public:
    /** Marks the process as the standalone deliverable for JUCE. */
    OxStandaloneFilterApp();
    ~OxStandaloneFilterApp() override;

    const juce::String getApplicationName() override { return "Halden"; }
    const juce::String getApplicationVersion() override { return "1.0.13"; }

    /** JUCE's own check is replaced by the per-user channel (see the class
        comment): JUCE is told that more copies may run, and initialise ends a
        second copy itself. */
    bool moreThanOneInstanceAllowed() override { return true; }

    void initialise (const juce::String& commandLine) override;
    void shutdown() override;
    void anotherInstanceStarted (const juce::String& commandLine) override;

    /** Dismisses open modal components and asks again after 100 ms; quits
        when none is open. No downloads question. SIGTERM, SIGHUP and SIGINT
        come here too (QuitSignals). */
    void systemRequestedQuit() override;

    /** Creates the main window with its holder and content. */
    virtual OxStandaloneFilterWindow* createWindow();

    /** Sets the window's title: "Halden 1.0.13", then " (B<n>)" when the
        catalogue knows the module's revision n > 0, then " (TEST SERVER!)"
        when "UseTestServer" is set. Called at start-up and by the editor shell
        after it reloaded the module or re-fitted the window. */
    void UpdateWindowTitle();

    /** The title for these parts (see UpdateWindowTitle). Any thread. */
    static juce::String MakeWindowTitle (const juce::String& name, const juce::String& version,
                                         int moduleRevision, bool testServer);

    /** Splits a command line into tokens as the program does. Any thread. */
    static juce::StringArray SplitCommandLine (const juce::String& commandLine);

    /** The tokens of the latest non-empty command line. */
    const juce::StringArray& GetCommandLineTokens() const noexcept { return commandLineTokens; }

    OxStandaloneFilterWindow* GetMainWindow() const noexcept { return mainWindow.get(); }

    /** The running program's application object, or nullptr (plug-ins, tests). */
    static OxStandaloneFilterApp* GetInstance();

private:
    void handleCommandLine (const juce::String& commandLine);
    bool becomeTheOnlyCopy (const juce::String& commandLine);

    std::unique_ptr<OxStandaloneFilterWindow> mainWindow;
    juce::StringArray commandLineTokens;
    std::unique_ptr<SingleInstanceChannel> instanceChannel;
    std::unique_ptr<QuitSignals> quitSignals;
    bool shuttingDown = false;

    JUCE_DECLARE_NON_COPYABLE (OxStandaloneFilterApp)
};
