#include "presets/PresetManager.h"

#include "core/container/OxContainer.h"
#include "core/OxCore.h"
#include "core/OxPrefs.h"
#include "core/ProcessKind.h"
#include "editor/GuiManager.h"
#include "editor/OxToolbar.h"
#include "presets/PresetDB.h"

#include <cstdlib>

PresetSearchHeader::PresetSearchHeader()
{
    allButton.setName ("All Button");
    fxButton.setName ("FX Button");
    instButton.setName ("Inst Button");
    textSearch.setName ("Text Search");
    pinButton.setName ("Pin Button");

    for (auto* c : std::initializer_list<juce::Component*> { &allButton, &fxButton, &instButton, &textSearch, &pinButton })
        addAndMakeVisible (c);

    setSize (300, 52);
}

void PresetSearchHeader::resized()
{
    // Two rows while the type buttons show; the search row keeps its place otherwise.
    const int rowHeight = 22;

    if (allButton.isVisible())
    {
        const int third = getWidth() / 3;
        allButton.setBounds (0, 2, third, rowHeight);
        fxButton.setBounds (third, 2, third, rowHeight);
        instButton.setBounds (2 * third, 2, getWidth() - 2 * third, rowHeight);
        textSearch.setBounds (0, 28, getWidth() - rowHeight, rowHeight);
        pinButton.setBounds (getWidth() - rowHeight, 28, rowHeight, rowHeight);
    }
    else
    {
        textSearch.setSize (getWidth() - rowHeight, rowHeight);
        pinButton.setBounds (getWidth() - rowHeight, pinButton.getY(), rowHeight, rowHeight);
    }
}

PresetManager::PresetManager (OxCore& c)
    : core (c)
{
    PresetDB::Acquire (nullptr);

    typeLabel.setName ("typeLabel");
    effectButton.setName ("Effect");
    instrumentButton.setName ("Instrument");

    for (auto* comp : std::initializer_list<juce::Component*> { &typeLabel, &effectButton, &instrumentButton })
        saveWindow.addAndMakeVisible (comp);

    saveWindow.setSize (400, 300);
    searchHeader.resized();
}

PresetManager::~PresetManager()
{
    PresetDB::Release (nullptr);
}

juce::String PresetManager::GetPresetDisplayName (int index) const
{
    const juce::ScopedLock sl (listLock);
    return juce::isPositiveAndBelow (index, categoryList.size()) ? categoryList.getReference (index).displayName
                                                                 : juce::String();
}

void PresetManager::SetCategoryList (const juce::Array<PresetInfo>& list, int currentIndex)
{
    const juce::ScopedLock sl (listLock);
    categoryList = list;
    numPresetsInCategory = list.size();
    currentPresetIndex = currentIndex;
}

PresetInfo PresetManager::GetCurrentPreset() const
{
    const juce::ScopedLock sl (presetLock);
    return currentPreset;
}

void PresetManager::SetCurrentPreset (const PresetInfo& info)
{
    const juce::ScopedLock sl (presetLock);
    currentPreset = info;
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
        result = juce::String::fromUTF8 (real);
        std::free (real);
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

    auto* prefs = OxPrefs::getInstance();
    const auto database = PresetDB::GetInstance();
    const juce::File userFolder (database != nullptr ? database->GetUserPresetFolder()
                                                     : prefs->GetProductDataFolder ("Presets", false));
    const juce::File factoryFolder (prefs->GetProductDataFolder ("Factory Presets", prefs->IsSharedMachineMode()));

    return isInsideFolder (resolved, userFolder) || isInsideFolder (resolved, factoryFolder);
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
        lastPresetType = info.presetType;
    }

    juce::ValueTree panel ("pd");
    tree.appendChild (panel, nullptr);

    if (auto* container = core.GetContainer())
        container->SaveState (panel);

    // The MPE assignments, cables and mappings are written by their
    // subsystems; until then their children stay empty.
    tree.appendChild (juce::ValueTree ("mpe"), nullptr);

    if (OxPrefs::getInstance()->features.cables)
        tree.appendChild (juce::ValueTree ("cables"), nullptr);

    juce::ignoreUnused (allMappings);
    tree.appendChild (juce::ValueTree ("mappings"), nullptr);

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
    loading = true;

    // Removing cables and MPE assignments, suspending the value tooltips and
    // clearing the undo history come with their subsystems.
    bool result = false;

    if (tree.isValid())
    {
        const int version = (int) tree.getProperty ("preset_File_Version", 0);

        if (version > 0)
            juce::Logger::writeToLog ("Loading preset with version " + juce::String (version));

        const auto presetName = tree.getProperty ("presetName").toString();

        if (presetName.isNotEmpty())
            juce::Logger::writeToLog ("Loading preset with name " + presetName);

        const int presetType = (int) tree.getProperty ("presetType", 0);
        const auto keywords = tree.getProperty ("optionalKeywords", juce::String()).toString();

        if (IsStandaloneProgram() && tree.hasProperty ("standaloneTempo"))
        {
            const double tempo = (double) tree.getProperty ("standaloneTempo", core.standaloneTempo.load());

            if (tempo >= 1.0 && tempo <= 450.0)
                core.SetStandaloneTempo (tempo);
        }

        {
            // Category and collection come from the browser once it exists.
            const juce::ScopedLock sl (presetLock);
            lastPresetType = presetType;
            lastKeywords = keywords;
            currentPreset.name = presetName;
            currentPreset.displayName = presetName;
            currentPreset.keywords = keywords;
            currentPreset.presetType = presetType;
        }

        if (auto panel = tree.getChildWithName ("pd"); panel.isValid())
        {
            if (auto* container = core.GetContainer())
                container->RestoreState (panel);

            result = true;
        }
    }

    // The delayed clear of the loading flag comes with the browser.
    juce::ignoreUnused (delayedClear);
    loading = false;

    if (auto* gui = core.GetGuiManager())
    {
        gui->justLoaded = true;

        if (gui->dirty.exchange (false))
            if (auto* toolbar = gui->GetToolbar())
                toolbar->UpdateItemStates();
    }

    juce::Logger::writeToLog ("LoadPreset() EXIT");
    return result;
}
