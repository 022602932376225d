// The plug-in state chunk: what the host gets and gives back, with and
// without a module, bad chunks, and chunks arriving on a host thread.

#include "core/AutoParameter.h"
#include "core/container/OxContainer.h"
#include "core/formats/SafeValueTreeReader.h"
#include "core/module/ModuleInterface.h"
#include "core/OxCore.h"
#include "core/OxpluginAudioProcessor.h"
#include "core/OxPrefs.h"
#include "editor/GuiManager.h"
#include "online/OxInternet.h"
#include "presets/PresetManager.h"
#include "support/DemoEngine.h"
#include "support/LogCapture.h"
#include "support/ProcessorFactory.h"
#include "support/TempHome.h"
#include "support/TestHelpers.h"
#include "support/WidgetTesting.h"

#include <gtest/gtest.h>

#include <limits>
#include <random>

using namespace halden::test;

namespace
{
/** A host state as a module-loaded instance writes it, with the given sound. */
juce::ValueTree stateWithSound (const juce::MemoryBlock& blob, const juce::String& presetName = "Bells")
{
    // Only two root properties are set, so a restore has to cope with the rest being absent. The
    // zoom of 1.5 and the tab of 1 differ from the values an empty state gives (1.0 and 2), which
    // lets a test see that this state was really applied.
    juce::ValueTree state ("savedState");
    state.setProperty ("zoom", 1.5, nullptr);
    state.setProperty ("lasttab", 1, nullptr);

    juce::ValueTree current ("curpreset");
    current.setProperty ("name", presetName, nullptr);
    state.appendChild (current, nullptr);

    // The sound sits at "pt" / "pd" / "ModuleStateData", the same path soundInChunk() follows back
    // out of a chunk. "pd" holds no value for any single control, so such a state relies on the
    // blob alone for its sound.
    juce::ValueTree patch ("pt");
    patch.setProperty ("preset_File_Version", 1, nullptr);
    patch.setProperty ("presetName", presetName, nullptr);
    juce::ValueTree panel ("pd");
    panel.setProperty ("ModuleStateData", juce::var (blob), nullptr);
    patch.appendChild (panel, nullptr);
    patch.appendChild (juce::ValueTree ("mpe"), nullptr);
    patch.appendChild (juce::ValueTree ("mappings"), nullptr);
    state.appendChild (patch, nullptr);
    return state;
}

using halden::test::childTypes;
using halden::test::propertyNames;

// The type a juce::var really stores, not what it could be converted to.
enum class Kind { boolean, integer, real, text, binary };

bool hasKind (const juce::var& v, Kind kind)
{
    // Converting a var would hide a wrong type: an integer 1 casts to true and to 1.0 without
    // complaint. Asking for the stored type makes a property saved as integer instead of boolean
    // fail.
    switch (kind)
    {
        case Kind::boolean: return v.isBool();
        case Kind::integer: return v.isInt();
        case Kind::real:    return v.isDouble();
        case Kind::text:    return v.isString();
        case Kind::binary:  return v.isBinaryData();
    }

    return false;
}

// Checks that the tree has exactly these properties, in this order and with these stored types. A
// missing property reads as a void var, which matches no Kind, so it is reported by name before
// the lists are compared.
void expectLayout (const juce::ValueTree& tree, std::initializer_list<std::pair<const char*, Kind>> expected)
{
    juce::StringArray names;

    for (auto& [name, kind] : expected)
    {
        names.add (name);
        EXPECT_TRUE (hasKind (tree[name], kind)) << tree.getType().toString() << "." << name;
    }

    // Comparing the whole lists also catches what the loop cannot: an extra property, or the right
    // ones in another order.
    EXPECT_EQ (propertyNames (tree), names) << tree.getType().toString();
}

// Counts entries equal to the whole text; an entry that merely contains it does not count.
int count (const juce::StringArray& texts, const juce::String& text)
{
    int n = 0;

    for (auto& t : texts)
        if (t == text)
            ++n;

    return n;
}

// Whether the lines appear in this order (not necessarily next to each other).
bool inOrder (const juce::StringArray& texts, std::initializer_list<const char*> lines)
{
    // The position is kept from one line to the next, so every match uses up its entry. With the
    // entries A, B the lines B, A fail: B is found at index 1, the search for A starts at 2 and
    // meets the end. A line listed twice needs two entries.
    int from = 0;

    for (auto* line : lines)
    {
        bool found = false;

        for (; from < texts.size() && ! found; ++from)
            found = texts[from] == line;

        if (! found)
            return false;
    }

    return true;
}

// Each test gets a fresh fixture and with it a home of its own. Processors are locals of the test
// bodies, so they are destroyed before the home they work in.
class PluginStateTest : public ::testing::Test
{
protected:
    // Installs the demo engine and then creates the processor; the order matters, because a
    // processor made before the file is there starts without a module and needs the catalogue
    // initialised again. A failure here does not stop the test, so callers that dereference the
    // module assert it first.
    std::unique_ptr<OxpluginAudioProcessor> makeWithEngine()
    {
        installModuleFile (home, demoModuleFile());
        auto processor = makeProcessor();

        if (processor != nullptr && processor->GetCore()->module == nullptr)
            ADD_FAILURE() << "the demo engine did not load";

        return processor;
    }

    TempHome home;
};
} // namespace

//==============================================================================
TEST_F (PluginStateTest, SavedTreeHasEveryPropertyAndChildInOrderAndType)
{
    auto processor = makeWithEngine();
    ASSERT_NE (processor->GetCore()->module, nullptr);
    auto* gui = processor->GetCore()->GetGuiManager();
    auto* prefs = OxPrefs::getInstance();

    // The preference and the editor get different tab numbers on purpose, because the saved names
    // cross over: "currentTab" carries the preference's 4 and "lasttab" the editor's 3. Equal
    // numbers would let a swap go unnoticed.
    prefs->bShowingTab = true;
    prefs->lastTabShowing = 4;
    gui->dirty = true;
    gui->showingTab = true;
    gui->currentTab = 3;

    // Name and display name differ so that the checks can tell them apart; the patch's
    // "presetName" must be "Glass", not "Glass Keys". The edited flag is left at its default and
    // is expected to be saved as false.
    PresetInfo info;
    info.collection = "Factory";
    info.category = "Keys";
    info.name = "Glass";
    info.displayName = "Glass Keys";
    info.location = "/presets/Glass.haldenpreset";
    info.keywords = "bright";
    info.presetID = "id-7";
    info.presetType = 2;
    info.bIsDeletedFactoryPreset = true;
    gui->GetPresetManager()->SetCurrentPreset (info);

    const auto state = getState (*processor);
    ASSERT_TRUE (state.hasType ("savedState"));
    expectLayout (state, { { "showingTab", Kind::boolean }, { "currentTab", Kind::integer }, { "bDirty", Kind::boolean },
                           { "bUsingMPEInPreset", Kind::boolean }, { "zoom", Kind::real }, { "showtab", Kind::boolean },
                           { "lasttab", Kind::integer }, { "quality", Kind::integer } });
    EXPECT_TRUE ((bool) state["showingTab"]);
    EXPECT_EQ ((int) state["currentTab"], 4);
    EXPECT_TRUE ((bool) state["bDirty"]);
    EXPECT_FALSE ((bool) state["bUsingMPEInPreset"]);
    EXPECT_EQ ((double) state["zoom"], 1.0);
    EXPECT_TRUE ((bool) state["showtab"]);
    EXPECT_EQ ((int) state["lasttab"], 3);
    EXPECT_EQ ((int) state["quality"], 1);
    EXPECT_EQ (childTypes (state), juce::StringArray ("curpreset", "pt")) << "no cable manager in this product";

    const auto current = state.getChildWithName ("curpreset");
    expectLayout (current, { { "file_location", Kind::text }, { "preset_ID", Kind::text }, { "displayName", Kind::text },
                             { "name", Kind::text }, { "category", Kind::text }, { "collection", Kind::text },
                             { "keywords", Kind::text }, { "location", Kind::text }, { "presetType", Kind::integer },
                             { "bIsDeletedFactoryPreset", Kind::boolean }, { "bIsEditedFactoryPreset", Kind::boolean } });
    // The one location is written under two names. Reading prefers "location", as
    // RestoredPresetRecordTakesLocationOverFileLocation shows.
    EXPECT_EQ (current["file_location"].toString(), info.location);
    EXPECT_EQ (current["location"].toString(), info.location);
    EXPECT_EQ (current["preset_ID"].toString(), "id-7");
    EXPECT_EQ (current["displayName"].toString(), "Glass Keys");
    EXPECT_EQ (current["collection"].toString(), "Factory");
    EXPECT_EQ ((int) current["presetType"], 2);
    EXPECT_TRUE ((bool) current["bIsDeletedFactoryPreset"]);
    EXPECT_FALSE ((bool) current["bIsEditedFactoryPreset"]);

    const auto patch = state.getChildWithName ("pt");
    expectLayout (patch, { { "preset_File_Version", Kind::integer }, { "presetName", Kind::text }, { "presetType", Kind::integer },
                           { "optionalKeywords", Kind::text }, { "standaloneTempo", Kind::real } });
    EXPECT_EQ ((int) patch["preset_File_Version"], 1);
    EXPECT_EQ (patch["presetName"].toString(), "Glass");
    EXPECT_EQ (patch["optionalKeywords"].toString(), "bright");
    EXPECT_EQ ((double) patch["standaloneTempo"], processor->GetCore()->standaloneTempo);
    EXPECT_EQ (childTypes (patch), juce::StringArray ("pd", "mpe", "mappings"));

    // The pointer leads into the var held by the tree, so it stays valid only while the tree lives
    // and the property is not replaced.
    const auto* blob = patch.getChildWithName ("pd")["ModuleStateData"].getBinaryData();
    ASSERT_NE (blob, nullptr);
    EXPECT_EQ (*blob, moduleSound (*processor));

    // Saving the patch for the host clears the editor's modified flags.
    EXPECT_FALSE (gui->dirty.load());
    EXPECT_FALSE (gui->justLoaded.load());

    // Without the quality feature the chunk has no "quality".
    prefs->features.oversampling = false;
    // OxPrefs is one object shared by the whole process, so the feature has to be switched on
    // again for whatever runs next.
    EXPECT_FALSE (getState (*processor).hasProperty ("quality"));
    prefs->features.oversampling = true;

    // The instance is destroyed before the log is read, so nothing it writes can come after the
    // snapshot.
    processor.reset();
    const auto texts = logTexts (home);
    EXPECT_TRUE (inOrder (texts, { "GuiManager::SavePluginStateToValueTree() Enter",
                                   "GuiManager::SavePluginStateToValueTree() Saving Zoom of 1",
                                   "GuiManager::SavePluginStateToValueTree() Exit" }))
        << texts.joinIntoString ("\n");
}

// Follows a state through an instance that cannot apply it: the latest one is kept, handed back to
// the host under another root type, and cut off from the tree it came from.
TEST_F (PluginStateTest, WithoutAModuleTheLastStateIsHeldAndHandedBack)
{
    auto processor = makeProcessor();
    ASSERT_EQ (processor->GetCore()->module, nullptr);
    auto* gui = processor->GetCore()->GetGuiManager();

    // Nothing held yet: the chunk is an empty (invalid) tree.
    juce::MemoryBlock chunk;
    processor->getStateInformation (chunk);
    EXPECT_GT (chunk.getSize(), 0u);
    EXPECT_FALSE (readChunk (chunk).isValid());

    auto first = stateWithSound (soundBlob (1, 500.0f), "First");
    auto second = stateWithSound (soundBlob (2, 1234.0f), "Second");
    // The second state has two properties the first lacks, so handing back the older state or
    // dropping a property shows in the name list.
    second.setProperty ("quality", 2, nullptr);
    second.setProperty ("bDirty", true, nullptr);
    setState (*processor, first);
    setState (*processor, second);

    const auto back = getState (*processor);
    EXPECT_TRUE (back.hasType ("failedState"));
    EXPECT_EQ (propertyNames (back), propertyNames (second));

    // The root was renamed from "savedState" to "failedState", so isEquivalentTo() on the two
    // roots would fail on the type alone. Properties are compared one by one, and only the
    // children as whole trees.
    for (int i = 0; i < second.getNumProperties(); ++i)
    {
        const auto name = second.getPropertyName (i);
        EXPECT_EQ (back[name], second[name]) << name.toString();
    }

    ASSERT_EQ (back.getNumChildren(), second.getNumChildren());

    for (int i = 0; i < second.getNumChildren(); ++i)
        EXPECT_TRUE (back.getChild (i).isEquivalentTo (second.getChild (i))) << i;

    EXPECT_EQ (processor->GetEffectiveFactor(), 1.0) << "nothing is applied without a module";

    // The held copy is deep: changing the handed tree afterwards changes nothing.
    gui->LoadPluginStateFromValueTree (first);
    // The tree is handed to the GuiManager directly here, not as a chunk: serialising would copy
    // it anyway and the test would prove nothing. A ValueTree is a shared handle, so a shallow
    // copy would pick up both the new sound and the zoom of 3.0.
    first.getChildWithName ("pt").getChildWithName ("pd").setProperty ("ModuleStateData", juce::var (soundBlob (3, 99.0f)), nullptr);
    first.setProperty ("zoom", 3.0, nullptr);
    const auto held = gui->GetHeldState();
    EXPECT_EQ ((double) held["zoom"], 1.5);
    EXPECT_EQ (*held.getChildWithName ("pt").getChildWithName ("pd")["ModuleStateData"].getBinaryData(), soundBlob (1, 500.0f));

    processor.reset();
    const auto texts = logTexts (home);
    EXPECT_TRUE (inOrder (texts, { "GuiManager::LoadPluginStateFromValueTree() Enter",
                                   "GuiManager::LoadPluginStateFromValueTree: Failed to restore state as module is not loaded.  Saving for later.",
                                   "GuiManager::LoadPluginStateFromValueTree() Exit",
                                   "GuiManager::SavePluginStateToValueTree() Enter",
                                   "GuiManager::SavePluginStateToValueTree -> Module was not loaded.",
                                   "GuiManager::SavePluginStateToValueTree -> Restored the previous plugin state data back to host.",
                                   "GuiManager::SavePluginStateToValueTree() Exit" }));
    // The state was saved twice, but the first save came before any state was held, so just one of
    // them logs the hand-back.
    EXPECT_EQ (count (texts, "GuiManager::SavePluginStateToValueTree -> Restored the previous plugin state data back to host."), 1)
        << "the first save had nothing to hand back";
}

// Two states arrive while no module is loaded, then the module appears. The newer state must be
// replayed by the message loop, once, and must not stay held afterwards.
TEST_F (PluginStateTest, TheHeldStateIsAppliedOnceAfterTheModuleLoads)
{
    auto processor = makeProcessor();
    ASSERT_EQ (processor->GetCore()->module, nullptr);
    auto* core = processor->GetCore();
    auto* gui = core->GetGuiManager();

    const auto wanted = soundBlob (2, 1234.0f);
    setState (*processor, stateWithSound (soundBlob (1, 500.0f), "Older"));
    setState (*processor, stateWithSound (wanted, "Newer"));

    installModuleFile (home, demoModuleFile());
    OxInternet::GetInstance()->GetCatalog().Initialise(); // the catalogue now finds the installed file
    ASSERT_TRUE (core->GetContainer()->LoadModule());
    gui->OnPluginLoaded();
    // The check has to come before any messages are pumped. It shows that OnPluginLoaded() does
    // not apply the state itself.
    EXPECT_NE (moduleSound (*processor), wanted) << "applied later, by the asynchronous update";

    // The log line tells that the replay has begun. The extra 100 ms give a second replay the
    // chance to run, without which the count of one below would say little.
    ASSERT_TRUE (pumpMessagesUntil ([&] { return logTexts (home).contains ("Loading Failed Plugin State"); }));
    pumpMessagesFor (100);

    EXPECT_EQ (moduleSound (*processor), wanted);
    // Once applied, the held state must be gone, or a later load of the module would bring back an
    // old sound.
    EXPECT_FALSE (gui->GetHeldState().isValid());
    EXPECT_EQ (gui->zoom.load(), 1.5);
    EXPECT_EQ (gui->currentTab.load(), 1);
    EXPECT_EQ (gui->GetPresetManager()->GetCurrentPreset().name, "Newer");
    EXPECT_EQ (count (logTexts (home), "Loading Failed Plugin State"), 1);

    // From now on the host gets the instance's own full state.
    const auto state = getState (*processor);
    EXPECT_TRUE (state.hasType ("savedState"));
    EXPECT_EQ (*state.getChildWithName ("pt").getChildWithName ("pd")["ModuleStateData"].getBinaryData(), wanted);
}

// Covers the gap between OnPluginLoaded() and the asynchronous replay. A state that arrives in it
// is newer than the held one, which must then not be applied over it.
TEST_F (PluginStateTest, AStateArrivingBeforeTheReplayReplacesTheHeldOne)
{
    auto processor = makeProcessor();
    auto* core = processor->GetCore();
    setState (*processor, stateWithSound (soundBlob (1, 500.0f)));

    installModuleFile (home, demoModuleFile());
    OxInternet::GetInstance()->GetCatalog().Initialise(); // the catalogue now finds the installed file
    ASSERT_TRUE (core->GetContainer()->LoadModule());
    core->GetGuiManager()->OnPluginLoaded();

    const auto newer = soundBlob (3, 2000.0f);
    setState (*processor, stateWithSound (newer));
    // Pumping lets an update that is still pending run, so the missing log line means the replay
    // was dropped and not merely late.
    pumpMessagesFor (200);

    EXPECT_EQ (moduleSound (*processor), newer);
    EXPECT_FALSE (logTexts (home).contains ("Loading Failed Plugin State"));
}

TEST_F (PluginStateTest, AnEmptyOrUnreadableChunkAppliesTheDefaults)
{
    auto processor = makeWithEngine();
    ASSERT_NE (processor->GetCore()->module, nullptr);
    auto* gui = processor->GetCore()->GetGuiManager();
    auto* prefs = OxPrefs::getInstance();

    // A readable tree without properties, no bytes at all, and three bytes that form no usable
    // state. All three have to end in the same defaults.
    const juce::MemoryBlock chunks[] = { chunkOf (juce::ValueTree ("savedState")), {}, juce::MemoryBlock ("\x01\x02\x03", 3) };

    for (auto& chunk : chunks)
    {
        // Everything is moved off its default again for every chunk, since the chunk before has
        // just reset it. Otherwise the second and third passes would succeed without the restore
        // doing anything.
        prefs->bShowingTab = true;
        prefs->lastTabShowing = 3;
        gui->zoom = 2.0;
        gui->showingTab = true;
        gui->currentTab = 5;
        gui->dirty = true;
        PresetInfo info;
        info.name = "Kept";
        info.location = "/kept";
        gui->GetPresetManager()->SetCurrentPreset (info);
        const auto sound = moduleSound (*processor);

        setState (*processor, chunk);

        EXPECT_EQ (gui->zoom.load(), 1.0);
        EXPECT_FALSE (gui->showingTab.load());
        // The editor's tab goes to its default of 2 while the preference keeps its 3: a restore
        // without values resets the instance but leaves the shared settings alone.
        EXPECT_EQ (gui->currentTab.load(), 2);
        EXPECT_FALSE (gui->dirty.load());
        EXPECT_FALSE (gui->IsMPEMode());
        EXPECT_TRUE (prefs->bShowingTab) << "process-wide settings keep their values";
        EXPECT_EQ (prefs->lastTabShowing, 3);
        EXPECT_EQ (gui->GetPresetManager()->GetCurrentPreset(), info);
        // Without a "pt" child there is no patch to load, so neither the module's sound nor the
        // preset record is touched.
        EXPECT_EQ (moduleSound (*processor), sound);
        EXPECT_EQ (processor->GetEffectiveFactor(), 1.0);
    }
}

// A restored zoom takes one of two ways: with no editor it is stored for the next one to be
// created, and with an editor off screen it is marked as pending and carried out by the message
// loop.
TEST_F (PluginStateTest, ZoomRestoredWhileTheEditorIsHiddenResizesItLater)
{
    auto processor = makeWithEngine();
    auto* gui = processor->GetCore()->GetGuiManager();

    // No editor: the zoom is only stored.
    auto state = stateWithSound (moduleSound (*processor));
    setState (*processor, state);
    EXPECT_EQ (gui->zoom.load(), 1.5);
    EXPECT_FALSE (gui->delayedZoomPending.load());

    // An editor that is not on screen: the zoom waits for the asynchronous
    // update, which resizes the editor.
    std::unique_ptr<juce::AudioProcessorEditor> editor (processor->createEditorIfNeeded());
    ASSERT_NE (editor, nullptr);
    // Adding 0.5 before the cast rounds to the nearest pixel instead of cutting off: 700.6 becomes
    // 701, where the cast alone would give 700.
    const auto width = [&] (double zoom) { return (int) (zoom * gui->GetDefaultWidth() + 0.5); };
    const auto height = [&] (double zoom) { return (int) (zoom * gui->GetDesignHeight() + 0.5); };
    // The editor was created after the restore, so its first size already has to follow the stored
    // zoom of 1.5.
    ASSERT_EQ (editor->getWidth(), width (1.5));

    state.setProperty ("zoom", 1.25, nullptr);
    setState (*processor, state);
    EXPECT_TRUE (gui->delayedZoomPending.load());
    EXPECT_TRUE (pumpMessagesUntil ([&] { return editor->getWidth() == width (1.25); }))
        << editor->getWidth() << " x " << editor->getHeight();
    // One pixel of tolerance, because the height may be rounded differently from the width it goes
    // with.
    EXPECT_NEAR (editor->getHeight(), height (1.25), 1);
    EXPECT_TRUE (logTexts (home).contains ("Doing delayed zoom of 1.25"));

    // A restored side panel comes with it, and the window holds it.
    state.setProperty ("showtab", true, nullptr);
    state.setProperty ("zoom", 1.0, nullptr);
    setState (*processor, state);
    // Both conditions are needed: the side panel has to exist, and the editor has to be back at
    // its default width for the zoom of 1.0.
    EXPECT_TRUE (pumpMessagesUntil ([&] { return gui->HasTabWindow() && editor->getWidth() == gui->GetDefaultWidth(); }))
        << editor->getWidth() << " x " << editor->getHeight();
    EXPECT_EQ (editor->getHeight(), gui->GetDesignHeight());

    // JUCE expects the processor to be told before its editor is deleted, since it keeps a pointer
    // to the active editor.
    processor->editorBeingDeleted (editor.get());
    editor.reset();
}

TEST_F (PluginStateTest, RestoredPresetRecordTakesLocationOverFileLocation)
{
    auto processor = makeWithEngine();
    auto* presets = processor->GetCore()->GetPresetManager();

    PresetInfo before;
    before.collection = "User";
    before.category = "Pads";
    before.name = "Old";
    before.presetType = 1;
    before.bIsEditedFactoryPreset = true;
    presets->SetCurrentPreset (before);

    juce::ValueTree state ("savedState");
    juce::ValueTree current ("curpreset");
    // The two names carry different paths here, which a state saved by the instance never does, so
    // the result shows which one wins.
    current.setProperty ("file_location", "/presets/a.haldenpreset", nullptr);
    current.setProperty ("location", "/presets/b.haldenpreset", nullptr);
    current.setProperty ("name", "New", nullptr);
    state.appendChild (current, nullptr);
    setState (*processor, state);

    // Only the name and the location are in the state. Collection, category, type and the edited
    // flag must come through from the record that was there before.
    auto expected = before;
    expected.location = "/presets/b.haldenpreset";
    expected.name = "New";
    EXPECT_EQ (presets->GetCurrentPreset(), expected) << "missing properties keep the record's values";

    // Without "curpreset" the record stays as it is.
    setState (*processor, juce::ValueTree ("savedState"));
    EXPECT_EQ (presets->GetCurrentPreset(), expected);
}

// A quality counts only if the feature is on and the value is one the processor accepts; in every
// other case the factor stays at 1.
TEST_F (PluginStateTest, QualityIsAppliedOnlyWithTheFeatureAndAPositiveValue)
{
    auto processor = makeWithEngine();
    auto* core = processor->GetCore();
    auto* prefs = OxPrefs::getInstance();

    // A void quality stands for a state without the property, and expected is the factor after the
    // restore.
    struct Case { bool feature; juce::var quality; int expected; };
    const Case cases[] = {
        { true, 2, 2 },
        { true, 0, 1 },
        { true, -3, 1 },
        { true, {}, 1 },          // absent: 1, the current factor
        { true, 1 << 30, 1 },     // beyond the toolbar's 4x
        { false, 2, 1 },
    };

    for (auto& c : cases)
    {
        // The factor is set back to 1 in both places while the feature is on, so the 2 from the
        // first case cannot leak into the next and pass for its result.
        prefs->features.oversampling = true;
        processor->SetQualityFactor (1);
        core->qualityFactor = 1;

        juce::ValueTree state ("savedState");
        if (! c.quality.isVoid())
            state.setProperty ("quality", c.quality, nullptr);

        // The feature is switched after the reset and before the restore, so the last case meets a
        // valid quality of 2 with the feature off and has to ignore it.
        prefs->features.oversampling = c.feature;
        setState (*processor, state);

        const auto label = juce::String (c.feature ? "feature on, " : "feature off, ") + c.quality.toString();
        EXPECT_EQ (core->qualityFactor, c.expected) << label;
        EXPECT_EQ (processor->GetEffectiveFactor(), (double) c.expected) << label;
    }

    prefs->features.oversampling = true;
}

// One instance saves, another with a different sound loads the chunk. Both share the home and
// therefore the log that is checked at the end.
TEST_F (PluginStateTest, RoundTripIntoANewInstanceKeepsTheSound)
{
    auto first = makeWithEngine();
    ASSERT_NE (first->GetCore()->module, nullptr);

    const auto wanted = soundBlob (2, 1234.0f);
    // The sound goes straight into the module, so the first instance has not been through a host
    // restore and the saving is tested on its own.
    first->GetCore()->module->RestoreState (wanted.getData(), (int) wanted.getSize());
    ASSERT_EQ (moduleSound (*first), wanted);

    juce::MemoryBlock chunk;
    first->getStateInformation (chunk);

    auto second = makeWithEngine();
    ASSERT_NE (second->GetCore()->module, nullptr);
    // Shows that the new instance starts with another sound; without this the comparison after the
    // restore could pass even if nothing had been loaded.
    ASSERT_NE (moduleSound (*second), wanted);

    setState (*second, chunk);
    EXPECT_EQ (moduleSound (*second), moduleSound (*first));

    auto* calls = engineCalls (*second);
    ASSERT_NE (calls, nullptr);
    EXPECT_EQ (calls->lastMessageCode, 24) << "the restore ends with message 24";
    EXPECT_EQ (calls->restoreRejectedCount, 0);

    second.reset();
    first.reset();
    const auto texts = logTexts (home);
    EXPECT_TRUE (inOrder (texts, { "GuiManager::LoadPluginStateFromValueTree() Enter",
                                   "GuiManager::LoadPluginStateFromValueTree() Loading Zoom of 1",
                                   "MPE Mode = false",
                                   "LoadPreset() ENTER",
                                   "LoadPreset() EXIT",
                                   "GuiManager::LoadPluginStateFromValueTree() Exit" }))
        << texts.joinIntoString ("\n");
}

TEST_F (PluginStateTest, TheDefaultStateIsTheModulesInitialSound)
{
    auto processor = makeWithEngine();
    auto* container = processor->GetCore()->GetContainer();
    const auto initial = moduleSound (*processor);

    // The module's sound and the value of each of its controls, by name.
    juce::StringArray expectedNames ("ModuleStateData");

    for (int i = 0; i < container->GetNumControls(); ++i)
        if (auto control = container->GetControlAt (i); control != nullptr && control->SavesState())
            expectedNames.add (control->GetName());

    // Both lists are sorted before they are compared, as only the set of names matters here, not
    // the order in which the container stored them.
    expectedNames.sort (false);
    const auto namesOf = [] (const juce::ValueTree& tree)
    {
        auto names = propertyNames (tree);
        names.sort (false);
        return names;
    };

    const auto& defaults = container->GetDefaultState();
    EXPECT_EQ (namesOf (defaults), expectedNames);
    ASSERT_NE (defaults["ModuleStateData"].getBinaryData(), nullptr);
    EXPECT_EQ (*defaults["ModuleStateData"].getBinaryData(), initial);

    const auto other = soundBlob (1, 300.0f);
    processor->GetCore()->module->RestoreState (other.getData(), (int) other.getSize());
    container->RestoreDefaultState();
    EXPECT_EQ (moduleSound (*processor), initial);

    // Capturing again starts from an empty tree: nothing of the old defaults stays.
    auto shared = container->GetDefaultState();
    // Copying a ValueTree copies a handle to the same node, so this property lands in the defaults
    // themselves. It plays the part of a control left over from an earlier module.
    shared.setProperty ("OldModuleControl", 1, nullptr);
    processor->GetCore()->module->RestoreState (other.getData(), (int) other.getSize());
    // In spite of its name this call does not bring the defaults back, as RestoreDefaultState()
    // does; it captures the current state as the new defaults. That is why the captured blob is
    // expected to equal the other sound and not the initial one.
    container->ResetToDefaultState();
    EXPECT_EQ (namesOf (container->GetDefaultState()), expectedNames);
    EXPECT_EQ (*container->GetDefaultState()["ModuleStateData"].getBinaryData(), other);
}

// Feeds unusual chunks to one instance, one after the other. After each, the sound must be as
// expected, the factor 1, the state must still save with its patch, and a note must be heard.
TEST_F (PluginStateTest, HostileChunksLeaveTheInstanceWorking)
{
    auto processor = makeWithEngine();
    ASSERT_NE (processor->GetCore()->module, nullptr);
    processor->prepareToPlay (48000.0, 256);

    // A sound other than the default, so a chunk that resets anything shows.
    setState (*processor, stateWithSound (soundBlob (2, 2170.0f)));
    const auto sound = moduleSound (*processor);
    ASSERT_EQ (sound, soundBlob (2, 2170.0f));

    std::vector<std::pair<juce::String, juce::MemoryBlock>> chunks;

    // The fixed seed makes the random bytes the same on every run, so a failing chunk can be
    // reproduced from its name.
    std::mt19937 random (99);
    for (const int size : { 1, 7, 64, 1000, 65536 })
    {
        juce::MemoryBlock bytes ((size_t) size);
        for (size_t i = 0; i < bytes.getSize(); ++i)
            bytes[i] = (char) random();
        chunks.push_back ({ "random " + juce::String (size), bytes });
    }

    {
        // Another root, properties of the wrong kinds, a patch without a usable blob.
        juce::ValueTree tree ("SomethingElse");
        // Each value has a kind its reader does not expect: text for a number, an array for a tab,
        // binary data for a flag. The quality is an integer, but far too large a factor.
        tree.setProperty ("zoom", "very", nullptr);
        tree.setProperty ("quality", 1 << 30, nullptr);
        tree.setProperty ("lasttab", juce::var (juce::Array<juce::var> { 1, 2 }), nullptr);
        tree.setProperty ("bUsingMPEInPreset", juce::var (soundBlob (0, 1.0f)), nullptr);
        juce::ValueTree patch ("pt");
        juce::ValueTree panel ("pd");
        // getBinaryData() gives null for a string, so this patch carries no sound that could be
        // passed to the module.
        panel.setProperty ("ModuleStateData", "not binary", nullptr);
        patch.appendChild (panel, nullptr);
        tree.appendChild (patch, nullptr);
        chunks.push_back ({ "wrong root and kinds", chunkOf (tree) });

        juce::ValueTree garbageBlob ("savedState");
        juce::ValueTree patch2 ("pt");
        juce::ValueTree panel2 ("pd");
        // Real binary data this time, 12 bytes long, so unlike the text above it gets as far as
        // the module, which has to refuse it.
        panel2.setProperty ("ModuleStateData", juce::var ("HDSE garbage", 12), nullptr);
        patch2.appendChild (panel2, nullptr);
        garbageBlob.appendChild (patch2, nullptr);
        chunks.push_back ({ "garbage blob", chunkOf (garbageBlob) });
    }

    {
        // A root that claims two billion children.
        juce::MemoryOutputStream out;
        // Written by hand in the layout ValueTree streams use: type name, number of properties,
        // number of children, then the children. The count says 2147483647, but only the name of
        // one child follows.
        out.writeString ("savedState");
        out.writeCompressedInt (0);
        out.writeCompressedInt (0x7fffffff);
        out.writeString ("pt");
        chunks.push_back ({ "huge child count", out.getMemoryBlock() });
    }

    {
        // Trees nested 100000 deep.
        juce::MemoryOutputStream out;
        // Each level takes 6 bytes: 3 for the name with its terminator, 1 for a count of zero and
        // 2 for a count of one. With the 5 bytes of the innermost tree the chunk is 600005 bytes
        // long, small for its depth.
        for (int i = 0; i < 100000; ++i)
        {
            out.writeString ("pt");
            out.writeCompressedInt (0);
            out.writeCompressedInt (1);
        }
        out.writeString ("pd");
        out.writeCompressedInt (0);
        out.writeCompressedInt (0);
        chunks.push_back ({ "deep nesting", out.getMemoryBlock() });
    }

    for (auto& [name, chunk] : chunks)
    {
        // Each chunk meets the instance with the sound of its own.
        setState (*processor, stateWithSound (sound));
        // If the instance no longer takes a good state, the chunk before it did the damage, and
        // going on would only blame the next one.
        ASSERT_EQ (moduleSound (*processor), sound);
        setState (*processor, chunk);

        // A readable patch that names none of the controls puts them at their
        // defaults, and the module refuses the garbage it carries as its sound.
        const auto expected = name == "garbage blob" ? soundBlob (DemoSound {}) : sound;
        EXPECT_EQ (moduleSound (*processor), expected) << name;
        EXPECT_EQ (processor->GetEffectiveFactor(), 1.0) << name;
        EXPECT_TRUE (getState (*processor).getChildWithName ("pt").isValid()) << name;

        juce::AudioBuffer<float> buffer (2, 256);
        juce::MidiBuffer midi;
        midi.addEvent (juce::MidiMessage::noteOn (1, 60, 1.0f), 0);
        float peak = 0.0f;
        // Four blocks of 256 samples are about 21 ms at 48 kHz, which leaves the note some time to
        // rise above silence. The peak is taken over all of them.
        for (int block = 0; block < 4; ++block)
        {
            // The buffer is cleared so that the peak measures only this block's output. The MIDI
            // buffer is emptied after the call, or the same note would be started again in every
            // block.
            buffer.clear();
            processor->processBlock (buffer, midi);
            midi.clear();
            peak = juce::jmax (peak, buffer.getMagnitude (0, 256));
        }
        // Ends the note, so that the next chunk is not judged by sound still ringing from this
        // one.
        midi.addEvent (juce::MidiMessage::allNotesOff (1), 0);
        processor->processBlock (buffer, midi);
        EXPECT_GT (peak, 0.0f) << name << ": the engine still plays";
    }
}

//==============================================================================
namespace
{
// Runs a function on a JUCE thread and passes it the thread itself, so that a loop can poll
// threadShouldExit(). The functions capture locals by reference, so an object of this type has to
// be declared after everything its function uses.
class LambdaThread : public juce::Thread
{
public:
    LambdaThread (const juce::String& name, std::function<void (juce::Thread&)> f)
        : juce::Thread (name), body (std::move (f)) {}
    // The thread has to stop here and not in the base class: by then body would already be
    // destroyed while run() might still be using it. The wait is limited to 10 seconds.
    ~LambdaThread() override { stopThread (10000); }

    void run() override { body (*this); }

private:
    std::function<void (juce::Thread&)> body;
};

// Returns the sound a chunk carries, or an empty block. Looking up a missing child gives an
// invalid tree and its properties are void, so the whole chain can be followed without checks and
// ends in a null pointer. The blob is copied because the tree dies on return.
juce::MemoryBlock soundInChunk (const juce::MemoryBlock& chunk)
{
    const auto state = readChunk (chunk);
    const auto* blob = state.getChildWithName ("pt").getChildWithName ("pd")["ModuleStateData"].getBinaryData();
    return blob != nullptr ? *blob : juce::MemoryBlock();
}
} // namespace

TEST_F (PluginStateTest, AChunkOverTheStateCapOrOverTheTreeBudgetIsRefusedAndLogged)
{
    auto processor = makeWithEngine();
    ASSERT_NE (processor->GetCore()->module, nullptr);
    setState (*processor, stateWithSound (soundBlob (2, 2170.0f)));
    const auto sound = moduleSound (*processor);
    ASSERT_EQ (sound, soundBlob (2, 2170.0f));

    // A state with another sound, read whole but for the padding behind it:
    // one byte past the cap.
    auto oversized = chunkOf (stateWithSound (soundBlob (1, 500.0f)));
    // The new bytes are set to zero and lie behind a complete tree, so nothing but the size can be
    // the reason for the refusal.
    oversized.setSize ((size_t) OxpluginAudioProcessor::maxStateBytes + 1, true);

    // A state with another sound whose panel holds more empty children than
    // a state may hold trees, far inside the cap.
    auto wide = stateWithSound (soundBlob (1, 500.0f));
    auto panel = wide.getChildWithName ("pt").getChildWithName ("pd");

    // The children alone reach the limit, and the six trees already in the state go beyond it:
    // with the 200000 named in the log that makes 200006.
    for (juce::int64 i = 0; i < SafeValueTreeReader::Budgets::hostState.maxTrees; ++i)
        panel.appendChild (juce::ValueTree ("a"), nullptr);

    const auto wideChunk = chunkOf (wide);
    // Makes sure that the second case is refused for its number of trees and not for its size.
    ASSERT_LT ((juce::int64) wideChunk.getSize(), OxpluginAudioProcessor::maxStateBytes);

    const std::pair<const char*, const juce::MemoryBlock*> cases[] = {
        { "Host state refused: ", &oversized },
        { "Refused to read a host state: it holds more than 200000 trees", &wideChunk },
    };

    for (const auto& [logged, chunk] : cases)
    {
        SCOPED_TRACE (logged);
        // Each case gets its own capture, so a line logged for the first chunk cannot satisfy the
        // check for the second.
        LogCapture log;
        setState (*processor, *chunk);
        EXPECT_TRUE (log.contains (logged)) << log.snapshot().joinIntoString ("\n");
        EXPECT_EQ (moduleSound (*processor), sound);
    }

    // Without the padding the same state is read.
    setState (*processor, stateWithSound (soundBlob (1, 500.0f)));
    EXPECT_EQ (moduleSound (*processor), soundBlob (1, 500.0f));
}

// A host may set the state from a thread of its own. The state then waits for the message thread,
// but a save in the meantime must already return it, or the host would store the old sound.
TEST_F (PluginStateTest, AStateFromAHostThreadIsAppliedOnTheMessageThread)
{
    auto processor = makeWithEngine();
    ASSERT_NE (processor->GetCore()->module, nullptr);
    const auto initial = moduleSound (*processor);
    const auto wanted = soundBlob (2, 1234.0f);
    const auto chunk = chunkOf (stateWithSound (wanted));

    // While the message thread is busy elsewhere the state waits for it; the
    // host already gets the new state back.
    juce::MemoryBlock handedBack;
    {
        // The test itself runs on the message thread and blocks until the host thread ends, so no
        // message can be dispatched in between. This makes the check that the sound is still the
        // initial one reliable.
        LambdaThread host ("host state", [&] (juce::Thread&)
        {
            setState (*processor, chunk);
            processor->getStateInformation (handedBack);
        });
        host.startThread();
        ASSERT_TRUE (host.waitForThreadToExit (10000));
    }

    EXPECT_EQ (moduleSound (*processor), initial) << "not applied on the host thread";
    EXPECT_EQ (soundInChunk (handedBack), wanted);
    ASSERT_TRUE (pumpMessagesUntil ([&] { return moduleSound (*processor) == wanted; }));
    EXPECT_EQ (processor->GetCore()->GetGuiManager()->zoom.load(), 1.5);
}

// Three threads work at once: one renders audio, one sets and saves states without a pause, and
// the test's own thread pumps the messages. If any of them blocks another for good, one of the
// time limits runs out.
TEST_F (PluginStateTest, HostStateCallsDuringPlaybackDoNotDeadlock)
{
    auto processor = makeWithEngine();
    ASSERT_NE (processor->GetCore()->module, nullptr);
    processor->prepareToPlay (48000.0, 128);

    const juce::MemoryBlock sounds[] = { soundBlob (1, 800.0f), soundBlob (3, 5000.0f) };
    const juce::MemoryBlock chunks[] = { chunkOf (stateWithSound (sounds[0])), chunkOf (stateWithSound (sounds[1])) };
    // Both counters are written by one thread and read by another, so they have to be atomic.
    std::atomic<int> blocks { 0 };
    std::atomic<int> savedChunksWithSound { 0 };

    LambdaThread audio ("audio", [&] (juce::Thread& self)
    {
        juce::AudioBuffer<float> buffer (2, 128);
        juce::MidiBuffer midi;
        int n = 0;

        while (! self.threadShouldExit())
        {
            // A new note starts every 50 blocks, on keys 48 to 71. n has already been incremented
            // when the key is worked out: the first is 48 + 1 = 49, the next 48 + 51 % 24 = 51.
            if (n++ % 50 == 0)
                midi.addEvent (juce::MidiMessage::noteOn (1, 48 + n % 24, 0.8f), 0);

            buffer.clear();
            processor->processBlock (buffer, midi);
            midi.clear();
            ++blocks;
        }
    });

    LambdaThread host ("host state", [&] (juce::Thread&)
    {
        for (int i = 0; i < 200; ++i)
        {
            setState (*processor, chunks[i % 2]);
            juce::MemoryBlock saved;
            processor->getStateInformation (saved);

            if (soundInChunk (saved).getSize() > 0)
                ++savedChunksWithSound;
        }
    });

    audio.startThread (juce::Thread::Priority::high);
    host.startThread();

    // The messages must keep running while the host thread works; simply joining it could hang if
    // one of its calls waits for the message thread.
    EXPECT_TRUE (pumpMessagesUntil ([&] { return ! host.isThreadRunning(); }, 60000)) << "the host thread is stuck";
    // The host sends 200 states in turn, and the last has index 199, which is odd, so the second
    // sound must win. It may still be waiting when the host thread ends, hence the further
    // pumping.
    EXPECT_TRUE (pumpMessagesUntil ([&] { return moduleSound (*processor) == sounds[1]; }, 5000))
        << "the last state sent is the one applied";

    audio.signalThreadShouldExit();
    EXPECT_TRUE (audio.waitForThreadToExit (10000));
    EXPECT_GT (blocks.load(), 0);
    // No save may come back without a sound, including those made while a state was still waiting
    // to be applied.
    EXPECT_EQ (savedChunksWithSound.load(), 200);
}

TEST_F (PluginStateTest, WholeNumbersOutsideTheIntRangeAreReadClamped)
{
    // JUCE would cast these doubles to int with undefined behaviour.
    auto processor = makeWithEngine();
    auto* presets = processor->GetCore()->GetPresetManager();

    juce::ValueTree state ("savedState");
    // 1.0e10 lies above the largest int, 2147483647, and -1.0e12 below the smallest, so one is
    // read as the maximum and the other as the minimum. As in saving, "currentTab" belongs to the
    // preference and "lasttab" to the editor.
    state.setProperty ("currentTab", 1.0e10, nullptr);
    state.setProperty ("lasttab", -1.0e12, nullptr);
    state.setProperty ("quality", 1.0e15, nullptr);
    juce::ValueTree current ("curpreset");
    // A number given as text, eleven digits long, has to be clamped in the same way as the
    // doubles.
    current.setProperty ("presetType", "99999999999", nullptr);
    state.appendChild (current, nullptr);
    setState (*processor, state);

    EXPECT_EQ (OxPrefs::getInstance()->lastTabShowing.load(), std::numeric_limits<int>::max());
    EXPECT_EQ (processor->GetCore()->GetGuiManager()->currentTab.load(), std::numeric_limits<int>::min());
    EXPECT_EQ (presets->GetCurrentPreset().presetType, std::numeric_limits<int>::max());
    EXPECT_EQ (processor->GetEffectiveFactor(), 1.0) << "no quality factor of that size";
}

// A host's state restore tells the host only final values, and only those
// its state did not already give: hearing the controls' values one by one (a
// control's default before the module's own sound arrives) would make a host
// that records them play them back into the sound. Afterwards every bound
// parameter shows its control's value.
TEST_F (PluginStateTest, AHostStateRestoreTellsTheHostOnlyFinalValuesItsStateDidNotGive)
{
    auto processor = makeWithEngine();
    auto* container = processor->GetCore()->GetContainer();
    ASSERT_GT (container->GetNumControls(), 0);

    // Compares every control that has a parameter with the value that parameter shows. Empty slots
    // and controls without a parameter are skipped.
    const auto parametersFollowTheControls = [&]
    {
        for (int i = 0; i < container->GetNumControls(); ++i)
        {
            auto control = container->GetControlAt (i);

            if (auto* parameter = control != nullptr ? control->GetParameter() : nullptr)
            {
                EXPECT_FLOAT_EQ (parameter->getValue(), (float) control->GetNormalizedValue()) << control->GetName();
            }
        }
    };

    // The panel's values as saved, and a module sound that differs from them.
    auto state = getState (*processor);
    // The state now contradicts itself: the panel holds the values of the initial sound, while the
    // blob holds these four. The blob has to win, so the parameters end on values the state did
    // not list.
    DemoSound own;
    own.waveform = 2;
    own.cutoff = 2170.0f;
    own.resonance = 0.38f;
    own.gain = 0.51f;
    state.getChildWithName ("pt").getChildWithName ("pd").setProperty ("ModuleStateData", juce::var (soundBlob (own)), nullptr);

    // The second restore meets controls that show the module's sound.
    setState (*processor, state);
    // The listener joins only after the first restore, so it hears just the second one, in which
    // the controls start from the blob's values and not from the initial ones.
    HostListener host;
    processor->addListener (&host);
    setState (*processor, state);

    EXPECT_EQ (moduleSound (*processor), soundBlob (own));
    parametersFollowTheControls();
    EXPECT_EQ (host.gestureBegins, 0);
    // An upper bound and not an exact count: a value may go unreported, but none may be sent
    // beyond the four that differ.
    EXPECT_LE (host.changes.size(), 4u) << "waveform, cutoff, resonance and volume differ from the panel values";

    for (const auto value : host.changes)
    {
        // The listener's list holds values without their parameters, so each is looked for among
        // the final values of all of them. A control's passing default would match none and be
        // reported.
        bool isFinal = false;

        for (auto* parameter : processor->getParameters())
            isFinal = isFinal || parameter->getValue() == value;

        EXPECT_TRUE (isFinal) << value << " is not the final value of any parameter";
    }

    // A state as the instance saves it gives every value itself.
    const auto consistent = getState (*processor);
    // The changes recorded so far are dropped, so that the list below belongs to the consistent
    // state alone. There the panel values and the blob agree, which leaves nothing to tell the
    // host.
    host.changes.clear();
    setState (*processor, consistent);
    EXPECT_TRUE (host.changes.empty()) << host.changes.size() << " values sent to the host";
    parametersFollowTheControls();
    // The listener is declared after the processor and so is destroyed first; it has to be
    // removed, or the processor would keep a dangling pointer.
    processor->removeListener (&host);
}
