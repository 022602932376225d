#pragma once

#include "presets/PresetInfo.h"

#include <juce_gui_basics/juce_gui_basics.h>

class OxCore;

/** The search header of the preset browser: type buttons on the first row,
    the text search box and the pin button below them. */
class PresetSearchHeader : public juce::Component
{
public:
    PresetSearchHeader();
    void resized() override;

    juce::TextButton allButton { "All" }, fxButton { "FX" }, instButton { "Inst" }, pinButton { "Pin" };
    juce::TextEditor textSearch;
};

/** The per-editor preset manager.

    So far it holds the current category's list, the current preset and the
    save window and browser header components that the start-up adjusts;
    loading, saving and browsing come with the preset subsystem.
    Message thread only, unless noted.
*/
class PresetManager
{
public:
    explicit PresetManager (OxCore& core);
    ~PresetManager();

    /** Number of presets in the current category. Any thread (reads a copy-free count). */
    int GetNumPresetsInCategory() const noexcept { return numPresetsInCategory.load(); }

    /** Index of the current preset in the current category, -1 when none. */
    int GetCurrentPresetIndex() const noexcept { return currentPresetIndex.load(); }

    /** Display name of the preset at that index of the current category; empty outside it. */
    juce::String GetPresetDisplayName (int index) const;

    /** Replaces the current category's list (the browser does this). */
    void SetCategoryList (const juce::Array<PresetInfo>& list, int currentIndex);

    juce::Component& GetSaveWindow() noexcept { return saveWindow; }
    PresetSearchHeader& GetSearchHeader() noexcept { return searchHeader; }

    PresetInfo currentPreset;

private:
    OxCore& core;
    juce::Component saveWindow;
    juce::Label typeLabel;
    juce::TextButton effectButton { "Effect" }, instrumentButton { "Instrument" };
    PresetSearchHeader searchHeader;

    mutable juce::CriticalSection listLock;
    juce::Array<PresetInfo> categoryList;
    std::atomic<int> numPresetsInCategory { 0 };
    std::atomic<int> currentPresetIndex { -1 };

    JUCE_DECLARE_NON_COPYABLE (PresetManager)
};
