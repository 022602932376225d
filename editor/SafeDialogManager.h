#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

class OxCore;
class SafeBackground;
class SafeDialog;

/** The registry of one editor's open in-editor dialogs, in two front-first
    lists (modal and modeless). It dims the editor behind modal dialogs,
    hides modeless dialogs while a modal one is open, enables only the front
    modal dialog and broadcasts "Showing_Modal_Dialog" and
    "Closing Modal Dialog". Message thread only. */
class SafeDialogManager : public juce::ActionBroadcaster
{
public:
    explicit SafeDialogManager (OxCore* core);
    ~SafeDialogManager() override;

    void OnDialogShown (SafeDialog* dialog);
    void OnDialogClosed (SafeDialog* dialog);

    /** Closes every modal dialog; modeless ones stay open. */
    void CloseAll();

    void UpdateLayering (juce::Component* anyComponentOfTheEditor);
    void SetBackgroundOpacity (float opacity);
    void SetBackgroundSize (int width, int height);

    /** Cleared by the shell when it shuts down: dialogs closed from then on
        leave the dimming background alone. */
    bool useBackground = true;

    int GetNumModalDialogs() const noexcept;
    int GetNumModelessDialogs() const noexcept;
    SafeDialog* GetModalDialog (int index) const noexcept;     // 0 = front
    SafeDialog* GetModelessDialog (int index) const noexcept;  // 0 = front
    SafeBackground* GetBackground() const noexcept;

private:
    // (members come with the implementation)

    JUCE_DECLARE_NON_COPYABLE (SafeDialogManager)
};
