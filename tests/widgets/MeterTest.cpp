// The bar meter and the needle meter: their host entries (102 and 193), the
// level smoothing both share, the strips and boxes they repaint, the bar's
// skin pictures, the needle's geometry and skin, the mouse, and levels fed
// from an audio-like thread through entry 19 without touching the heap.
//
// Meters are made through the host object of a real processor. Their 50 ms
// timers are stopped and the ticks called by hand, so no test depends on
// time. Repaints are recorded by a cached-image stand-in, which JUCE hands
// every repainted area of the component (already cut to its bounds).

#include "support/SkinFixtures.h"
#include "core/container/OxContainer.h"
#include "core/module/OxHost.h"
#include "core/OxCore.h"
#include "editor/GuiManager.h"
#include "support/AllocationCounter.h"
#include "support/ProcessorFactory.h"
#include "support/TempHome.h"
#include "support/TestControl.h"
#include "support/TestHelpers.h"
#include "support/WidgetTesting.h"
#include "widgets/OxAnalogVUMeter.h"
#include "widgets/OxVUMeter.h"
#include "widgets/ThreadSafeBrenmarkComponentManager.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstring>
#include <limits>
#include <optional>
#include <string>
#include <thread>
#include <vector>

using namespace halden::test;

namespace
{
using halden::test::toBinary;
using halden::test::resource;
using halden::test::imageSection;

// The ids are fixed so that resources can refer to one another. A skin's id serves as its resource
// id, as the "ID" property of its tree and as the key of its lookup entry, so the three must stay
// equal.
const juce::Uuid barSkinId ("5e7e0000000000000000000000000001");
const juce::Uuid reversedBarSkinId ("5e7e0000000000000000000000000002");
const juce::Uuid needleSkinId ("5e7e0000000000000000000000000003");
const juce::Uuid baseId ("5e7e0000000000000000000000000004");
const juce::Uuid signalId ("5e7e0000000000000000000000000005");
const juce::Uuid faceId ("5e7e0000000000000000000000000006");
const juce::Uuid bareNeedleSkinId ("5e7e0000000000000000000000000007");

// The colours are opaque and differ pairwise by 255 in at least one channel, far more than the
// tolerance of isColour, so a pixel can match one of them at most.
const juce::Colour baseColour (0xff00ff00);
const juce::Colour signalColour (0xffff0000);
const juce::Colour faceColour (0xff0000ff);
const juce::Colour needleColour (0xffffff00);

// With a height of 100 pixels a level of 0.01 is one pixel, so the expected rows and strips below
// can be read straight from the levels. Changing these sizes invalidates the literal rectangles in
// the tests.
constexpr int meterWidth = 20, meterHeight = 100; // the bar meter
constexpr int faceSize = 100;                     // the needle meter, square

// The picture is encoded as a real PNG because the import takes the bytes of a resource, not an
// image object.
juce::MemoryBlock solidPng (int width, int height, juce::Colour colour)
{
    juce::Image image (juce::Image::ARGB, width, height, true);
    image.clear (image.getBounds(), colour);
    juce::MemoryOutputStream out;
    juce::PNGImageFormat().writeImageToStream (image, out);
    return out.getMemoryBlock();
}

// A section with one entry of the same name that carries the properties.
juce::ValueTree propertySection (const juce::String& name, const juce::NamedValueSet& properties)
{
    // The outer tree is the section and the inner one its entry. Both carry the same name, so the
    // properties sit one level below the node that is added to "Sections".
    juce::ValueTree entry (name);

    for (const auto& property : properties)
        entry.setProperty (property.name, property.value, nullptr);

    juce::ValueTree section (name);
    section.appendChild (entry, nullptr);
    return section;
}

// Builds skin > "Sections" > the given sections. A ValueTree can have just one parent, so pass
// newly made sections and not ones that already hang in another skin.
juce::ValueTree skinTree (const juce::Uuid& id, std::initializer_list<juce::ValueTree> sectionList)
{
    juce::ValueTree skin ("skin");
    skin.setProperty ("ID", id.toString(), nullptr);
    skin.setProperty ("Name", "meter skin", nullptr);

    juce::ValueTree sections ("Sections");

    for (const auto& section : sectionList)
        sections.appendChild (section, nullptr);

    skin.appendChild (sections, nullptr);
    return skin;
}

// The values are passed as var, so numbers and text go into the tree unchanged. The colour is
// handed over as hexadecimal text such as "ffffff00", which the meter has to parse itself.
juce::NamedValueSet needleProperties (const juce::var& start, const juce::var& end, const juce::var& colour,
                                      const juce::var& border)
{
    juce::NamedValueSet properties;
    properties.set ("startDegrees", start);
    properties.set ("endDegrees", end);
    properties.set ("color", colour);
    properties.set ("borderSize", border);
    return properties;
}

// Allows a difference of up to 29 per channel, which absorbs rounding and light edge blending. The
// alpha test rejects pixels nothing was painted on, whatever colour is expected; the alpha of the
// expected colour is not compared.
bool isColour (juce::Colour pixel, juce::Colour expected)
{
    return std::abs (pixel.getRed() - expected.getRed()) < 30 && std::abs (pixel.getGreen() - expected.getGreen()) < 30
        && std::abs (pixel.getBlue() - expected.getBlue()) < 30 && pixel.getAlpha() > 220;
}

// Rectangles as text, so a failing comparison reads well.
std::string text (juce::Rectangle<int> area)
{
    return area.toString().toStdString();
}

// Comparing the resulting vectors checks number, order and size of the areas together, so an extra
// repaint fails a test just as a wrong one does.
std::vector<std::string> texts (const std::vector<juce::Rectangle<int>>& areas)
{
    std::vector<std::string> texts;

    for (const auto& area : areas)
        texts.push_back (text (area));

    return texts;
}

// Gives the exact bit pattern of a float, so that a constant can be compared with a hexadecimal
// literal. Copying the bytes avoids reading the float through a pointer of another type, which C++
// leaves undefined.
juce::uint32 bitsOf (float value)
{
    juce::uint32 bits;
    std::memcpy (&bits, &value, sizeof (bits));
    return bits;
}

//==============================================================================
/** Stands in for a component's cached image: JUCE hands it every area the
    component repaints (cut to the component's bounds) and, since it answers
    false, goes no further. */
class RepaintRecorder : public juce::CachedComponentImage
{
public:
    void paint (juce::Graphics&) override {}
    void releaseResources() override {}

    // JUCE calls this for a repaint of the entire component and invalidate() for a partial one.
    // Counting them apart keeps a full repaint from passing as a strip that happens to cover the
    // meter.
    bool invalidateAll() override
    {
        ++wholeRepaints;
        return false;
    }

    // Empty areas are dropped, so an empty repaint counts as no repaint when a test expects none.
    bool invalidate (const juce::Rectangle<int>& area) override
    {
        if (! area.isEmpty())
            areas.push_back (area);

        return false;
    }

    std::vector<juce::Rectangle<int>> areas;
    int wholeRepaints = 0;
};

// The returned pointer is borrowed. It dangles once the component is deleted or gets another
// cached image, so use it only while the recorder is installed.
RepaintRecorder* recordRepaints (juce::Component& component)
{
    auto* recorder = new RepaintRecorder();
    component.setCachedComponentImage (recorder); // the component owns it
    return recorder;
}

//==============================================================================
class MeterTest : public ::testing::Test
{
protected:
    // The order matters: the host has to be created before GetHost() is asked for it. The raw
    // pointers kept here belong to the processor and are good for as long as it lives. With the
    // queue's timer stopped, a level sent from another thread stays pending until a test calls the
    // queue's timerCallback().
    void SetUp() override
    {
        processor = makeProcessor();
        core = processor->GetCore();
        ASSERT_TRUE (core->CreateHost (8));
        host = core->GetHost();
        container = core->GetContainer();
        gui = core->GetGuiManager();
        gui->GetUpdateQueue().stopTimer(); // drained by hand
    }

    // Tests that call showShell() leave the editor shell on the desktop. It is taken off here,
    // before the processor is destroyed together with the fixture's members.
    void TearDown() override
    {
        if (gui->isOnDesktop())
            gui->removeFromDesktop();
    }

    // The cast yields null when the control found is of another type, so callers check the result
    // before they use it.
    template <typename Meter>
    Meter* meterWithId (int id)
    {
        return dynamic_cast<Meter*> (container->FindControlById (id).get());
    }

    /** A bar meter made through entry 193, its timer stopped, 20 x 100 pixels at the origin. */
    OxVUMeter* makeBar()
    {
        // The id is kept in the fixture because the host's entries address a control by id. A
        // second call overwrites it, so tests that make several bars delete the previous one
        // first.
        barId = host->CreateVUMeter (&module);
        auto* meter = meterWithId<OxVUMeter> (barId);

        if (meter != nullptr)
        {
            // The entry hands the meter over with its timer already running. Stopping it leaves
            // the test's own calls as the source of ticks, so the ramps advance by a known number
            // of steps.
            meter->stopTimer();
            meter->setBounds (0, 0, meterWidth, meterHeight);
        }

        return meter;
    }

    /** A needle meter made through entry 102, its timer stopped, 100 x 100 pixels at the origin. */
    OxAnalogVUMeter* makeNeedle()
    {
        // Works like makeBar() but keeps its id apart, so a test can drive both meters at once, as
        // the audio thread test does.
        needleId = host->CreateAnalogVUMeter (&module);
        auto* meter = meterWithId<OxAnalogVUMeter> (needleId);

        if (meter != nullptr)
        {
            meter->stopTimer();
            meter->setBounds (0, 0, faceSize, faceSize);
        }

        return meter;
    }

    /** Shows the editor shell in a window of its own, so its controls are on screen. */
    void showShell()
    {
        // JUCE reports a component as showing only if it and its parents are visible inside a
        // window. The repaint tests need that, since the meters treat a tick on screen differently
        // from a hidden one.
        gui->setBounds (0, 0, 800, 600);
        gui->addToDesktop (juce::ComponentPeer::windowIsTemporary);
        gui->setVisible (true);
    }

    /** The pictures and skins: "Bar" and "Bar Reversed" for the bar meter,
        "Needle" (-45 to 45 degrees, a yellow needle 2 pixels thick) for the
        needle meter, and "Bare" (its face without a "needle" section). */
    void importSkins()
    {
        // The property is set only for the reversed skin. "Bar" has no "properties" section at
        // all, so it also covers the default direction.
        juce::NamedValueSet reversed;
        reversed.set ("signalReversed", true);

        juce::ValueTree resources ("resources");
        // In these trees the resources with type 1 carry PNG pictures and those with type 4 carry
        // skin trees in binary form. The skins refer to the pictures by id, and both arrive in a
        // single import.
        resources.appendChild (resource (baseId, 1, solidPng (meterWidth, meterHeight, baseColour)), nullptr);
        resources.appendChild (resource (signalId, 1, solidPng (meterWidth, meterHeight, signalColour)), nullptr);
        resources.appendChild (resource (faceId, 1, solidPng (faceSize, faceSize, faceColour)), nullptr);
        resources.appendChild (resource (barSkinId, 4, toBinary (skinTree (barSkinId, { imageSection ("base", baseId),
                                                                                         imageSection ("signal", signalId) }))),
                               nullptr);
        resources.appendChild (resource (reversedBarSkinId, 4,
                                         toBinary (skinTree (reversedBarSkinId, { imageSection ("base", baseId),
                                                                                  imageSection ("signal", signalId),
                                                                                  propertySection ("properties", reversed) }))),
                               nullptr);
        resources.appendChild (resource (needleSkinId, 4,
                                         toBinary (skinTree (needleSkinId, { imageSection ("base", faceId),
                                                                             propertySection ("needle",
                                                                                              needleProperties (-45, 45, "ffffff00", 2)) }))),
                               nullptr);
        resources.appendChild (resource (bareNeedleSkinId, 4,
                                         toBinary (skinTree (bareNeedleSkinId, { imageSection ("base", faceId) }))),
                               nullptr);
        ASSERT_TRUE (container->ImportResources (resources));
        // The lookup entry ties a skin id to the name that tests pass to SetControlSkin(). The
        // last argument has to equal the GetSkinType() of the meter the skin is meant for.
        container->AddLookupEntry (barSkinId.toString(), "Bar", "vert-vumeter");
        container->AddLookupEntry (reversedBarSkinId.toString(), "Bar Reversed", "vert-vumeter");
        container->AddLookupEntry (needleSkinId.toString(), "Needle", "analog-vumeter");
        container->AddLookupEntry (bareNeedleSkinId.toString(), "Bare", "analog-vumeter");
    }

    template <typename Meter>
    juce::Image paint (Meter& meter)
    {
        // Drawn at scale 1 over the local bounds, so pixel coordinates in the picture equal
        // coordinates in the meter. This works without a window, which is why the bar skin test
        // does not call showShell().
        return meter.createComponentSnapshot (meter.getLocalBounds(), true, 1.0f);
    }

    // The order of these members is deliberate to keep. They are destroyed from last to first, so
    // the processor and its meters go before the module they point to, and the temporary home goes
    // last of all.
    TempHome home;
    RecordingModuleControl module { "level", "Level" };
    std::unique_ptr<OxpluginAudioProcessor> processor;
    OxCore* core = nullptr;
    OxHost* host = nullptr;
    OxContainer* container = nullptr;
    GuiManager* gui = nullptr;
    int barId = -1, needleId = -1;
};
} // namespace

//==============================================================================
TEST_F (MeterTest, CreateEntriesBindRegisterAndShowTheMetersWithTheirTimersRunning)
{
    // Holds what differs between the two entries. They share one signature, so a pointer to the
    // member function lets a single loop run the same checks on both.
    struct Case
    {
        const char* name;
        int (OxHost::*create) (ModuleControl*);
        const char* skinType;
        bool interceptsClicks;
    };

    const Case cases[] = {
        { "bar meter (193)", &OxHost::CreateVUMeter, "vert-vumeter", true },
        { "needle meter (102)", &OxHost::CreateAnalogVUMeter, "analog-vumeter", false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const int id = (host->*c.create) (&module);
        auto* meter = meterWithId<OxMeterBase> (id);
        ASSERT_NE (meter, nullptr);

        EXPECT_EQ (meter->GetId(), id);
        EXPECT_EQ (meter->GetModuleControl(), &module);
        EXPECT_EQ (meter->GetName(), "level");
        EXPECT_EQ (meter->GetDisplayName(), "Level");
        EXPECT_EQ (meter->GetSkinType(), c.skinType);
        EXPECT_TRUE (meter->isVisible());
        // JUCE draws later children over earlier ones, so the last child is the one in front.
        EXPECT_EQ (container->getChildComponent (container->getNumChildComponents() - 1), meter) << "the last child";
        EXPECT_TRUE (meter->isTimerRunning());
        EXPECT_EQ (meter->getTimerInterval(), 50);
        EXPECT_NE (dynamic_cast<juce::SettableTooltipClient*> (meter), nullptr);

        // The bar takes clicks from the start while the needle lets them through until mouse
        // forwarding is switched on; the mouse test below relies on this difference.
        bool intercepts = false, children = false;
        meter->getInterceptsMouseClicks (intercepts, children);
        EXPECT_EQ (intercepts, c.interceptsClicks);

        EXPECT_EQ ((host->*c.create) (nullptr), -1) << "no module control object, no meter";

        const auto controls = container->GetNumControls();
        // Starts at 0 so that the -1 checked below must have come from the call. Joining the
        // thread at once makes it possible to capture the local variables by reference.
        int madeOffThread = 0;
        std::thread ([&] { madeOffThread = (host->*c.create) (&module); }).join();
        EXPECT_EQ (madeOffThread, -1) << "no component is made off the message thread";
        EXPECT_EQ (container->GetNumControls(), controls);

        // A SafePointer turns null when its component is deleted. It is needed because the plain
        // pointer dangles after DeleteSelf(), which is expected to delete at once and to remove
        // the id from the container.
        juce::Component::SafePointer<juce::Component> watch (meter);
        meter->DeleteSelf();
        EXPECT_EQ (watch.getComponent(), nullptr);
        EXPECT_EQ (container->FindControlById (id).get(), nullptr);
    }
}

//==============================================================================
// The level smoothing, tick by tick. Each step optionally sets a level
// through entry 19 (on the message thread), then ticks once and reads the
// shown level; "exact" steps must hit the value bit for bit, the others
// (sums of float steps) within a millionth.

namespace
{
// One step of a ramp. An empty "set" means that no new level arrives and the ramp simply goes on,
// or rests if it has ended.
struct Tick
{
    std::optional<double> set;
    float shown;
    bool exact = false;
};

struct RampCase
{
    const char* name;
    bool needle;
    std::vector<Tick> ticks;
};

const std::vector<RampCase> rampCases = {
    { "bar: a rise shows at the next tick, a fall takes three", false,
      { { 0.2, 0.2f, true }, { 0.9, 0.9f, true },
        { 0.2, 2.0f / 3.0f }, { {}, 13.0f / 30.0f }, { {}, 0.2f, true }, { {}, 0.2f, true } } },
    { "bar: a rise above what is shown cuts a fall short", false,
      { { 0.8, 0.8f, true }, { 0.2, 0.6f }, { 0.7, 0.7f, true }, { {}, 0.7f, true } } },
    { "bar: a level below what is shown ramps from where the fall stands", false,
      { { 0.9, 0.9f, true }, { 0.3, 0.7f }, { 0.1, 0.5f }, { {}, 0.3f }, { {}, 0.1f, true } } },
    { "bar: a rise that stays below what is shown ramps too", false,
      { { 0.9, 0.9f, true }, { 0.0, 0.6f }, { 0.45, 0.55f }, { {}, 0.5f }, { {}, 0.45f, true } } },
    { "bar: levels beyond 0..1 are not clamped", false,
      { { 1.5, 1.5f, true }, { -0.5, 0.8333333f }, { {}, 0.1666667f }, { {}, -0.5f, true } } },
    { "needle: 0 to 1 and back, two ticks each way", true,
      { { 1.0, 0.5f, true }, { {}, 1.0f, true }, { {}, 1.0f, true }, { 0.0, 0.5f, true }, { {}, 0.0f, true } } },
    { "needle: a change mid-ramp ramps from where it stands", true,
      { { 1.0, 0.5f, true }, { 0.0, 0.25f, true }, { {}, 0.0f, true } } },
};
} // namespace

TEST_F (MeterTest, LevelsRampTickByTick)
{
    showShell(); // on screen, where every tick draws the level it shows

    for (const auto& c : rampCases)
    {
        SCOPED_TRACE (c.name);
        // One cast is enough: it gives the conditional expression the base class as its type, and
        // the other branch converts to it.
        OxMeterBase* meter = c.needle ? static_cast<OxMeterBase*> (makeNeedle()) : makeBar();
        ASSERT_NE (meter, nullptr);
        const int id = meter->GetId();

        if (c.needle)
            meter->timerCallback(); // past the first tick, which shows 0

        int tick = 0;

        for (const auto& t : c.ticks)
        {
            SCOPED_TRACE ("tick " + std::to_string (++tick));

            // Called on the message thread, the level is applied at once and needs no drain of the
            // queue, so the tick that follows already works with it.
            if (t.set)
                host->SetControlValue (id, *t.set, false);

            meter->timerCallback();
            const auto shown = meter->GetBallistics().shownLevel;

            if (t.exact)
                EXPECT_EQ (shown, t.shown);
            else
                EXPECT_NEAR (shown, t.shown, 1.0e-6f);

            // On screen, a tick ends with the drawn level caught up with the shown one. The next
            // tick compares against this value to decide what to repaint.
            EXPECT_EQ (meter->GetBallistics().lastShownLevel, shown);
        }

        // The next case starts with a fresh meter at level 0. Reusing this one would begin its
        // first ramp from the level reached here.
        meter->DeleteSelf();
    }
}

TEST_F (MeterTest, TheFallFromPointNineToPointTwoShowsTwoThirdsThenThirteenThirtiethsThenPointTwo)
{
    auto* meter = makeBar();
    ASSERT_NE (meter, nullptr);

    host->SetControlValue (barId, 0.2, false);
    meter->timerCallback();
    host->SetControlValue (barId, 0.9, false);
    meter->timerCallback();
    EXPECT_EQ (meter->GetBallistics().shownLevel, 0.9f) << "a rise shows at the next tick";

    host->SetControlValue (barId, 0.2, false);
    // The ramp is set up when the level arrives, not at the next tick, so the step count and size
    // can be read before any tick has run.
    EXPECT_EQ (meter->GetBallistics().stepsLeft, 3);
    // Compared exactly, so the meter has to compute the step in float and in this form, the
    // difference divided by the number of steps. Multiplying by a third instead could differ in
    // the last bit.
    EXPECT_EQ (meter->GetBallistics().stepSize, (0.2f - 0.9f) / 3.0f);

    // Two steps of (0.2 - 0.9) / 3 from 0.9, then the target itself.
    std::vector<float> shown;

    for (int i = 0; i < 3; ++i)
    {
        meter->timerCallback();
        shown.push_back (meter->GetBallistics().shownLevel);
    }

    EXPECT_NEAR (shown[0], 0.667, 0.0005);
    EXPECT_NEAR (shown[1], 0.433, 0.0005);
    // The two intermediate values are plain float sums and are expected bit for bit. Adding the
    // step a third time might miss 0.2f by a rounding error, which is why the last tick has to set
    // the target itself.
    EXPECT_EQ (shown[0], 0.9f + (0.2f - 0.9f) / 3.0f);
    EXPECT_EQ (shown[1], shown[0] + (0.2f - 0.9f) / 3.0f);
    EXPECT_EQ (shown[2], 0.2f);
}

TEST_F (MeterTest, LevelsWithoutTheDisplayFlagOrNotNumbersOrRepeatedAreIgnored)
{
    auto* bar = makeBar();
    auto* needle = makeNeedle();
    ASSERT_NE (bar, nullptr);
    ASSERT_NE (needle, nullptr);

    for (OxMeterBase* meter : { static_cast<OxMeterBase*> (bar), static_cast<OxMeterBase*> (needle) })
    {
        SCOPED_TRACE (meter == bar ? "bar" : "needle");
        // The second argument is the display flag; with it set the level is accepted. No tick
        // follows, so the ramp towards 0.5 is still open and a restart of it would show in the
        // fields compared below.
        meter->SetValue (0.5, true, false, false);
        // This is a copy, not a reference, so it keeps the state from before the ignored calls.
        const auto before = meter->GetBallistics();
        ASSERT_EQ (before.targetLevel, 0.5f);

        meter->SetValue (0.8, false, true, true);
        meter->SetValue (std::numeric_limits<double>::quiet_NaN(), true, false, false);
        meter->SetValue (std::numeric_limits<double>::infinity(), true, false, false);
        meter->SetValue (-std::numeric_limits<double>::infinity(), true, false, false);
        // A finite double, but too large for a float, so a check for finite input made before the
        // conversion would not be enough to catch it.
        meter->SetValue (1.0e300, true, false, false);
        // The same level again must not start the ramp anew. For the needle that would put off its
        // arrival for as long as the level keeps being repeated.
        meter->SetValue (0.5, true, false, false);

        const auto after = meter->GetBallistics();
        EXPECT_EQ (after.targetLevel, before.targetLevel);
        EXPECT_EQ (after.stepsLeft, before.stepsLeft);
        EXPECT_EQ (after.stepSize, before.stepSize);
        EXPECT_EQ (after.rampLevel, before.rampLevel);
    }

    EXPECT_TRUE (module.Entries().empty()) << "a meter never calls the module for its level";
}

TEST_F (MeterTest, LevelsFromAnotherThreadAreQueuedOnePerMeterAndTheLatestIsApplied)
{
    auto* bar = makeBar();
    ASSERT_NE (bar, nullptr);
    auto& queue = gui->GetUpdateQueue();

    // The levels 0.1 to 1.0 are sent from a thread that is joined before the checks, so all ten
    // calls are over when the pending count is read.
    std::thread ([&]
    {
        for (int i = 1; i <= 10; ++i)
            host->SetControlValue (barId, i / 10.0, false);
    }).join();

    EXPECT_EQ (bar->GetBallistics().targetLevel, 0.0f) << "not yet";
    EXPECT_EQ (queue.GetNumPending(), 1) << "a newer level replaces the pending one";

    // A single drain applies the surviving entry, 1.0. The meter's own tick is still needed
    // afterwards to bring that target to the screen, and one is enough because a bar's rise shows
    // at once.
    queue.timerCallback();
    EXPECT_EQ (bar->GetBallistics().targetLevel, 1.0f);
    bar->timerCallback();
    EXPECT_EQ (bar->GetBallistics().shownLevel, 1.0f);
}

//==============================================================================
// Bar meter repaints: the strip between the old and the new bar end, from
// one pixel beyond the upper end, only when the end moves by a whole pixel.

namespace
{
// An empty "set" sends no level in this step, and an empty "repainted" expects the tick to repaint
// nothing.
struct StripStep
{
    std::optional<double> set;
    std::optional<juce::Rectangle<int>> repainted;
};

struct StripCase
{
    const char* name;
    const char* skin;
    std::vector<StripStep> steps;
};

// Level 0.2 gives a bar of 20 pixels, whose end lies at y = 80. The strip starts one pixel above
// it, at 79, and runs down to the old end at 100, hence a height of 21. Going on to 0.9 puts the
// end at 10, so the strip runs from 9 to the old end at 80, a height of 71. Reversed, the bar
// grows downwards and the extra pixel lies below its longer end: from 20 to 91.
const std::vector<StripCase> stripCases = {
    { "from the bottom", "Bar",
      { { 0.2, juce::Rectangle<int> (0, 79, 20, 21) },   // 0 -> 20 pixels
        { 0.9, juce::Rectangle<int> (0, 9, 20, 71) },    // 20 -> 90
        { 0.2, juce::Rectangle<int> (0, 9, 20, 25) },    // 90 -> 66
        { {}, juce::Rectangle<int> (0, 33, 20, 24) },    // 66 -> 43
        { {}, juce::Rectangle<int> (0, 56, 20, 24) },    // 43 -> 20
        { {}, std::nullopt },                            // resting
        { 0.2, std::nullopt },                           // the same level again
        { 0.205, std::nullopt },                         // 20.5 pixels: the end stays on pixel 20
        { 1.5, juce::Rectangle<int> (0, 0, 20, 80) },    // beyond the top: cut to the meter
        { -1.0, juce::Rectangle<int> (0, 0, 20, 34) } } }, // 102 (cut) -> 66
    { "from the top (signalReversed)", "Bar Reversed",
      { { 0.2, juce::Rectangle<int> (0, 0, 20, 21) },
        { 0.9, juce::Rectangle<int> (0, 20, 20, 71) },
        { 0.2, juce::Rectangle<int> (0, 66, 20, 25) },
        { {}, juce::Rectangle<int> (0, 43, 20, 24) },
        { {}, juce::Rectangle<int> (0, 20, 20, 24) },
        { {}, std::nullopt } } },
};
} // namespace

TEST_F (MeterTest, BarMeterRepaintsOnlyTheStripBetweenTheOldAndTheNewBarEnd)
{
    importSkins();
    showShell();

    for (const auto& c : stripCases)
    {
        SCOPED_TRACE (c.name);
        auto* meter = makeBar();
        ASSERT_NE (meter, nullptr);
        // The skin is set before the recorder is installed, so whatever setting it repaints is not
        // taken for a strip.
        host->SetControlSkin (barId, c.skin);
        ASSERT_TRUE (meter->isShowing());
        auto* recorder = recordRepaints (*meter);

        int step = 0;

        for (const auto& s : c.steps)
        {
            SCOPED_TRACE ("step " + std::to_string (++step));

            if (s.set)
                host->SetControlValue (barId, *s.set, false);

            // Cleared after the level has been set and right before the tick, so the comparison
            // covers what the tick itself repaints.
            recorder->areas.clear();
            recorder->wholeRepaints = 0;
            meter->timerCallback();

            if (s.repainted)
                EXPECT_EQ (texts (recorder->areas), texts ({ *s.repainted }));
            else
                EXPECT_EQ (texts (recorder->areas), texts ({}));

            EXPECT_EQ (recorder->wholeRepaints, 0);
        }

        meter->DeleteSelf();
    }
}

TEST_F (MeterTest, BarStripGeometryCutsLevelsFarBeyondTheMeterWithoutOverflow)
{
    // ChangedStrip and BarLength are static and work on plain numbers, so extreme levels can be
    // tried without a meter and without waiting for a ramp.
    struct Case
    {
        float last, shown;
        bool reversed;
        juce::Rectangle<int> expected;
    };

    // Levels far outside are cut a little beyond the meter before they become pixels: the strip
    // from -3 to 102 follows from bar ends at -2 and 102 plus the one extra pixel on top. Two
    // levels that are both cut at the same end give no strip. A level that is not a number counts
    // as an empty bar, so 0.5 to NaN repaints from 49 down to 100.
    const Case cases[] = {
        { 0.0f, 0.2f, false, { 0, 79, 20, 21 } },
        { 0.2f, 0.0f, true, { 0, 0, 20, 21 } },
        { 0.2f, 0.201f, false, {} },                      // 20.1 pixels: same pixel
        { 3.0e38f, 1.0e38f, false, {} },                  // both far above: no strip
        { -3.0e38f, 3.0e38f, false, { 0, -3, 20, 105 } }, // the whole meter and a pixel or two beyond
        { 0.5f, std::numeric_limits<float>::quiet_NaN(), false, { 0, 49, 20, 51 } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.last) + " -> " + juce::String (c.shown));
        EXPECT_EQ (text (OxVUMeter::ChangedStrip (20, 100, c.last, c.shown, c.reversed)), text (c.expected));
    }

    // Here the length is cut at the height itself, unlike in the strip. For negative levels the
    // test asks only for a length of zero or less, since no part of the signal is drawn then.
    EXPECT_EQ (OxVUMeter::BarLength (100, 0.5f), 50);
    EXPECT_EQ (OxVUMeter::BarLength (100, 1.0e30f), 100);
    EXPECT_LE (OxVUMeter::BarLength (100, -1.0e30f), 0);
}

TEST_F (MeterTest, AHiddenBarMeterRepaintsNothingAndShowsItsLevelWhenShown)
{
    importSkins();
    showShell();
    auto* meter = makeBar();
    ASSERT_NE (meter, nullptr);
    host->SetControlSkin (barId, "Bar");
    auto* recorder = recordRepaints (*meter);

    // Hidden after the recorder is in place, so the tick below runs with the recorder listening.
    // The ramp must still advance, otherwise the meter would come back with an old level.
    meter->setVisible (false);
    host->SetControlValue (barId, 0.5, false);
    meter->timerCallback();
    EXPECT_TRUE (recorder->areas.empty());
    EXPECT_EQ (meter->GetBallistics().shownLevel, 0.5f) << "taken into the ramp";

    // This deletes the recorder, whose paint() draws nothing, so that JUCE paints the meter
    // normally again. The recorder pointer must not be used after this line.
    meter->setCachedComponentImage (nullptr);
    meter->setVisible (true);
    const auto image = paint (*meter);
    // Level 0.5 lights the lower 50 rows, 50 to 99. Row 49 is therefore the last one of the
    // background and row 50 the first of the signal.
    EXPECT_TRUE (isColour (image.getPixelAt (10, 49), baseColour));
    EXPECT_TRUE (isColour (image.getPixelAt (10, 50), signalColour));
}

//==============================================================================
TEST_F (MeterTest, BarSkinShowsTheBackgroundAndAGrowingPartOfTheSignal)
{
    importSkins();

    struct Case
    {
        const char* skin;
        double level;
        int firstSignalRow, lastSignalRow; // -1: no signal row
    };

    // The first lit row is 100 minus the bar length: 0.25 gives 25 pixels, so rows 75 to 99.
    // Reversed, the same 25 pixels are rows 0 to 24. A level of 0.004 comes to 0.4 pixels, which
    // is cut to none.
    const Case cases[] = {
        { "Bar", 0.5, 50, 99 },
        { "Bar", 0.25, 75, 99 },
        { "Bar", 1.0, 0, 99 },
        { "Bar", 1.5, 0, 99 },       // beyond 1: the whole bar
        { "Bar", -0.5, -1, -1 },     // below 0: none of it
        { "Bar", 0.004, -1, -1 },    // less than a pixel
        { "Bar Reversed", 0.5, 0, 49 },
        { "Bar Reversed", 0.25, 0, 24 },
        { "Bar Reversed", 1.5, 0, 99 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.skin) + " at " + juce::String (c.level));
        auto* meter = makeBar();
        ASSERT_NE (meter, nullptr);
        host->SetControlSkin (barId, c.skin);
        EXPECT_EQ (meter->IsSignalReversed(), juce::String (c.skin) == "Bar Reversed");
        EXPECT_TRUE (meter->GetBackImages().GetCacheScaledImages());
        EXPECT_TRUE (meter->GetSignalImages().GetCacheScaledImages());

        host->SetControlValue (barId, c.level, false);

        // A rise needs one tick, but the case of -0.5 is a fall from 0 and needs three. The fourth
        // tick shows that a finished ramp stays where it is.
        for (int i = 0; i < 4; ++i)
            meter->timerCallback();

        const auto image = paint (*meter);
        int mismatches = 0;

        for (int y = 0; y < meterHeight; ++y)
        {
            // A case without signal rows has -1 as its first row, which makes this false for the
            // whole height.
            const bool lit = c.firstSignalRow >= 0 && y >= c.firstSignalRow && y <= c.lastSignalRow;

            // Looking at both edges and the middle catches a signal picture drawn too narrow or
            // shifted sideways. Mismatches are counted so that a failing case reports one number
            // and not up to 300 lines.
            for (int x : { 0, meterWidth / 2, meterWidth - 1 })
                if (! isColour (image.getPixelAt (x, y), lit ? signalColour : baseColour))
                    ++mismatches;
        }

        EXPECT_EQ (mismatches, 0);
        meter->DeleteSelf();
    }
}

//==============================================================================
TEST_F (MeterTest, NeedleSkinReadsAnglesColourAndBorderWithMissingPropertiesAsZero)
{
    // The factor is deliberately checked against 3.14 and not against a more exact pi. A better
    // value would shift the angles and, through the integer parts taken later, could move the
    // needle's tip by a pixel.
    EXPECT_EQ (bitsOf (OxAnalogVUMeter::degreesToRadians), 0x3C8EE7A7u) << "3.14 / 180 as a float";
    EXPECT_EQ (bitsOf (OxAnalogVUMeter::degreesToRadians), bitsOf (3.14f / 180.0f));
    // A skin angle has 90 degrees taken off before it is converted. So 0 in a skin points straight
    // up, 90 points to the right, and -45 becomes -135 degrees, the upper left.
    EXPECT_EQ (OxAnalogVUMeter::SkinAngle (90), 0.0f);
    EXPECT_EQ (OxAnalogVUMeter::SkinAngle (0), -90.0f * 0.017444445f);
    EXPECT_EQ (OxAnalogVUMeter::SkinAngle (-45), -135.0f * 0.017444445f);
    // Taking 90 off the smallest int does not fit in an int. The angle is expected to come out as
    // a finite number even for such a skin.
    EXPECT_TRUE (std::isfinite (OxAnalogVUMeter::SkinAngle (std::numeric_limits<int>::min())));

    struct ColourCase
    {
        const char* text;
        juce::uint32 argb;
    };

    // Hexadecimal digits are read from left to right and the last eight make up the ARGB value. Of
    // "12345678ab" the digits 1 and 2 drop out, leaving 345678ab. With six digits the alpha byte
    // stays 0, so "ff0000" is an invisible red and not an opaque one.
    const ColourCase colours[] = {
        { "ffffff00", 0xffffff00u },
        { "#FF00ff80", 0xff00ff80u },
        { "ff0000", 0x00ff0000u },       // six digits: fully transparent
        { "12345678ab", 0x345678abu },   // the last eight digits count
        { "ff-00 ff.00 zz", 0xff00ff00u }, // other characters are skipped
        { "", 0u },
        { "xyz!", 0u },
    };

    for (const auto& c : colours)
        EXPECT_EQ (OxAnalogVUMeter::ParseColour (c.text), c.argb) << c.text;

    // Through a skin, and a skin without the section.
    importSkins();
    auto* meter = makeNeedle();
    ASSERT_NE (meter, nullptr);
    host->SetControlSkin (needleId, "Needle");
    EXPECT_EQ (meter->GetStartAngle(), OxAnalogVUMeter::SkinAngle (-45));
    EXPECT_EQ (meter->GetEndAngle(), OxAnalogVUMeter::SkinAngle (45));
    EXPECT_EQ (meter->GetNeedleColour(), 0xffffff00u);
    EXPECT_EQ (meter->GetBorderSize(), 2);
    // Differs from the bar meter, whose two picture sets are checked above to have this switched
    // on.
    EXPECT_FALSE (meter->GetBackImages().GetCacheScaledImages());
    EXPECT_TRUE (meter->GetBackImages().IsLoaded());

    // Changing from "Needle" to "Bare" shows that the values of the previous skin do not linger. A
    // missing angle counts as 0 in the skin's own scale, so both angles become SkinAngle (0),
    // which is straight up and not the angle 0.
    host->SetControlSkin (needleId, "Bare");
    EXPECT_EQ (meter->GetStartAngle(), OxAnalogVUMeter::SkinAngle (0));
    EXPECT_EQ (meter->GetEndAngle(), OxAnalogVUMeter::SkinAngle (0));
    EXPECT_EQ (meter->GetNeedleColour(), 0u);
    EXPECT_EQ (meter->GetBorderSize(), 0);
}

TEST_F (MeterTest, NeedleEndsForLevelsZeroHalfAndOneFollowTheSkinAngles)
{
    // -45 to 45 degrees on a 100-pixel meter: the pivot at (50, 120), 0.2
    // heights below the bottom edge; the needle 100 pixels long (the integer
    // parts of its projections), so it sweeps from upper left to upper right.
    const auto pivot = OxAnalogVUMeter::NeedlePivot (100, 100);
    EXPECT_EQ (pivot.x, 50.0f);
    // Written as the product and not as 120, because 1.2f is not exactly 1.2 and the float result
    // may lie a hair beside 120.
    EXPECT_EQ (pivot.y, 1.2f * 100.0f);

    const float start = OxAnalogVUMeter::SkinAngle (-45), end = OxAnalogVUMeter::SkinAngle (45);

    struct Case
    {
        float level;
        int x, y;
    };

    // cos and sin times 100: (-70.63, -70.80), (0.08, -99.99997), (70.74, -70.68).
    const Case cases[] = { { 0.0f, -20, 50 }, { 0.5f, 50, 21 }, { 1.0f, 120, 50 } };

    // The angle is interpolated between the two skin angles and the projections are cut towards
    // zero. At level 0.5 the vertical part is -99.99997, which becomes -99, so the tip lies at 21
    // and not at 20. The sideways part 0.08 becomes 0 and leaves x at 50.
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.level);
        const auto tip = OxAnalogVUMeter::NeedleTip (100, 100, start + (end - start) * c.level);
        EXPECT_EQ (tip.x, (float) c.x);
        EXPECT_EQ (tip.y, (float) (c.y - 120) + pivot.y);
    }

    // The same through a meter, on screen.
    importSkins();
    showShell();
    auto* meter = makeNeedle();
    ASSERT_NE (meter, nullptr);
    host->SetControlSkin (needleId, "Needle");
    meter->timerCallback();

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.level);
        // Two ticks follow each level because the needle ramps in two steps. For level 0 nothing
        // changes, and the needle stays where the first tick left it.
        host->SetControlValue (needleId, c.level, false);
        meter->timerCallback();
        meter->timerCallback();
        EXPECT_EQ (meter->GetBallistics().shownLevel, c.level);
        // Cast to int because the pivot's small float remainder is carried into the tip, so the
        // coordinates need not be whole numbers.
        EXPECT_EQ ((int) meter->GetNeedleTip().x, c.x);
        EXPECT_EQ ((int) meter->GetNeedleTip().y, c.y);
    }
}

TEST_F (MeterTest, NeedleIsDrawnInItsColourInsideTheBorderOverTheFace)
{
    importSkins();
    showShell();
    auto* meter = makeNeedle();
    ASSERT_NE (meter, nullptr);
    host->SetControlSkin (needleId, "Needle");
    host->SetControlValue (needleId, 0.5, false);
    meter->timerCallback();
    meter->timerCallback();
    // The picture checks below assume this tip. Stopping here separates an error in the geometry
    // from one in the drawing.
    ASSERT_EQ ((int) meter->GetNeedleTip().y, 21);

    const auto image = paint (*meter);

    // Straight up from (50, 120) to (50, 21), 2 pixels thick, clipped 2 pixels inside the edges.
    EXPECT_TRUE (isColour (image.getPixelAt (50, 60), needleColour));
    EXPECT_TRUE (isColour (image.getPixelAt (49, 60), needleColour));
    EXPECT_TRUE (isColour (image.getPixelAt (50, 25), needleColour));
    EXPECT_TRUE (isColour (image.getPixelAt (50, 97), needleColour));
    EXPECT_TRUE (isColour (image.getPixelAt (50, 10), faceColour)) << "beyond the tip";
    EXPECT_TRUE (isColour (image.getPixelAt (50, 98), faceColour)) << "inside the border";
    EXPECT_TRUE (isColour (image.getPixelAt (30, 60), faceColour));
    EXPECT_TRUE (isColour (image.getPixelAt (70, 60), faceColour));
}

TEST_F (MeterTest, NeedleRepaintsTheBoxesOfTheOldAndTheNewNeedle)
{
    importSkins();
    showShell();
    auto* meter = makeNeedle();
    ASSERT_NE (meter, nullptr);
    // Installed before the skin this time, because the repaint caused by loading the skin is
    // itself under test.
    auto* recorder = recordRepaints (*meter);

    // Loading the skin computes the level-0 needle at once: from the needle
    // of the skin-less angle 0, (50, 120)-(150, 120) (sideways to the right),
    // to (-20, 50)-(50, 120); the two boxes grown by 2, cut to the meter.
    host->SetControlSkin (needleId, "Needle");
    // The two boxes together span x from -20 to 150 and y from 50 to 120. Grown by 2, y starts at
    // 48, and cutting to the 100 x 100 meter leaves a width of 100 and a height of 52.
    EXPECT_EQ (texts (recorder->areas), texts ({ { 0, 48, 100, 52 } }));

    struct Step
    {
        std::optional<double> set;
        std::optional<juce::Rectangle<int>> repainted;
    };

    // The first tick towards 1.0 shows 0.5, so the needle goes from the upper left to straight up.
    // The union, x from -20 to 50 and y from 21 to 120, grows to -22..52 and 19..122 and is cut to
    // 0..52 and 19..100. The second tick does the same on the right-hand side.
    const Step steps[] = {
        { {}, std::nullopt },                              // level 0, drawn already
        { 1.0, juce::Rectangle<int> (0, 19, 52, 81) },     // to straight up: (-20, 21)-(50, 120) grown
        { {}, juce::Rectangle<int> (48, 19, 52, 81) },     // to the right: (50, 21)-(120, 120) grown
        { {}, std::nullopt },                              // resting
        { 1.0, std::nullopt },                             // the same level again
    };

    int step = 0;

    for (const auto& s : steps)
    {
        SCOPED_TRACE ("step " + std::to_string (++step));

        if (s.set)
            host->SetControlValue (needleId, *s.set, false);

        recorder->areas.clear();
        meter->timerCallback();

        if (s.repainted)
            EXPECT_EQ (texts (recorder->areas), texts ({ *s.repainted }));
        else
            EXPECT_EQ (texts (recorder->areas), texts ({}));
    }
}

TEST_F (MeterTest, NeedleRepaintAreaHoldsBothNeedlesEvenWhenOneIsStraight)
{
    struct Case
    {
        const char* name;
        juce::Rectangle<int> oldBox, newBox;
        int thickness;
        juce::Rectangle<int> expected;
    };

    // A needle pointing straight up has a box of width 0, which JUCE counts as empty and leaves
    // out of a union, so the area has to be put together from the edges. The margin is half the
    // thickness plus a pixel: 6 gives 4, so x from 0 to 120 becomes -4 to 124. A box with neither
    // width nor height stands for no needle and must not pull the area towards its position.
    const Case cases[] = {
        { "two slanted needles", { 0, 50, 50, 70 }, { 50, 50, 70, 70 }, 2, { -2, 48, 124, 74 } },
        { "from straight up", { 50, 21, 0, 99 }, { 50, 50, 70, 70 }, 2, { 48, 19, 74, 103 } },
        { "to straight up", { -20, 50, 70, 70 }, { 50, 21, 0, 99 }, 1, { -22, 19, 74, 103 } },
        { "from a point (no needle yet)", { 0, 0, 0, 0 }, { 50, 50, 70, 70 }, 2, { 48, 48, 74, 74 } },
        { "a thick needle gets half its thickness and a pixel", { 0, 50, 50, 70 }, { 50, 50, 70, 70 }, 6, { -4, 46, 128, 78 } },
        { "no needle at all", { 0, 0, 0, 0 }, { 10, 10, 0, 0 }, 2, {} },
    };

    for (const auto& c : cases)
        EXPECT_EQ (text (OxAnalogVUMeter::NeedleRepaintArea (c.oldBox, c.newBox, c.thickness)), text (c.expected)) << c.name;

    // The second point lies to the left of and above the first, so the box has to sort the
    // coordinates. The tiny float remainders must not enlarge it by a pixel.
    EXPECT_EQ (text (OxAnalogVUMeter::NeedleBox ({ 50.0f, 120.000008f }, { -20.0f, 50.000008f })),
               text ({ -20, 50, 70, 70 }));
}

TEST_F (MeterTest, ALevelSetWhileTheNeedleMeterIsHiddenIsDrawnByTheFirstTickOnScreen)
{
    importSkins();
    showShell();
    auto* meter = makeNeedle();
    ASSERT_NE (meter, nullptr);
    host->SetControlSkin (needleId, "Needle");
    meter->timerCallback();
    ASSERT_EQ ((int) meter->GetNeedleTip().x, -20);

    meter->setVisible (false);
    host->SetControlValue (needleId, 1.0, false);

    // The ramp is over after two ticks, so the meter has been resting at 1.0 for a while when it
    // is shown again.
    for (int i = 0; i < 4; ++i)
        meter->timerCallback();

    EXPECT_EQ (meter->GetBallistics().shownLevel, 1.0f) << "taken into the ramp";
    EXPECT_EQ ((int) meter->GetNeedleTip().x, -20) << "not computed while hidden";

    meter->setVisible (true);
    // Installed after setVisible(), so the repaint that comes with showing the meter is not
    // recorded and the areas checked below stem from the tick.
    auto* recorder = recordRepaints (*meter);
    // The ramp has nothing left to do here. The tick must therefore go by the difference between
    // the shown level and the last drawn one; if it went by the ramp's movement, the needle would
    // stay at 0 on screen.
    meter->timerCallback();
    EXPECT_EQ ((int) meter->GetNeedleTip().x, 120);
    EXPECT_EQ ((int) meter->GetNeedleTip().y, 50);
    EXPECT_FALSE (recorder->areas.empty());
}

TEST_F (MeterTest, ResizingTheNeedleMeterRecomputesTheNeedleAtOnce)
{
    importSkins();
    showShell();
    auto* meter = makeNeedle();
    ASSERT_NE (meter, nullptr);
    host->SetControlSkin (needleId, "Needle");
    host->SetControlValue (needleId, 0.5, false);
    meter->timerCallback();
    meter->timerCallback();
    ASSERT_EQ ((int) meter->GetNeedleTip().y, 21);

    // No tick follows, so the new tip has to come from the resize itself. Otherwise the needle
    // would keep the geometry of the old size, and a resting level would give no later reason to
    // correct it.
    meter->setSize (200, 50);
    // Pivot (100, 60), length 50: straight up ends at y = 60 - 49 (integer part of -49.99998).
    EXPECT_EQ (meter->GetNeedleTip().x, 100.0f);
    EXPECT_EQ ((int) meter->GetNeedleTip().y, 11);
}

//==============================================================================
TEST_F (MeterTest, MouseEventsReachTheModuleOnlyWhileForwardingIsOnAndTheMeterIsEnabled)
{
    for (bool needle : { false, true })
    {
        SCOPED_TRACE (needle ? "needle" : "bar");
        // The recording module is shared by both rounds, so the calls of the bar are dropped
        // before the needle starts.
        module.Clear();
        OxMeterBase* meter = needle ? static_cast<OxMeterBase*> (makeNeedle()) : makeBar();
        ASSERT_NE (meter, nullptr);
        const int id = meter->GetId();
        FakeMouse mouse (*meter);

        mouse.move ({ 5.0f, 6.0f });
        mouse.click ({ 5.0f, 6.0f });
        EXPECT_TRUE (module.Entries().empty()) << "forwarding is off";

        host->SetControlMouseForwarding (id, true);
        // This matters for the needle, which lets clicks through when it is made. Without the
        // change the forwarded events would not reach it in a real window.
        bool intercepts = false, children = false;
        meter->getInterceptsMouseClicks (intercepts, children);
        EXPECT_TRUE (intercepts) << "clicks reach the meter once forwarding is on";

        mouse.move ({ 5.0f, 6.0f });
        mouse.press ({ 5.0f, 6.0f });
        mouse.dragTo ({ 7.0f, 8.0f });
        mouse.release ({ 7.0f, 8.0f });
        mouse.doubleClick ({ 3.0f, 4.0f });
        mouse.exit ({ 30.0f, 40.0f });

        const auto entries = module.Entries();
        // In order of the events above: the move gives 35, the press 37, the drag 35 again and the
        // release 38. The double click adds two pairs of 37 and 38 followed by 41, and the exit
        // ends with 36. Drags arrive under the same entry as moves.
        EXPECT_EQ (entries, (std::vector<int> { 35, 37, 35, 38, 37, 38, 37, 38, 41, 36 }));
        const auto calls = module.Calls();
        ASSERT_FALSE (calls.empty());
        // Positions are passed relative to the meter, as whole pixels.
        EXPECT_EQ (calls[0].x, 5);
        EXPECT_EQ (calls[0].y, 6);

        module.Clear();
        meter->setEnabled (false);
        mouse.move ({ 5.0f, 6.0f });
        mouse.dragTo ({ 7.0f, 8.0f });
        mouse.exit ({ 30.0f, 40.0f });
        EXPECT_TRUE (module.Entries().empty()) << "a disabled meter forwards no moves";

        meter->DeleteSelf();
    }
}

//==============================================================================
TEST_F (MeterTest, MetersFedFromAnAudioThreadEveryBlockNeitherAllocateNorFloodTheQueue)
{
    if (! ScopedAllocationCount::isAvailable())
        GTEST_SKIP() << "sanitizer build: malloc is the sanitizer's";

    auto* bar = makeBar();
    auto* needle = makeNeedle();
    ASSERT_NE (bar, nullptr);
    ASSERT_NE (needle, nullptr);
    showShell();
    // The helpers stopped these timers. This test needs them running, along with the queue's,
    // because real concurrency between the two threads is the point here.
    bar->startTimer (MeterBallistics::tickIntervalMs);
    needle->startTimer (MeterBallistics::tickIntervalMs);
    auto& queue = gui->GetUpdateQueue();
    queue.startTimer (ThreadSafeBrenmarkComponentManager::intervalMs);

    constexpr int blocks = 20000;
    // A sine between 0 and 1 that changes from block to block, so the calls are not cut short as
    // repeated levels. The needle gets the mirrored value, so the two meters move in opposite
    // directions.
    const auto levelOf = [] (int block) { return 0.5 + 0.5 * std::sin (block * 0.01); };

    std::atomic<bool> finished { false };
    // These three are plain variables written by the audio thread. They may be read only after
    // join(), which makes its writes visible here; the atomic flag is what the message thread may
    // look at earlier.
    long allocations = 0, frees = 0;
    int mostPending = 0;

    std::thread audio ([&]
    {
        for (int block = 0; block < blocks; ++block)
        {
            {
                // The inner scope holds just the two calls under test, so that reading the queue
                // and yielding are not counted with them.
                ScopedAllocationCount count;
                host->SetControlValue (barId, levelOf (block), false);
                host->SetControlValue (needleId, 1.0 - levelOf (block), false);
                allocations += count.allocations();
                frees += count.frees();
            }

            mostPending = juce::jmax (mostPending, queue.GetNumPending());

            // Gives the message thread regular chances to run, so that draining and sending
            // overlap even on a machine with few cores.
            if (block % 64 == 0)
                std::this_thread::yield();
        }

        finished = true;
    });

    // The message thread drains the queue and ticks the meters meanwhile.
    EXPECT_TRUE (pumpMessagesUntil ([&] { return finished.load(); }, 60000));
    audio.join();

    EXPECT_EQ (allocations, 0);
    EXPECT_EQ (frees, 0);
    EXPECT_LE (mostPending, 2) << "one pending level per meter";

    // The meters keep their levels as float, so the expected values are rounded the same way
    // before they are compared.
    const auto lastBar = (float) levelOf (blocks - 1), lastNeedle = (float) (1.0 - levelOf (blocks - 1));
    // The last levels may still be pending when the thread ends, and a fall takes further ticks,
    // so messages are pumped on until both meters arrive. Exact equality is reachable because a
    // ramp finishes on its target.
    EXPECT_TRUE (pumpMessagesUntil ([&]
    {
        return bar->GetBallistics().shownLevel == lastBar && needle->GetBallistics().shownLevel == lastNeedle;
    }));
}
