// The container's registry of controls, the panel state with the demo
// engine, lookup tables and themes.

#include "core/container/OxContainer.h"
#include "core/OxCore.h"
#include "support/DemoEngine.h"
#include "support/LogCapture.h"
#include "support/ProcessorFactory.h"
#include "support/TempHome.h"
#include "support/TestControl.h"

#include "tools/module-packer/DemoResources.h"

#include <gtest/gtest.h>

#include <thread>

using namespace halden::test;

namespace
{
// Drives a real container through its registry of controls, its saved state, its lookup tables and
// its themes. A test calls start() first, with or without the demo engine, because the core and
// container pointers are null until then. Controls are then made and registered by id, and values
// pass between them and a property tree when the state is saved or restored. Where the engine is
// loaded, its record of calls shows which messages it received and when.
class ContainerTest : public ::testing::Test
{
protected:
    void start (bool withEngine)
    {
        // Installed before the processor is made, which is when the module is looked for.
        if (withEngine)
            installModuleFile (home, demoModuleFile());

        processor = makeProcessor();
        // Plain pointers into the processor, good only as long as it lives.
        core = processor->GetCore();
        container = core->GetContainer();
    }

    TestControl* addControl (const juce::String& controlName, int id = -1)
    {
        // The control is not deleted here: once added, it goes with DeleteControl() or
        // DeleteAllControls(), or when a test deletes it directly.
        auto* control = new TestControl (core);

        // The id decides the place in the registry, so it is set before the control is added. With
        // -1 the control keeps the id it got when it was made.
        if (id >= 0)
            control->SetId (id);

        control->SetName (controlName);
        container->AddControl (control);
        container->addAndMakeVisible (control);
        return control;
    }

    // Members are destroyed in reverse order, so the processor goes before the home it uses.
    TempHome home;
    std::unique_ptr<OxpluginAudioProcessor> processor;
    OxCore* core = nullptr;
    OxContainer* container = nullptr;
};
} // namespace

TEST_F (ContainerTest, TheRegistryKeepsIdOrder)
{
    start (false);

    addControl ("five", 5);
    addControl ("three", 3);
    addControl ("nine", 9);
    // The ids arrive as 5, 3, 9, 5 and must be kept as 3, 5, 5, 9, with the later 5 behind the
    // earlier one.
    auto* secondFive = addControl ("five again", 5);

    ASSERT_EQ (container->GetNumControls(), 4);
    EXPECT_EQ (container->GetControlAt (0)->GetId(), 3);
    EXPECT_EQ (container->GetControlAt (1)->GetName(), "five");
    EXPECT_EQ (container->GetControlAt (2).get(), secondFive) << "an equal id goes after the first";
    EXPECT_EQ (container->GetControlAt (3)->GetId(), 9);
    // An index past either end gives an empty reference instead of failing.
    EXPECT_EQ (container->GetControlAt (4).get(), nullptr);
    EXPECT_EQ (container->GetControlAt (-1).get(), nullptr);

    EXPECT_EQ (container->FindControlById (9)->GetName(), "nine");
    EXPECT_EQ (container->FindControlById (5)->GetName(), "five");
    EXPECT_EQ (container->FindControlByName ("three")->GetId(), 3);
    EXPECT_EQ (container->FindControlByName ("four").get(), nullptr);

    // Removes the first of the two fives only; the same lookup then finds the second, so an id
    // need not be unique.
    container->DeleteControl (container->FindControlById (5).get());
    EXPECT_EQ (container->FindControlById (5).get(), secondFive);
    EXPECT_EQ (container->GetNumControls(), 3);
}

TEST_F (ContainerTest, LookingUpAnUnknownIdKeepsNewIdsAboveIt)
{
    start (false);

    const int unknown = OxComponent::NextId() + 1000;
    EXPECT_EQ (container->FindControlById (unknown).get(), nullptr);
    // The lookup itself moves the id counter past the unknown id, so a control made later cannot
    // turn up under an id that was already asked for.
    EXPECT_GT (addControl ("later")->GetId(), unknown);

    // A module cannot push the counter to overflow.
    EXPECT_EQ (container->FindControlById (std::numeric_limits<int>::max()).get(), nullptr);
    // If the counter had followed the largest int, the next id would have no valid value; a
    // positive one shows that it did not.
    EXPECT_GT (addControl ("still positive")->GetId(), 0);
}

TEST_F (ContainerTest, AControlDeletedElsewhereLeavesTheRegistry)
{
    start (false);

    auto* control = addControl ("temporary");
    auto reference = container->FindControlById (control->GetId());
    // Deleted directly and not through the container, so the control's own end has to empty the
    // reference and take it off the list.
    delete control;

    EXPECT_EQ (reference.get(), nullptr);
    EXPECT_EQ (container->GetNumControls(), 0);
}

TEST_F (ContainerTest, LookupsFromOtherThreadsWhileControlsComeAndGo)
{
    start (false);

    // Atomic because this thread writes it while the reader polls it.
    std::atomic<bool> stop { false };
    std::thread reader ([&]
    {
        while (! stop)
        {
            // Asks for 50 places while at most 20 controls exist, so the reader also keeps running
            // past the end of a list that is changing.
            for (int i = 0; i < 50; ++i)
                if (auto control = container->GetControlAt (i))
                    juce::ignoreUnused (control->GetId());

            juce::ignoreUnused (container->FindControlByName ("c7").get());
        }
    });

    // What the reader finds depends on timing, so nothing is expected of it; the test is that both
    // threads get through.
    for (int round = 0; round < 20; ++round)
    {
        for (int i = 0; i < 20; ++i)
            addControl ("c" + juce::String (i));

        container->DeleteAllControls();
    }

    // Has to come before the join, as the reader loops until it sees the flag. An assertion that
    // returned earlier would destroy a thread still joinable, which ends the program.
    stop = true;
    reader.join();
    EXPECT_EQ (container->GetNumControls(), 0);
}

//==============================================================================
TEST_F (ContainerTest, TheStateRoundTripsThroughControlsAndTheEngine)
{
    start (true);
    auto* calls = engineCalls (*processor);
    ASSERT_NE (calls, nullptr);

    auto* cutoff = addControl ("cutoff");
    auto* resonance = addControl ("resonance");
    auto* label = addControl ("label");
    // Set before saving; the label then has a value but must leave no property in the tree.
    label->savesState = false;

    // What the engine saw when each control was restored.
    struct Seen { int lastMessage, restores; };
    // Filled by the two callbacks below while RestoreState runs, so it captures the engine's state
    // in the middle of the restore, which the final counters cannot show.
    std::vector<Seen> seen;

    for (auto* control : { cutoff, resonance })
        control->onRestore = [&seen, calls] (const juce::ValueTree&)
        {
            seen.push_back ({ calls->lastMessageCode, calls->restoreStateCount });
        };

    cutoff->SetValue (0.3, true, false, false);
    resonance->SetValue (0.6, true, false, false);
    label->SetValue (0.9, true, false, false);

    juce::ValueTree state ("pd");
    container->SaveState (state);

    EXPECT_EQ ((double) state["cutoff"], 0.3);
    EXPECT_EQ ((double) state["resonance"], 0.6);
    EXPECT_FALSE (state.hasProperty ("label")) << "a control that saves no state writes nothing";
    // The engine's own data travels in the same tree as the controls, as a binary property.
    ASSERT_NE (state["ModuleStateData"].getBinaryData(), nullptr);

    // Both values are wiped so that 0.3 and 0.6 can only come back from the tree.
    cutoff->SetValue (0.0, true, false, false);
    resonance->SetValue (0.0, true, false, false);

    // Compared as a difference, since loading the module may already have restored a state.
    const int restoresBefore = calls->restoreStateCount;
    container->RestoreState (state);

    // 23, the controls, the blob, 24.
    ASSERT_EQ (seen.size(), 2u);

    // While the controls were restored, message 23 was the latest and the engine's data had not
    // yet been handed over. Together with the checks after the loop, this fixes the order.
    for (auto& s : seen)
    {
        EXPECT_EQ (s.lastMessage, 23);
        EXPECT_EQ (s.restores, restoresBefore);
    }

    EXPECT_EQ (calls->restoreStateCount, restoresBefore + 1);
    EXPECT_EQ (calls->lastMessageCode, 24);
    EXPECT_EQ (cutoff->GetValue(), 0.3);
    EXPECT_EQ (resonance->GetValue(), 0.6);
}

TEST_F (ContainerTest, AControlMissingFromATreeTakesItsDefaultAndIsLogged)
{
    start (true);

    auto* cutoff = addControl ("cutoff");
    auto* resonance = addControl ("resonance");
    cutoff->SetValue (0.1, true, false, false);
    resonance->SetValue (0.2, true, false, false);
    // Takes the current values, 0.1 and 0.2, as the defaults. It has to run before the values
    // change again below.
    container->ResetToDefaultState();

    EXPECT_EQ ((double) container->GetDefaultState()["cutoff"], 0.1);

    cutoff->SetValue (0.7, true, false, false);
    resonance->SetValue (0.8, true, false, false);

    // Holds cutoff only. So cutoff goes from 0.7 to 0.5, while resonance goes from 0.8 to its
    // default 0.2 and not to zero.
    juce::ValueTree preset ("pd");
    preset.setProperty ("cutoff", 0.5, nullptr);

    LogCapture log;
    container->RestoreState (preset);

    EXPECT_EQ (cutoff->GetValue(), 0.5);
    EXPECT_EQ (resonance->GetValue(), 0.2) << "back to its default";
    EXPECT_TRUE (log.contains ("Loading default state for control 'resonance' missing in preset."));
    EXPECT_FALSE (log.contains ("'cutoff'"));

    // A second capture, so that the line logged for resonance above does not count here.
    LogCapture quiet;
    container->RestoreDefaultState();
    EXPECT_FALSE (quiet.contains ("Loading default state")) << "the default tree itself is never missing anything";
}

namespace
{
/** A control that keeps its state under names of its own, as a curve does. */
class CurveLikeControl : public TestControl
{
public:
    using TestControl::TestControl;

    void SaveState (juce::ValueTree& state) override
    {
        // For a control named "curve" the key is "curve.ctrl1.x", so the tree has no property
        // called just "curve".
        state.setProperty (juce::Identifier (GetName() + ".ctrl1.x"), value.load(), nullptr);
    }

    void RestoreState (const juce::ValueTree& state) override
    {
        const juce::Identifier key (GetName() + ".ctrl1.x");

        // A missing key leaves the value as it is; giving the default is left to the container.
        if (state.hasProperty (key))
            value = (double) state[key];
    }

    // Must test the same key that SaveState writes: the container relies on the answer to tell a
    // saved control from a missing one, which it would reset to its default.
    bool HasSavedState (const juce::ValueTree& state) override
    {
        return state.hasProperty (juce::Identifier (GetName() + ".ctrl1.x"));
    }
};
} // namespace

TEST_F (ContainerTest, AControlWithItsOwnPropertyNamesIsRestoredNotReset)
{
    start (true);

    auto* curve = new CurveLikeControl (core);
    curve->SetName ("curve");
    container->AddControl (curve);
    curve->value = 0.25;
    // Three different values tell the outcomes apart: 0.9 is the saved one, 0.25 would mean a
    // reset to the default and 0.0 that nothing was restored.
    container->ResetToDefaultState();

    curve->value = 0.9;
    juce::ValueTree preset ("pd");
    container->SaveState (preset);
    curve->value = 0.0;

    LogCapture log;
    container->RestoreState (preset);
    EXPECT_EQ (curve->value.load(), 0.9);
    EXPECT_FALSE (log.contains ("missing in preset"));
}

TEST_F (ContainerTest, AReloadedModuleStartsFromAnEmptyDefaultState)
{
    start (true);

    auto* old = addControl ("old");
    old->SetValue (0.4, true, false, false);
    container->ResetToDefaultState();
    ASSERT_TRUE (container->GetDefaultState().hasProperty ("old"));

    // Does to the registry what a reload does. The old control is deleted here, so its pointer
    // must not be used afterwards.
    container->DeleteAllControls();
    addControl ("new");
    // Must build the default tree anew; merging into the existing one would keep the entry of the
    // deleted control.
    container->ResetToDefaultState();

    EXPECT_FALSE (container->GetDefaultState().hasProperty ("old"));
    EXPECT_TRUE (container->GetDefaultState().hasProperty ("new"));
}

TEST_F (ContainerTest, WithoutAModuleOnlyTheControlsAreSavedAndRestored)
{
    start (false);

    auto* control = addControl ("solo");
    control->SetValue (0.6, true, false, false);

    juce::ValueTree state ("pd");
    container->SaveState (state);
    // The one property is the control's value: with no module loaded there is no ModuleStateData
    // beside it.
    EXPECT_EQ (state.getNumProperties(), 1);

    control->SetValue (0.0, true, false, false);
    container->RestoreState (state);
    EXPECT_EQ (control->GetValue(), 0.6);
}

//==============================================================================
TEST_F (ContainerTest, LookupTablesWithAndWithoutATableName)
{
    start (false);

    const juce::Uuid a, b, c;
    juce::ValueTree lookup ("resourceLookup");
    juce::ValueTree knob ("knob"), slider ("slider");
    // Stored as "Chrome" here and as "chrome" in the other table, and then looked up in the
    // opposite case each time.
    knob.setProperty ("Chrome", a.toString(), nullptr);
    slider.setProperty ("chrome", b.toString(), nullptr);
    slider.setProperty ("Track", c.toString(), nullptr);
    lookup.appendChild (knob, nullptr);
    lookup.appendChild (slider, nullptr);

    EXPECT_TRUE (container->ImportLookupTables (lookup));

    EXPECT_EQ (container->TranslateThroughLookup ("chrome", "knob"), a) << "keys ignore case";
    EXPECT_EQ (container->TranslateThroughLookup ("Chrome", "slider"), b);
    EXPECT_EQ (container->TranslateThroughLookup ("Track", "knob"), juce::Uuid::null());
    // An empty table name searches them all; the line before shows that a named table is not left
    // for another one.
    EXPECT_EQ (container->TranslateThroughLookup ("Track", {}), c) << "any table";
    EXPECT_EQ (container->TranslateThroughLookup ("Nothing", {}), juce::Uuid::null());
    // The way back from id to name gives the key as it was written, with its capital letter.
    EXPECT_EQ (container->ReverseLookup (c.toString(), "slider"), "Track");

    // A tree without tables is reported as a failure, yet the old entries are gone afterwards: the
    // tables are cleared before the new ones are read.
    EXPECT_FALSE (container->ImportLookupTables (juce::ValueTree ("resourceLookup")));
    EXPECT_EQ (container->TranslateThroughLookup ("chrome", "knob"), juce::Uuid::null()) << "cleared first";
}

TEST_F (ContainerTest, ControlsTakeTheirThemeSkinsAndSwitchWithTheTheme)
{
    start (true);
    auto* calls = engineCalls (*processor);
    ASSERT_NE (calls, nullptr);

    // The demo's two panel skins, offered to knobs under two names.
    const juce::String dark (DemoResources::darkPanelSkinId), light (DemoResources::lightPanelSkinId);
    // The id comes first, then the name, then the table it goes into.
    container->AddLookupEntry (dark, "knob-dark", "knob");
    container->AddLookupEntry (light, "knob-light", "knob");

    auto* knob = addControl ("knob1");
    // The first skin set by name also becomes the default, the one used for themes without an
    // entry of their own.
    knob->SetSkin ("knob-dark");
    EXPECT_EQ (knob->GetCurrentSkinName(), "knob-dark");
    EXPECT_EQ (knob->GetDefaultSkinName(), "knob-dark");
    EXPECT_EQ (knob->GetSkin().GetId(), juce::Uuid (dark));

    knob->SetSkin ("no such skin");
    EXPECT_EQ (knob->GetCurrentSkinName(), "knob-dark") << "an unknown name changes nothing";

    // Only "Light" gets an entry; "Dark" is left without one on purpose, for the fallback below.
    knob->SetThemeSkin ("Light", "knob-light");
    container->SetTheme ("Light");
    EXPECT_EQ (knob->GetCurrentSkinName(), "knob-light");
    EXPECT_EQ (knob->GetSkin().GetId(), juce::Uuid (light));
    EXPECT_EQ (calls->lastMessageCode, 47);
    EXPECT_STREQ (calls->lastThemeName, "Light") << "message 47 carries the theme's name";
    EXPECT_EQ (container->GetSkin().GetId(), juce::Uuid (light)) << "the panel follows the theme";

    container->SetTheme ("Dark");
    // The knob must go back to its default and not stay on the skin of the theme before.
    EXPECT_EQ (knob->GetCurrentSkinName(), "knob-dark") << "no entry for the theme: the default skin";
    EXPECT_STREQ (calls->lastThemeName, "Dark");

    // Counted before the call, because the last message's code would still read 47 whether or not
    // another one was sent.
    const int messages = calls->messageCount;
    container->SetTheme ({});
    EXPECT_EQ (calls->messageCount, messages) << "an empty name sends nothing";
    EXPECT_EQ (container->GetCurrentTheme(), "Dark");
}

TEST_F (ContainerTest, ControlThemesFromTheModuleReachControlsByName)
{
    start (false);

    juce::ValueTree info ("info");
    juce::ValueTree names ("themeNames");
    names.setProperty ("name0", "Day", nullptr);
    names.setProperty ("name1", "Night", nullptr);
    // There is no name2, and reading stops at the first gap, so this name is not taken up.
    names.setProperty ("name3", "Unreachable", nullptr);
    info.appendChild (names, nullptr);
    juce::ValueTree controlThemes ("controlThemes");
    // The child's type is the control's name, and each of its properties maps a theme to a skin
    // name.
    juce::ValueTree forKnob ("knob1");
    forKnob.setProperty ("Night", "knob-night", nullptr);
    controlThemes.appendChild (forKnob, nullptr);
    info.appendChild (controlThemes, nullptr);

    // Imported before any control exists, so the container has to keep the entries and apply them
    // when a control of that name is added.
    container->ImportThemes (info);
    EXPECT_EQ (container->GetThemeNames(), juce::StringArray ({ "Day", "Night" }));

    auto* knob = addControl ("knob1");
    auto* other = addControl ("knob2");
    EXPECT_EQ (knob->GetThemeSkin ("Night"), "knob-night");
    // A theme without an entry gives an empty name, and so does a control that the module does not
    // mention.
    EXPECT_EQ (knob->GetThemeSkin ("Day"), "");
    EXPECT_EQ (other->GetThemeSkin ("Night"), "");
}
