#include "presets/PresetManager.h"

#include "core/container/OxContainer.h"
#include "core/OxCore.h"
#include "core/OxPrefs.h"
#include "core/ProcessKind.h"
#include "core/formats/VarConversion.h"
#include "editor/GuiManager.h"
#include "editor/OxToolbar.h"
#include "core/SafeFileIO.h"
#include "core/formats/SafeValueTreeReader.h"
#include "core/formats/Utf8Text.h"
#include "mapping/ControlMappingManager.h"
#include "mapping/MPEManager.h"
#include "online/OxInternet.h"
#include "editor/SafeMsgDialog.h"
#include "presets/PresetDB.h"
#include "presets/PresetDropList.h"
#include "presets/SavePresetWindow.h"

#include <cstdlib>
#include <cstring>

PresetManager::PresetManager (OxCore& c)
    : core (c)
{
    // The browser listens to this manager ("preset_loaded") as it is built.
    dropList = std::make_unique<PresetDropList> (&core, *this);
    saveWindow = std::make_unique<SavePresetWindow> (&core, *this);
    questionBox = std::make_unique<SafeMsgDialog> (&core, this, core.GetGuiManager());

    // Listening to the database: when it already has users and no scan runs,
    // it sends "pdb_update_everything" at once, so this editor builds its lists.
    PresetDB::Acquire (this);
    dropList->addActionListener (this);
}

PresetManager::~PresetManager()
{
    cancelPendingUpdate();
    dropList->removeActionListener (this);

    // The last user saves the database with its collections.
    PresetDB::Release (this);

    questionBox.reset();
    saveWindow.reset();
    dropList.reset();
}

PresetSearchHeader& PresetManager::GetSearchHeader() noexcept
{
    return dropList->GetHeader();
}

bool PresetManager::IsBrowserShowing() const
{
    return dropList != nullptr && dropList->isShowing();
}

juce::String PresetManager::GetPresetDisplayNameAtIndex (int row) const
{
    const juce::ScopedLock sl (listLock);

    if (! juce::isPositiveAndBelow (currentCategoryIndex, categories.size()))
        return {};

    const auto& rows = categories.getReference (currentCategoryIndex).rows;
    return juce::isPositiveAndBelow (row, rows.size()) ? rows.getReference (row).displayName : juce::String();
}

PresetInfo PresetManager::GetCurrentPreset() const
{
    const juce::ScopedLock sl (presetLock);
    return current;
}

bool PresetManager::SetCurrentPreset (const PresetInfo& info)
{
    SetCurrentPresetInfo (info);

    // Not under presetLock: the lookup takes the list lock.
    const int row = info.presetID.isNotEmpty() ? FindIndexByPresetID (info.presetID) : -1;
    currentPresetIndex = row;
    publishListSnapshot();
    return row >= 0;
}

juce::File PresetManager::GetWritableLocation() const
{
    const auto location = GetCurrentPreset().location;
    return IsInsidePresetFolders (location) ? juce::File (location) : juce::File();
}

namespace
{
// The path with every symbolic link of its existing part resolved; the part
// that does not exist yet is appended unchanged.
juce::String resolvedPath (const juce::String& path)
{
    juce::File existing (path);
    juce::StringArray missing;

    while (! existing.exists() && existing.getParentDirectory() != existing)
    {
        missing.insert (0, existing.getFileName());
        existing = existing.getParentDirectory();
    }

    juce::String result;

    if (char* real = ::realpath (existing.getFullPathName().toRawUTF8(), nullptr))
    {
        // A link may lead to a name that is not UTF-8: no path of the library.
        const auto length = std::strlen (real);
        result = Utf8Text::IsValid (real, length) ? Utf8Text::FromBytes (real, length) : juce::String();
        std::free (real);

        if (result.isEmpty())
            return {};
    }
    else
    {
        return {};
    }

    for (auto& part : missing)
        result = juce::File (result).getChildFile (part).getFullPathName();

    return result;
}

bool isInsideFolder (const juce::String& resolvedFile, const juce::File& folder)
{
    const auto resolvedFolder = resolvedPath (folder.getFullPathName());
    return resolvedFolder.isNotEmpty() && juce::File (resolvedFile).isAChildOf (juce::File (resolvedFolder));
}
} // namespace

namespace
{
/** A preset file's name without its extension (".haldenpreset" alone gives ""). */
juce::String presetNameOf (const juce::File& file)
{
    return file.getFileName().upToLastOccurrenceOf (".", false, false);
}

juce::File userPresetFolder()
{
    const auto database = PresetDB::GetInstance();
    return juce::File (database != nullptr ? database->GetUserPresetFolder()
                                           : OxPrefs::getInstance()->GetProductDataFolder ("Presets", false));
}

juce::File factoryPresetFolder()
{
    const auto database = PresetDB::GetInstance();
    auto* prefs = OxPrefs::getInstance();
    return juce::File (database != nullptr ? database->GetFactoryPresetFolder()
                                           : prefs->GetProductDataFolder ("Factory Presets", prefs->IsSharedMachineMode()));
}

/** The same collection, category and file below another preset folder;
    File() when the file does not lie below the first folder. */
juce::File twinIn (const juce::File& file, const juce::File& from, const juce::File& to)
{
    if (! file.isAChildOf (from))
        return {};

    return to.getChildFile (file.getRelativePathFrom (from));
}

/** A user-folder preset file has a factory original: an edited factory preset. */
bool hasFactoryOriginal (const juce::File& file, const std::shared_ptr<PresetDB>& database)
{
    return (database != nullptr && database->HasFactoryOriginal (file.getFullPathName()))
        || twinIn (file, userPresetFolder(), factoryPresetFolder()).existsAsFile();
}
} // namespace

bool PresetManager::IsInsidePresetFolders (const juce::String& path)
{
    if (path.isEmpty() || ! juce::File::isAbsolutePath (path))
        return false;

    juce::StringArray parts;
    parts.addTokens (path, "/", {});

    if (parts.contains (".") || parts.contains (".."))
        return false;

    const auto resolved = resolvedPath (path);

    if (resolved.isEmpty())
        return false;

    return isInsideFolder (resolved, userPresetFolder()) || isInsideFolder (resolved, factoryPresetFolder());
}

//==============================================================================
// The preset tree (a preset file's root "main", or "pt" in the plug-in state).
// Properties, in this order:
//   "preset_File_Version"  int     always 1
//   "presetName"           String  the record's name
//   "presetType"           int     0, 1 effect, 2 instrument
//   "optionalKeywords"     String  the record's keywords
//   "standaloneTempo"      double  the instance's standalone tempo
// Children, in this order: "pd" (the container's state), "mpe" (the MPE
// state), "cables" (only with a cable manager), "mappings" (the MIDI mappings).

bool PresetManager::WritePresetTree (juce::ValueTree& tree, const PresetInfo& info, bool clearModified, bool allMappings)
{
    tree.setProperty ("preset_File_Version", 1, nullptr);
    tree.setProperty ("presetName", info.name, nullptr);
    tree.setProperty ("presetType", info.presetType, nullptr);
    tree.setProperty ("optionalKeywords", info.keywords, nullptr);
    tree.setProperty ("standaloneTempo", core.standaloneTempo.load(), nullptr);

    {
        const juce::ScopedLock sl (presetLock);
        lastKeywords = info.keywords;
        lastCategory = info.category;
        lastType = info.presetType;
    }

    juce::ValueTree panel ("pd");
    tree.appendChild (panel, nullptr);

    if (auto* container = core.GetContainer())
        container->SaveState (panel);

    juce::ValueTree mpe ("mpe");
    tree.appendChild (mpe, nullptr);

    if (auto* mpeManager = core.GetMPEManager())
        mpeManager->WriteState (mpe);

    // "cables" goes here once a container has a cable manager; none has one
    // yet (the product's cables switch is off), so no "cables" child is written.

    juce::ValueTree mappings ("mappings");
    tree.appendChild (mappings, nullptr);

    if (auto* mappingManager = core.GetControlMappingManager())
        mappingManager->WriteMappings (mappings, allMappings ? ControlMappingManager::allMappings
                                                             : ControlMappingManager::presetMappingsOnly);

    if (clearModified)
    {
        if (auto* gui = core.GetGuiManager())
        {
            gui->justLoaded = false;

            if (gui->dirty.exchange (false))
                gui->RequestToolbarRefresh();
        }
    }

    return true;
}

bool PresetManager::LoadPreset (const juce::ValueTree& tree, bool delayedClear)
{
    juce::Logger::writeToLog ("LoadPreset() ENTER");

    // A tree that cannot be applied changes nothing: it is refused before the
    // MPE state, the mappings or the undo history are cleared.
    if (! tree.isValid() || ! tree.getChildWithName ("pd").isValid())
    {
        juce::Logger::writeToLog (tree.isValid() ? "LoadPreset() refused: the preset has no \"pd\" child"
                                                 : "LoadPreset() refused: no preset tree");
        juce::Logger::writeToLog ("LoadPreset() EXIT");
        return false;
    }

    loading = true;
    auto* gui = core.GetGuiManager();

    // Removing the cables comes with the cable manager (none exists yet).
    if (auto* mpeManager = core.GetMPEManager())
        mpeManager->ClearAll (false);

    // No value bubbles for the controls the load sets; clearing the history
    // reports a change, which is not an edit. Tooltips already suspended (a
    // shell shutting down) stay so.
    const bool tooltipsWereSuspended = gui != nullptr && gui->GetTooltipManager().IsSuspended();

    if (gui != nullptr)
    {
        gui->GetTooltipManager().SetSuspended (true);
        gui->ignoreNextUndoChange = true;
        gui->GetUndoManager().clearUndoHistory();
    }

    const int version = VarConversion::ToInt (tree.getProperty ("preset_File_Version", 0));

    if (version > 0)
        juce::Logger::writeToLog ("Loading preset with version " + juce::String (version));

    const auto presetName = tree.getProperty ("presetName").toString();

    if (presetName.isNotEmpty())
        juce::Logger::writeToLog ("Loading preset with name " + presetName);

    const auto typeValue = tree.getProperty ("presetType", 0);
    const int presetType = typeValue.isInt() || typeValue.isInt64() || typeValue.isBool()
                               ? (int) juce::jlimit ((juce::int64) -1, (juce::int64) 1000, (juce::int64) typeValue)
                               : 0;
    const auto keywords = tree.getProperty ("optionalKeywords", juce::String()).toString();

    // Plug-ins take the tempo from their host; the standalone program applies
    // a tempo from 1 to 450 beats per minute and ignores any other.
    if (IsStandaloneProgram() && tree.hasProperty ("standaloneTempo"))
    {
        const auto tempoValue = tree.getProperty ("standaloneTempo");
        const double tempo = tempoValue.isDouble() || tempoValue.isInt() || tempoValue.isInt64()
                                 ? (double) tempoValue : core.standaloneTempo.load();

        if (tempo >= 1.0 && tempo <= 450.0)
            core.SetStandaloneTempo (tempo);
    }

    // The record takes the browser's category (perhaps a pseudo-category)
    // and the header's collection; location, id and the two flags are the
    // caller's. Read before presetLock: the names are read under the list lock.
    const auto browserCategory = GetCurrentCategoryName (false);
    const auto browserCollection = GetSelectedCollection();

    {
        const juce::ScopedLock sl (presetLock);
        current.category = browserCategory;
        current.collection = browserCollection;
        lastType = presetType;
        lastKeywords = keywords;
        current.name = presetName;
        current.displayName = presetName;
        current.keywords = keywords;
        current.presetType = presetType;
    }

    if (auto* container = core.GetContainer())
        container->RestoreState (tree.getChildWithName ("pd"));

    if (auto mpe = tree.getChildWithName ("mpe"); mpe.isValid())
        if (auto* mpeManager = core.GetMPEManager())
            mpeManager->ReadState (mpe);

    if (auto* mappingManager = core.GetControlMappingManager())
    {
        mappingManager->RemovePresetMappings (true);

        if (auto mappings = tree.getChildWithName ("mappings"); mappings.isValid())
            mappingManager->ReadMappings (mappings, false);
    }

    if (gui != nullptr && delayedClear)
    {
        delayedClearPending = true;
        triggerAsyncUpdate();
    }
    else
    {
        loading = false;
    }

    if (gui != nullptr)
    {
        gui->justLoaded = true;

        if (gui->dirty.exchange (false))
            if (auto* toolbar = gui->GetToolbar())
                toolbar->UpdateItemStates();

        gui->ignoreNextUndoChange = true;
        gui->GetUndoManager().clearUndoHistory();

        if (! tooltipsWereSuspended)
            gui->GetTooltipManager().SetSuspended (false);

        gui->repaint();
    }

    ++patchGeneration;
    juce::Logger::writeToLog ("LoadPreset() EXIT");
    return true;
}

void PresetManager::handleAsyncUpdate()
{
    juce::Logger::writeToLog ("LoadPreset() Actually done loading - setting preset to not be dirty");

    if (! delayedClearPending)
        return;

    delayedClearPending = false;
    loading = false;

    if (auto* gui = core.GetGuiManager())
    {
        gui->justLoaded = false;
        gui->ignoreNextUndoChange = false;

        if (gui->dirty.exchange (false))
            if (auto* toolbar = gui->GetToolbar())
                toolbar->UpdateItemStates();
    }

    sendChangeMessage();
}

//==============================================================================
// Preset files: one tree "main" in JUCE's binary ValueTree form, nothing
// before or after it.

bool PresetManager::WritePresetFile (juce::OutputStream& output, const PresetInfo& info)
{
    juce::ValueTree tree ("main");
    WritePresetTree (tree, info, false, false);
    tree.writeToStream (output);
    output.flush();
    return true;
}

bool PresetManager::ReadPresetStream (juce::InputStream& input, bool delayedClear)
{
    if (loading)
        return false;

    // Read whole and capped first, so a huge or endless stream cannot run
    // the reader out of memory.
    juce::MemoryBlock bytes;
    const auto total = input.getTotalLength();

    if (total > PresetDB::maxPresetFileBytes)
    {
        juce::Logger::writeToLog ("Preset refused: larger than " + juce::String (PresetDB::maxPresetFileBytes) + " bytes");
        return false;
    }

    {
        juce::MemoryOutputStream out (bytes, false);

        if (out.writeFromInputStream (input, PresetDB::maxPresetFileBytes + 1) > PresetDB::maxPresetFileBytes)
        {
            juce::Logger::writeToLog ("Preset refused: larger than " + juce::String (PresetDB::maxPresetFileBytes) + " bytes");
            return false;
        }
    }

    const auto tree = SafeValueTreeReader::ReadFromData (bytes.getData(), bytes.getSize(), SafeValueTreeReader::Budgets::preset);

    if (! tree.isValid())
    {
        juce::Logger::writeToLog ("Preset refused: not a readable preset tree");
        return false;
    }

    if (! tree.hasType ("main"))
    {
        juce::Logger::writeToLog ("Preset refused: its tree is \"" + tree.getType().toString() + "\", not \"main\"");
        return false;
    }

    return LoadPreset (tree, delayedClear);
}

bool PresetManager::LoadPresetFile (const juce::String& path, bool delayedClear)
{
    if (loading)
        return false;

    juce::Logger::writeToLog ("Loading preset file " + path);

    if (path.isEmpty() || ! juce::File::isAbsolutePath (path))
    {
        juce::Logger::writeToLog ("Preset file refused: not a full path");
        return false;
    }

    const juce::File file (path);

    // ".haldenpreset" alone names no preset.
    if (presetNameOf (file).trim().isEmpty())
    {
        juce::Logger::writeToLog ("Preset file refused: the file has no name: " + path);
        return false;
    }

    juce::MemoryBlock bytes;

    if (const auto read = SafeFileIO::ReadFile (file, PresetDB::maxPresetFileBytes, bytes); read.failed())
    {
        juce::Logger::writeToLog ("Preset file refused: " + read.getErrorMessage());
        return false;
    }

    juce::MemoryInputStream input (bytes, false);

    if (! ReadPresetStream (input, delayedClear))
    {
        juce::Logger::writeToLog ("Preset file not loaded: " + path);
        return false;
    }

    const auto database = PresetDB::GetInstance();
    const bool editedFactory = ! file.isAChildOf (factoryPresetFolder()) && hasFactoryOriginal (file, database);

    {
        const juce::ScopedLock sl (presetLock);
        current.location = file.getFullPathName();
        current.bIsEditedFactoryPreset = editedFactory;
    }

    // A listed file becomes the current row with its record, and the browser
    // selects it (any row found, the first one included).
    const int row = FindIndexByLocation (file.getFullPathName());
    currentPresetIndex = row;
    publishListSnapshot();

    if (row >= 0)
    {
        PresetInfo listed;

        if (GetPresetAtIndex (row, listed))
            SetCurrentPresetInfo (listed);

        dropList->SelectPresetRow (row, false);
        sendChangeMessage();
    }

    return true;
}

juce::Result PresetManager::ReplacePresetFile (const juce::File& file, const juce::ValueTree& tree)
{
    return SafeFileIO::ReplaceFile (file, [&tree] (juce::OutputStream& out)
    {
        tree.writeToStream (out);
        out.flush();
    });
}

juce::File PresetManager::GetLastSessionFile()
{
    return juce::File (OxPrefs::getInstance()->GetProductDataFolder ("Cache", false)).getChildFile ("LastSession.preset");
}

juce::String PresetManager::GetPresetPath (const juce::String& collectionName, const juce::String& category,
                                           const juce::String& name, bool checkFactory) const
{
    if (! PresetDB::IsUsableName (collectionName) || ! PresetDB::IsUsableName (category) || ! PresetDB::IsUsableName (name))
        return {};

    const auto parts = [&] (const juce::String& folder)
    {
        const auto legal = [] (const juce::String& part) { return PresetDB::LegalName (part); };
        return juce::File (folder).getChildFile (legal (collectionName))
                                  .getChildFile (legal (category))
                                  .getChildFile (legal (name) + "." + OxPrefs::getInstance()->presetFileExtension);
    };

    const auto userFolder = userPresetFolder();
    const auto user = parts (userFolder.getFullPathName());

    // A name made legal can still be one no folder may hold.
    if (! user.isAChildOf (userFolder) || ! PresetDB::IsUsableName (presetNameOf (user)))
        return {};

    if (checkFactory && ! user.existsAsFile())
    {
        const auto factoryFolder = factoryPresetFolder();
        const auto factory = parts (factoryFolder.getFullPathName());

        if (factory.existsAsFile() && factory.isAChildOf (factoryFolder))
            return factory.getFullPathName();
    }

    return user.getFullPathName();
}

bool PresetManager::IsEditedFactoryPreset() const
{
    const auto info = GetCurrentPreset();
    const auto database = PresetDB::GetInstance();

    if (info.location.isEmpty() || database == nullptr)
        return false;

    const auto path = GetPresetPath (info.collection, info.category, info.name, false);

    if (path.isEmpty())
        return false;

    // Only a user-folder copy that is the current file counts: a factory
    // preset loaded as it ships has no copy, and asking to save it before a
    // program change or a dropped file would be a question about nothing.
    const juce::File userCopy (path);

    if (! userCopy.existsAsFile() || juce::File (info.location) != userCopy)
        return false;

    return hasFactoryOriginal (userCopy, database);
}

bool PresetManager::SavePreset (PresetInfo& info, bool updateDatabase, bool follow)
{
    juce::Logger::writeToLog ("SavePreset() ENTER");

    // Where the lists stand, to return to when the save does not follow.
    const auto selectedCollection = GetSelectedCollection();
    const auto rememberedCollection = selectedCollection.isNotEmpty() ? selectedCollection : collection;
    const auto rememberedCategory = GetCurrentCategoryName (false);

    const auto database = PresetDB::GetInstance();
    const auto lastSession = GetLastSessionFile();
    juce::String location = info.location;

    const auto finish = [this, &location, &lastSession] (bool result)
    {
        if (result)
        {
            // Only a written file is announced (to the online status strip).
            OxInternet::GetInstance()->sendActionMessage ("saved_preset");
        }
        else if (! (juce::File::isAbsolutePath (location) && juce::File (location) == lastSession))
        {
            // The user asked for this save: a failure is said, never passed over.
            reportSaveFailure (location);
        }

        juce::Logger::writeToLog ("SavePreset() EXIT");
        return result;
    };

    if (location.isEmpty())
        location = GetPresetPath (info.collection, info.category, info.name, false);

    if (location.isEmpty())
    {
        juce::Logger::writeToLog ("SavePreset: refused, the collection, category or name is not usable: \""
                                  + info.collection + "\" / \"" + info.category + "\" / \"" + info.name + "\"");
        return finish (false);
    }

    const bool isLastSession = juce::File::isAbsolutePath (location) && juce::File (location) == lastSession;

    // Nothing in the factory folder is ever overwritten: the user folder gets the twin.
    if (! isLastSession && juce::File::isAbsolutePath (location))
    {
        const auto userTwin = twinIn (juce::File (location), factoryPresetFolder(), userPresetFolder());

        if (userTwin != juce::File())
            location = userTwin.getFullPathName();
    }

    if (! isLastSession && (! IsInsidePresetFolders (location) || juce::File (location).isAChildOf (factoryPresetFolder())))
    {
        juce::Logger::writeToLog ("SavePreset: refused, the file would lie outside the preset folders: " + location);
        return finish (false);
    }

    const juce::File file (location);

    if (! PresetDB::IsUsableName (presetNameOf (file)) || file.isDirectory())
    {
        juce::Logger::writeToLog ("SavePreset: refused, not a preset file name: " + location);
        return finish (false);
    }

    if (const auto made = file.getParentDirectory().createDirectory(); made.failed())
    {
        juce::Logger::writeToLog ("SavePreset: cannot create the folder: " + made.getErrorMessage());
        return finish (false);
    }

    juce::ValueTree tree ("main");
    WritePresetTree (tree, info, false, false);

    if (const auto written = ReplacePresetFile (file, tree); written.failed())
    {
        juce::Logger::writeToLog ("SavePreset: cannot write " + location + ": " + written.getErrorMessage());
        return finish (false);
    }

    info.location = file.getFullPathName();
    info.bIsEditedFactoryPreset = ! isLastSession && hasFactoryOriginal (file, database);

    // The category is its folder: one name for the folder and the database.
    if (! isLastSession)
        info.category = file.getParentDirectory().getFileName();

    if (updateDatabase && database != nullptr)
    {
        // A file saved over keeps its id, so favourites and recents keep it;
        // an id that names another file is not taken over.
        const int collectionIndex = database->FindCollection (info.collection);
        const int categoryIndex = collectionIndex >= 0 ? database->FindCategory (collectionIndex, info.category, false) : -1;
        const int presetIndex = categoryIndex >= 0 ? database->FindPresetIndexByName (collectionIndex, categoryIndex, info.name) : -1;
        PresetInfo existing;

        if (presetIndex >= 0 && database->FillPresetInfo (collectionIndex, categoryIndex, presetIndex, existing)
            && existing.presetID.isNotEmpty() && juce::File (existing.location) == file)
        {
            info.presetID = existing.presetID;
        }
        else if (info.presetID.isEmpty()
                 || (database->FindPresetByID (info.presetID, existing) && juce::File (existing.location) != file))
        {
            info.presetID = PresetDB::NewId();
        }

        database->AddOrUpdatePreset (info);

        if (follow)
        {
            // The browser moves to the saved preset: its collection and
            // category, the preset current and listed.
            if (info.collection != GetSelectedCollection())
                ShowCollection (info.collection);

            const bool moveCategory = info.category != GetCurrentPreset().category;

            if (moveCategory)
                SelectCategory (info.category);

            database->AddToRecents (info.presetID, false);
            SetCurrentPresetInfo (info);
            ++patchGeneration;
            RebuildPresetList (info.collection);

            // A category new to the lists exists only after the rebuild.
            if (moveCategory && GetCurrentCategoryName (false) != info.category)
                SelectCategory (info.category);

            if (SetCurrentPreset (info))
                dropList->SelectPresetRow (currentPresetIndex.load(), false);

            sendChangeMessage();
        }
        else
        {
            // The lists stay where they were, the new file listed if it belongs there.
            RebuildPresetList (rememberedCollection);

            if (rememberedCategory.isNotEmpty() && GetCurrentCategoryName (false) != rememberedCategory)
                SelectCategory (rememberedCategory);

            currentPresetIndex = FindIndexByPresetID (GetCurrentPreset().presetID);
            publishListSnapshot();
        }
    }

    return finish (true);
}


//==============================================================================
// Loading rows, stepping, a blank patch.

bool PresetManager::LoadPresetAtIndex (int row)
{
    if (loading)
        return false;

    auto* gui = core.GetGuiManager();

    if (gui != nullptr && gui->IsDirty() && OxPrefs::getInstance()->bAskToSave)
    {
        // The answer arrives in OnDialogResult with the row.
        questionBox->ShowSaveChanges ("load", "Save Changes?", "Would you like to save your work before proceeding?",
                                      {}, {}, {}, juce::var (row));
        return false;
    }

    PresetInfo info;
    GetPresetAtIndex (row, info);

    if (info.location.isEmpty())
    {
        currentPresetIndex = -1;
        publishListSnapshot();
        sendChangeMessage();
        return false;
    }

    juce::String path = info.location;

    // A listed file that has gone loads from its factory twin when there is one.
    if (! juce::File::isAbsolutePath (path) || ! juce::File (path).existsAsFile())
    {
        const auto database = PresetDB::GetInstance();
        const auto twin = database != nullptr && juce::File::isAbsolutePath (path) ? database->MapToFactory (path)
                                                                                    : juce::String();

        if (twin.isEmpty() || ! juce::File (twin).existsAsFile())
        {
            juce::Logger::writeToLog ("Preset file not found: " + path);
            return false;
        }

        path = twin;
    }

    if (! LoadPresetFile (path, true))
        return false;

    // A file loaded from elsewhere than its row's location (the factory twin)
    // is not found by location: the row's record is current, at the file loaded.
    if (GetCurrentPreset().presetID != info.presetID)
    {
        const auto loaded = GetCurrentPreset();
        auto record = info;
        record.location = loaded.location;
        record.bIsEditedFactoryPreset = loaded.bIsEditedFactoryPreset;
        SetCurrentPresetInfo (record);
    }

    const auto id = GetCurrentPreset().presetID;

    if (const auto database = PresetDB::GetInstance(); database != nullptr && id.isNotEmpty())
        database->AddToRecents (id, true);

    currentPresetIndex = rowOfCurrentPreset();
    publishListSnapshot();
    sendChangeMessage();
    sendActionMessage ("preset_loaded");
    dropList->RefreshLists();
    return true;
}

void PresetManager::StepPreset (int delta)
{
    int rowCount = 0;

    {
        const juce::ScopedLock sl (listLock);

        if (juce::isPositiveAndBelow (currentCategoryIndex, categories.size()))
            rowCount = categories.getReference (currentCategoryIndex).rows.size();
    }

    const int row = currentPresetIndex.load();
    int target = 0;

    if (row >= 0)
    {
        target = row + delta;

        if (target >= rowCount)
            target = 0;
        else if (target < 0)
            target = rowCount - 1;
    }

    LoadPresetAtIndex (target);
}

void PresetManager::NewPreset()
{
    if (auto* container = core.GetContainer())
        container->RestoreDefaultState();

    if (auto* mpeManager = core.GetMPEManager())
        mpeManager->ClearAll (false);

    if (auto* mappingManager = core.GetControlMappingManager())
        mappingManager->RemovePresetMappings (true);

    // Removing the cables comes with the cable manager (none exists yet).

    if (auto* gui = core.GetGuiManager())
        gui->GetUndoManager().clearUndoHistory();

    currentPresetIndex = -1;
    publishListSnapshot();
    SetCurrentPresetInfo ({});
    ++patchGeneration;

    // SetStandaloneTempo refreshes the standalone toolbar's item states.
    core.SetStandaloneTempo (120.0);

    sendChangeMessage();
}

void PresetManager::ShowSaveDialog()
{
    saveWindow->ShowDialog();
}

//==============================================================================
// The current record and the rows.

void PresetManager::SetCurrentPresetInfo (const PresetInfo& info)
{
    const juce::ScopedLock sl (presetLock);
    current = info;
}

juce::String PresetManager::GetCurrentPresetDisplayName() const
{
    return GetCurrentPreset().displayName;
}

bool PresetManager::GetPresetAtIndex (int row, PresetInfo& info) const
{
    const juce::ScopedLock sl (listLock);

    if (juce::isPositiveAndBelow (currentCategoryIndex, categories.size()))
    {
        const auto& rows = categories.getReference (currentCategoryIndex).rows;

        if (juce::isPositiveAndBelow (row, rows.size()))
        {
            info = rows.getReference (row);
            return true;
        }
    }

    info = {};
    return false;
}

juce::String PresetManager::GetPresetNameAtIndex (int row) const
{
    PresetInfo info;
    return GetPresetAtIndex (row, info) ? info.name : juce::String();
}

juce::String PresetManager::GetLastKeywords() const
{
    const juce::ScopedLock sl (presetLock);
    return lastKeywords;
}

juce::String PresetManager::GetLastCategory() const
{
    const juce::ScopedLock sl (presetLock);
    return lastCategory;
}

int PresetManager::GetLastType() const
{
    const juce::ScopedLock sl (presetLock);
    return lastType;
}

void PresetManager::publishListSnapshot()
{
    // The audio thread reads these for program changes, the host for its
    // program list: both follow the current category's rows.
    const juce::ScopedLock sl (listLock);
    const int rowCount = juce::isPositiveAndBelow (currentCategoryIndex, categories.size())
                             ? categories.getReference (currentCategoryIndex).rows.size()
                             : 0;
    numPresetsInCategory = rowCount;

    if (currentPresetIndex.load() >= rowCount)
        currentPresetIndex = -1;
}

//==============================================================================
// The answers to this manager's questions.

bool PresetManager::OnDialogClosed (const juce::String& dialogId)
{
    // The "load" question closed without an answer is a cancel: the patch
    // stays and no row waits for a save.
    if (dialogId == "load")
        return OnDialogResult (dialogId, 0, juce::var (-1));

    // Anything else closed counts as its cancel (nothing deleted or restored).
    return OnDialogResult (dialogId, 0, juce::var (0));
}

bool PresetManager::OnDialogResult (const juce::String& dialogId, int button, const juce::var& userData)
{
    if (dialogId == saveFailedDialogId)
        return true;

    if (dialogId != "load")
        return onListDialogResult (dialogId, button, userData);

    const int row = userData.isInt() || userData.isInt64() || userData.isDouble() ? VarConversion::ToInt (userData) : -1;

    if (button == 3)
    {
        // The save window loads the row once it has saved.
        pendingIndex = row;
        ShowSaveDialog();
        return true;
    }

    if (button == 2)
    {
        if (auto* gui = core.GetGuiManager())
            gui->SetDirty (false, false);

        LoadPresetAtIndex (row);
        return true;
    }

    // Cancel: the patch stays; the browser shows the current preset's row again.
    pendingIndex = -1;
    currentPresetIndex = rowOfCurrentPreset();
    publishListSnapshot();
    dropList->SelectPresetRow (currentPresetIndex.load(), true);

    if (const auto database = PresetDB::GetInstance())
        database->Rescan();

    return true;
}

//==============================================================================
// presetload

int PresetManager::rowOfCurrentPreset() const
{
    const auto id = GetCurrentPreset().presetID;
    return id.isNotEmpty() ? FindIndexByPresetID (id) : -1;
}

void PresetManager::reportSaveFailure (const juce::String& path)
{
    const juce::String body = path.isNotEmpty()
        ? "The preset could not be saved to " + path + "."
        : juce::String ("The preset could not be saved: its collection, category or name cannot be used as a file name.");

    questionBox->ShowMessage (saveFailedDialogId, 2, "Unable To Save Preset!", body);
}
