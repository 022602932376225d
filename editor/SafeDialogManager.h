#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>
#include <vector>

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

    /** A frame opened or was pressed: it moves to the front of its list.
        The layering follows, and a modal frame broadcasts
        "Showing_Modal_Dialog". */
    void OnDialogShown (SafeDialog* dialog);

    /** A frame closed: it leaves its list, the layering follows, and a
        listed modal frame broadcasts "Closing Modal Dialog". */
    void OnDialogClosed (SafeDialog* dialog);

    /** Closes every modal dialog, each reported once; modeless ones stay open. */
    void CloseAll();

    /** Puts the dimming background in front of the editor while a modal
        frame is open, with the modal frames on it (only the front one
        enabled), and hides modeless frames until no modal one is left. */
    void UpdateLayering (juce::Component* anyComponentOfTheEditor);

    /** Stores the background's opacity (0.6 at first) and passes it on. */
    void SetBackgroundOpacity (float opacity);
    float GetBackgroundOpacity() const noexcept { return backgroundOpacity; }

    /** Sizes an existing background at its current position. */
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
    using DialogList = std::vector<juce::Component::SafePointer<SafeDialog>>;

    static void purge (DialogList& list);
    static bool removeFrom (DialogList& list, SafeDialog* dialog);

    OxCore* core = nullptr;
    DialogList modelessDialogs; // index 0 = front
    DialogList modalDialogs;    // index 0 = front
    std::unique_ptr<SafeBackground> background;
    float backgroundOpacity = 0.6f;

    JUCE_DECLARE_NON_COPYABLE (SafeDialogManager)
};
