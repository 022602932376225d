// The knob: its host block (entries 34 to 45), value mapping and snapping,
// the value path to the module, the host automation parameter and the value
// bubble, undo steps of drags, the knob styles, the mouse and the ring.
//
// Knobs are made through the host object of a real processor and bound to a
// module control object that records what reaches it; mouse events are
// delivered to the knob's own handlers as JUCE's mouse source would.

#include "support/SkinFixtures.h"
#include "core/AutoParameter.h"
#include "core/container/OxContainer.h"
#include "core/module/OxHost.h"
#include "core/OxCore.h"
#include "core/OxPrefs.h"
#include "editor/GuiManager.h"
#include "skin/ResourceManager.h"
#include "support/AllocationCounter.h"
#include "support/ProcessorFactory.h"
#include "support/TempHome.h"
#include "support/TestControl.h"
#include "support/TestHelpers.h"
#include "support/WidgetTesting.h"
#include "widgets/OxKnob.h"

#include <gtest/gtest.h>

#include <cmath>
#include <thread>
#include <vector>

using namespace halden::test;

namespace
{
using halden::test::toBinary;
using halden::test::resource;
using halden::test::imageSection;

const juce::ModifierKeys leftButton = FakeMouse::leftButton;
// The middle of the 100-pixel knob that makeKnob() sets up. Drags start here so that their
// expected values are simple fractions of the 250-pixel drag extent: 25 pixels up adds 0.1 of the
// travel, 125 pixels adds 0.5.
const juce::Point<float> centre (50.0f, 50.0f);


//==============================================================================
// Ring art: solid pictures as module resources, a "dial-ring" skin naming them.

const juce::Uuid ringSkinId ("d1a10000000000000000000000000001");
const juce::Uuid ringOffId ("d1a10000000000000000000000000002");
const juce::Uuid ringOnId ("d1a10000000000000000000000000003");
const juce::Uuid knobSkinId ("d1a10000000000000000000000000004");
const juce::Uuid knobBackId ("d1a10000000000000000000000000005");
// importRing() enters this id in the "dial-ring" table but adds no resource for it, which gives
// the tests a name that is found and a skin that then fails to load.
const juce::Uuid missingSkinId ("d1a100000000000000000000000000ff");

// Pure blue, red and green. Two of them differ by 255 in two channels, so the tolerance of 30 in
// isColour() cannot take one for another.
const juce::Colour unlitColour (0xff0000ff);
const juce::Colour litColour (0xffff0000);
const juce::Colour backColour (0xff00ff00);

// Returns the encoded PNG bytes, not the image. The picture has one colour throughout, so a pixel
// read back from a painted knob tells which picture was drawn there, however that picture was
// scaled or cropped.
juce::MemoryBlock solidPng (int size, juce::Colour colour)
{
    juce::Image image (juce::Image::ARGB, size, size, true);
    image.clear (image.getBounds(), colour);
    juce::MemoryOutputStream out;
    juce::PNGImageFormat().writeImageToStream (image, out);
    return out.getMemoryBlock();
}

// Builds a skin tree whose sections point to pictures by resource id, so the pictures have to be
// imported as resources of their own. The extra properties are set after ID and Name, and an entry
// with one of those two names would replace it.
juce::ValueTree skinTree (const juce::Uuid& id, std::initializer_list<std::pair<const char*, juce::Uuid>> images,
                          const juce::NamedValueSet& properties = {})
{
    juce::ValueTree skin ("skin");
    skin.setProperty ("ID", id.toString(), nullptr);
    skin.setProperty ("Name", "test skin", nullptr);

    for (const auto& property : properties)
        skin.setProperty (property.name, property.value, nullptr);

    juce::ValueTree sections ("Sections");

    for (const auto& [name, image] : images)
        sections.appendChild (imageSection (name, image), nullptr);

    skin.appendChild (sections, nullptr);
    return skin;
}

juce::NamedValueSet ringProperties (double ringWidth, bool panlikeRing)
{
    juce::NamedValueSet properties;
    properties.set ("dialSize", ringWidth);
    properties.set ("panlike", panlikeRing);
    return properties;
}

/** The point at an angle (radians clockwise from twelve o'clock) and radius
    around the centre of a 100-pixel knob. */
juce::Point<int> pointAt (double angle, double radius = 35.0)
{
    // Zero is at the top and angles grow clockwise, so the sine goes to x and the cosine is
    // subtracted from y, which grows downwards: a quarter turn gives (85, 50). The default radius
    // of 35 shows ring art only on a knob without back art; with a ring 10 pixels wide, loaded
    // back art already covers (15, 50), which is 35 pixels from the centre.
    return { juce::roundToInt (50.0 + radius * std::sin (angle)), juce::roundToInt (50.0 - radius * std::cos (angle)) };
}

// The channel getters return bytes, which are promoted to int before the subtraction, so the
// differences can be negative and need the absolute value. The alpha test rejects pixels nothing
// was painted on, whatever their colour channels hold.
bool isColour (juce::Colour pixel, juce::Colour expected)
{
    return std::abs (pixel.getRed() - expected.getRed()) < 30 && std::abs (pixel.getGreen() - expected.getGreen()) < 30
        && std::abs (pixel.getBlue() - expected.getBlue()) < 30 && pixel.getAlpha() > 220;
}

// Scans the whole picture, which lets a test state that a colour appears nowhere; reading a few
// chosen points could miss a thin arc.
int countPixels (const juce::Image& image, juce::Colour colour)
{
    int count = 0;

    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            if (isColour (image.getPixelAt (x, y), colour))
                ++count;

    return count;
}

// The knob's default travel (JUCE's rotary angles): 1.2 pi to 2.8 pi.
constexpr double travelStart = juce::MathConstants<double>::pi * 1.2;
constexpr double travelSpan = juce::MathConstants<double>::pi * 1.6;

double angleOf (double position)
{
    return travelStart + travelSpan * position;
}

//==============================================================================
class KnobTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        processor = makeProcessor();
        core = processor->GetCore();
        ASSERT_TRUE (core->CreateHost (8));
        host = core->GetHost();
        container = core->GetContainer();
        gui = core->GetGuiManager();
        prefs = OxPrefs::getInstance();
        // With the timer stopped, a queued display update waits until the test itself calls
        // timerCallback(). That lets a test look at the state between a module receiving a value
        // and the knob showing it, without depending on timing.
        gui->GetUpdateQueue().stopTimer(); // drained by hand

        // The braces fill SavedPrefs by position, so this list must keep the order of the fields
        // in that struct. Four of them are bools, and swapping two would compile and then restore
        // the wrong preferences in TearDown().
        saved = { prefs->KnobStyle, prefs->AddUndoForControls, prefs->DoubleClickToEdit,
                  prefs->bMouseWheelingOverControlsAdjustsValue, prefs->bShowTooltipsWhenAdjustingAControl };
        // Style 0 makes the knob turn by vertical drags, which most drag tests here assume. A knob
        // reads the preference when it is made, so this has to come before a test calls
        // makeKnob().
        prefs->KnobStyle = 0;
    }

    void TearDown() override
    {
        // Only tests that call showShell() have put the editor on the desktop. Its window is taken
        // down here, while the processor still exists, because the fixture's members are destroyed
        // after TearDown() returns.
        if (gui->isOnDesktop())
            gui->removeFromDesktop();

        prefs->KnobStyle = saved.knobStyle;
        prefs->AddUndoForControls = saved.undo;
        prefs->DoubleClickToEdit = saved.doubleClickToEdit;
        prefs->bMouseWheelingOverControlsAdjustsValue = saved.wheel;
        prefs->bShowTooltipsWhenAdjustingAControl = saved.tooltips;
    }

    // The cast gives null both for an id that is not registered and for a control of another kind.
    // The pointer does not own the knob and must not be used after DeleteSelf().
    OxKnob* knobWithId (int id) { return dynamic_cast<OxKnob*> (container->FindControlById (id).get()); }

    /** A knob made through entry 34, 100 pixels square at the container's origin. */
    OxKnob* makeKnob (double min = 0.0, double max = 1.0, double defaultValue = 0.0)
    {
        // knobId names the latest knob made through this helper, and a second call overwrites it.
        // Knobs made here all report to the same recording module, so a test with several of them
        // cannot tell from the record which one sent a value.
        knobId = host->CreateKnob (&module, min, max, defaultValue);
        auto* knob = knobWithId (knobId);

        // pointAt(), centre and the ring widths in the paint tests are worked out for this size,
        // so changing it means changing those numbers too.
        if (knob != nullptr)
            knob->setBounds (0, 0, 100, 100);

        return knob;
    }

    /** The values and gesture-start flags module entry 8 received. */
    std::vector<std::pair<double, bool>> moduleValues() const
    {
        // Filters the module's record down to entry 8 and keeps the order of arrival. The third
        // flag becomes the second half of the pair, so tests can count value changes and see which
        // of them opened a gesture, even when mouse entries are recorded between them.
        std::vector<std::pair<double, bool>> values;

        for (const auto& call : module.Calls())
            if (call.entry == 8)
                values.push_back ({ call.value, call.flags[2] });

        return values;
    }

    /** Shows the editor shell in a window of its own, so its controls are on screen. */
    void showShell()
    {
        gui->setBounds (0, 0, 800, 600);
        gui->addToDesktop (juce::ComponentPeer::windowIsTemporary);
        gui->setVisible (true);
    }

    // Loads two skins and their three pictures: a ring skin with blue unlit and red lit art and a
    // ring width of 10, and a knob skin with only a green back. The lookup entries then give the
    // ring skin the name "Blue Red", which SetKnobRingSkin() takes.
    void importRing()
    {
        juce::ValueTree resources ("resources");
        resources.appendChild (resource (ringOffId, 1, solidPng (100, unlitColour)), nullptr);
        resources.appendChild (resource (ringOnId, 1, solidPng (100, litColour)), nullptr);
        resources.appendChild (resource (knobBackId, 1, solidPng (100, backColour)), nullptr);
        resources.appendChild (resource (ringSkinId, 4, toBinary (skinTree (ringSkinId, { { "dialOff", ringOffId },
                                                                                          { "dialOn", ringOnId } },
                                                                            ringProperties (10.0, false)))),
                               nullptr);
        resources.appendChild (resource (knobSkinId, 4, toBinary (skinTree (knobSkinId, { { "knobBack", knobBackId } }))),
                               nullptr);
        container->ImportResources (resources);
        container->AddLookupEntry (ringSkinId.toString(), "Blue Red", "dial-ring");
        container->AddLookupEntry (missingSkinId.toString(), "Gone", "dial-ring");
    }

    // The scale of 1 makes one image pixel equal one component pixel, so the tests can use knob
    // coordinates directly. A snapshot needs no window, so most paint tests never call
    // showShell().
    juce::Image paint (OxKnob& knob) { return knob.createComponentSnapshot (knob.getLocalBounds(), true, 1.0f); }

    // SetUp() fills this by position; a new field needs its value added at the same place in that
    // list and a line in TearDown() to put it back.
    struct SavedPrefs
    {
        int knobStyle;
        bool undo, doubleClickToEdit, wheel, tooltips;
    };

    // Members are destroyed in reverse order of declaration. The processor therefore goes before
    // the module control its knobs point to, and the temporary home goes last. The raw pointers
    // below the processor are borrowed from its core and must not be deleted here.
    TempHome home;
    RecordingModuleControl module { "cutoff", "Cutoff" };
    std::unique_ptr<OxpluginAudioProcessor> processor;
    OxCore* core = nullptr;
    OxHost* host = nullptr;
    OxContainer* container = nullptr;
    GuiManager* gui = nullptr;
    OxPrefs* prefs = nullptr;
    SavedPrefs saved {};
    int knobId = -1;
};
} // namespace

//==============================================================================
TEST_F (KnobTest, CreateBindsTheModuleControlRegistersAndShowsTheKnobAtItsDefault)
{
    auto* knob = makeKnob (0.0, 10.0, 2.5);
    ASSERT_NE (knob, nullptr);

    EXPECT_EQ (knob->GetId(), knobId);
    EXPECT_EQ (knob->GetModuleControl(), &module);
    EXPECT_EQ (knob->GetName(), "cutoff");
    EXPECT_EQ (knob->getName(), "cutoff");
    EXPECT_EQ (knob->GetDisplayName(), "Cutoff");
    EXPECT_EQ (knob->GetSkinType(), "knob");
    EXPECT_TRUE (knob->hostAutomation);
    EXPECT_TRUE (knob->isVisible());
    // JUCE draws children in order, so the last child lies in front of the others; a new knob must
    // not appear behind controls made earlier.
    EXPECT_EQ (container->getChildComponent (container->getNumChildComponents() - 1), knob) << "the last child";

    EXPECT_EQ (knob->getValue(), 2.5);
    EXPECT_EQ (knob->getMinimum(), 0.0);
    EXPECT_EQ (knob->getMaximum(), 10.0);
    EXPECT_EQ (knob->getInterval(), 0.0);
    EXPECT_TRUE (knob->isDoubleClickReturnEnabled());
    EXPECT_EQ (knob->getDoubleClickReturnValue(), 2.5);
    EXPECT_FALSE (knob->hasDefault) << "the control menu's default waits for entry 37";
    EXPECT_FALSE (knob->IsPanlike());
    EXPECT_EQ (module.setValueCount.load(), 0) << "made without telling the module";

    EXPECT_EQ (host->CreateKnob (nullptr, 0.0, 1.0, 0.0), -1) << "no module control object, no knob";

    // Taken after the refused call without a module control, so the comparison at the end covers
    // only the attempt from the other thread.
    const auto controls = container->GetNumControls();
    // Starts at a value other than -1, so the check below can only pass if the call really
    // returned -1.
    int madeOffThread = 0;
    std::thread ([&] { madeOffThread = host->CreateKnob (&module, 0.0, 1.0, 0.0); }).join();
    EXPECT_EQ (madeOffThread, -1) << "no component is made off the message thread";
    EXPECT_EQ (container->GetNumControls(), controls);
}

TEST_F (KnobTest, SettersFromAnotherThreadRunOnTheMessageThreadAndGettersAnswerAtOnce)
{
    auto* knob = makeKnob();
    ASSERT_NE (knob, nullptr);
    double proportion = -1.0;

    // The setter is posted to the message thread, which is this thread and does not pump messages
    // while it waits in join(). The getter runs at once on the calling thread and still sees the
    // range 0 to 1, so 0.5 maps to 0.5; with the new range of 0 to 2 the answer would be 0.25.
    std::thread ([&]
    {
        host->SetKnobRange (knobId, 0.0, 2.0, 1.0, 0, 3);
        proportion = host->KnobValueToProportion (knobId, 0.5);
    }).join();

    EXPECT_EQ (proportion, 0.5);
    EXPECT_EQ (knob->getMaximum(), 1.0) << "not yet";
    EXPECT_TRUE (pumpMessagesUntil ([knob] { return knob->getMaximum() == 2.0; }));
    // Three steps over the range 0 to 2 leave two gaps between the positions, so the interval is 2
    // / 2 = 1.
    EXPECT_EQ (knob->getInterval(), 1.0);
    EXPECT_EQ (knob->getValue(), 1.0);
    EXPECT_TRUE (knob->hasDefault);
}

TEST_F (KnobTest, EntriesForIdsOfNoKnobDoNothing)
{
    auto* other = new TestControl (core); // a control of another kind
    container->AddControl (other);
    container->addChildComponent (other);

    // The two ids fail in different ways: the first finds a control that is no knob, the second
    // finds nothing. Setters must ignore both and getters must answer 0.0.
    for (const int id : { other->GetId(), 99999 })
    {
        host->SetKnobRotaryRange (id, 10.0f, 20.0f);
        host->SetKnobSensitivity (id, 2.0);
        host->SetKnobRange (id, 0.0, 2.0, 1.0, 1, 3);
        host->SetKnobRingSkin (id, "Blue Red");
        host->SetKnobRingFollowsValue (id, 0);
        host->SetKnobRingValue (id, 0.5);
        host->SetKnobSkew (id, 0.5, 1);
        host->SetKnobSkewFromMidPoint (id, 0.3);
        EXPECT_EQ (host->KnobValueToProportion (id, 0.5), 0.0);
        EXPECT_EQ (host->GetKnobProportion (id), 0.0);
        EXPECT_EQ (host->KnobProportionToValue (id, 0.5), 0.0);
    }

    // SetKnobRange() sets hasDefault on a knob, and TestControl has that member too, so it would
    // show a range entry that had acted on a control of the wrong kind.
    EXPECT_FALSE (other->hasDefault);
}

TEST_F (KnobTest, RotaryRangeInDegreesGoesRoundOnceMoreWhenTheEndIsNotAfterTheStart)
{
    auto* knob = makeKnob();
    ASSERT_NE (knob, nullptr);

    struct Case { float start, end, expectedEnd; };
    // The expected end is the given end when it lies after the start, and otherwise the end plus
    // 360: 135 becomes 495 for a start of 225. An end equal to the start also counts as not after
    // it and gives a whole turn rather than an empty travel.
    const Case cases[] = {
        { 225.0f, 135.0f, 495.0f }, // 270 degrees through the top
        { 90.0f, 90.0f, 450.0f },   // equal: a full turn
        { 30.0f, 330.0f, 330.0f },
    };

    for (const auto& c : cases)
    {
        host->SetKnobRotaryRange (knobId, c.start, c.end);
        const auto parameters = knob->getRotaryParameters();
        EXPECT_FLOAT_EQ (parameters.startAngleRadians, juce::degreesToRadians (c.start)) << c.start;
        EXPECT_FLOAT_EQ (parameters.endAngleRadians, juce::degreesToRadians (c.expectedEnd)) << c.start << " to " << c.end;
        EXPECT_TRUE (parameters.stopAtEnd);
    }
}

TEST_F (KnobTest, SensitivitySetsTheDragExtentWithinItsLimits)
{
    auto* knob = makeKnob();
    ASSERT_NE (knob, nullptr);
    EXPECT_EQ (knob->getMouseDragSensitivity(), 250) << "JUCE's default extent is the knob's at sensitivity 1";

    // The extent is 250 divided by the sensitivity, kept between 25 and 1000 pixels: 250 / 0.5 =
    // 500 and 250 / 10 = 25. Zero, negative numbers and NaN take the lower limit. For 1.0e-300 the
    // quotient is about 2.5e302, far beyond an int, so the limit has to be applied before the
    // conversion.
    const std::pair<double, int> cases[] = {
        { 1.0, 250 }, { 0.5, 500 }, { 0.2, 1000 } /* 1250 limited */, { 10.0, 25 }, { 100.0, 25 },
        { 0.0, 25 }, { -0.0, 25 }, { -1.0, 25 }, { std::nan (""), 25 },
        { 1.0e-300, 1000 }, { std::numeric_limits<double>::infinity(), 25 },
    };

    for (const auto& [sensitivity, extent] : cases)
    {
        // A sensitivity of 3 gives an extent of about 83, which no case expects. Without it, an
        // entry that ignored its argument could pass by leaving the extent of the case before.
        host->SetKnobSensitivity (knobId, 3.0); // something else first
        host->SetKnobSensitivity (knobId, sensitivity);
        EXPECT_EQ (knob->getMouseDragSensitivity(), extent) << "sensitivity " << sensitivity;
    }
}

TEST_F (KnobTest, SkewFromAMidPointPutsItAtTheMiddleOfTheTravel)
{
    auto* knob = makeKnob (20.0, 20000.0, 1000.0);
    ASSERT_NE (knob, nullptr);

    // On a linear range of 20 to 20000 the value 1000 would sit at 980 / 19980, about 0.049 of the
    // travel. The skew factor that moves it to 0.5 is log 0.5 / log 0.049, about 0.23.
    host->SetKnobSkewFromMidPoint (knobId, 1000.0);
    EXPECT_FALSE (knob->isSymmetricSkew());
    EXPECT_NEAR (host->KnobValueToProportion (knobId, 1000.0), 0.5, 1.0e-12);
    EXPECT_NEAR (host->GetKnobProportion (knobId), 0.5, 1.0e-12);
    EXPECT_NEAR (host->KnobProportionToValue (knobId, 0.5), 1000.0, 1.0e-9);

    // A mid-point at an end or outside the range changes nothing.
    const auto skew = knob->getSkewFactor();

    // The skew is a quotient of logarithms of the mid-point's proportion. At the minimum the
    // proportion is 0 and has no finite logarithm, at the maximum the logarithm is 0 and would be
    // the divisor, and outside the range the proportion is not between 0 and 1.
    for (double mid : { 20.0, 20000.0, 5.0, 30000.0 })
    {
        host->SetKnobSkewFromMidPoint (knobId, mid);
        EXPECT_EQ (knob->getSkewFactor(), skew) << mid;
    }

    host->SetKnobSkew (knobId, 0.3, 1);
    EXPECT_EQ (knob->getSkewFactor(), 0.3);
    EXPECT_TRUE (knob->isSymmetricSkew());

    // NaN fails every ordered comparison, so a check written as "refuse if at or below zero" would
    // let it through; the factor has to be required to be greater than zero.
    for (double unusable : { 0.0, -2.0, std::nan ("") })
    {
        host->SetKnobSkew (knobId, unusable, 0);
        EXPECT_EQ (knob->getSkewFactor(), 0.3) << unusable << " is no skew";
    }
}

TEST_F (KnobTest, StepsSnapValuesWithTiesGoingToTheEvenStep)
{
    auto* knob = makeKnob();
    ASSERT_NE (knob, nullptr);

    // A count of n steps means n positions, so 5 steps over 0 to 1 lie 0.25 apart. A tie is
    // decided by the step number: 0.125 is step 0.5 and goes to step 0, while 0.375 is step 1.5
    // and goes to step 2, which is 0.5. Rounding halves up would take 0.125 to 0.25 instead.
    struct Case { int steps; double given, expected; };
    const Case cases[] = {
        { 0, 0.3, 0.3 },   // continuous
        { 0, 0.77, 0.77 },
        { 1, 0.4, 0.0 },   // two positions: min and max only
        { 1, 0.6, 1.0 },
        { 5, 0.125, 0.0 }, // half-way between 0 and 0.25: the even step
        { 5, 0.375, 0.5 }, // half-way between 0.25 and 0.5: the even step
        { 5, 0.3, 0.25 },
        { 5, 0.8, 0.75 },
        { 5, 1.7, 1.0 },   // clamped
    };

    for (const auto& c : cases)
    {
        // Setting the range also moves the value to the default, here 0.5, so the cases do not
        // depend on one another. In the case that snaps 0.375 to 0.5 the shown value therefore
        // does not change at all, and the module must still receive its one call.
        host->SetKnobRange (knobId, 0.0, 1.0, 0.5, 0, c.steps);
        module.Clear();
        knob->SetValue (c.given, true, true, false);

        SCOPED_TRACE (juce::String (c.steps) + " steps, " + juce::String (c.given));
        EXPECT_DOUBLE_EQ (knob->getValue(), c.expected);
        ASSERT_EQ (moduleValues().size(), 1u);
        EXPECT_DOUBLE_EQ (moduleValues()[0].first, c.expected);
    }

    // Entry 37 records the default for the control menu and sets the value
    // to it without telling the module.
    module.Clear();
    // The fifth argument turns on the panlike display, and a step count of 0 leaves the knob
    // continuous, so 0.25 is kept exactly as given.
    host->SetKnobRange (knobId, -1.0, 1.0, 0.25, 1, 0);
    EXPECT_TRUE (knob->hasDefault);
    EXPECT_EQ (knob->defaultValue, 0.25);
    EXPECT_EQ (knob->getValue(), 0.25);
    EXPECT_TRUE (knob->IsPanlike());
    EXPECT_TRUE (moduleValues().empty());
}

TEST_F (KnobTest, AModuleValueWithDisplayUpdateReachesTheModuleExactlyOnce)
{
    auto* knob = makeKnob();
    ASSERT_NE (knob, nullptr);

    // The second argument asks for the display and the third for the module. With both set,
    // changing the slider must not send the value to the module a second time through its own
    // change callback, so the count has to be exactly 1.
    knob->SetValue (0.4, true, true, false);
    EXPECT_EQ (knob->getValue(), 0.4);
    ASSERT_EQ (module.setValueCount.load(), 1);
    const auto call = module.Calls().back();
    EXPECT_EQ (call.value, 0.4);
    EXPECT_FALSE (call.flags[0]);
    EXPECT_TRUE (call.flags[1]);
    EXPECT_FALSE (call.flags[2]);

    // From another thread: the module at once, the display later, once each.
    std::thread ([knob] { knob->SetValueThreadSafe (0.6, true, true, false, false); }).join();
    // After join() the module has had the value but the display update is still in the queue, so
    // the knob shows 0.4 until timerCallback() runs. Draining the queue changes the display only
    // and leaves the module's count at 2.
    EXPECT_EQ (module.setValueCount.load(), 2);
    EXPECT_EQ (knob->getValue(), 0.4);

    gui->GetUpdateQueue().timerCallback();
    EXPECT_EQ (knob->getValue(), 0.6);
    EXPECT_EQ (module.setValueCount.load(), 2);

    // Display only, or module only.
    knob->SetValue (0.1, true, false, false);
    EXPECT_EQ (knob->getValue(), 0.1);
    EXPECT_EQ (module.setValueCount.load(), 2);
    // A change for the module only leaves the display at 0.1 while the module has 0.9. The two can
    // differ after such a call, so getValue() does not always tell what the module last received.
    knob->SetValue (0.9, false, true, false);
    EXPECT_EQ (knob->getValue(), 0.1);
    EXPECT_EQ (module.setValueCount.load(), 3);
}

TEST_F (KnobTest, AParameterReportKeepsAChangeStillWaitingInTheQueue)
{
    auto* knob = makeKnob();
    ASSERT_NE (knob, nullptr);

    // A host value from another thread waits for its display; a report asked
    // for meanwhile must not replace it.
    std::thread ([knob]
    {
        // Both calls come from the same thread, which fixes their order: the value is queued first
        // and the report second. If the report took the place of the waiting value, the knob would
        // still stand at 0 after the queue is drained.
        knob->SetNormalizedValueThreadSafe (0.7, true, true, false);
        knob->QueueParameterReport();
    }).join();

    gui->GetUpdateQueue().timerCallback();
    EXPECT_DOUBLE_EQ (knob->GetNormalizedValue(), 0.7);
}

TEST_F (KnobTest, AValueSetWhileTheMouseIsDownIsDropped)
{
    auto* knob = makeKnob();
    ASSERT_NE (knob, nullptr);
    FakeMouse mouse (*knob);

    mouse.press (centre);
    mouse.dragTo (centre.translated (0.0f, -50.0f)); // up 50 of 250 pixels
    EXPECT_DOUBLE_EQ (knob->getValue(), 0.2);
    module.Clear();

    // Both ways of setting a value, by value and by proportion, are refused while the button is
    // down, for the display and for the module alike.
    knob->SetValue (0.9, true, true, false);
    knob->SetNormalizedValue (0.9, true, true, true);
    EXPECT_DOUBLE_EQ (knob->getValue(), 0.2) << "the user's drag wins";
    EXPECT_TRUE (moduleValues().empty());

    mouse.release (centre.translated (0.0f, -50.0f));
    // Once the button is up, a new SetValue() call is accepted again.
    knob->SetValue (0.9, true, true, false);
    EXPECT_DOUBLE_EQ (knob->getValue(), 0.9);
}

TEST_F (KnobTest, TheFirstChangeOfEachDragCarriesTheGestureStartFlag)
{
    auto* knob = makeKnob();
    ASSERT_NE (knob, nullptr);
    FakeMouse mouse (*knob);

    // The second round shows that the flag is armed again by each press and not only once in the
    // knob's life.
    for (int drag = 0; drag < 2; ++drag)
    {
        module.Clear();
        mouse.press (centre);

        // Each move adds 25 / 250 = 0.1, so the first drag ends at 0.3 and the second at 0.6. The
        // knob never reaches its maximum, where a further move would change nothing and the count
        // of three values would fail.
        for (float up : { 25.0f, 50.0f, 75.0f })
            mouse.dragTo (centre.translated (0.0f, -up));

        mouse.release (centre.translated (0.0f, -75.0f));

        const auto values = moduleValues();
        ASSERT_EQ (values.size(), 3u) << "drag " << drag;
        EXPECT_TRUE (values[0].second);
        EXPECT_FALSE (values[1].second);
        EXPECT_FALSE (values[2].second);
        EXPECT_DOUBLE_EQ (values[2].first, knob->getValue());
    }
}

TEST_F (KnobTest, EachDragIsOneUndoStepNamedAfterTheKnobUnlessItEndsWhereItStarted)
{
    auto* knob = makeKnob();
    ASSERT_NE (knob, nullptr);
    FakeMouse mouse (*knob);
    auto& undo = gui->GetUndoManager();
    undo.clearUndoHistory();

    // Two moves within one press make a single step from 0 to 0.4, which is 100 of 250 pixels. The
    // intermediate value of 0.1 must not become a step of its own.
    mouse.press (centre);
    mouse.dragTo (centre.translated (0.0f, -25.0f));
    mouse.dragTo (centre.translated (0.0f, -100.0f));
    mouse.release (centre.translated (0.0f, -100.0f));
    EXPECT_DOUBLE_EQ (knob->getValue(), 0.4);
    EXPECT_EQ (undo.getUndoDescriptions(), juce::StringArray ({ "Set Cutoff" }));

    // Out and back: no step.
    mouse.press (centre);
    // The knob goes from 0.4 to 0.6 and back. A step is judged by the values at press and release,
    // so changes in between do not count when the two are equal.
    mouse.dragTo (centre.translated (0.0f, -50.0f));
    mouse.dragTo (centre);
    mouse.release (centre);
    EXPECT_EQ (undo.getUndoDescriptions().size(), 1);

    // Undoing the step puts the value back and tells the module.
    module.Clear();
    ASSERT_TRUE (undo.undo());
    EXPECT_DOUBLE_EQ (knob->getValue(), 0.0);
    ASSERT_EQ (moduleValues().size(), 1u);
    EXPECT_DOUBLE_EQ (moduleValues()[0].first, 0.0);

    // Without control undo steps a drag marks the patch modified instead,
    // and a drag back to the start does not.
    prefs->AddUndoForControls = false;
    undo.clearUndoHistory();
    // The two flags start at the opposite of what a real change leaves behind, so both the drag
    // that must not touch them and the drag that must flip them can be told from the values.
    gui->dirty = false;
    gui->justLoaded = true;

    mouse.press (centre);
    mouse.dragTo (centre.translated (0.0f, -50.0f));
    mouse.dragTo (centre);
    mouse.release (centre);
    EXPECT_FALSE (gui->dirty.load());
    EXPECT_TRUE (gui->justLoaded.load());

    mouse.press (centre);
    mouse.dragTo (centre.translated (0.0f, -50.0f));
    mouse.release (centre.translated (0.0f, -50.0f));
    EXPECT_TRUE (gui->dirty.load());
    EXPECT_FALSE (gui->justLoaded.load());
    EXPECT_FALSE (undo.canUndo());
}

TEST_F (KnobTest, HostAutomationOfASkewedKnobRoundTripsWithoutEcho)
{
    auto* knob = makeKnob (20.0, 20000.0, 1000.0);
    ASSERT_NE (knob, nullptr);
    // The skew is in place before the parameter is bound, so the parameter starts at 0.5 for the
    // value 1000. Bound to a linear range it would report about 0.049.
    host->SetKnobSkewFromMidPoint (knobId, 1000.0);
    knob->MakeAutomatable (0);
    container->BindAutomationParameters (*processor);

    auto* parameter = dynamic_cast<AutoParameter*> (processor->getParameters()[0]);
    ASSERT_NE (parameter, nullptr);
    ASSERT_EQ (parameter->GetControl(), knob);
    EXPECT_NEAR (parameter->getValue(), 0.5f, 1.0e-6f);

    HostListener listener;
    processor->addListener (&listener);

    // The host moves the parameter: control, display and module agree, and
    // the host hears nothing back.
    for (float proportion : { 0.75f, 0.1f, 1.0f, 0.0f, 0.5f })
    {
        SCOPED_TRACE (proportion);
        module.Clear();
        // In JUCE this is the call a host makes on a parameter; it does not notify listeners. An
        // entry in the listener's list after this loop would mean that the knob had sent the
        // host's own value back to it.
        parameter->setValue (proportion);

        EXPECT_NEAR (knob->GetNormalizedValue(), proportion, 1.0e-6);
        // The slider and the control each have a mapping between values and proportions, and both
        // must apply the same skew. If they drifted apart, automation and the position drawn on
        // screen would disagree.
        EXPECT_NEAR (knob->valueToProportionOfLength (knob->getValue()), proportion, 1.0e-6) << "the display";
        ASSERT_EQ (moduleValues().size(), 1u);
        EXPECT_EQ (moduleValues()[0].first, knob->getValue());

        // The control's own mapping is the inverse of its proportion.
        EXPECT_NEAR (knob->ProportionToValue (proportion), knob->getValue(), 1.0e-9);
        EXPECT_NEAR (knob->ValueToProportion (knob->ProportionToValue (proportion)), proportion, 1.0e-9);
    }

    EXPECT_TRUE (listener.changes.empty());

    // The user drags: the host hears each change once, inside one gesture.
    FakeMouse mouse (*knob);
    // The loop above ends at 0.5, which is where this drag starts. Dragging moves the proportion
    // and not the value, so 50 pixels add 0.2 of the travel whatever the skew.
    mouse.press (centre);
    mouse.dragTo (centre.translated (0.0f, -25.0f));
    const auto afterFirst = (float) knob->GetNormalizedValue();
    mouse.dragTo (centre.translated (0.0f, -50.0f));
    mouse.release (centre.translated (0.0f, -50.0f));

    // Two moves give two changes; the press and the release open and close the gesture but send no
    // value of their own.
    ASSERT_EQ (listener.changes.size(), 2u);
    EXPECT_EQ (listener.changes[0], afterFirst);
    EXPECT_EQ (listener.changes[1], (float) knob->GetNormalizedValue());
    EXPECT_EQ (parameter->getValue(), (float) knob->GetNormalizedValue());
    EXPECT_NEAR (knob->GetNormalizedValue(), 0.7, 1.0e-9) << "0.5 plus 50 of 250 pixels";
    EXPECT_EQ (listener.gestureBegins, 1);
    EXPECT_EQ (listener.gestureEnds, 1);
    EXPECT_FALSE (knob->gestureOpen);

    // The listener is a local object and the processor outlives this function, so it has to be
    // taken off before it goes out of scope.
    processor->removeListener (&listener);
}

TEST_F (KnobTest, RangesAndDefaultsThatAreNotFiniteAreRefusedAndThePreviousRangeKept)
{
    auto* knob = makeKnob (0.0, 10.0, 2.0);
    ASSERT_NE (knob, nullptr);
    knob->MakeAutomatable (0);
    container->BindAutomationParameters (*processor);
    auto* parameter = dynamic_cast<AutoParameter*> (processor->getParameters()[0]);
    ASSERT_NE (parameter, nullptr);
    ASSERT_EQ (parameter->GetControl(), knob);

    for (const auto& c : hostileRanges)
    {
        SCOPED_TRACE (c.what);

        // Entry 37 leaves the knob as it was.
        host->SetKnobRange (knobId, c.min, c.max, c.defaultValue, 0, 0);
        EXPECT_EQ (knob->getMinimum(), 0.0);
        EXPECT_EQ (knob->getMaximum(), 10.0);
        EXPECT_EQ (knob->getValue(), 2.0);
        EXPECT_EQ (knob->getDoubleClickReturnValue(), 2.0);
        EXPECT_FALSE (knob->hasDefault);

        // Host automation hands the module finite values, and the state keeps them.
        module.Clear();
        // A quarter of the old range 0 to 10 is 2.5. This exact result shows that the parameter's
        // mapping still uses the previous range, not merely that it yields some finite number.
        parameter->setValue (0.25f);
        ASSERT_EQ (moduleValues().size(), 1u);
        EXPECT_DOUBLE_EQ (moduleValues()[0].first, 2.5);
        juce::ValueTree state ("pd");
        knob->SaveState (state);
        EXPECT_DOUBLE_EQ ((double) state["cutoff"], 2.5);
        EXPECT_TRUE (std::isfinite (host->GetKnobProportion (knobId)));
        // Puts the shown value back to 2.0 without telling the module, because the next round
        // expects the knob to be as it was made.
        knob->SetValue (2.0, true, false, false);

        // Entry 34 makes the knob with the range it would have had without one.
        const int madeId = host->CreateKnob (&module, c.min, c.max, c.defaultValue);
        auto* made = knobWithId (madeId);
        ASSERT_NE (made, nullptr);
        EXPECT_TRUE (std::isfinite (made->getMinimum()) && std::isfinite (made->getMaximum()));
        EXPECT_TRUE (std::isfinite (made->getValue()));
        EXPECT_TRUE (std::isfinite (made->ProportionToValue (0.5)));
        EXPECT_TRUE (std::isfinite (made->ValueToProportion (made->getValue())));
        // The extra knob has the same module control and so the same name as the first. It is
        // removed so that such knobs do not pile up over the rounds.
        made->DeleteSelf();
    }

    // A finite range still applies.
    host->SetKnobRange (knobId, -1.0, 1.0, 0.0, 0, 0);
    EXPECT_EQ (knob->getMinimum(), -1.0);
    EXPECT_EQ (knob->getMaximum(), 1.0);
    EXPECT_TRUE (knob->hasDefault);
}

TEST_F (KnobTest, ProportionsAndValuesMapBothWaysForEverySkew)
{
    auto* knob = makeKnob (0.0, 8.0, 0.0);
    ASSERT_NE (knob, nullptr);

    struct Case { double skew; bool symmetric; int steps; };
    // The last case has 9 steps over 0 to 8, so its positions are the whole numbers. The values
    // tried below are all whole and survive the snapping, which is why one round-trip check serves
    // the continuous and the stepped cases.
    const Case cases[] = { { 1.0, false, 0 }, { 0.3, false, 0 }, { 2.5, false, 0 }, { 0.3, true, 0 }, { 0.3, false, 9 } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.skew) + (c.symmetric ? " symmetric, " : ", ") + juce::String (c.steps) + " steps");
        // The range is set before the skew so that each case ends with the skew under test in
        // force, whatever the case before it left.
        host->SetKnobRange (knobId, 0.0, 8.0, 0.0, 0, c.steps);
        host->SetKnobSkew (knobId, c.skew, c.symmetric ? 1 : 0);

        for (double value : { 0.0, 1.0, 2.0, 5.0, 8.0 })
            EXPECT_NEAR (knob->ProportionToValue (knob->ValueToProportion (value)), value, 1.0e-9) << value;

        // A quarter of 0 to 8 is 2. The control's own mapping ignores a skew factor when the skew
        // is symmetric, although the factor here is 0.3.
        if (c.symmetric)
            EXPECT_DOUBLE_EQ (knob->ProportionToValue (0.25), 2.0) << "linear with symmetric skew";
    }

    // The range and the 9 steps remain from the last case; only the skew goes back to linear.
    // Proportions outside 0 to 1 end at the limits of the range.
    host->SetKnobSkew (knobId, 1.0, 0);
    EXPECT_DOUBLE_EQ (knob->ProportionToValue (0.3), 2.0) << "snapped to the step: 2.4 goes to 2";
    EXPECT_DOUBLE_EQ (knob->ProportionToValue (1.7), 8.0);
    EXPECT_DOUBLE_EQ (knob->ProportionToValue (-0.2), 0.0);
}

TEST_F (KnobTest, TheKnobStylePreferenceDecidesHowTheMouseTurnsIt)
{
    auto* knob = makeKnob();
    ASSERT_NE (knob, nullptr);
    FakeMouse mouse (*knob);

    struct Case
    {
        int knobStyle;
        juce::Slider::SliderStyle sliderStyle;
        juce::Point<float> pressAt, dragTo;
        double expected;
    };

    // The first four cases drag 125 of 250 pixels, once along the axis of the style and once
    // across it; the drag across must leave the knob at 0. The circular case does not depend on a
    // distance: press and drag are at the same point, 45 pixels above the centre, and the angle
    // alone gives 0.5.
    const Case cases[] = {
        { 0, juce::Slider::RotaryVerticalDrag, centre, centre.translated (0.0f, -125.0f), 0.5 },
        { 0, juce::Slider::RotaryVerticalDrag, centre, centre.translated (125.0f, 0.0f), 0.0 },
        { 1, juce::Slider::RotaryHorizontalDrag, centre, centre.translated (125.0f, 0.0f), 0.5 },
        { 1, juce::Slider::RotaryHorizontalDrag, centre, centre.translated (0.0f, -125.0f), 0.0 },
        // Circular: the angle of the pointer; twelve o'clock is the middle
        // of JUCE's default travel.
        { 2, juce::Slider::Rotary, { 50.0f, 5.0f }, { 50.0f, 5.0f }, 0.5 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE ("KnobStyle " + juce::String (c.knobStyle));
        prefs->KnobStyle = c.knobStyle;
        // A knob that already exists keeps its style when the preference changes, until the
        // container hands the new style to its controls.
        container->ApplyKnobStyle();
        EXPECT_EQ (knob->getSliderStyle(), c.sliderStyle);

        knob->SetValue (0.0, true, false, false);
        mouse.press (c.pressAt);
        mouse.dragTo (c.dragTo);
        mouse.release (c.dragTo);
        EXPECT_NEAR (knob->getValue(), c.expected, 1.0e-6);
    }

    // A new knob takes the preference as it stands.
    prefs->KnobStyle = 1;
    EXPECT_EQ (makeKnob()->getSliderStyle(), juce::Slider::RotaryHorizontalDrag);
}

TEST_F (KnobTest, DoubleClickEditsOrReturnsToTheDefaultAsOneUndoStep)
{
    auto* knob = makeKnob (0.0, 1.0, 0.25);
    ASSERT_NE (knob, nullptr);
    FakeMouse mouse (*knob);
    auto& undo = gui->GetUndoManager();
    auto& tips = gui->GetTooltipManager();
    // The callbacks stay installed on the tooltip manager after this function returns. Sharing
    // ownership of the counters keeps them alive for a late call, which a reference to a local int
    // would not.
    const auto tipRequests = std::make_shared<int> (0);
    const auto editorRequests = std::make_shared<int> (0);
    tips.onTipRequest = [tipRequests] (OxComponent*, bool) { ++*tipRequests; };
    tips.onEditRequest = [editorRequests] (OxComponent*) { ++*editorRequests; };

    // Sets only the display to 0.8, well away from the default 0.25, so a return to the default
    // shows up as a change. Undo history is cleared afterwards to start from an empty list.
    knob->SetValue (0.8, true, false, false);
    undo.clearUndoHistory();

    // With "DoubleClickToEdit" the value editor opens and the value stays.
    prefs->DoubleClickToEdit = true;
    mouse.doubleClick (centre);
    EXPECT_EQ (*editorRequests, 1);
    EXPECT_DOUBLE_EQ (knob->getValue(), 0.8);
    EXPECT_FALSE (undo.canUndo());

    // Alt-click still returns to the default.
    mouse.press (centre, juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier | juce::ModifierKeys::altModifier));
    mouse.release (centre);
    EXPECT_DOUBLE_EQ (knob->getValue(), 0.25);

    // Without it the double-click returns to the default as one drag: one
    // undo step, and the bubble shows when that preference asks for it.
    knob->SetValue (0.8, true, false, false);
    undo.clearUndoHistory();
    prefs->DoubleClickToEdit = false;
    prefs->bShowTooltipsWhenAdjustingAControl = true;
    mouse.doubleClick (centre);
    EXPECT_DOUBLE_EQ (knob->getValue(), 0.25);
    EXPECT_EQ (undo.getUndoDescriptions(), juce::StringArray ({ "Set Cutoff" }));
    EXPECT_EQ (*tipRequests, 1);
    // Still 1 from the first part: with the preference off, the double-click must not open the
    // editor as well.
    EXPECT_EQ (*editorRequests, 1);
}

TEST_F (KnobTest, TheWheelTurnsTheKnobOnlyWhenThePreferenceAllowsIt)
{
    auto* knob = makeKnob();
    ASSERT_NE (knob, nullptr);
    FakeMouse mouse (*knob);
    knob->SetValue (0.5, true, false, false);

    prefs->bMouseWheelingOverControlsAdjustsValue = false;
    mouse.wheel (centre, 0.5f);
    EXPECT_DOUBLE_EQ (knob->getValue(), 0.5);

    prefs->bMouseWheelingOverControlsAdjustsValue = true;
    mouse.wheel (centre, 0.5f);
    const auto coarse = knob->getValue() - 0.5;
    EXPECT_GT (coarse, 0.0);

    // Ctrl divides the step by the drag extent.
    knob->SetValue (0.5, true, false, false);
    mouse.wheel (centre, 0.5f, juce::ModifierKeys (juce::ModifierKeys::ctrlModifier));
    EXPECT_NEAR (knob->getValue() - 0.5, coarse / 250.0, 1.0e-9);
}

TEST_F (KnobTest, TheValueBubbleFollowsUserChangesOnScreenButNotTheModulesOwn)
{
    auto* knob = makeKnob();
    ASSERT_NE (knob, nullptr);
    FakeMouse mouse (*knob);
    const auto valueReports = std::make_shared<int> (0);
    // The counter is shared with the callback, which remains set on the editor after the test
    // function ends.
    gui->onValueReport = [valueReports] (OxComponent*, bool) { ++*valueReports; };

    // Not on screen: no bubble.
    knob->SetValue (0.3, true, false, false);
    EXPECT_EQ (*valueReports, 0);

    showShell();
    ASSERT_TRUE (knob->IsOnScreen());

    mouse.press (centre);
    // The press alone changes no value and so asks for no bubble. The two moves give one report
    // each and the release adds none, hence 2.
    EXPECT_EQ (*valueReports, 0);
    mouse.dragTo (centre.translated (0.0f, -25.0f));
    mouse.dragTo (centre.translated (0.0f, -50.0f));
    mouse.release (centre.translated (0.0f, -50.0f));
    EXPECT_EQ (*valueReports, 2);

    // A value the module sets shows no bubble, and the next change does.
    knob->SetValueFromModule (0.9);
    EXPECT_EQ (knob->getValue(), 0.9);
    EXPECT_EQ (*valueReports, 2);
    EXPECT_FALSE (knob->valueFromModule.load());

    knob->SetValue (0.1, true, false, false);
    EXPECT_EQ (*valueReports, 3);

    // A module value equal to the shown one changes nothing and leaves no
    // mark on the next change.
    knob->SetValueFromModule (0.1);
    EXPECT_FALSE (knob->valueFromModule.load());
    knob->SetValue (0.2, true, false, false);
    EXPECT_EQ (*valueReports, 4);

    // From another thread the mark travels with the queued value: a change
    // made meanwhile still shows its bubble, the module's value none.
    std::thread ([&] { knob->SetValueFromModule (0.6); }).join();
    EXPECT_FALSE (knob->valueFromModule.load());
    // This change falls between queuing 0.6 and applying it. If the other thread had set the mark
    // on the knob itself, this change would be silenced in place of the module's; it has to raise
    // the count to 5, and the queued value must leave it there.
    knob->SetValue (0.4, true, false, false);
    EXPECT_EQ (*valueReports, 5);
    gui->GetUpdateQueue().timerCallback();
    EXPECT_EQ (knob->getValue(), 0.6);
    EXPECT_EQ (*valueReports, 5);
    EXPECT_FALSE (knob->valueFromModule.load());
}

TEST_F (KnobTest, StateIsTheValueUnderTheControlsName)
{
    auto* knob = makeKnob();
    ASSERT_NE (knob, nullptr);
    EXPECT_TRUE (knob->SavesState());

    knob->SetValue (0.7, true, false, false);
    juce::ValueTree state ("pd");
    knob->SaveState (state);
    EXPECT_EQ ((double) state["cutoff"], 0.7);

    module.Clear();
    // The property name is the control's name, so a state saved under one name is only found again
    // by a knob with the same name.
    state.setProperty ("cutoff", 0.2, nullptr);
    knob->RestoreState (state);
    EXPECT_EQ (knob->getValue(), 0.2);
    ASSERT_EQ (moduleValues().size(), 1u) << "restored values reach the module once";
    EXPECT_EQ (moduleValues()[0].first, 0.2);

    // A missing property reads as a void var, which converts to 0.0. The knob must therefore check
    // that the property exists, or loading an older or partial state would set it to zero.
    knob->RestoreState (juce::ValueTree ("pd"));
    EXPECT_EQ (knob->getValue(), 0.2) << "a state without the knob leaves it alone";
}

TEST_F (KnobTest, DeleteSelfTakesTheKnobOutOfTheRegistry)
{
    auto* knob = makeKnob();
    ASSERT_NE (knob, nullptr);
    // A SafePointer turns null when its component is deleted, so the test can check the deletion
    // without touching the knob pointer, which dangles from the next call on.
    juce::Component::SafePointer<juce::Component> watch (knob);

    knob->DeleteSelf();
    EXPECT_EQ (watch.getComponent(), nullptr);
    EXPECT_EQ (container->FindControlById (knobId).get(), nullptr);
    // After the deletion the id behaves like one that was never given out, and the getter answers
    // 0.0.
    EXPECT_EQ (host->GetKnobProportion (knobId), 0.0);
}

TEST_F (KnobTest, MouseEventsReachTheModuleWhileForwardingIsOnAndNothingHappensWhileDisabled)
{
    auto* knob = makeKnob();
    ASSERT_NE (knob, nullptr);
    FakeMouse mouse (*knob);
    host->SetControlMouseForwarding (knobId, true);

    // Returns the mouse entries received since the last call and clears the record, so each block
    // below sees only its own events. Entry 8 is left out because a drag also sends values.
    const auto forwarded = [this]
    {
        std::vector<int> entries;

        for (int entry : module.Entries())
            if (entry != 8)
                entries.push_back (entry);

        module.Clear();
        return entries;
    };

    mouse.move (centre);
    mouse.press (centre);
    mouse.dragTo (centre.translated (0.0f, -10.0f));
    mouse.release (centre.translated (0.0f, -10.0f));
    mouse.exit (centre);
    // In order: the move, the press, the drag, the release and the exit. A drag arrives as entry
    // 35, the same as a plain move, so a module tells them apart only by the 37 before it.
    EXPECT_EQ (forwarded(), std::vector<int> ({ 35, 37, 35, 38, 36 }));

    mouse.doubleClick (centre);
    // A double-click reaches the module as two whole clicks followed by entry 41; the module gets
    // the press and release pairs as well as the double-click.
    EXPECT_EQ (forwarded(), std::vector<int> ({ 37, 38, 37, 38, 41 }));

    // A right click: the popup entries, and the control menu on release;
    // the knob no longer counts the mouse as down.
    const juce::ModifierKeys right (juce::ModifierKeys::rightButtonModifier);
    mouse.press (centre, right);
    mouse.release (centre);
    EXPECT_EQ (forwarded(), std::vector<int> ({ 39, 40 }));
    EXPECT_FALSE (knob->IsMouseDown());

    // Disabled: no entry, and the knob does not move.
    knob->setEnabled (false);
    const auto before = knob->getValue();
    mouse.move (centre);
    mouse.press (centre);
    mouse.dragTo (centre.translated (0.0f, -100.0f));
    mouse.release (centre.translated (0.0f, -100.0f));
    mouse.doubleClick (centre);
    mouse.exit (centre);
    // Reads the unfiltered record, so it also proves that no value was sent through entry 8 while
    // the knob was disabled.
    EXPECT_TRUE (module.Entries().empty());
    EXPECT_EQ (knob->getValue(), before);
}

TEST_F (KnobTest, HostAutomationFromAnotherThreadReachesTheModuleWithoutTouchingTheHeap)
{
    if (! ScopedAllocationCount::isAvailable())
        GTEST_SKIP() << "the sanitizers own malloc in this build";

    /** A module control that keeps the last value without allocating. */
    class QuietModuleControl : public ModuleControl
    {
    public:
        // Runs on the thread that sets the parameter, so it only stores to atomics; adding to a
        // list of calls here could allocate and spoil the count.
        void SetValue (double value, bool, bool, bool) override { last = value; ++count; }
        std::atomic<double> last { -1.0 };
        std::atomic<int> count { 0 };
    };

    QuietModuleControl quiet;
    const int id = host->CreateKnob (&quiet, 0.0, 10.0, 0.0);
    auto* knob = knobWithId (id);
    ASSERT_NE (knob, nullptr);
    host->SetKnobSkew (id, 0.5, 0);
    knob->MakeAutomatable (3);
    container->BindAutomationParameters (*processor);
    auto* parameter = processor->getParameters()[3];
    // This call runs outside the counted part, so one-time setup in the queue is not held against
    // the calls that follow. It does reach the module, which is why the total expected below is 4
    // and not 3.
    parameter->setValue (0.1f); // the queue's first posting of this kind may set itself up

    long allocations = -1;

    std::thread ([&]
    {
        // The counter is made inside the thread, after the thread has started, so what starting a
        // thread allocates is left out.
        ScopedAllocationCount counted;

        for (float proportion : { 0.25f, 0.5f, 0.75f })
            parameter->setValue (proportion);

        allocations = counted.allocations();
    }).join();

    EXPECT_EQ (allocations, 0);
    EXPECT_EQ (quiet.count.load(), 4);
    // With a skew of 0.5 the proportion is squared: 0.75 squared is 0.5625, which is 5.625 on the
    // range 0 to 10.
    EXPECT_NEAR (quiet.last.load(), knob->ProportionToValue (0.75), 1.0e-9);

    gui->GetUpdateQueue().timerCallback();
    EXPECT_NEAR (knob->GetNormalizedValue(), 0.75, 1.0e-6) << "the display follows on the message thread";
    EXPECT_EQ (quiet.count.load(), 4);
}

TEST_F (KnobTest, ADisabledKnobIsShadedAsARoundKnob)
{
    importRing();
    auto* knob = makeKnob();
    ASSERT_NE (knob, nullptr);

    SkinDescription skin;
    ASSERT_TRUE (skin.LoadById (knobSkinId));
    knob->LoadImages (skin); // a square green back without a "disabled" picture

    knob->setEnabled (false);
    // The corner pixel at (1, 1) is about 69 pixels from the centre, outside a circle of radius
    // 50, so it must keep the plain back colour although the art fills the whole square.
    const auto image = paint (*knob);
    EXPECT_TRUE (isColour (image.getPixelAt (1, 1), backColour)) << "the corner lies outside the round shade";
    EXPECT_FALSE (isColour (image.getPixelAt (50, 50), backColour)) << "the knob itself is shaded";
    EXPECT_LT (image.getPixelAt (50, 50).getGreen(), backColour.getGreen());
}

//==============================================================================
TEST (KnobRing, ArcsLeaveOutTheLitPartAndSkipTinyArcs)
{
    // The default travel runs from 1.2 pi to 2.8 pi, so its middle is 2 pi, twelve o'clock, and
    // one radian to either side stays within the travel.
    const auto start = (float) travelStart;
    const auto end = (float) (travelStart + travelSpan);
    const auto twoPi = juce::MathConstants<float>::twoPi;

    // At the start: nothing lit, the unlit arc all round.
    auto arcs = OxKnob::ComputeRingArcs (start, end, start, false);
    EXPECT_FALSE (arcs.drawLit);
    EXPECT_TRUE (arcs.drawOff);
    EXPECT_FLOAT_EQ (arcs.offTo - arcs.offFrom, twoPi);

    // Panlike at the centre of travel: the same picture.
    const auto middle = start + (end - start) * 0.5f;
    arcs = OxKnob::ComputeRingArcs (start, end, middle, true);
    EXPECT_FALSE (arcs.drawLit);
    EXPECT_FLOAT_EQ (arcs.offTo - arcs.offFrom, twoPi);

    // Panlike on either side: lit from the centre to the value.
    for (float ringAngle : { middle + 1.0f, middle - 1.0f })
    {
        arcs = OxKnob::ComputeRingArcs (start, end, ringAngle, true);
        EXPECT_TRUE (arcs.drawLit);
        // The lit arc is 0.05 radians longer at each end than the part it stands for, while the
        // unlit arc leaves out exactly 1 radian. The two therefore overlap by 0.05 at both joins
        // and leave no gap between them.
        EXPECT_FLOAT_EQ (arcs.litFrom, juce::jmin (middle, ringAngle) - 0.05f);
        EXPECT_FLOAT_EQ (arcs.litTo, juce::jmax (middle, ringAngle) + 0.05f);
        EXPECT_FLOAT_EQ (arcs.offTo - arcs.offFrom, twoPi - 1.0f);
    }

    // A full turn at its end: no unlit arc left.
    arcs = OxKnob::ComputeRingArcs (0.0f, twoPi, twoPi, false);
    EXPECT_FALSE (arcs.drawOff);
    EXPECT_TRUE (arcs.drawLit);
}

TEST (KnobRing, InsetScalesTheRingWidthToTheKnob)
{
    // The inset is the ring width times the knob's size divided by the width of the ring art: 10 *
    // 50 / 100 = 5, and 9 * 64 / 100 = 5.76, cut to 5. Art without width would divide by zero, and
    // a negative or NaN width is no ring, so these give 0.
    EXPECT_EQ (OxKnob::RingInset (100, 100, 10.0f), 10);
    EXPECT_EQ (OxKnob::RingInset (50, 100, 10.0f), 5);
    EXPECT_EQ (OxKnob::RingInset (64, 100, 9.0f), 5) << "truncated";
    EXPECT_EQ (OxKnob::RingInset (100, 0, 10.0f), 0) << "ring art without width";
    EXPECT_EQ (OxKnob::RingInset (100, 100, -4.0f), 0);
    EXPECT_EQ (OxKnob::RingInset (100, 100, std::nanf ("")), 0);
}

TEST_F (KnobTest, TheRingLightsTheArcUpToTheValue)
{
    importRing();
    auto* knob = makeKnob();
    ASSERT_NE (knob, nullptr);

    host->SetKnobRingSkin (knobId, "Blue Red");
    ASSERT_TRUE (knob->GetRingOffArt().IsLoaded());
    ASSERT_TRUE (knob->GetRingOnArt().IsLoaded());
    EXPECT_EQ (knob->GetDialSize(), 10.0f);
    EXPECT_FALSE (knob->IsPanlike());

    // At the minimum no arc is lit: the unlit art covers the whole circle.
    auto image = paint (*knob);
    EXPECT_EQ (countPixels (image, litColour), 0);

    for (double angle : { 0.0, 1.5, 3.0, 4.5 })
        EXPECT_TRUE (isColour (image.getPixelAt (pointAt (angle).x, pointAt (angle).y), unlitColour)) << angle;

    // Half-way: lit from the start to the value, unlit beyond.
    knob->SetValue (0.5, true, false, false);
    image = paint (*knob);
    // With the value at 0.5 the lit part covers positions 0 to 0.5. The two samples sit in the
    // middle of each half, at about (17, 39) and (83, 39), well away from the joins of the arcs.
    const auto lit = pointAt (angleOf (0.25));
    const auto unlit = pointAt (angleOf (0.75));
    EXPECT_TRUE (isColour (image.getPixelAt (lit.x, lit.y), litColour));
    EXPECT_TRUE (isColour (image.getPixelAt (unlit.x, unlit.y), unlitColour));

    // Panlike: at the centre of travel nothing is lit; beyond it the arc from
    // the centre to the value is, on the other side of the centre it is not.
    host->SetKnobRange (knobId, 0.0, 1.0, 0.5, 1, 0);
    ASSERT_TRUE (knob->IsPanlike());
    image = paint (*knob);
    EXPECT_EQ (countPixels (image, litColour), 0);

    knob->SetValue (0.75, true, false, false);
    image = paint (*knob);
    // With the value at 0.75 only positions 0.5 to 0.75 are lit. The samples lie inside that
    // stretch, on the other side of the centre and beyond the value; the third would catch an arc
    // drawn to the end of the travel.
    const auto litRight = pointAt (angleOf (0.625));
    const auto unlitLeft = pointAt (angleOf (0.375));
    const auto unlitBeyond = pointAt (angleOf (0.9));
    EXPECT_TRUE (isColour (image.getPixelAt (litRight.x, litRight.y), litColour));
    EXPECT_TRUE (isColour (image.getPixelAt (unlitLeft.x, unlitLeft.y), unlitColour));
    EXPECT_TRUE (isColour (image.getPixelAt (unlitBeyond.x, unlitBeyond.y), unlitColour));

    knob->SetValue (0.25, true, false, false);
    image = paint (*knob);
    EXPECT_TRUE (isColour (image.getPixelAt (unlitLeft.x, unlitLeft.y), litColour));
    EXPECT_TRUE (isColour (image.getPixelAt (litRight.x, litRight.y), unlitColour));

    // A ring that shows its own value.
    host->SetKnobRingFollowsValue (knobId, 0);
    // The knob itself is still at 0.25, where a ring following it would show a lit arc. No red
    // pixel at all proves that the ring now takes its own value.
    host->SetKnobRingValue (knobId, 0.5);
    EXPECT_EQ (countPixels (paint (*knob), litColour), 0) << "ring value at the centre";
}

TEST_F (KnobTest, TheKnobArtMovesInsideTheRing)
{
    importRing();
    auto* knob = makeKnob();
    ASSERT_NE (knob, nullptr);

    SkinDescription skin;
    ASSERT_TRUE (skin.LoadById (knobSkinId));
    knob->LoadImages (skin);
    ASSERT_TRUE (knob->GetBackArt().IsLoaded());
    // Pixel (5, 50) lies within the outer 10 pixels that the ring will take, so the same point is
    // read before and after the ring skin is set.
    EXPECT_TRUE (isColour (paint (*knob).getPixelAt (5, 50), backColour)) << "without a ring the art fills the knob";

    host->SetKnobRingSkin (knobId, "Blue Red"); // ring 10 of 100 pixels wide
    const auto image = paint (*knob);
    EXPECT_TRUE (isColour (image.getPixelAt (5, 50), unlitColour));
    // The ring takes 10 pixels on each side, so the back art starts at x = 10 and already covers x
    // = 15.
    EXPECT_TRUE (isColour (image.getPixelAt (15, 50), backColour));
    EXPECT_TRUE (isColour (image.getPixelAt (50, 50), backColour));
}

TEST_F (KnobTest, RingSkinsComeFromTheDialRingTable)
{
    importRing();
    auto* knob = makeKnob();
    ASSERT_NE (knob, nullptr);

    host->SetKnobRingSkin (knobId, "Blue Red");
    ASSERT_TRUE (knob->GetRingSkin().IsValid());

    // The ring skin is chosen by name at run time, so the knob has to report its resource itself
    // for it to be counted among those in use.
    juce::Array<BrenResource*> used;
    knob->CollectUsedResources (used);
    EXPECT_TRUE (used.contains (ResourceManager::GetInstance()->FindResource (ringSkinId, false)));

    // A name the table does not know leaves the ring as it is.
    host->SetKnobRingSkin (knobId, "Unknown");
    host->SetKnobRingSkin (knobId, nullptr);
    EXPECT_TRUE (knob->GetRingSkin().IsValid());
    EXPECT_TRUE (knob->GetRingOnArt().IsLoaded());

    // A known name whose skin does not load clears the ring.
    host->SetKnobRingSkin (knobId, "Gone");
    EXPECT_FALSE (knob->GetRingSkin().IsValid());
    EXPECT_FALSE (knob->GetRingOffArt().IsLoaded());
    EXPECT_FALSE (knob->GetRingOnArt().IsLoaded());
}
