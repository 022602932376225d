// The list side of the preset manager: categories and rows built from the
// preset database, search, type filter, favourites and recents, the
// category and preset menus and their questions.
#include "presets/PresetManager.h"

#include "core/OpenLink.h"
#include "core/OxCore.h"
#include "core/module/MenuPresenter.h"
#include "editor/GuiManager.h"
#include "editor/SafeMsgDialog.h"
#include "presets/PresetDB.h"
#include "presets/PresetDropList.h"
#include "presets/SavePresetWindow.h"

#include <algorithm>

namespace
{
// The list names in angle brackets are made by this class. They are compared as whole texts, so
// the spelling here is what every lookup, count and menu check depends on.
const juce::String allPresets ("<All Presets>");
const juce::String favoritesName ("<Favorites>");
const juce::String recentName ("<Recent>");
const juce::String allCollections ("<All Collections>");

// True for the three lists that gather presets from several categories. They have no database
// category of their own, so DeleteCategory refuses them and the category menu greys out its delete
// item. "<All Collections>" is a collection scope, not a category, and is not matched.
bool isPseudoCategory (const juce::String& name)
{
    return name == allPresets || name == favoritesName || name == recentName;
}

const juce::String quote ("\"");
} // namespace

//==============================================================================
int PresetManager::findOrAddCategoryIn (juce::Array<PresetCategory>& list, juce::StringArray& names,
                                        const juce::String& name, bool create, bool addToNames)
{
    // Names are compared exactly, letter case included. The returned index belongs to list, not to
    // names, and holds only until list is sorted or swapped.
    for (int i = 0; i < list.size(); ++i)
        if (list.getReference (i).name == name)
            return i;

    if (! create)
        return -1;

    PresetCategory category;
    category.name = name;
    list.add (std::move (category));

    // names grows only when a category is created here. A category that is already in list but was
    // left out of names stays out, even when addToNames is set.
    if (addToNames)
        names.add (name);

    return list.size() - 1;
}

// Refills recordCache, which rebuildLists filters without asking the database again. Search text
// and type filter are not applied here, so one read serves every later filter change in the same
// scope.
void PresetManager::readListRecords (const juce::String& collectionName)
{
    recordCache.clear();
    // Cleared before the early return below: without a database the cache stays invalid and the
    // next rebuild tries to read again.
    recordCacheValid = false;

    const auto database = PresetDB::GetInstance();

    if (database == nullptr)
        return;

    // One consistent view of the database for the whole pass.
    const juce::ScopedLock dbLock (database->GetLock());

    juce::Array<int> scope;
    // A collection the database does not know gives a negative index and is treated like "<All
    // Collections>": every collection goes into the scope.
    const int one = collectionName != allCollections ? database->FindCollection (collectionName) : -1;

    if (one >= 0)
        scope.add (one);
    else
        for (int c = 0; c < database->GetNumCollections(); ++c)
            scope.add (c);

    for (const int c : scope)
    {
        for (int k = 0; k < database->GetNumCategories (c); ++k)
        {
            // One entry per category of each collection, also when it has no listable preset. Two
            // collections that both have a "Bass" category give two entries, which rebuildLists
            // merges by name.
            ListRecords records;
            records.category = database->GetCategoryName (c, k);

            for (int p = 0; p < database->GetNumPresetsInCategory (c, k); ++p)
            {
                PresetInfo info;

                // Never listed: an entry that cannot be filled, a fake-deleted
                // factory preset, a preset without a file.
                if (database->FillPresetInfo (c, k, p, info) && ! info.bIsDeletedFactoryPreset && info.location.isNotEmpty())
                    records.presets.add (std::move (info));
            }

            recordCache.push_back (std::move (records));
        }
    }

    // Each record's place in the natural order of display names (equal names
    // share a place), so a rebuild compares numbers instead of texts.
    std::vector<PresetInfo*> all;

    // The addresses are collected only now that recordCache is complete. Adding records later
    // could move them and leave both all and rankOf pointing at the old places.
    for (auto& records : recordCache)
    {
        records.ranks.resize ((size_t) records.presets.size());

        for (auto& info : records.presets)
            all.push_back (&info);
    }

    std::stable_sort (all.begin(), all.end(), [] (const PresetInfo* a, const PresetInfo* b) {
        return a->displayName.compareNatural (b->displayName) < 0;
    });

    std::unordered_map<const PresetInfo*, int> rankOf;
    rankOf.reserve (all.size());
    int rank = 0;

    // The rank goes up only where the name differs from the one before it: "Pad 2", "Pad 10", "Pad
    // 10" get the ranks 0, 1, 1.
    for (size_t i = 0; i < all.size(); ++i)
    {
        if (i > 0 && all[i - 1]->displayName.compareNatural (all[i]->displayName) != 0)
            ++rank;

        rankOf[all[i]] = rank;
    }

    for (auto& records : recordCache)
        for (int i = 0; i < records.presets.size(); ++i)
            records.ranks[(size_t) i] = rankOf[&records.presets.getReference (i)];

    // The scope is stored as it was asked for, because rebuildLists compares it with the next
    // requested name. The valid flag comes last, once records and ranks belong together.
    recordCacheScope = collectionName;
    recordCacheValid = true;
}

void PresetManager::RebuildPresetList (const juce::String& collectionName)
{
    rebuildLists (collectionName, false);
}

// Builds all lists for a collection scope, then puts back the selected category and the current
// preset's row. The steps depend on their order: swap in the new lists, add recents and
// favourites, sort, select the category by name, look up the row. With reuseRecords the cached
// records are used if they match the scope.
void PresetManager::rebuildLists (const juce::String& collectionName, bool reuseRecords)
{
    // Kept as a name, because the swap and the sort below give the categories new indices.
    const auto remembered = GetCurrentCategoryName (false);

    // Reading the database fills every record and looks at every file; a
    // search or type-filter change reuses the records of the last read for
    // the same scope (a database change arrives as "pdb_update_everything",
    // which reads again).
    if (! reuseRecords || ! recordCacheValid || recordCacheScope != collectionName)
        readListRecords (collectionName);

    // The lists are built aside and swapped in under the list lock, so a
    // reader on another thread never waits for the rebuild.
    juce::Array<PresetCategory> built;
    juce::StringArray names;
    std::unordered_map<juce::String, int> counts;

    // built is still empty, so this is index 0, matching the single element orders starts with. It
    // also means the finished list is never without a category.
    const int allIndex = findOrAddCategoryIn (built, names, allPresets, true, true);

    // Sorted insertion of row numbers (the framework's sorted insertion, so
    // the order is the one inserting the records would give), then one copy
    // of each listed record per list.
    std::vector<const PresetInfo*> listed;
    std::vector<int> listedRanks;
    std::vector<juce::Array<int>> orders (1);

    // Compares two row numbers by their ranks. It refers to the vector listedRanks itself, not to
    // its elements, so it stays usable while that vector grows.
    struct ByDisplayName
    {
        const std::vector<int>& ranks;
        int compareElements (int a, int b) const
        {
            const int ra = ranks[(size_t) a], rb = ranks[(size_t) b];
            return ra < rb ? -1 : (ra > rb ? 1 : 0);
        }
    } order { listedRanks };

    for (const auto& records : recordCache)
    {
        // Finds the existing list when another collection already brought this category. The name
        // is not added to names yet; that waits until a preset has passed the filters.
        const int index = findOrAddCategoryIn (built, names, records.category, true, false);
        // Keeps one order per category in built, under the same index. Row numbers already
        // inserted survive the resize.
        orders.resize ((size_t) built.size());
        int count = 0;

        for (int i = 0; i < records.presets.size(); ++i)
        {
            const auto& info = records.presets.getReference (i);

            // A type filter of 0 lets every type through; any other value must equal the preset's
            // type.
            if (! MatchesSearch (info) || (typeFilter != 0 && typeFilter != info.presetType))
                continue;

            listed.push_back (&info);
            // Must come before the sorted insertions: the comparison looks up the new row's rank
            // by its number.
            listedRanks.push_back (records.ranks[(size_t) i]);
            const int row = (int) listed.size() - 1;
            orders[(size_t) allIndex].addSorted (order, row);
            orders[(size_t) index].addSorted (order, row);
            ++count;
        }

        if (count > 0)
        {
            names.addIfNotAlreadyThere (records.category);
            // Added up, not assigned, since a category may come from several collections: 3
            // matches in one and 2 in another give 5. A category without matches gets no entry,
            // and GetCategoryCount then answers 0.
            counts[records.category] += count;
            counts[allPresets] += count;
        }
    }

    for (int i = 0; i < built.size(); ++i)
    {
        auto& rows = built.getReference (i).rows;
        rows.ensureStorageAllocated (orders[(size_t) i].size());

        // The rows are copies, so the lists do not depend on recordCache, which the next database
        // read clears.
        for (const int row : orders[(size_t) i])
            rows.add (*listed[(size_t) row]);
    }

    {
        const juce::ScopedLock sl (listLock);
        // After the swaps the old lists sit in the local variables and are freed when the function
        // ends, outside the lock.
        categories.swapWith (built);
        categoryNames.swapWith (names);
        categoryCounts.swap (counts);
        // The old index may lie beyond the new list. 0 is valid until SelectCategory sets the real
        // one.
        currentCategoryIndex = 0;
        collection = collectionName;
    }

    // Both calls add their category to the swapped-in lists, so they must follow the swap. They
    // come before the sort so that their categories are sorted with the others.
    RefreshRecentCategory();
    RefreshFavoritesCategory();

    {
        const juce::ScopedLock sl (listLock);
        // categories also holds categories without a match, and the two lists are sorted by
        // different comparisons. An index into one is therefore not an index into the other; go
        // from one to the other by name.
        std::stable_sort (categories.begin(), categories.end(),
                          [] (const PresetCategory& a, const PresetCategory& b) { return a.name.compareIgnoreCase (b.name) < 0; });
        categoryNames.sortNatural();
    }

    // A category that lost all its rows to the search or the type filter is not in categoryNames,
    // so the selection falls back to "<All Presets>".
    SelectCategory (categoryNames.contains (remembered) ? remembered : allPresets);
    dropList->RefreshLists();

    const auto now = GetCurrentPreset();
    // The id is tried first. The file location still finds the row when the current record has no
    // id or its id is not listed.
    int row = now.presetID.isNotEmpty() ? FindIndexByPresetID (now.presetID) : -1;

    if (row < 0 && now.location.isNotEmpty())
        row = FindIndexByLocation (now.location);

    if (row >= 0)
    {
        PresetInfo found;
        {
            const juce::ScopedLock sl (listLock);
            // Copied under the lock and used after it is released, so the lock is not held while
            // the record is set and the browser updated.
            found = categories.getReference (currentCategoryIndex).rows.getReference (row);
        }

        // Takes over the listed record, so changes in the database reach the current one. This
        // sets the record only; the row index and its snapshot have to follow by hand.
        SetCurrentPresetInfo (found);
        currentPresetIndex = row;
        publishListSnapshot();
        dropList->SelectPresetRow (row, dropList->keepScroll);
    }

    sendChangeMessage();
}

// Makes a category current and finds the current preset's row in it. An empty name changes nothing
// and still returns true; an unknown name is added as an empty category, so DeleteCategory checks
// for existence without creating.
bool PresetManager::SelectCategory (const juce::String& name)
{
    if (name.isEmpty())
        return true;

    {
        const juce::ScopedLock sl (listLock);
        // FindOrAddCategory takes listLock again, which works because the lock is re-entrant.
        // Holding it here keeps the index and the list it points into consistent for readers.
        currentCategoryIndex = FindOrAddCategory (name, true, true);
    }

    const auto id = GetCurrentPreset().presetID;
    // A row number only has meaning within one category, so it is looked up again, giving -1 when
    // the preset is not in this one.
    currentPresetIndex = id.isNotEmpty() ? FindIndexByPresetID (id) : -1;
    publishListSnapshot();

    dropList->RefreshCategoryList (currentCategoryIndex);
    dropList->SelectPresetRow (currentPresetIndex.load(), dropList->keepScroll);
    return true;
}

// The index counts in GetCategories, not in GetCategoryNames.
bool PresetManager::SelectCategoryAtIndex (int index)
{
    if (! juce::isPositiveAndBelow (index, categories.size()))
        return false;

    // The name is passed by reference into categories. It stays valid because SelectCategory finds
    // this name and adds nothing to the array.
    return SelectCategory (categories.getReference (index).name);
}

// The returned index can go stale once listLock is released. A caller that uses it to reach into
// categories holds the lock around both steps, as refreshIdListCategory does.
int PresetManager::FindOrAddCategory (const juce::String& name, bool create, bool addToNames)
{
    const juce::ScopedLock sl (listLock);
    return findOrAddCategoryIn (categories, categoryNames, name, create, addToNames);
}

juce::String PresetManager::GetCurrentCategoryName (bool fromCurrentPreset) const
{
    // The category stored in the loaded preset's record. It can differ from the selected list, for
    // example while "<Recent>" is shown.
    if (fromCurrentPreset)
        return GetCurrentPreset().category;

    const juce::ScopedLock sl (listLock);
    return juce::isPositiveAndBelow (currentCategoryIndex, categories.size())
               ? categories.getReference (currentCategoryIndex).name
               : juce::String();
}

// Counts rows that passed the filters of the last rebuild, not all presets the database has in
// that category.
int PresetManager::GetCategoryCount (const juce::String& name) const
{
    const juce::ScopedLock sl (listLock);
    const auto found = categoryCounts.find (name);
    return found != categoryCounts.end() ? found->second : 0;
}

juce::StringArray PresetManager::GetCategoryNames() const
{
    const juce::ScopedLock sl (listLock);
    return categoryNames;
}

//==============================================================================
void PresetManager::SetSearchText (const juce::String& text)
{
    // Unchanged text costs no rebuild. Hiding the browser clears the search each time and relies
    // on this when there was none.
    if (text == searchText)
        return;

    searchText.clear();
    searchWords.clear();
    {
        const juce::ScopedLock sl (listLock);
        categoryCounts.clear();
    }

    juce::StringArray words;
    // Splits at spaces only, without treating quotes specially: "  warm  pad " gives "warm" and
    // "pad". Text made of spaces gives no words, and MatchesSearch then accepts every preset.
    words.addTokens (text, " ", "");
    words.trim();
    words.removeEmptyStrings();

    // Both members must be set before the rebuild, as MatchesSearch reads searchWords for each
    // record.
    searchWords = words;
    searchText = text;
    rebuildLists (GetSelectedCollection(), true);
}

// All words must occur in the same text, in any order, as parts of words and regardless of case.
// "bass warm" matches the keywords "warm bass", but not a preset in category "Bass" named "Warm"
// without such keywords, since neither text holds both words.
bool PresetManager::MatchesSearch (const PresetInfo& info) const
{
    if (searchWords.isEmpty())
        return true;

    for (const auto* text : { &info.category, &info.keywords, &info.displayName })
    {
        if (text->isEmpty())
            continue;

        bool all = true;

        for (const auto& word : searchWords)
        {
            if (! text->containsIgnoreCase (word))
            {
                all = false;
                break;
            }
        }

        if (all)
            return true;
    }

    return false;
}

void PresetManager::SetTypeFilter (int filter)
{
    if (filter == typeFilter)
        return;

    // Set before the rebuild, which reads it while filtering the cached records.
    typeFilter = filter;
    rebuildLists (GetSelectedCollection(), true);
}

// Replaces the rows of a list defined by preset ids. The rows keep the order of ids instead of
// being sorted by name, and ids the database no longer knows are left out.
void PresetManager::refreshIdListCategory (const juce::String& name, const juce::StringArray& ids)
{
    juce::Array<PresetInfo> rows;

    if (const auto database = PresetDB::GetInstance())
    {
        for (const auto& id : ids)
        {
            PresetInfo info;

            if (database->FindPresetByID (id, info) && ! info.bIsDeletedFactoryPreset && MatchesSearch (info))
                rows.add (info);
        }
    }

    {
        const juce::ScopedLock sl (listLock);
        // The index is found and used under one hold of the lock, so it cannot go stale in
        // between. An existing list keeps its place; a new one is appended, and rebuildLists sorts
        // afterwards.
        const int index = FindOrAddCategory (name, true, true);
        categories.getReference (index).rows.swapWith (rows);
        categoryCounts[name] = categories.getReference (index).rows.size();
    }

    // The refreshed list may be the current category, whose size other threads read from the
    // snapshot.
    publishListSnapshot();
}

void PresetManager::RefreshRecentCategory()
{
    juce::StringArray ids;

    if (const auto database = PresetDB::GetInstance())
        for (const auto& entry : database->GetRecents())
            ids.add (entry.presetID);

    refreshIdListCategory (recentName, ids);
}

void PresetManager::RefreshFavoritesCategory()
{
    const auto database = PresetDB::GetInstance();
    // Without a database the list is emptied, not left with its old rows.
    refreshIdListCategory (favoritesName, database != nullptr ? database->GetFavorites() : juce::StringArray());
}

//==============================================================================
int PresetManager::FindIndexByPresetID (const juce::String& id) const
{
    return findRow ([&id] (const PresetInfo& row) { return row.presetID == id; }, false);
}

int PresetManager::FindIndexByLocation (const juce::String& path) const
{
    // Exactly: names differing in letter case are other files.
    return findRow ([&path] (const PresetInfo& row) { return row.location == path; }, false);
}

int PresetManager::FindIndexByDisplayName (const juce::String& text) const
{
    return findRow ([&text] (const PresetInfo& row) { return row.displayName == text; }, false);
}

// Unlike the other lookups this one returns the last match: with rows named "Pad", "Lead", "Pad"
// it gives 2 for "Pad", where a search from the front would give 0.
int PresetManager::FindIndexByName (const juce::String& text) const
{
    return findRow ([&text] (const PresetInfo& row) { return row.name == text; }, true);
}

// Searches the current category only and returns -1 when nothing matches. The predicate runs while
// listLock is held, so it should stay short.
int PresetManager::findRow (const std::function<bool (const PresetInfo&)>& matches, bool last) const
{
    const juce::ScopedLock sl (listLock);

    if (! juce::isPositiveAndBelow (currentCategoryIndex, categories.size()))
        return -1;

    const auto& rows = categories.getReference (currentCategoryIndex).rows;

    if (last)
    {
        for (int i = rows.size(); --i >= 0;)
            if (matches (rows.getReference (i)))
                return i;
    }
    else
    {
        for (int i = 0; i < rows.size(); ++i)
            if (matches (rows.getReference (i)))
                return i;
    }

    return -1;
}

void PresetManager::SelectPresetByName (const juce::String& name)
{
    dropList->SelectPresetRow (FindIndexByName (name), dropList->keepScroll);
}

//==============================================================================
void PresetManager::ShowCollection (const juce::String& name)
{
    const auto database = PresetDB::GetInstance();

    // Nothing happens for "<All Collections>", for the collection already selected or for one the
    // database does not know.
    if (name == allCollections || name == GetSelectedCollection() || database == nullptr
        || database->FindCollection (name) < 0)
        return;

    // The header comes first: later rebuilds take their collection from GetSelectedCollection,
    // which reads it there.
    GetSearchHeader().SelectCollection (name);
    RebuildPresetList (name);
}

juce::String PresetManager::GetSelectedCollection() const
{
    // No collection chosen in the header means all of them.
    const auto chosen = dropList->GetHeader().GetSelectedCollection();
    return chosen.isNotEmpty() ? chosen : allCollections;
}

// Appends to names without clearing it, in the database's order.
void PresetManager::GetCollectionNames (juce::StringArray& names) const
{
    const auto database = PresetDB::GetInstance();

    if (database == nullptr)
        return;

    const juce::File factoryFolder (database->GetFactoryPresetFolder());

    for (int c = 0; c < database->GetNumCollections(); ++c)
    {
        int presets = 0;

        for (int k = 0; k < database->GetNumCategories (c); ++k)
            presets += database->GetNumPresetsInCategory (c, k);

        // A factory collection with nothing in it (all its presets gone) is not offered.
        const auto folderName = database->GetCollection (c).folderName;

        if (presets == 0 && folderName.isNotEmpty() && factoryFolder.getChildFile (folderName).isDirectory())
            continue;

        names.add (database->GetCollectionName (c));
    }
}

bool PresetManager::ShowPresetDropList (juce::Component* parent, juce::Point<int> position)
{
    dropList->Show (parent, position);
    return true;
}

void PresetManager::HideDropList()
{
    dropList->Hide (false);
}

//==============================================================================
void PresetManager::ShowCategoryMenu (juce::Point<int> screenPosition, const juce::String& category)
{
    // Set around the modal call only, so IsMenuShowing is true exactly while the menu waits for a
    // choice.
    menuShowing = true;

    juce::PopupMenu menu;
    menu.addItem (1, "Delete Category", ! isPseudoCategory (category));
    menu.addSeparator();
    menu.addItem (3, "Restore All Factory Presets");

    const int choice = core.GetServices().menus->ShowModal (menu, menuOptions (screenPosition));
    menuShowing = false;

    if (choice == 1)
    {
        // Only asks. The category name travels as user data, and onListDialogResult deletes the
        // category once the answer arrives.
        questionBox->ShowQuestion ("del_category", 2, "Delete " + quote + category + quote + " category?",
                                   "The " + quote + category + quote
                                       + " category will be deleted, including all presets.  This cannot be undone unless the presets are factory presets!  Are you sure you want to delete this category and its containing presets?",
                                   {}, {}, category);
    }
    else if (choice == 3)
    {
        questionBox->ShowQuestion ("restore_factory", 1, "Restore factory presets?",
                                   "All factory presets will be restored. Are you sure you want to proceed?");
    }
}

void PresetManager::ShowPresetMenu (juce::Point<int> screenPosition, const PresetInfo& info)
{
    menuShowing = true;

    // Read before the menu opens, so choosing "Favorite" reverses the state the tick showed.
    const bool favorite = IsFavorite (info.presetID);

    juce::PopupMenu menu;
    menu.addItem (1, "Show File");

    if (isPseudoCategory (GetCurrentCategoryName (false)))
        menu.addItem (2, "Show In Original Category");

    menu.addItem (3, "Favorite", true, favorite);
    menu.addSeparator();
    menu.addItem (5, "Delete");
    menu.addSeparator();
    menu.addItem (7, "Restore Factory Preset", info.bIsEditedFactoryPreset);
    menu.addItem (8, "Restore All Factory Presets From Collection '" + info.collection + "'");
    menu.addItem (9, "Restore All From Factory");

    const int choice = core.GetServices().menus->ShowModal (menu, menuOptions (screenPosition));
    menuShowing = false;

    switch (choice)
    {
        case 1:
            showFileInFolder (info.location);
            break;

        case 2:
            // The category must be selected before the lookup, because FindIndexByName searches
            // the current category.
            SelectCategory (info.category);
            dropList->SelectPresetRow (FindIndexByName (info.name), dropList->keepScroll);
            break;

        case 3:
            // Set before the change, since SetFavorite makes the database broadcast an update that
            // rebuilds the lists.
            dropList->keepScroll = true;
            SetFavorite (info, ! favorite);
            break;

        case 5:
        {
            const auto database = PresetDB::GetInstance();
            // True for a file that is a factory preset or has a factory original. It only chooses
            // the wording of the question; the deletion is the same for both.
            const bool factory = database != nullptr
                                 && (database->IsFactoryPresetFile (info.location) || database->HasFactoryOriginal (info.location));
            const auto name = quote + info.displayName + quote;
            const auto body = factory
                                  ? "The " + name + " preset will be deleted.  Since this is a factory preset, you can restore it in the future by right clicking and choosing 'Restore All Factory Presets From Collection " + info.collection + "'.  Are you sure you want to proceed?"
                                  : "The " + name + " preset will be deleted and cannot be undone. Are you sure you want to delete it?";
            // Passes the id and not a row number, as rows can move while the question is open.
            questionBox->ShowQuestion ("del_preset", 1, "Delete " + name + " ?", body, {}, {}, info.presetID);
            break;
        }

        case 7:
            dropList->keepScroll = true;

            if (const auto database = PresetDB::GetInstance())
            {
                // A copy is handed to the database, so the caller's record stays as it was.
                auto restored = info;
                database->RestoreFactoryPreset (restored);
            }

            RebuildPresetList (GetSelectedCollection());
            break;

        case 8:
            questionBox->ShowQuestion ("restore_factory", 1, "Restore " + quote + info.collection + quote + " presets?",
                                       quote + info.collection + quote + " factory presets will be restored. Are you sure you want to proceed?",
                                       {}, {}, info.collection);
            break;

        case 9:
            questionBox->ShowQuestion ("restore_factory", 1, "Restore all factory presets?",
                                       "All presets will be factory restored. Are you sure you want to proceed?");
            break;

        default:
            break;
    }
}

bool PresetManager::DeleteCategory (const juce::String& name)
{
    // The lookup runs with create off, so asking to delete an unknown category does not add it.
    if (isPseudoCategory (name) || FindOrAddCategory (name, false, false) < 0)
        return false;

    const auto database = PresetDB::GetInstance();

    if (database == nullptr)
        return false;

    // The selected collection only; every collection when all are shown or
    // the selected one is not in the database.
    const auto chosen = GetSelectedCollection();
    const int selected = chosen != allCollections ? database->FindCollection (chosen) : -1;
    bool deleted = false;

    for (int c = 0; c < database->GetNumCollections(); ++c)
    {
        if (selected >= 0 && c != selected)
            continue;

        // Looked up in each collection, because the same category can have a different index there
        // or be absent.
        const int category = database->FindCategory (c, name, false);

        // The deletion stands left of the "or" on purpose: with deleted first, one success would
        // skip the call for all further collections.
        if (category >= 0)
            deleted = database->DeleteCategory (c, category) || deleted;
    }

    return deleted;
}

bool PresetManager::DeletePresetByID (const juce::String& id)
{
    const auto database = PresetDB::GetInstance();
    PresetInfo info;

    // The record is fetched fresh by its id, so a preset that has gone since the question was
    // asked gives false.
    if (database == nullptr || ! database->FindPresetByID (id, info))
        return false;

    return database->DeletePreset (info, true);
}

bool PresetManager::IsFavorite (const juce::String& presetID) const
{
    const auto database = PresetDB::GetInstance();
    return database != nullptr && database->IsFavorite (presetID);
}

void PresetManager::SetFavorite (const PresetInfo& info, bool on)
{
    // The database saves its favourites and broadcasts "pdb_update_everything".
    if (const auto database = PresetDB::GetInstance())
        database->SetFavorite (info.presetID, on);
}

void PresetManager::HideTypeControls()
{
    saveWindow->HideTypeControls();

    auto& header = GetSearchHeader();

    // The button's visibility tells whether the controls are still shown, so a repeated call
    // leaves the layout alone.
    if (header.allButton.isVisible())
    {
        header.allButton.setVisible (false);
        header.fxButton.setVisible (false);
        header.instButton.setVisible (false);
        // Moves the search field up into the buttons' row. With buttons at y 10 and a field 20
        // high, its bottom becomes 30 and the header's height 31, which is why the height is set
        // after the move.
        header.textSearch.setTopLeftPosition (header.textSearch.getX(), header.allButton.getY());
        header.pinButton.setTopLeftPosition (header.pinButton.getX(), header.allButton.getY());
        header.setSize (header.getWidth(), header.textSearch.getBottom() + 1);
        // Called directly, because setSize calls it only when the size really changes.
        header.resized();
    }
}

//==============================================================================
void PresetManager::actionListenerCallback (const juce::String& message)
{
    if (message == "pdb_update_everything" || message == "pdb_update_recent")
    {
        // Remembered first, since the rebuild below may already set a new row.
        const int previous = currentPresetIndex.load();

        if (message == "pdb_update_everything")
            RebuildPresetList (GetSelectedCollection());
        else
            RefreshRecentCategory();

        const auto now = GetCurrentPreset();

        if (now.presetID.isEmpty())
            return;

        int row = FindIndexByPresetID (now.presetID);

        // The display name is the second try when the id is not in the current category.
        if (row < 0)
            row = FindIndexByDisplayName (now.displayName);

        currentPresetIndex = row;
        publishListSnapshot();

        // Listeners hear of it only when the preset sits in another valid row than before. A
        // rebuild sends its own change message in any case.
        if (row != previous && row >= 0)
            sendChangeMessage();
    }
    else if (message == "preset-drop-showing" || message == "preset-drop-hiding")
    {
        // Passes the browser's message on to the manager's own action listeners.
        sendActionMessage (message);

        // Closing the browser drops the search, so the lists stepped through afterwards are no
        // longer narrowed by it.
        if (message == "preset-drop-hiding")
            SetSearchText ({});
    }
}

bool PresetManager::onListDialogResult (const juce::String& dialogId, int button, const juce::var& userData)
{
    if (dialogId != "del_category" && dialogId != "del_preset" && dialogId != "restore_factory")
        return true;

    // Only button 3 carries the action out. Any other answer leaves the database and the lists
    // untouched.
    if (button != 3)
        return true;

    if (dialogId == "del_category")
    {
        DeleteCategory (userData.toString());
        dropList->keepScroll = true;
    }
    else if (dialogId == "del_preset")
    {
        dropList->keepScroll = true;
        DeletePresetByID (userData.toString());
    }
    else
    {
        dropList->keepScroll = true;

        if (const auto database = PresetDB::GetInstance())
        {
            // A collection name restores that collection; empty user data restores everything.
            if (const auto name = userData.toString(); name.isNotEmpty())
                database->RestoreCollectionFromFactory (name, true);
            else
                database->RestoreAllFromFactory();
        }
    }

    // Runs after the database change and reads the records again, since the cached ones still
    // describe the state before it.
    RebuildPresetList (GetSelectedCollection());
    return true;
}

//==============================================================================
juce::PopupMenu::Options PresetManager::menuOptions (juce::Point<int> screenPosition) const
{
    // The target is a single pixel at the given point. With a parent component the menu is drawn
    // inside the editor instead of in a desktop window of its own.
    return juce::PopupMenu::Options()
        .withTargetScreenArea ({ screenPosition.x, screenPosition.y, 1, 1 })
        .withParentComponent (core.GetGuiManager());
}

bool PresetManager::showFileInFolder (const juce::String& location)
{
    // Only a preset inside the preset folders is shown; its folder is opened
    // by the desktop's opener, started directly (no shell sees the path).
    if (! IsInsidePresetFolders (location))
    {
        juce::Logger::writeToLog ("Show File refused: not inside the preset folders: " + location);
        return false;
    }

    return OpenLink::OpenFolder (juce::File (location).getParentDirectory());
}
