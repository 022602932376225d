#pragma once

#include "editor/OxPreferencePanel.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

class OxCore;

/** Whether a typed preset folder may be used: an absolute path without ".."
    parts, not a file, inside the user's home folder once every link of its
    existing part is followed (so a link inside home that points out of it
    is refused). The folder need not exist yet. Returns the folder to use,
    or File() when refused (with the reason in reason). Any thread. */
juce::File CheckTypedPresetFolder (const juce::String& text, const juce::File& home, juce::String& reason);

/** The "General" preference page: undo of mouse edits, the log file,
    reopening the last preset in the standalone program, the user preset
    folder, and clearing the cached files. Every control writes its setting
    at once. Message thread only.
*/
class GeneralPrefs : public juce::Component,
                     public PrefPage,
                     public juce::Button::Listener,
                     public juce::Label::Listener
{
public:
    explicit GeneralPrefs (OxCore& core);
    ~GeneralPrefs() override;

    void UpdateFromPrefs() override;
    void OnPanelClosed() override {}

    void paint (juce::Graphics& g) override;
    void resized() override {}

    void buttonClicked (juce::Button* button) override;
    void labelTextChanged (juce::Label* label) override;
    void editorShown (juce::Label* label, juce::TextEditor& editor) override;

    /** Asks for a folder through the instance's folder chooser (natively
        the system's, modal); the full path of an existing folder, or "" when
        cancelled. */
    juce::String ChoosePresetFolder();

    /** Clears the log folder, the "Cache" folder (keeping an unsaved
        "LastSession.preset") and restarts the online client, then confirms. */
    void ClearCacheFiles();

    juce::ToggleButton undoToggle, logToggle, lastPresetToggle;
    juce::TextButton logFolderButton, browseButton, defaultButton, clearButton;
    juce::GroupComponent folderGroup;
    juce::Label folderField;

private:
    void showInvalidFolderBox();
    void revealLogFile();

    OxCore& core;

    JUCE_DECLARE_NON_COPYABLE (GeneralPrefs)
};
