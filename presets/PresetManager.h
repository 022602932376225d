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

    Holds the current category's list, the current preset and the save
    window and browser header components that the start-up adjusts; writes
    and applies the preset tree, and reads and writes preset files. Browsing
    comes with the preset browser.
    Message thread only, unless noted.
*/
class PresetManager : private juce::AsyncUpdater
{
public:
    explicit PresetManager (OxCore& core);
    ~PresetManager() override;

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

    /** Applies a preset tree (of any type). A tree that is not valid or has
        no "pd" child is refused before anything changes: the patch, the
        mappings, the MPE state and the undo history stay as they were, and
        the result is false. Otherwise: the MPE assignments are cleared and
        the undo history too; the record's name, type and keywords are taken;
        the standalone tempo is applied (standalone program only, 1 to 450);
        the container is restored from "pd", the MPE state from "mpe", the
        preset mappings are replaced by "mappings"; the editor's just-loaded
        flag is set and its modified flag cleared. With delayedClear (and an
        editor) the loading flag stays set until the asynchronous clear has
        run. True when applied. Message thread. */
    bool LoadPreset (const juce::ValueTree& tree, bool delayedClear);

    /** Creates a tree "main", fills it with WritePresetTree (clearModified
        and allMappings off), writes it to the stream in JUCE's binary form
        and flushes the stream. Returns true. Message thread. */
    bool WritePresetFile (juce::OutputStream& output, const PresetInfo& info);

    /** False at once while a load is in progress. Reads one tree with the
        bounded reader (at most PresetDB::maxPresetFileBytes) and applies it
        with LoadPreset when it is a preset file's tree ("main"); a stream
        holding anything else is logged and refused. Message thread. */
    bool ReadPresetStream (juce::InputStream& input, bool delayedClear);

    /** Loads a preset file and makes it the current preset's location. The
        file is read whole with the size cap; a missing file, a folder, a
        file named only ".haldenpreset", a larger or damaged file is logged
        and refused with the patch unchanged. Message thread. */
    bool LoadPresetFile (const juce::String& path, bool delayedClear);

    /** Writes the record's preset file and returns true when it was written.
        The location (built with GetPresetPath when empty) must lie inside
        the preset folders (or be the standalone program's "LastSession.preset"
        in the "Cache" folder) and the collection, category and name must be
        usable names. A factory preset is saved as its user-folder twin. The
        file is replaced atomically: a reader or a crash sees the old file or
        the new one. info's location, presetID (a new id unless the file
        already had one in the database) and bIsEditedFactoryPreset are
        updated. With updateDatabase the record is added to the database and,
        with follow, becomes the current preset and joins the recents.
        Message thread. */
    bool SavePreset (PresetInfo& info, bool updateDatabase, bool follow);

    /** User preset folder + legal collection + "/" + legal category + "/" +
        legal name + ".haldenpreset"; with checkFactory, the factory folder's
        file of the same parts when the user file does not exist and the
        factory one does. Empty when a part is not a usable name. */
    juce::String GetPresetPath (const juce::String& collection, const juce::String& category,
                                const juce::String& name, bool checkFactory) const;

    /** The current preset has a location and a factory twin exists for the
        user-folder path of its collection, category and name. */
    bool IsEditedFactoryPreset() const;

    /** Writes a preset tree to a file atomically (temporary file in the same
        folder, renamed over the target). The saving step of SavePreset. Any
        thread. */
    static juce::Result ReplacePresetFile (const juce::File& file, const juce::ValueTree& tree);

    /** "LastSession.preset" in the product's "Cache" folder. */
    static juce::File GetLastSessionFile();

    /** True while a preset is being applied (and until its delayed clear). */
    bool IsLoading() const noexcept { return loading.load(); }

private:
    void handleAsyncUpdate() override;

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
    bool delayedClearPending = false;

    mutable juce::CriticalSection listLock;
    juce::Array<PresetInfo> categoryList;
    std::atomic<int> numPresetsInCategory { 0 };
    std::atomic<int> currentPresetIndex { -1 };

    JUCE_DECLARE_NON_COPYABLE (PresetManager)
};
