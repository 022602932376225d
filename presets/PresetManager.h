#pragma once

#include "core/PresetInfo.h"
#include "editor/SafeDialogListener.h"

#include <functional>
#include <unordered_map>
#include <vector>

#include <juce_gui_basics/juce_gui_basics.h>

class OxCore;
class PresetDropList;
class PresetSearchHeader;
class SafeMsgDialog;
class SavePresetWindow;

/** A category of the browser: its name and its listed preset rows. */
struct PresetCategory
{
    juce::String name;
    juce::Array<PresetInfo> rows;
};

/** The per-editor preset manager: which preset is current, loading preset
    files into the instance, saving it as a preset, stepping through the
    current category, a blank patch; the category and preset lists the
    browser, the toolbar and the host's program list show, built from the
    preset database for the browser's collection, search text and type
    filter; the category and preset menus and their questions.

    Message thread only, unless noted. The host's program list is read from
    other threads: GetNumPresetsInCategory and GetCurrentPresetIndex are
    atomic snapshots the message thread keeps, GetPresetDisplayNameAtIndex
    reads under the list lock.
*/
class PresetManager : public juce::ChangeBroadcaster,
                      public juce::ActionListener,
                      public SafeDialogListener,
                      private juce::AsyncUpdater,
                      public juce::ActionBroadcaster
{
public:
    explicit PresetManager (OxCore& core);
    ~PresetManager() override;

    //=======================================================================
    // Loading, saving, stepping.

    /** Loads row of the current category; asks "Save Changes?" first (dialog
        id "load") while the patch is modified and "bAskToSave" is on. A row
        whose file is gone loads from its factory twin when there is one. */
    bool LoadPresetAtIndex (int row);

    /** Loads the neighbouring row, wrapping around; row 0 without a current row. */
    void StepPreset (int delta);

    /** A blank patch: the default state, no MPE, no preset mappings, no undo
        history, no current preset, tempo 120. */
    void NewPreset();

    /** Opens the save window with the current record. */
    void ShowSaveDialog();

    /** Sets the current record, nothing else. */
    void SetCurrentPresetInfo (const PresetInfo& info);

    juce::String GetCurrentPresetDisplayName() const;

    /** Index of the current preset in the current category, -1 when none.
        Any thread (an atomic snapshot). */
    int GetCurrentPresetIndex() const noexcept { return currentPresetIndex.load(); }

    /** Number of rows of the current category. Any thread (an atomic
        snapshot kept by the message thread; the audio thread reads it for
        program changes). */
    int GetNumPresetsInCategory() const noexcept { return numPresetsInCategory.load(); }

    /** A copy of the row, or the empty record when out of range. */
    bool GetPresetAtIndex (int row, PresetInfo& info) const;
    juce::String GetPresetNameAtIndex (int row) const;

    /** The row's display name; empty out of range. Any thread (under the list lock). */
    juce::String GetPresetDisplayNameAtIndex (int row) const;

    // SafeDialogListener: the answers to this manager's questions.
    bool OnDialogClosed (const juce::String& dialogId) override;
    bool OnDialogResult (const juce::String& dialogId, int button, const juce::var& userData) override;

    /** Counts the times the patch was replaced or stored as the current
        preset (loads, blank patches, saves that follow). A change message
        that comes with a new count means the patch has no unsaved changes.
        Any thread. */
    int GetPatchGeneration() const noexcept { return patchGeneration.load(); }

    /** The row the save window loads after it has saved (-1 none). */
    int GetPendingIndex() const noexcept { return pendingIndex; }
    void SetPendingIndex (int row) noexcept { pendingIndex = row; }

    /** The last written (or read) keywords, category and type, for the save window. */
    juce::String GetLastKeywords() const;
    juce::String GetLastCategory() const;
    int GetLastType() const;

    //=======================================================================
    // Categories, search and menus.

    /** Rebuilds every list for a collection or "<All Collections>". */
    void RebuildPresetList (const juce::String& collection);

    bool SelectCategory (const juce::String& name);
    bool SelectCategoryAtIndex (int index);
    int FindOrAddCategory (const juce::String& name, bool create, bool addToNames);
    int GetCurrentCategoryIndex() const noexcept { return currentCategoryIndex; }
    juce::String GetCurrentCategoryName (bool fromCurrentPreset) const;
    int GetCategoryCount (const juce::String& name) const;
    juce::StringArray GetCategoryNames() const;
    const juce::Array<PresetCategory>& GetCategories() const noexcept { return categories; }

    void SetSearchText (const juce::String& text);
    juce::String GetSearchText() const { return searchText; }
    bool MatchesSearch (const PresetInfo& info) const;
    void SetTypeFilter (int filter);
    int GetTypeFilter() const noexcept { return typeFilter; }
    void RefreshRecentCategory();
    void RefreshFavoritesCategory();

    int FindIndexByPresetID (const juce::String& id) const;
    int FindIndexByLocation (const juce::String& path) const;
    int FindIndexByDisplayName (const juce::String& text) const;
    int FindIndexByName (const juce::String& text) const;
    void SelectPresetByName (const juce::String& name);

    void ShowCollection (const juce::String& name);
    juce::String GetSelectedCollection() const;
    void GetCollectionNames (juce::StringArray& names) const;
    juce::String GetCollection() const { return collection; }

    bool ShowPresetDropList (juce::Component* parent, juce::Point<int> position);
    void HideDropList();

    // browserwindows
    /** The browser panel is showing (visible on a showing parent). */
    bool IsBrowserShowing() const;

    /** The menus are shown through the instance's MenuPresenter (tests answer them). */
    void ShowCategoryMenu (juce::Point<int> screenPosition, const juce::String& category);
    void ShowPresetMenu (juce::Point<int> screenPosition, const PresetInfo& info);
    bool IsMenuShowing() const noexcept { return menuShowing; }

    bool DeleteCategory (const juce::String& name);
    bool DeletePresetByID (const juce::String& id);
    bool IsFavorite (const juce::String& presetID) const;
    void SetFavorite (const PresetInfo& info, bool on);

    /** Hides the preset type choice (save window and browser header). */
    void HideTypeControls();

    void actionListenerCallback (const juce::String& message) override;

    //=======================================================================
    // The browser, the save window and the question box.
    PresetDropList& GetDropList() noexcept { return *dropList; }
    SavePresetWindow& GetSaveWindow() noexcept { return *saveWindow; }
    PresetSearchHeader& GetSearchHeader() noexcept;
    SafeMsgDialog& GetQuestionBox() noexcept { return *questionBox; }

    //=======================================================================
    // The preset file and record.

    /** The record of the preset now loaded. Any thread (a copy, under a lock). */
    PresetInfo GetCurrentPreset() const;

    /** Replaces the current record and finds its row in the current
        category by id (true when found). A location restored from a host's
        state chunk comes from outside: the preset subsystem may write or
        delete there only when it lies inside the preset folders. */
    bool SetCurrentPreset (const PresetInfo& info);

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
        then only reads values; the module's state under the module lock). */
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

    // Keeps the atomic snapshots of the current category's size and row.
    void publishListSnapshot();

    // The answers to the menus' questions ("del_category", "del_preset",
    // "restore_factory"); OnDialogResult passes every id but "load" here.
    bool onListDialogResult (const juce::String& dialogId, int button, const juce::var& userData);

    OxCore& core;

    mutable juce::CriticalSection presetLock; // guards current and the last written values
    PresetInfo current;
    juce::String lastKeywords, lastCategory;
    int lastType = 0;
    std::atomic<bool> loading { false };

    // The lists; written on the message thread under listLock, which other
    // threads take to read them.
    mutable juce::CriticalSection listLock;
    juce::Array<PresetCategory> categories;
    int typeFilter = 0;
    int currentCategoryIndex = 0;
    std::atomic<int> currentPresetIndex { -1 };
    std::atomic<int> numPresetsInCategory { 0 };
    juce::String collection { "User Presets" };
    juce::StringArray categoryNames;
    juce::String searchText;
    juce::StringArray searchWords;
    std::unordered_map<juce::String, int> categoryCounts;

    std::unique_ptr<PresetDropList> dropList;
    std::unique_ptr<SavePresetWindow> saveWindow;
    std::unique_ptr<SafeMsgDialog> questionBox;

    bool delayedClearPending = false;
    bool menuShowing = false;
    std::atomic<int> patchGeneration { 0 };
    int pendingIndex = -1;

    // presetlists
    static int findOrAddCategoryIn (juce::Array<PresetCategory>& list, juce::StringArray& names,
                                    const juce::String& name, bool create, bool addToNames);
    void refreshIdListCategory (const juce::String& name, const juce::StringArray& ids);
    int findRow (const std::function<bool (const PresetInfo&)>& matches, bool last) const;
    juce::PopupMenu::Options menuOptions (juce::Point<int> screenPosition) const;
    bool showFileInFolder (const juce::String& location);

    // The listable records of the last database read, per category in the
    // database's order, for one collection scope.
    struct ListRecords
    {
        juce::String category;
        juce::Array<PresetInfo> presets;
        std::vector<int> ranks; // each preset's place in the natural order of display names
    };
    std::vector<ListRecords> recordCache;
    juce::String recordCacheScope;
    bool recordCacheValid = false;
    void readListRecords (const juce::String& collectionName);
    void rebuildLists (const juce::String& collectionName, bool reuseRecords);

    // presetload
    // The current preset's row in the current category by its id; -1 without one.
    int rowOfCurrentPreset() const;

    // Tells the user that a save failed (the manager's question box, warning icon).
    void reportSaveFailure (const juce::String& path);

    static constexpr const char* saveFailedDialogId = "save_failed";

    JUCE_DECLARE_NON_COPYABLE (PresetManager)
};
