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
    save window and browser header components that the start-up adjusts, and
    writes and applies the preset tree (the panel state; the MPE, cable and
    mapping parts stay empty); preset files and browsing come with the preset
    subsystem.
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

    /** The record of the preset now loaded. Any thread (a copy, under a lock). */
    PresetInfo GetCurrentPreset() const;

    /** Replaces the current record. A location restored from a host's state
        chunk comes from outside: the preset subsystem may write or delete
        there only when it lies inside the preset folders. Any thread. */
    void SetCurrentPreset (const PresetInfo& info);

    /** The current preset's file as a place to save to or delete: its
        location when that lies inside the preset folders, otherwise File().
        Every write or delete at the current preset's location goes through
        this. Message thread. */
    juce::File GetWritableLocation() const;

    /** True when the path is absolute, has no "." or ".." parts and, with
        symbolic links resolved, lies inside the user preset folder or the
        factory preset folder ("Factory Presets"). Message thread. */
    static bool IsInsidePresetFolders (const juce::String& path);

    /** Fills a tree (of any type) as a preset file's tree: the properties
        "preset_File_Version", "presetName", "presetType", "optionalKeywords",
        "standaloneTempo" and the children "pd", "mpe", "cables" (only with a
        cable manager) and "mappings". With clearModified the editor's
        just-loaded and dirty flags are cleared; allMappings includes the
        global mappings. Returns true.
        Message thread, or the host's state thread for the plug-in state (it
        then only reads values; the module's state under the processor lock). */
    bool WritePresetTree (juce::ValueTree& tree, const PresetInfo& info, bool clearModified, bool allMappings);

    /** Applies a preset tree: the record's name, type and keywords, the
        standalone tempo (standalone program only, 1 to 450), the container's
        state from "pd". True when the tree was valid and had a "pd" child.
        Sets the editor's just-loaded flag. Message thread. */
    bool LoadPreset (const juce::ValueTree& tree, bool delayedClear);

    /** True while a preset is being applied. */
    bool IsLoading() const noexcept { return loading.load(); }

private:
    OxCore& core;
    juce::Component saveWindow;
    juce::Label typeLabel;
    juce::TextButton effectButton { "Effect" }, instrumentButton { "Instrument" };
    PresetSearchHeader searchHeader;

    mutable juce::CriticalSection presetLock; // guards currentPreset and the last written values
    PresetInfo currentPreset;
    juce::String lastKeywords, lastCategory;
    int lastPresetType = 0;
    std::atomic<bool> loading { false };

    mutable juce::CriticalSection listLock;
    juce::Array<PresetInfo> categoryList;
    std::atomic<int> numPresetsInCategory { 0 };
    std::atomic<int> currentPresetIndex { -1 };

    JUCE_DECLARE_NON_COPYABLE (PresetManager)
};
