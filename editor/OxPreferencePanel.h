#pragma once

#include "editor/SafeDialogListener.h"

#include <juce_audio_devices/juce_audio_devices.h>
#include <juce_gui_extra/juce_gui_extra.h>

#include <memory>

class OxCore;
class SafeDialog;

/** The interface of every preference page except the audio device page. */
class PrefPage
{
public:
    virtual ~PrefPage() = default;

    /** Sets every control of the page from the current settings, without notifications. */
    virtual void UpdateFromPrefs() = 0;

    /** The panel's dialog closed while the page was shown. */
    virtual void OnPanelClosed() {}

protected:
    /** The pages' common control set-up: names the control, sets its text
        and place, shows it on the page and (for buttons) listens to it. */
    static void AddButton (juce::Component& page, juce::Button& button, const juce::String& name,
                           const juce::String& text, juce::Rectangle<int> bounds, juce::Button::Listener* listener);
    static void AddLabel (juce::Component& page, juce::Label& label, const juce::String& name,
                          const juce::String& text, juce::Rectangle<int> bounds, juce::Justification justification);

    /** The font of the pages' labels. */
    static juce::Font LabelFont();
};

/** The settings panel of one editor: a row of icon buttons, one per page,
    with the selected page below them, shown as a modal in-editor dialog
    titled "Settings". Pages write their settings into OxPrefs the moment a
    control changes; closing the dialog remembers the shown page
    ("lastPrefPage"), broadcasts "Prefs_Changed" and saves the settings file.

    Pages: "General" and "Interface" always, "Cables" with the product's
    cable feature, "Audio/MIDI" only in the standalone program.
    Created by the editor shell's Init, deleted at its shut-down. Message thread only.
*/
class OxPreferencePanel : public juce::PreferencesPanel,
                          public SafeDialogListener
{
public:
    static constexpr int panelWidth = 500;
    static constexpr int panelHeight = 400;
    static constexpr int pageButtonSize = 64;

    explicit OxPreferencePanel (OxCore& core);
    ~OxPreferencePanel() override;

    /** Opens (or brings back) the panel in its dialog over the editor shell,
        refreshes the pages from the settings and shows the remembered page. */
    void Show();

    /** The page factory: a new page for a page name, or nullptr for an unknown name. */
    juce::Component* createComponentForPage (const juce::String& pageName) override;

    /** The dialog's close button or Escape: remembers the page, broadcasts
        "Prefs_Changed" and saves the settings file. Always true. */
    bool OnDialogClosed (const juce::String& dialogId) override;

    /** The page names offered in this process, in button order. */
    static juce::StringArray GetOfferedPages();

    /** The page Show opens for a remembered page name: "General" for an
        empty name, for "Audio/MIDI" outside the standalone program and for
        "Cables" without the cable feature; any other name as it is. */
    static juce::String ChoosePage (const juce::String& remembered);

    /** The standalone program's audio device manager: the plug-in holder's of
        the first standalone window on the desktop; nullptr in plug-ins. */
    static juce::AudioDeviceManager* FindStandaloneDeviceManager();

    /** The page component now shown (the first child), or nullptr. */
    juce::Component* GetCurrentPageComponent() const;

    SafeDialog* GetDialog() const noexcept { return dialog.get(); }
    const juce::String& GetLastPageName() const noexcept { return lastPageName; }

private:
    OxCore& core;
    juce::OwnedArray<juce::Drawable> icons;
    std::unique_ptr<SafeDialog> dialog;
    juce::String lastPageName;

    JUCE_DECLARE_NON_COPYABLE (OxPreferencePanel)
};
