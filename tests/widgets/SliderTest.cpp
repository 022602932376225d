// The slider: its host block (entries 58 to 70), the module's snapping, the
// value path to the module, the host automation parameter and the value
// bubble, undo steps of drags, the mouse, the layered and framed pictures,
// and what a disabled slider does.
//
// Sliders are made through the host object of a real processor and bound to
// a module control object that records what reaches it; mouse events are
// delivered to the slider's own handlers as JUCE's mouse source would.

#include "support/SkinFixtures.h"
#include "core/AutoParameter.h"
#include "core/container/OxContainer.h"
#include "core/module/OxHost.h"
#include "core/OxCore.h"
#include "core/OxPrefs.h"
#include "editor/GuiManager.h"
#include "skin/SkinDescription.h"
#include "support/AllocationCounter.h"
#include "support/ProcessorFactory.h"
#include "support/TempHome.h"
#include "support/TestControl.h"
#include "support/TestHelpers.h"
#include "support/WidgetTesting.h"
#include "widgets/OxKnob.h"
#include "widgets/OxSlider.h"
#include "widgets/ValueWidget.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <functional>
#include <limits>
#include <thread>
#include <vector>

using namespace halden::test;

namespace
{
using halden::test::resource;

const juce::ModifierKeys leftButton = FakeMouse::leftButton;

// A vertical slider is 40 x 300 pixels, a horizontal one 300 x 40. JUCE's
// linear layout keeps 12 pixels (the thumb radius) free at each end, so the
// travel runs over 276 pixels: the middle of either slider is half-way.
const juce::Point<float> verticalMiddle (20.0f, 150.0f);
const juce::Point<float> horizontalMiddle (150.0f, 20.0f);
// 300 pixels less 12 at each end. The pointer positions in the drag tests are derived from it: 69
// pixels are a quarter of the travel, so a drag from the middle to 69 pixels further up ends at
// 0.75.
constexpr float travelPixels = 276.0f;


//==============================================================================
// Skin art: solid pictures as module resources, skins naming them.

const juce::Colour backColour (0xff0000ff);   // blue track
// The four art colours are fully saturated, and two of them differ by 255 in at least one channel.
// Green and yellow, the closest pair, still differ by the whole red channel, so isColour with its
// tolerance of 30 cannot take one for another.
const juce::Colour filledColour (0xffff0000); // red filled part
const juce::Colour handleColour (0xff00ff00); // green handle
const juce::Colour hoverColour (0xffffff00);  // yellow handle under the pointer

/** One picture of a skin: the image (section) name, its state, a colour and a size. */
struct Picture
{
    // Becomes the type of a child of "Sections" in importSkin. Pictures with the same name share
    // one section, which is how a handle gets both a normal and a hover picture.
    juce::String name;
    juce::String state;
    juce::Colour colour;
    int width, height;
};

// Encodes as PNG because the skin import takes encoded picture data. PNG is lossless, so an opaque
// colour comes back unchanged and a deviation seen later stems from painting, not from the file.
juce::MemoryBlock solidPng (int width, int height, juce::Colour colour)
{
    juce::Image image (juce::Image::ARGB, width, height, true);
    image.clear (image.getBounds(), colour);
    juce::MemoryOutputStream out;
    juce::PNGImageFormat().writeImageToStream (image, out);
    return out.getMemoryBlock();
}

// Each channel may be off by up to 29, which leaves room for blending and rounding in the paint
// path. The channels are promoted to int before the subtraction, so a darker pixel gives a
// negative difference that abs handles. The alpha test makes an unpainted pixel fail against
// whatever colour is expected, and the checks for "nothing drawn here" depend on that.
bool isColour (juce::Colour pixel, juce::Colour expected)
{
    return std::abs (pixel.getRed() - expected.getRed()) < 30 && std::abs (pixel.getGreen() - expected.getGreen()) < 30
        && std::abs (pixel.getBlue() - expected.getBlue()) < 30 && pixel.getAlpha() > 220;
}

// The frame must lie between 0 and 5, the extent of the table; the frame test uses 0 to 4. Red and
// green also serve as the filled and handle colours of the layered skin, which is no conflict
// because the frame skins built here contain neither of those pictures.
juce::Colour frameColour (int frame)
{
    // Far apart from each other and from the track's blue.
    const juce::Colour colours[] = { juce::Colour (0xffff0000), juce::Colour (0xff00ff00), juce::Colour (0xffffff00),
                                     juce::Colour (0xffff00ff), juce::Colour (0xff00ffff), juce::Colour (0xffffffff) };
    return colours[frame];
}

//==============================================================================
class SliderTest : public ::testing::Test
{
protected:
    // Builds the processor first and takes every other pointer from it, so the order of these
    // lines is fixed. The display scale is pinned to 1.0 before a component exists, so that the
    // choice of pictures does not depend on the machine running the tests.
    void SetUp() override
    {
        StateImageSet::SetDisplayScaleSource ([] { return 1.0; });
        processor = makeProcessor();
        core = processor->GetCore();
        // A fatal failure in SetUp makes GoogleTest skip the test body, so the tests use host,
        // container and gui without checking them again.
        ASSERT_TRUE (core->CreateHost (8));
        host = core->GetHost();
        container = core->GetContainer();
        gui = core->GetGuiManager();
        prefs = OxPrefs::getInstance();
        // With the timer running, a queued display update could arrive whenever messages are
        // pumped. Stopped, the queue moves on only when a test calls timerCallback(), so a test
        // can first check that the display still shows the old value and then that it follows.
        gui->GetUpdateQueue().stopTimer(); // drained by hand

        // The initialisers follow the member order of SavedPrefs. All four are bools, so a swapped
        // pair would compile and TearDown would put values back into the wrong preferences.
        saved = { prefs->AddUndoForControls, prefs->DoubleClickToEdit, prefs->bMouseWheelingOverControlsAdjustsValue,
                  prefs->bShowTooltipsWhenAdjustingAControl };
        // These two get a fixed starting value for all tests of the fixture. The wheel and tooltip
        // preferences stay as found, so a test that depends on one of them has to set it itself.
        prefs->AddUndoForControls = true;
        prefs->DoubleClickToEdit = false;
    }

    // The preferences are one instance shared by the whole process, so whatever a test changed
    // must be put back here or it would leak into the tests that run after it. GoogleTest also
    // calls TearDown when a test body was left early by a failed assertion.
    void TearDown() override
    {
        // Only the value bubble test puts the editor on the desktop. The window is taken down here
        // instead of at the end of that test, so it also goes when the test stops half-way.
        if (gui->isOnDesktop())
            gui->removeFromDesktop();

        prefs->AddUndoForControls = saved.undo;
        prefs->DoubleClickToEdit = saved.doubleClickToEdit;
        prefs->bMouseWheelingOverControlsAdjustsValue = saved.wheel;
        prefs->bShowTooltipsWhenAdjustingAControl = saved.tooltips;
        // An empty function replaces the one that answers 1.0, so the pinned scale ends with the
        // test.
        StateImageSet::SetDisplayScaleSource ({});
    }

    // dynamic_cast passes a null pointer through, so an unknown id and the id of a control of
    // another kind both give nullptr.
    OxSlider* sliderWithId (int id) { return dynamic_cast<OxSlider*> (container->FindControlById (id).get()); }

    /** A slider made through entry 58 at the container's origin, 40 x 300
        when vertical, 300 x 40 when horizontal. */
    OxSlider* makeSlider (bool vertical = true, double min = 0.0, double max = 1.0, double defaultValue = 0.0,
                          int steps = 0)
    {
        // Each call overwrites sliderId. A test that makes two sliders must copy the first id
        // before the second call, otherwise its host calls all go to the second slider.
        sliderId = host->CreateSlider (&module, vertical, min, max, defaultValue, steps);
        auto* slider = sliderWithId (sliderId);

        // The size is set after creation because the entry takes none. The pixel positions, the
        // sensitivity and the painted layouts in the tests are worked out for these bounds. After
        // a failed creation the null pointer is passed on, and the caller's ASSERT_NE reports it.
        if (slider != nullptr)
            slider->setBounds (0, 0, vertical ? 40 : 300, vertical ? 300 : 40);

        return slider;
    }

    /** The values and gesture-start flags module entry 8 received. */
    std::vector<std::pair<double, bool>> moduleValues() const
    {
        // Pairs are in the order received since the last module.Clear(), so a test clears the
        // recorder right before the step whose calls it wants to count.
        std::vector<std::pair<double, bool>> values;

        // The recorder also collects forwarded mouse entries. Keeping entry 8 alone lets a test
        // count value changes while mouse events are being delivered. The third flag is the one
        // that marks the first change of a drag.
        for (const auto& call : module.Calls())
            if (call.entry == 8)
                values.push_back ({ call.value, call.flags[2] });

        return values;
    }

    /** Imports the pictures and a skin naming them; returns the skin's id. */
    juce::Uuid importSkin (const std::vector<Picture>& pictures)
    {
        // Builds two trees in parallel: resources collects the encoded pictures, sections
        // describes which picture belongs to which part and state. The id made for each picture
        // ties the two together, and the finished skin is added to resources as the last entry.
        juce::ValueTree resources ("resources");
        juce::ValueTree sections ("Sections");

        for (const auto& picture : pictures)
        {
            // A default-constructed juce::Uuid is random, so each picture of each import has its
            // own id. A test can import several skins one after the other without an old picture
            // answering for a new one.
            const juce::Uuid imageId;
            resources.appendChild (resource (imageId, 1, solidPng (picture.width, picture.height, picture.colour)),
                                   nullptr);

            // getChildWithName returns an invalid tree when there is no such child. Looking first
            // keeps one section per name: "slider-handle" with "normal" and "hover" becomes one
            // section holding two state entries, not two sections of the same name.
            auto section = sections.getChildWithName (picture.name);

            if (! section.isValid())
            {
                section = juce::ValueTree (picture.name);
                sections.appendChild (section, nullptr);
            }

            juce::ValueTree entry (picture.state);
            // The reference must equal the id under which the picture was added above. It is
            // written with dashes, while the skin's own ID below is written without them;
            // juce::Uuid reads both forms.
            entry.setProperty ("ID", imageId.toDashedString(), nullptr);
            entry.setProperty ("Type", "image", nullptr);
            section.appendChild (entry, nullptr);
        }

        const juce::Uuid skinId;
        juce::ValueTree skin ("skin");
        skin.setProperty ("ID", skinId.toString(), nullptr);
        skin.setProperty ("Name", "test slider", nullptr);
        skin.appendChild (sections, nullptr);

        // The skin travels as a binary ValueTree inside its resource. Pictures are added under 1
        // and the skin under 4, both through the same resource() helper.
        juce::MemoryOutputStream out;
        skin.writeToStream (out);
        resources.appendChild (resource (skinId, 4, out.getMemoryBlock()), nullptr);
        // EXPECT instead of ASSERT, because the ASSERT macros return without a value and so cannot
        // be used in a function that returns an id. After a failed import the caller's own check
        // of ApplySkinId is the next one to report.
        EXPECT_TRUE (container->ImportResources (resources));
        return skinId;
    }

    /** A vertical slider's layered art: a 40 x 300 track, its filled part,
        and a 40 x 60 handle with a hover picture. */
    juce::Uuid importLayeredSkin()
    {
        // The sizes matter as much as the colours: a handle 60 pixels high on a track of 300 gives
        // the handle proportion 0.2. There is no picture for the disabled state, so a disabled
        // slider has to derive its look from the normal handle.
        return importSkin ({ { "slider-track-back", "normal", backColour, 40, 300 },
                             { "slider-track-filled", "normal", filledColour, 40, 300 },
                             { "slider-handle", "normal", handleColour, 40, 60 },
                             { "slider-handle", "hover", hoverColour, 40, 60 } });
    }

    // A snapshot needs no window on screen. At scale 1.0 one image pixel is one component pixel,
    // so the tests can use slider coordinates directly as image coordinates.
    static juce::Image paint (OxSlider& slider)
    {
        return slider.createComponentSnapshot (slider.getLocalBounds(), true, 1.0f);
    }

    // Paints the whole slider again for each call. A test that looks at several places of one
    // state takes a single paint() instead and reads all pixels from that.
    static juce::Colour pixel (OxSlider& slider, int x, int y) { return paint (slider).getPixelAt (x, y); }

    struct SavedPrefs
    {
        bool undo, doubleClickToEdit, wheel, tooltips;
    };

    TempHome home;
    // Declared before processor and therefore destroyed after it. The sliders hold a pointer to
    // this object, so it has to outlast the processor that their container belongs to.
    RecordingModuleControl module { "level", "Level" };
    std::unique_ptr<OxpluginAudioProcessor> processor;
    // The pointers from here to gui are borrowed from the processor and are valid only as long as
    // it lives; nothing in the fixture deletes them.
    OxCore* core = nullptr;
    OxHost* host = nullptr;
    OxContainer* container = nullptr;
    GuiManager* gui = nullptr;
    OxPrefs* prefs = nullptr;
    SavedPrefs saved {};
    // The id of the slider made last by makeSlider; -1 is also what the create entry returns when
    // it makes none.
    int sliderId = -1;
};
} // namespace

//==============================================================================
TEST_F (SliderTest, CreateBindsTheModuleControlRegistersAndShowsTheSliderWithItsRangeAndDefault)
{
    auto* slider = makeSlider (true, 0.0, 1.0, 0.3, 11);
    ASSERT_NE (slider, nullptr);

    EXPECT_EQ (slider->GetId(), sliderId);
    EXPECT_EQ (slider->GetModuleControl(), &module);
    EXPECT_EQ (slider->GetName(), "level");
    EXPECT_EQ (slider->getName(), "level");
    EXPECT_EQ (slider->GetDisplayName(), "Level");
    EXPECT_EQ (slider->GetSkinType(), "vert-slider");
    EXPECT_EQ (slider->getSliderStyle(), juce::Slider::LinearVertical);
    EXPECT_TRUE (slider->hostAutomation);
    EXPECT_TRUE (slider->moduleText);
    EXPECT_TRUE (slider->isVisible());
    // JUCE paints children in order, so the last child lies on top of the controls made before it.
    EXPECT_EQ (container->getChildComponent (container->getNumChildComponents() - 1), slider) << "the last child";

    // The step argument counts positions, not gaps: 11 positions over 0 to 1 leave 10 gaps of 0.1.
    // The default of 0.3 lies on that grid and is therefore kept as it is.
    EXPECT_DOUBLE_EQ (slider->getInterval(), 0.1) << "11 steps over 0..1";
    EXPECT_DOUBLE_EQ (slider->getValue(), 0.3);
    EXPECT_TRUE (slider->isDoubleClickReturnEnabled());
    EXPECT_EQ (slider->getDoubleClickReturnValue(), 0.3);
    EXPECT_TRUE (slider->hasDefault) << "the create entry records the default as entry 61 does";
    EXPECT_EQ (slider->defaultValue, 0.3);
    // The default is put into the slider while it is being made, which could easily be reported as
    // a change. The module passed the default in itself and must not get it back.
    EXPECT_EQ (module.setValueCount.load(), 0) << "made without telling the module";

    auto* horizontal = makeSlider (false);
    ASSERT_NE (horizontal, nullptr);
    EXPECT_EQ (horizontal->GetSkinType(), "horiz-slider");
    EXPECT_EQ (horizontal->getSliderStyle(), juce::Slider::LinearHorizontal);

    EXPECT_EQ (host->CreateSlider (nullptr, true, 0.0, 1.0, 0.0, 0), -1) << "no module control object, no slider";

    const auto controls = container->GetNumControls();
    int madeOffThread = 0;
    // The entry has to answer without waiting for the message thread, since that is the thread
    // blocked in join() here; a call that waited for it would never return. After the join the
    // plain int can be read without further synchronisation.
    std::thread ([&] { madeOffThread = host->CreateSlider (&module, true, 0.0, 1.0, 0.0, 0); }).join();
    EXPECT_EQ (madeOffThread, -1) << "no component is made off the message thread";
    // The return value alone would not show a control that was made and then disowned, so the
    // container's count is compared as well.
    EXPECT_EQ (container->GetNumControls(), controls);
}

TEST_F (SliderTest, EntriesForIdsOfNoSliderDoNothing)
{
    auto* other = new TestControl (core); // a control of another kind
    container->AddControl (other);
    container->addChildComponent (other);
    // The knob is the near miss among the ids: it has a range, a skew and a default like a slider,
    // so an entry that only asked for some control with a value would change it.
    const int knobId = host->CreateKnob (&module, 0.0, 1.0, 0.5);
    ASSERT_GT (knobId, 0);

    // Three kinds of wrong id: a control without a value range, a control of a related kind, and a
    // number that belongs to nothing. The setters must ignore them and the getters must answer
    // 0.0.
    for (const int id : { other->GetId(), knobId, 99999 })
    {
        host->SetSliderSkew (id, 0.5, 1);
        host->SetSliderSkewFromMidPoint (id, 0.3);
        host->SetSliderRange (id, 0.0, 2.0, 1.0, 3);
        host->SetSliderSensitivity (id, 2.0);
        host->SetSliderHandleSize (id, 10, 10);
        host->SetSliderTrackThickness (id, 4);
        host->SetSliderRelativeDrag (id, true);
        host->SetSliderMinEndInset (id, 3);
        host->SetSliderMaxEndInset (id, 3);
        EXPECT_EQ (host->SliderValueToProportion (id, 0.5), 0.0);
        EXPECT_EQ (host->GetSliderProportion (id), 0.0);
        EXPECT_EQ (host->SliderProportionToValue (id, 0.5), 0.0);
    }

    EXPECT_FALSE (other->hasDefault);
    auto* knob = dynamic_cast<OxKnob*> (container->FindControlById (knobId).get());
    ASSERT_NE (knob, nullptr);
    // The loop tried to set a maximum of 2.0 and a skew of 0.5, so the original 1.0 in both places
    // shows that neither call got through.
    EXPECT_EQ (knob->getMaximum(), 1.0) << "the knob is left alone";
    EXPECT_EQ (knob->getSkewFactor(), 1.0);
}

TEST_F (SliderTest, SettersFromAnotherThreadRunOnTheMessageThreadAndGettersAnswerAtOnce)
{
    auto* slider = makeSlider();
    ASSERT_NE (slider, nullptr);
    double proportion = -1.0;

    // The setters are posted to the message thread, while the getter is answered on the calling
    // thread from the mapping of that moment. At 0 to 1 the value 0.5 has the proportion 0.5; had
    // the new range of 0 to 2 already applied, the answer would be 0.25.
    std::thread ([&]
    {
        host->SetSliderRange (sliderId, 0.0, 2.0, 1.0, 3);
        host->SetSliderMaxEndInset (sliderId, 7);
        proportion = host->SliderValueToProportion (sliderId, 0.5);
    }).join();

    EXPECT_EQ (proportion, 0.5);
    EXPECT_EQ (slider->getMaximum(), 1.0) << "not yet";
    // Waits for the effect of the setter posted last. Messages are handled in the order they were
    // posted, so once the inset reads 7 the range posted before it has been applied too. Three
    // positions over 0 to 2 then give the interval 1.0.
    EXPECT_TRUE (pumpMessagesUntil ([slider] { return slider->GetMaxEndInset() == 7; }));
    EXPECT_EQ (slider->getMaximum(), 2.0);
    EXPECT_EQ (slider->getInterval(), 1.0);
    EXPECT_EQ (slider->getValue(), 1.0);
}

TEST_F (SliderTest, TheModuleReceivesValuesSnappedToItsStepWithHalvesGoingUp)
{
    auto* slider = makeSlider();
    ASSERT_NE (slider, nullptr);

    // given goes into SetValue, shown is what the slider must display and sent what the module
    // must receive. Zero steps mean a continuous slider, and one step leaves only the two ends, so
    // the interval is the whole range.
    struct Case { int steps; double given, shown, sent; };
    const Case cases[] = {
        { 0, 0.3, 0.3, 0.3 },       // continuous
        { 0, 0.77, 0.77, 0.77 },
        { 1, 0.4, 0.0, 0.0 },       // both ends only
        { 1, 0.5, 1.0, 1.0 },       // half-way goes up
        { 11, 0.33, 0.3, 0.3 },     // step 0.1
        { 5, 0.3, 0.25, 0.25 },     // step 0.25
        { 5, 0.375, 0.5, 0.5 },     // half-way between 0.25 and 0.5 goes up
        { 5, 0.125, 0.25, 0.25 },   // ... and between 0 and 0.25 too
        { 5, 1.7, 1.0, 1.0 },       // clamped
        { 5, -0.2, 0.0, 0.0 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.steps) + " steps, " + juce::String (c.given));
        // Setting the range puts the value back to the default and does not call the module. Each
        // case thus starts from the same state instead of the result of the previous one.
        host->SetSliderRange (sliderId, 0.0, 1.0, 0.6, c.steps);
        module.Clear();
        slider->SetValue (c.given, true, true, false);

        EXPECT_NEAR (slider->getValue(), c.shown, 1.0e-12);
        // Changing the value of a JUCE slider can trigger its own change callback. If that were
        // passed on as well, the module would get the value twice: from the setter and from the
        // callback.
        ASSERT_EQ (moduleValues().size(), 1u) << "once, from the setter only";
        EXPECT_NEAR (moduleValues()[0].first, c.sent, 1.0e-12);
        EXPECT_FALSE (moduleValues()[0].second);
    }

    // A proportion is snapped the same way before it reaches the module.
    host->SetSliderRange (sliderId, 0.0, 1.0, 0.0, 5);
    module.Clear();
    // With the range 0 to 1 the proportion 0.375 is the value 0.375. That is 1.5 steps of 0.25,
    // the half goes up to 2 steps, and both slider and module get 0.5.
    slider->SetNormalizedValue (0.375, true, true, false);
    ASSERT_EQ (moduleValues().size(), 1u);
    EXPECT_DOUBLE_EQ (moduleValues()[0].first, 0.5);
    EXPECT_DOUBLE_EQ (slider->getValue(), 0.5);

    // Entry 61 sets the value to the default without telling the module.
    module.Clear();
    host->SetSliderRange (sliderId, -1.0, 1.0, 0.25, 0);
    EXPECT_EQ (slider->getValue(), 0.25);
    EXPECT_EQ (slider->defaultValue, 0.25);
    EXPECT_EQ (slider->getDoubleClickReturnValue(), 0.25);
    EXPECT_TRUE (moduleValues().empty());
}

TEST_F (SliderTest, AModuleValueWithDisplayUpdateReachesTheModuleExactlyOnce)
{
    auto* slider = makeSlider();
    ASSERT_NE (slider, nullptr);

    // The second argument asks for the display and the third for the module. With both set there
    // are two ways the value could reach the module, and only one of them may be taken.
    slider->SetValue (0.4, true, true, false);
    EXPECT_EQ (slider->getValue(), 0.4);
    ASSERT_EQ (module.setValueCount.load(), 1);
    const auto call = module.Calls().back();
    EXPECT_EQ (call.value, 0.4);
    EXPECT_FALSE (call.flags[0]);
    EXPECT_TRUE (call.flags[1]);
    EXPECT_FALSE (call.flags[2]);

    // From another thread: the module at once, the display later, once each.
    std::thread ([slider] { slider->SetValueThreadSafe (0.6, true, true, false, false); }).join();
    EXPECT_EQ (module.setValueCount.load(), 2);
    EXPECT_EQ (slider->getValue(), 0.4);

    gui->GetUpdateQueue().timerCallback();
    EXPECT_EQ (slider->getValue(), 0.6);
    EXPECT_EQ (module.setValueCount.load(), 2);

    // Display only, or module only.
    slider->SetValue (0.1, true, false, false);
    EXPECT_EQ (slider->getValue(), 0.1);
    EXPECT_EQ (module.setValueCount.load(), 2);
    slider->SetValue (0.9, false, true, false);
    EXPECT_EQ (slider->getValue(), 0.1);
    EXPECT_EQ (module.setValueCount.load(), 3);

    // A value the slider already shows: the next user change still reaches the module.
    slider->SetValue (0.1, true, true, false);
    module.Clear();
    FakeMouse mouse (*slider);
    mouse.press (verticalMiddle);
    mouse.release (verticalMiddle);
    ASSERT_EQ (moduleValues().size(), 1u);
    EXPECT_DOUBLE_EQ (moduleValues()[0].first, 0.5);
}

TEST_F (SliderTest, SensitivityIsAFractionOfTheSlidersLengthWithinItsLimits)
{
    auto* horizontal = makeSlider (false);
    ASSERT_NE (horizontal, nullptr);
    const auto horizontalId = sliderId;
    // The second makeSlider overwrites sliderId, which from here on means the vertical slider; the
    // horizontal one is reached through the copy taken above.
    auto* vertical = makeSlider (true);
    ASSERT_NE (vertical, nullptr);
    // A height of 200 differs from both the width of 40 and the other slider's 300, so a result
    // computed from the wrong side or the wrong slider is noticed: half of 200 is 100.
    vertical->setSize (40, 200);

    // The expected extent is length times fraction, truncated to whole pixels and then limited to
    // 25 to 1000. Truncation comes first: 300 x 0.0833 is 24.99, becomes 24 and is raised to 25.
    // NaN ends at the lower limit and infinity at the upper one.
    struct Case { int id; double fraction; int extent; };
    const Case cases[] = {
        { horizontalId, 0.5, 150 },    // 300 pixels wide
        { horizontalId, 0.01, 25 },    // 3 raised
        { horizontalId, 5.0, 1000 },   // 1500 limited
        { horizontalId, 0.0833, 24 + 1 }, // 24.99 truncated to 24, raised
        { horizontalId, 0.087, 26 },   // 26.1 truncated
        { horizontalId, -1.0, 25 },
        { horizontalId, std::nan (""), 25 },
        { horizontalId, std::numeric_limits<double>::infinity(), 1000 },
        { sliderId, 0.5, 100 },        // a vertical slider's length is its height
        { sliderId, 1.0, 200 },
    };

    for (const auto& c : cases)
    {
        auto* slider = sliderWithId (c.id);
        // Moves the extent to another value first (600 for the horizontal slider, 400 for the
        // vertical one). Otherwise a call that did nothing could pass because the expected number
        // was left over from the case before.
        host->SetSliderSensitivity (c.id, 2.0); // something else first
        host->SetSliderSensitivity (c.id, c.fraction);
        EXPECT_EQ (slider->getMouseDragSensitivity(), c.extent) << slider->GetSkinType() << " " << c.fraction;
    }
}

TEST_F (SliderTest, SkewEntriesAndTheProportionEntriesUseTheSlidersSkewedMapping)
{
    auto* slider = makeSlider (true, 20.0, 20000.0, 1000.0);
    ASSERT_NE (slider, nullptr);

    // The skew is chosen so that 1000 lands half-way. The linear proportion is 980 / 19980, about
    // 0.049, and raised to a skew of about 0.23 it becomes 0.5.
    host->SetSliderSkewFromMidPoint (sliderId, 1000.0);
    EXPECT_FALSE (slider->isSymmetricSkew());
    EXPECT_NEAR (host->SliderValueToProportion (sliderId, 1000.0), 0.5, 1.0e-12);
    EXPECT_NEAR (host->GetSliderProportion (sliderId), 0.5, 1.0e-12);
    EXPECT_NEAR (host->SliderProportionToValue (sliderId, 0.5), 1000.0, 1.0e-9);
    // 50000 lies above the maximum and is limited to it before it is mapped.
    EXPECT_EQ (host->SliderValueToProportion (sliderId, 50000.0), 1.0);

    // A mid-point at an end or outside the range changes nothing.
    const auto skew = slider->getSkewFactor();

    // The skew for a mid-point is log (0.5) divided by the logarithm of its linear proportion. At
    // the minimum that proportion is 0 and the skew comes out as 0, at the maximum it is 1 and the
    // division has no finite result, and outside the range or for NaN there is no meaningful one.
    // The skew in use must survive all of these.
    for (double mid : { 20.0, 20000.0, 5.0, 30000.0, std::nan ("") })
    {
        host->SetSliderSkewFromMidPoint (sliderId, mid);
        EXPECT_EQ (slider->getSkewFactor(), skew) << mid;
    }

    host->SetSliderSkew (sliderId, 0.3, 1);
    EXPECT_EQ (slider->getSkewFactor(), 0.3);
    EXPECT_TRUE (slider->isSymmetricSkew());
    // 10010 is the arithmetic middle of 20 and 20000. A symmetric skew bends both halves alike, so
    // the middle stays at 0.5 for each factor; without symmetry a skew of 0.3 would put it at
    // about 0.81.
    EXPECT_NEAR (host->SliderValueToProportion (sliderId, 10010.0), 0.5, 1.0e-12) << "symmetric about the middle";

    for (double unusable : { 0.0, -2.0, std::nan ("") })
    {
        host->SetSliderSkew (sliderId, unusable, 0);
        EXPECT_EQ (slider->getSkewFactor(), 0.3) << unusable << " is no skew";
    }

    // A range without extent has no proportions.
    host->SetSliderRange (sliderId, 5.0, 5.0, 5.0, 0);
    // The linear proportion divides by the extent of the range, which would be 0 / 0 here. The
    // answer is defined as 0.0 so that no NaN gets to the module or the host.
    EXPECT_EQ (host->GetSliderProportion (sliderId), 0.0);
    EXPECT_EQ (slider->GetNormalizedValue(), 0.0);
}

TEST_F (SliderTest, RangesAndDefaultsThatAreNotFiniteAreRefusedAndThePreviousRangeKept)
{
    auto* slider = makeSlider (true, 0.0, 10.0, 2.0, 0);
    ASSERT_NE (slider, nullptr);
    // The automation index must be set before the parameters are bound, since binding is what
    // connects the parameter of that index with this control.
    slider->MakeAutomatable (0);
    container->BindAutomationParameters (*processor);
    auto* parameter = dynamic_cast<AutoParameter*> (processor->getParameters()[0]);
    ASSERT_NE (parameter, nullptr);
    ASSERT_EQ (parameter->GetControl(), slider);

    // The loop runs every refused range against the same slider, so each round has to leave the
    // slider at 0 to 10 with the value 2.0 for the next one.
    for (const auto& c : hostileRanges)
    {
        SCOPED_TRACE (c.what);

        // Entry 61 leaves the slider as it was.
        host->SetSliderRange (sliderId, c.min, c.max, c.defaultValue, 5);
        EXPECT_EQ (slider->getMinimum(), 0.0);
        EXPECT_EQ (slider->getMaximum(), 10.0);
        EXPECT_EQ (slider->getInterval(), 0.0);
        EXPECT_EQ (slider->getValue(), 2.0);
        EXPECT_EQ (slider->defaultValue, 2.0);
        EXPECT_EQ (slider->getDoubleClickReturnValue(), 2.0);

        // Host automation hands the module finite values, and the state keeps them.
        module.Clear();
        // A quarter of the range 0 to 10 is 2.5. A range that was damaged without the getters
        // showing it would surface here, in the value sent to the module or in the saved state.
        parameter->setValue (0.25f);
        ASSERT_EQ (moduleValues().size(), 1u);
        EXPECT_DOUBLE_EQ (moduleValues()[0].first, 2.5);
        juce::ValueTree state ("pd");
        slider->SaveState (state);
        EXPECT_DOUBLE_EQ ((double) state["level"], 2.5);
        EXPECT_TRUE (std::isfinite (host->GetSliderProportion (sliderId)));
        // Puts the value back to 2.0 on the display only, because the next round expects to find
        // 2.0 untouched by its refused range.
        slider->SetValue (2.0, true, false, false);

        // Entry 58 makes the slider with the range it would have had without one.
        const int madeId = host->CreateSlider (&module, false, c.min, c.max, c.defaultValue, 0);
        auto* made = dynamic_cast<OxSlider*> (container->FindControlById (madeId).get());
        ASSERT_NE (made, nullptr);
        EXPECT_EQ (made->getMinimum(), 0.0);
        EXPECT_EQ (made->getMaximum(), 1.0);
        EXPECT_TRUE (std::isfinite (made->getValue()));
        EXPECT_TRUE (std::isfinite (made->ProportionToValue (0.5)));
        EXPECT_TRUE (std::isfinite (made->ValueToProportion (made->getValue())));
        // Removes the slider made in this round, so the rounds do not pile up controls in the
        // container.
        made->DeleteSelf();
    }

    // A finite range still applies.
    host->SetSliderRange (sliderId, -1.0, 1.0, 0.0, 0);
    EXPECT_EQ (slider->getMinimum(), -1.0);
    EXPECT_EQ (slider->getMaximum(), 1.0);
    EXPECT_EQ (slider->defaultValue, 0.0);
}

TEST_F (SliderTest, ProportionsAndValuesMapBothWaysForEverySkew)
{
    auto* slider = makeSlider (true, 0.0, 8.0, 0.0);
    ASSERT_NE (slider, nullptr);

    struct Case { double skew; bool symmetric; int steps; };
    // Covers no skew, factors below and above 1, each with and without symmetry, and one skewed
    // slider with steps. Nine positions over 0 to 8 give an interval of 1.
    const Case cases[] = { { 1.0, false, 0 }, { 1.0, true, 0 }, { 0.3, false, 0 }, { 2.5, false, 0 },
                           { 0.3, true, 0 }, { 2.5, true, 0 }, { 0.3, false, 9 } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.skew) + (c.symmetric ? " symmetric, " : ", ") + juce::String (c.steps) + " steps");
        host->SetSliderRange (sliderId, 0.0, 8.0, 0.0, c.steps);
        host->SetSliderSkew (sliderId, c.skew, c.symmetric ? 1 : 0);

        // All five values lie on the grid of the stepped case, so this direction would hold even
        // if the conversion snapped. The proportions in the loop below do not lie on it and catch
        // that.
        for (double value : { 0.0, 1.0, 2.0, 5.0, 8.0 })
            EXPECT_NEAR (slider->ProportionToValue (slider->ValueToProportion (value)), value, 1.0e-9) << value;

        for (double proportion : { 0.0, 0.1, 0.25, 0.5, 0.9, 1.0 })
        {
            EXPECT_NEAR (slider->ValueToProportion (slider->ProportionToValue (proportion)), proportion, 1.0e-9)
                << proportion;
            // The control's own method and the host entry are separate ways to the same number. If
            // they drifted apart, a module drawing its own display would disagree with the slider.
            EXPECT_NEAR (slider->ValueToProportion (proportion * 8.0), host->SliderValueToProportion (sliderId, proportion * 8.0),
                         1.0e-12) << "the control and the module see one mapping";
        }
    }

    // Not snapped, and kept within the range.
    host->SetSliderSkew (sliderId, 1.0, 0);
    // The range still has the nine positions of the last case. 0.3 x 8 is 2.4, and a snapped
    // conversion would give 2.0.
    EXPECT_DOUBLE_EQ (slider->ProportionToValue (0.3), 2.4) << "between the steps";
    EXPECT_DOUBLE_EQ (slider->ProportionToValue (1.7), 8.0);
    EXPECT_DOUBLE_EQ (slider->ProportionToValue (-0.2), 0.0);
    EXPECT_DOUBLE_EQ (slider->ValueToProportion (12.0), 1.0);
}

TEST_F (SliderTest, HostAutomationOfASkewedSliderRoundTripsWithoutEcho)
{
    auto* slider = makeSlider (true, 20.0, 20000.0, 1000.0);
    ASSERT_NE (slider, nullptr);
    slider->MakeAutomatable (0);
    container->BindAutomationParameters (*processor);

    auto* parameter = dynamic_cast<AutoParameter*> (processor->getParameters()[0]);
    ASSERT_NE (parameter, nullptr);
    ASSERT_EQ (parameter->GetControl(), slider);

    HostListener listener;
    processor->addListener (&listener);

    struct Skew { double factor; bool symmetric; };

    // The factor 0.0 is only a marker in this table: zero is not a usable skew, so it can stand
    // for setting the skew from the mid-point instead.
    for (const auto& skew : { Skew { 0.0, false } /* from the mid-point 1000 */, Skew { 0.4, true }, Skew { 2.0, false } })
    {
        if (skew.factor == 0.0)
            host->SetSliderSkewFromMidPoint (sliderId, 1000.0);
        else
            host->SetSliderSkew (sliderId, skew.factor, skew.symmetric ? 1 : 0);

        // The host moves the parameter: control, display and module agree,
        // and the host hears nothing back.
        for (float proportion : { 0.75f, 0.1f, 1.0f, 0.0f, 0.5f, 0.3f })
        {
            // The last proportion is 0.3 for every skew, and the drag after the loops relies on
            // starting there.
            SCOPED_TRACE (juce::String (slider->getSkewFactor()) + (skew.symmetric ? " symmetric: " : ": ")
                          + juce::String (proportion));
            module.Clear();
            parameter->setValue (proportion);

            // The proportions come from the host as floats while the slider works in doubles,
            // hence the tolerance of one millionth. The checks compare three readers of the
            // mapping: the control, JUCE's own slider layout and the host entry.
            EXPECT_NEAR (slider->GetNormalizedValue(), proportion, 1.0e-6);
            EXPECT_NEAR (slider->valueToProportionOfLength (slider->getValue()), proportion, 1.0e-6) << "the display";
            EXPECT_NEAR (host->GetSliderProportion (sliderId), proportion, 1.0e-6) << "what the module reads";
            ASSERT_EQ (moduleValues().size(), 1u);
            // Compared exactly, because the module must get the very number the slider shows and
            // not one converted a second time.
            EXPECT_EQ (moduleValues()[0].first, slider->getValue());
            EXPECT_NEAR (slider->ProportionToValue (proportion), slider->getValue(), 1.0e-9);
        }
    }

    // None of the host's own moves may be reported back to it. A host that recorded such an echo
    // would write automation on top of the automation it is playing.
    EXPECT_TRUE (listener.changes.empty());

    // The user drags: the host hears each change once, inside one gesture,
    // and the module once per change.
    host->SetSliderRelativeDrag (sliderId, true);
    module.Clear();
    FakeMouse mouse (*slider);
    mouse.press (verticalMiddle);
    mouse.dragTo (verticalMiddle.translated (0.0f, -25.0f));
    // Kept as a float because that is what the listener receives; compared as a double the two
    // would differ by rounding.
    const auto afterFirst = (float) slider->GetNormalizedValue();
    mouse.dragTo (verticalMiddle.translated (0.0f, -50.0f));
    mouse.release (verticalMiddle.translated (0.0f, -50.0f));

    ASSERT_EQ (listener.changes.size(), 2u);
    EXPECT_EQ (listener.changes[0], afterFirst);
    EXPECT_EQ (listener.changes[1], (float) slider->GetNormalizedValue());
    EXPECT_EQ (parameter->getValue(), (float) slider->GetNormalizedValue());
    // Distance is added to the proportion and not to the value, so the result does not depend on
    // the skew in force: 0.3 + 50 / 250 = 0.5.
    EXPECT_NEAR (slider->GetNormalizedValue(), 0.5, 1.0e-6) << "0.3 plus 50 of 250 pixels";
    EXPECT_EQ (listener.gestureBegins, 1);
    EXPECT_EQ (listener.gestureEnds, 1);
    EXPECT_FALSE (slider->gestureOpen);
    EXPECT_EQ (moduleValues().size(), 2u);

    // The listener is a local object and the processor lives until the fixture is torn down, so it
    // has to be removed before the test ends.
    processor->removeListener (&listener);
}

TEST_F (SliderTest, HostAutomationFromAnotherThreadReachesTheModuleWithoutTouchingTheHeap)
{
    if (! ScopedAllocationCount::isAvailable())
        GTEST_SKIP() << "the sanitizers own malloc in this build";

    /** A module control that keeps the last value without allocating. */
    class QuietModuleControl : public ModuleControl
    {
    public:
        // Stores into two atomics and nothing else. RecordingModuleControl keeps a list of its
        // calls, and growing that list would be counted as an allocation of the code under test.
        void SetValue (double value, bool, bool, bool) override { last = value; ++count; }
        std::atomic<double> last { -1.0 };
        std::atomic<int> count { 0 };
    };

    QuietModuleControl quiet;
    const int id = host->CreateSlider (&quiet, true, 0.0, 10.0, 0.0, 0);
    auto* slider = sliderWithId (id);
    ASSERT_NE (slider, nullptr);
    // A symmetric skew makes the conversion from proportion to value do its full arithmetic on the
    // other thread, not just a multiplication.
    host->SetSliderSkew (id, 0.5, 1);
    slider->MakeAutomatable (3);
    container->BindAutomationParameters (*processor);
    auto* parameter = processor->getParameters()[3];
    // Goes through the whole path once before counting starts. It also counts as a module call,
    // which is why four calls are expected below for three proportions.
    parameter->setValue (0.1f); // the queue's first posting of this kind may set itself up

    long allocations = -1;

    std::thread ([&]
    {
        // Made inside the thread so that the memory needed to start the thread lies outside the
        // counted stretch. The result is read before the counter goes out of scope.
        ScopedAllocationCount counted;

        for (float proportion : { 0.25f, 0.5f, 0.75f })
            parameter->setValue (proportion);

        allocations = counted.allocations();
    }).join();

    EXPECT_EQ (allocations, 0);
    EXPECT_EQ (quiet.count.load(), 4);
    EXPECT_NEAR (quiet.last.load(), slider->ProportionToValue (0.75), 1.0e-9);

    // The display updates were queued by the three calls and are applied here. The module count
    // must stay at 4: bringing the display up to date is not a new change.
    gui->GetUpdateQueue().timerCallback();
    EXPECT_NEAR (slider->GetNormalizedValue(), 0.75, 1.0e-6) << "the display follows on the message thread";
    EXPECT_EQ (quiet.count.load(), 4);
}

TEST_F (SliderTest, TheFirstChangeOfEachDragCarriesTheGestureStartFlag)
{
    auto* slider = makeSlider();
    ASSERT_NE (slider, nullptr);
    FakeMouse mouse (*slider);

    // Two rounds, because the flag has to be set anew for each press; a flag that was set only
    // once per slider would pass the first round and fail the second.
    for (int drag = 0; drag < 2; ++drag)
    {
        // Returns the slider to 0.0 without telling the module. The press at the middle is then a
        // real change to 0.5 and becomes the first change of the drag, the one that carries the
        // flag.
        slider->SetValue (0.0, true, false, false);
        module.Clear();
        mouse.press (verticalMiddle); // the handle jumps to the pointer

        for (float up : { 20.0f, 40.0f })
            mouse.dragTo (verticalMiddle.translated (0.0f, -up));

        mouse.release (verticalMiddle.translated (0.0f, -40.0f));

        const auto values = moduleValues();
        // One value from the press and one from each drag step. The release happens where the last
        // drag step ended, so it adds none.
        ASSERT_EQ (values.size(), 3u) << "drag " << drag;
        EXPECT_DOUBLE_EQ (values[0].first, 0.5);
        EXPECT_TRUE (values[0].second);
        EXPECT_FALSE (values[1].second);
        EXPECT_FALSE (values[2].second);
        EXPECT_DOUBLE_EQ (values[2].first, slider->getValue());
        // 40 pixels of 276 are about 0.145, which makes roughly 0.645. In absolute mode the travel
        // counts, not the drag extent of 250 pixels.
        EXPECT_NEAR (slider->getValue(), 0.5 + 40.0 / travelPixels, 1.0e-9);
    }
}

TEST_F (SliderTest, PressesJumpToThePointerUnlessRelativeDragIsOn)
{
    auto* vertical = makeSlider (true);
    ASSERT_NE (vertical, nullptr);
    const auto verticalId = sliderId;
    auto* horizontal = makeSlider (false);
    ASSERT_NE (horizontal, nullptr);
    const auto horizontalId = sliderId;

    struct Case
    {
        OxSlider* slider;
        juce::Point<float> pressAt, dragTo;
        double expected;
    };

    // Absolute: JUCE's linear layout, 12 pixels free at each end.
    const Case absolute[] = {
        { vertical, verticalMiddle, verticalMiddle, 0.5 },
        { vertical, { 20.0f, 288.0f }, { 20.0f, 12.0f }, 1.0 },
        { vertical, { 20.0f, 12.0f }, { 20.0f, 295.0f }, 0.0 },
        { horizontal, horizontalMiddle, horizontalMiddle.translated (69.0f, 0.0f), 0.75 },
    };

    for (const auto& c : absolute)
    {
        // 0.2 is none of the expected results, so a drag that did nothing cannot pass.
        c.slider->SetValue (0.2, true, false, false);
        FakeMouse mouse (*c.slider);
        mouse.press (c.pressAt);
        mouse.dragTo (c.dragTo);
        mouse.release (c.dragTo);
        EXPECT_NEAR (c.slider->getValue(), c.expected, 1.0e-9) << c.slider->GetSkinType();
    }

    // Relative: the press leaves the value; a drag moves it by its distance
    // over the drag extent (the full travel over 250 pixels by default).
    host->SetSliderRelativeDrag (verticalId, true);
    host->SetSliderRelativeDrag (horizontalId, true);
    EXPECT_FALSE (vertical->getSliderSnapsToMousePosition());
    host->SetSliderSensitivity (horizontalId, 0.5); // 150 pixels

    // The expected value is 0.2 plus or minus distance over extent: 50 / 250 up gives 0.4, 25 /
    // 250 down gives 0.1, and with the horizontal slider's extent halved to 150 pixels, 30 / 150
    // to the right gives 0.4. The place of the press does not matter.
    const Case relative[] = {
        { vertical, { 20.0f, 280.0f }, { 20.0f, 230.0f }, 0.4 },   // 50 up of 250
        { vertical, { 20.0f, 20.0f }, { 20.0f, 45.0f }, 0.1 },     // 25 down
        { horizontal, { 10.0f, 20.0f }, { 40.0f, 20.0f }, 0.4 },   // 30 right of 150
    };

    for (const auto& c : relative)
    {
        c.slider->SetValue (0.2, true, false, false);
        FakeMouse mouse (*c.slider);
        mouse.press (c.pressAt);
        EXPECT_DOUBLE_EQ (c.slider->getValue(), 0.2) << "no jump";
        mouse.dragTo (c.dragTo);
        mouse.release (c.dragTo);
        EXPECT_NEAR (c.slider->getValue(), c.expected, 1.0e-9) << c.slider->GetSkinType();
    }

    host->SetSliderRelativeDrag (verticalId, false);
    EXPECT_TRUE (vertical->getSliderSnapsToMousePosition());

    // Ctrl swaps to JUCE's velocity mode: the press does not jump either,
    // and a drag moves the value by the pointer's speed.
    vertical->SetValue (0.2, true, false, false);
    FakeMouse mouse (*vertical);
    const juce::ModifierKeys ctrlLeft (juce::ModifierKeys::leftButtonModifier | juce::ModifierKeys::ctrlModifier);
    mouse.press (verticalMiddle, ctrlLeft);
    EXPECT_DOUBLE_EQ (vertical->getValue(), 0.2);
    mouse.dragTo (verticalMiddle.translated (0.0f, -10.0f));
    mouse.release (verticalMiddle.translated (0.0f, -10.0f));
    // How far velocity mode moves depends on the speed, so only limits are checked. With the
    // pointer 10 pixels above the middle, an absolute drag would have ended at about 0.54.
    EXPECT_GT (vertical->getValue(), 0.2);
    EXPECT_LT (vertical->getValue(), 0.5) << "not where the pointer is";
}

TEST_F (SliderTest, RelativeDragFollowsTheLowestBitOfTheByteTheModulePasses)
{
    auto* slider = makeSlider (true);
    ASSERT_NE (slider, nullptr);

    // Called through the host object's table as a module passing a byte does.
    using RelativeDragEntry = void (*) (OxHost*, int, unsigned char);
    // Reads the object's first pointer, which on the usual C++ ABIs leads to its table of virtual
    // functions, and takes entry 65. A normal call would turn the argument into a proper bool
    // first, and bytes such as 2 or 0xfe could never arrive. The cast passes the host as a plain
    // first argument, so the test is tied to ABIs that pass it that way.
    auto* const* table = *reinterpret_cast<void* const* const*> (host);
    const auto entry65 = reinterpret_cast<RelativeDragEntry> (table[65]);

    // The odd bytes 3, 0xff and 0x81 switch relative drag on and the even bytes 2 and 0xfe switch
    // it off. A test for "not zero" would get the even ones wrong, a test for "equal to 1" the odd
    // ones.
    const struct Case { unsigned char byte; bool relative; } cases[] = {
        { 1, true }, { 0, false }, { 3, true }, { 2, false }, { 0xff, true }, { 0xfe, false }, { 0x81, true },
    };

    for (const auto& c : cases)
    {
        entry65 (host, sliderId, c.byte);
        EXPECT_EQ (slider->getSliderSnapsToMousePosition() ? 1 : 0, c.relative ? 0 : 1) << "byte " << (int) c.byte;

        // The press jumps to the pointer only without relative drag.
        slider->SetValue (0.2, true, false, false);
        FakeMouse mouse (*slider);
        mouse.press (verticalMiddle);
        EXPECT_NEAR (slider->getValue(), c.relative ? 0.2 : 0.5, 1.0e-9) << "byte " << (int) c.byte;
        mouse.release (verticalMiddle);
    }
}

TEST_F (SliderTest, EachDragIsOneUndoStepNamedAfterTheSliderUnlessItEndsWhereItStarted)
{
    auto* slider = makeSlider();
    ASSERT_NE (slider, nullptr);
    FakeMouse mouse (*slider);
    auto& undo = gui->GetUndoManager();
    // Drops whatever was recorded earlier, so the descriptions compared below come from the drags
    // of this test alone.
    undo.clearUndoHistory();

    mouse.press (verticalMiddle);
    mouse.dragTo (verticalMiddle.translated (0.0f, -30.0f));
    mouse.dragTo (verticalMiddle.translated (0.0f, -69.0f));
    mouse.release (verticalMiddle.translated (0.0f, -69.0f));
    EXPECT_DOUBLE_EQ (slider->getValue(), 0.75);
    // The press and two drag steps change the value three times but leave one entry. Its name is
    // built from the display name "Level", not from the name "level".
    EXPECT_EQ (undo.getUndoDescriptions(), juce::StringArray ({ "Set Level" }));

    // Out and back: no step.
    mouse.press (verticalMiddle.translated (0.0f, -69.0f));
    mouse.dragTo (verticalMiddle);
    mouse.dragTo (verticalMiddle.translated (0.0f, -69.0f));
    mouse.release (verticalMiddle.translated (0.0f, -69.0f));
    EXPECT_EQ (undo.getUndoDescriptions().size(), 1);

    // Undoing the step puts the value back and tells the module.
    module.Clear();
    ASSERT_TRUE (undo.undo());
    // Goes back to 0.0, the value before the press. Had the step started from the value after the
    // jump, the undo would end at 0.5.
    EXPECT_DOUBLE_EQ (slider->getValue(), 0.0);
    ASSERT_EQ (moduleValues().size(), 1u);
    EXPECT_DOUBLE_EQ (moduleValues()[0].first, 0.0);

    // Without control undo steps a drag marks the patch modified instead,
    // and a drag back to the start does not.
    prefs->AddUndoForControls = false;
    undo.clearUndoHistory();
    // Both flags are set to the opposite of what a modified patch shows, so the checks below see
    // whether the drag touched them.
    gui->dirty = false;
    gui->justLoaded = true;

    // The undo above left the slider at 0.0, and y = 288 is the position of 0.0. The press
    // therefore changes nothing, and the drag ends at its starting value.
    mouse.press ({ 20.0f, 288.0f });
    mouse.dragTo (verticalMiddle);
    mouse.dragTo ({ 20.0f, 288.0f });
    mouse.release ({ 20.0f, 288.0f });
    EXPECT_FALSE (gui->dirty.load());
    EXPECT_TRUE (gui->justLoaded.load());

    // A press that jumps from 0.0 to 0.5 is a change even without a drag step, so this click is
    // enough to mark the patch.
    mouse.press (verticalMiddle);
    mouse.release (verticalMiddle);
    EXPECT_TRUE (gui->dirty.load());
    EXPECT_FALSE (gui->justLoaded.load());
    EXPECT_FALSE (undo.canUndo());
}

TEST_F (SliderTest, AValueSetWhileTheMouseIsDownIsDropped)
{
    auto* slider = makeSlider();
    ASSERT_NE (slider, nullptr);
    FakeMouse mouse (*slider);

    mouse.press (verticalMiddle);
    EXPECT_DOUBLE_EQ (slider->getValue(), 0.5);
    EXPECT_TRUE (slider->IsMouseDown());
    module.Clear();

    // Both setters are tried, since each has its own way in. The module is asked for as well and
    // must hear nothing: otherwise it would hold 0.9 while the slider shows 0.5.
    slider->SetValue (0.9, true, true, false);
    slider->SetNormalizedValue (0.9, true, true, true);
    EXPECT_DOUBLE_EQ (slider->getValue(), 0.5) << "the user's drag wins";
    EXPECT_TRUE (moduleValues().empty());

    mouse.release (verticalMiddle);
    EXPECT_FALSE (slider->IsMouseDown());
    // The value is dropped, not stored for later. After the release the slider stays at 0.5 until
    // a new call arrives.
    slider->SetValue (0.9, true, true, false);
    EXPECT_DOUBLE_EQ (slider->getValue(), 0.9);
}

TEST_F (SliderTest, ADisabledSliderTakesNoProportionsAndNoMouseButStillTakesValues)
{
    auto* slider = makeSlider();
    ASSERT_NE (slider, nullptr);
    slider->SetValue (0.2, true, false, false);
    // Forwarding is switched on so that the empty record below means something; without it the
    // module would hear no mouse events in any case.
    host->SetControlMouseForwarding (sliderId, true);
    FakeMouse mouse (*slider);

    // JUCE reports a component as disabled when one of its parents is, so disabling the container
    // must have the same effect as disabling the slider itself.
    const auto disablers = { std::function<void (bool)> ([slider] (bool on) { slider->setEnabled (on); }),
                             std::function<void (bool)> ([this] (bool on) { container->setEnabled (on); }) };

    for (const auto& setEnabled : disablers)
    {
        setEnabled (false);
        ASSERT_FALSE (slider->isEnabled());
        module.Clear();

        slider->SetNormalizedValue (0.8, true, true, true);
        std::thread ([slider] { slider->SetNormalizedValueThreadSafe (0.7, true, true, false); }).join();
        // Drains the queue so that a display update posted by the other thread would show now.
        // Without this the unchanged value would only prove that nothing had been applied yet.
        gui->GetUpdateQueue().timerCallback();
        EXPECT_DOUBLE_EQ (slider->getValue(), 0.2);
        EXPECT_TRUE (module.Entries().empty()) << "the module hears nothing either";

        mouse.enter (verticalMiddle);
        mouse.move (verticalMiddle);
        mouse.press (verticalMiddle);
        mouse.dragTo ({ 20.0f, 12.0f });
        mouse.release ({ 20.0f, 12.0f });
        mouse.doubleClick (verticalMiddle);
        // Allows the wheel in general, so that the disabled state is the only thing left that can
        // hold it back.
        prefs->bMouseWheelingOverControlsAdjustsValue = true;
        mouse.wheel (verticalMiddle, 0.5f);
        mouse.exit (verticalMiddle);
        EXPECT_DOUBLE_EQ (slider->getValue(), 0.2);
        EXPECT_TRUE (module.Entries().empty());
        EXPECT_FALSE (slider->IsHovered());

        // Values from the module still arrive.
        slider->SetValue (0.6, true, true, false);
        // SetValue differs from SetNormalizedValue here: a module may keep a disabled slider up to
        // date, while proportions are ignored.
        EXPECT_DOUBLE_EQ (slider->getValue(), 0.6);
        ASSERT_EQ (moduleValues().size(), 1u);
        slider->SetValue (0.2, true, false, false);

        setEnabled (true);
        module.Clear();
        std::thread ([slider] { slider->SetNormalizedValueThreadSafe (0.7, true, true, false); }).join();
        EXPECT_EQ (moduleValues().size(), 1u) << "enabled again";
        gui->GetUpdateQueue().timerCallback();
        EXPECT_DOUBLE_EQ (slider->getValue(), 0.7);
        slider->SetValue (0.2, true, false, false);
    }
}

TEST_F (SliderTest, MouseEventsReachTheModuleWhileForwardingIsOn)
{
    auto* slider = makeSlider();
    ASSERT_NE (slider, nullptr);
    FakeMouse mouse (*slider);
    host->SetControlMouseForwarding (sliderId, true);

    // Returns the recorded entries without the value changes of entry 8, which mix with the mouse
    // entries during a drag, and clears the record so that each comparison starts empty.
    const auto forwarded = [this]
    {
        std::vector<int> entries;

        for (int entry : module.Entries())
            if (entry != 8)
                entries.push_back (entry);

        module.Clear();
        return entries;
    };

    mouse.enter (verticalMiddle);
    EXPECT_TRUE (slider->IsHovered());
    mouse.move (verticalMiddle);
    mouse.press (verticalMiddle);
    mouse.dragTo (verticalMiddle.translated (0.0f, -10.0f));
    mouse.release (verticalMiddle.translated (0.0f, -10.0f));
    mouse.exit (verticalMiddle);
    EXPECT_FALSE (slider->IsHovered());
    // Six events give five entries, as entering and the first move produce a single 35 between
    // them. The drag step also arrives as 35, between the press 37 and the release 38; leaving is
    // 36.
    EXPECT_EQ (forwarded(), std::vector<int> ({ 35, 37, 35, 38, 36 }));

    mouse.doubleClick (verticalMiddle);
    // The two clicks are reported in full and the double click follows them as 41, so a module
    // sees both presses before it learns that they belong together.
    EXPECT_EQ (forwarded(), std::vector<int> ({ 37, 38, 37, 38, 41 }));

    // A right click: the popup entries, and the control menu on release;
    // the slider does not move and no longer counts the mouse as down.
    slider->SetValue (0.1, true, false, false);
    module.Clear();
    const juce::ModifierKeys right (juce::ModifierKeys::rightButtonModifier);
    mouse.press (verticalMiddle, right);
    EXPECT_TRUE (slider->IsMouseDown());
    mouse.release (verticalMiddle);
    // The right button has its own pair, 39 for the press and 40 for the release, in place of 37
    // and 38.
    EXPECT_EQ (forwarded(), std::vector<int> ({ 39, 40 }));
    EXPECT_DOUBLE_EQ (slider->getValue(), 0.1);
    EXPECT_FALSE (slider->IsMouseDown());

    // A drag with the right button reaches the module but does not move the slider.
    mouse.press (verticalMiddle, right);
    mouse.dragTo ({ 20.0f, 12.0f });
    mouse.release ({ 20.0f, 12.0f });
    EXPECT_EQ (forwarded(), std::vector<int> ({ 39, 35, 40 }));
    EXPECT_DOUBLE_EQ (slider->getValue(), 0.1);
    EXPECT_TRUE (moduleValues().empty());
}

TEST_F (SliderTest, DoubleClickEditsOnlyAnAutomatableSliderAndOtherwiseReturnsToTheDefault)
{
    auto* slider = makeSlider (true, 0.0, 1.0, 0.25);
    ASSERT_NE (slider, nullptr);
    host->SetSliderRelativeDrag (sliderId, true); // presses do not move it
    FakeMouse mouse (*slider);
    auto& undo = gui->GetUndoManager();
    auto& tips = gui->GetTooltipManager();
    // The counters are shared pointers copied into the callbacks. The tooltip manager keeps the
    // callbacks after the test body has ended, and references to local ints would then point
    // nowhere.
    const auto tipRequests = std::make_shared<int> (0);
    const auto editorRequests = std::make_shared<int> (0);
    tips.onTipRequest = [tipRequests] (OxComponent*, bool) { ++*tipRequests; };
    tips.onEditRequest = [editorRequests] (OxComponent*) { ++*editorRequests; };
    // The editing preference is on, yet the first double click below must still go to the default,
    // because the slider has no automation index at that point.
    prefs->DoubleClickToEdit = true;
    prefs->bShowTooltipsWhenAdjustingAControl = true;

    // Without an automation index: back to the default, as one undo step,
    // and no value bubble of its own.
    slider->SetValue (0.8, true, false, false);
    undo.clearUndoHistory();
    mouse.doubleClick (verticalMiddle);
    EXPECT_DOUBLE_EQ (slider->getValue(), 0.25);
    EXPECT_EQ (undo.getUndoDescriptions(), juce::StringArray ({ "Set Level" }));
    EXPECT_EQ (*editorRequests, 0);
    EXPECT_EQ (*tipRequests, 0);

    // With one, the value editor opens and the value stays.
    slider->MakeAutomatable (2);
    // The reset to 0.8 is needed because the first double click left the slider at its default,
    // where a wrong second return to 0.25 could not be seen.
    slider->SetValue (0.8, true, false, false);
    mouse.doubleClick (verticalMiddle);
    EXPECT_EQ (*editorRequests, 1);
    EXPECT_DOUBLE_EQ (slider->getValue(), 0.8);

    // Alt-click still returns to the default.
    mouse.press (verticalMiddle, juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier | juce::ModifierKeys::altModifier));
    mouse.release (verticalMiddle);
    EXPECT_DOUBLE_EQ (slider->getValue(), 0.25);

    // A default outside the range: the double-click does nothing.
    prefs->DoubleClickToEdit = false;
    slider->setDoubleClickReturnValue (true, 7.0, juce::ModifierKeys::altModifier);
    slider->SetValue (0.8, true, false, false);
    mouse.doubleClick (verticalMiddle);
    // A limited default would have moved the slider to 1.0. The value staying at 0.8 shows that
    // 7.0 is ignored, not limited.
    EXPECT_DOUBLE_EQ (slider->getValue(), 0.8);
}

TEST_F (SliderTest, TheWheelMovesTheSliderOnlyWhenThePreferenceAllowsIt)
{
    auto* slider = makeSlider();
    ASSERT_NE (slider, nullptr);
    FakeMouse mouse (*slider);
    slider->SetValue (0.5, true, false, false);

    prefs->bMouseWheelingOverControlsAdjustsValue = false;
    mouse.wheel (verticalMiddle, 0.5f);
    EXPECT_DOUBLE_EQ (slider->getValue(), 0.5);

    prefs->bMouseWheelingOverControlsAdjustsValue = true;
    mouse.wheel (verticalMiddle, 0.5f);
    // The size of one wheel step comes from JUCE and is not checked as a number. It is measured
    // here and serves as the yardstick for the fine step.
    const auto coarse = slider->getValue() - 0.5;
    EXPECT_GT (coarse, 0.0);

    // Ctrl divides the step by the drag extent.
    slider->SetValue (0.5, true, false, false);
    mouse.wheel (verticalMiddle, 0.5f, juce::ModifierKeys (juce::ModifierKeys::ctrlModifier));
    // Starts from 0.5 again, so both steps are measured from the same place. With the default drag
    // extent the fine step is 1/250 of the coarse one.
    EXPECT_NEAR (slider->getValue() - 0.5, coarse / 250.0, 1.0e-9);
}

TEST_F (SliderTest, TheValueBubbleFollowsUserChangesOnScreenButNotTheModulesOwn)
{
    auto* slider = makeSlider();
    ASSERT_NE (slider, nullptr);
    FakeMouse mouse (*slider);
    // Shared and captured by value, because the editor keeps the callback longer than the test
    // body lasts.
    const auto valueReports = std::make_shared<int> (0);
    gui->onValueReport = [valueReports] (OxComponent*, bool) { ++*valueReports; };

    slider->SetValue (0.3, true, false, false);
    EXPECT_EQ (*valueReports, 0) << "not on screen";

    gui->setBounds (0, 0, 800, 600);
    // IsOnScreen needs a real window for the editor. The fixture's TearDown takes it off the
    // desktop again.
    gui->addToDesktop (juce::ComponentPeer::windowIsTemporary);
    gui->setVisible (true);
    ASSERT_TRUE (slider->IsOnScreen());

    mouse.press (verticalMiddle);
    EXPECT_EQ (*valueReports, 0) << "a press that moves the slider is no drag yet";
    mouse.dragTo (verticalMiddle.translated (0.0f, -20.0f));
    mouse.release (verticalMiddle.translated (0.0f, -20.0f));
    // The press moved the slider from 0.3 to 0.5 without a report, and the drag step brings the
    // first. The release adds no second one, as it does not change the value.
    EXPECT_EQ (*valueReports, 1);

    slider->SetValueFromModule (0.9);
    EXPECT_EQ (slider->getValue(), 0.9);
    EXPECT_EQ (*valueReports, 1);
    // The flag silences the bubble while the module's value is being set. It has to be cleared on
    // the way out, or the report expected from the plain SetValue below would be missing too.
    EXPECT_FALSE (slider->valueFromModule.load());

    slider->SetValue (0.1, true, false, false);
    EXPECT_EQ (*valueReports, 2);

    // JUCE's tooltip window shows the module's text for the value.
    EXPECT_EQ (slider->getTooltip(), "0.10 units");
}

TEST_F (SliderTest, StateIsTheValueUnderTheControlsNameAndDeleteSelfUnregisters)
{
    auto* slider = makeSlider();
    ASSERT_NE (slider, nullptr);
    EXPECT_TRUE (slider->SavesState());

    slider->SetValue (0.7, true, false, false);
    juce::ValueTree state ("pd");
    slider->SaveState (state);
    // The property is named after "level", the control's name, and not after its display name.
    EXPECT_EQ ((double) state["level"], 0.7);

    module.Clear();
    state.setProperty ("level", 0.2, nullptr);
    // Restoring sets the slider and tells the module as well. The record was cleared first, so a
    // second call, for instance from the slider's change callback, would be counted.
    slider->RestoreState (state);
    EXPECT_EQ (slider->getValue(), 0.2);
    ASSERT_EQ (moduleValues().size(), 1u) << "restored values reach the module once";
    EXPECT_EQ (moduleValues()[0].first, 0.2);

    slider->RestoreState (juce::ValueTree ("pd"));
    EXPECT_EQ (slider->getValue(), 0.2) << "a state without the slider leaves it alone";

    // A SafePointer becomes null when its component is deleted, so it can be asked after
    // DeleteSelf, when the raw slider pointer must not be used any more.
    juce::Component::SafePointer<juce::Component> watch (slider);
    slider->DeleteSelf();
    EXPECT_EQ (watch.getComponent(), nullptr);
    EXPECT_EQ (container->FindControlById (sliderId).get(), nullptr);
    EXPECT_EQ (host->GetSliderProportion (sliderId), 0.0);
}

//==============================================================================
TEST_F (SliderTest, HandleSizeAndTrackThicknessFollowTheArtUntilTheModuleSetsOthers)
{
    auto* slider = makeSlider(); // 40 x 300
    ASSERT_NE (slider, nullptr);
    EXPECT_FLOAT_EQ (slider->GetHandleProportion(), 0.2f);

    // Without handle art every size is explicit, also the art's own and (0, 0).
    host->SetSliderHandleSize (sliderId, 40, 75);
    EXPECT_TRUE (slider->HasHandleSize());

    // Blank images are enough, because only their sizes take part in the comparison.
    slider->GetBackArt().SetImage (juce::Image (juce::Image::ARGB, 40, 300, true), juce::Uuid::null());
    slider->GetHandleArt().SetImage (juce::Image (juce::Image::ARGB, 40, 75, true), juce::Uuid::null());

    struct HandleCase { int width, height; bool explicitSize; };
    // Only the exact size of the art means "follow the art". (0, 0) is a size like others and no
    // way to reset, and 75 x 40 checks that width and height are not mixed up.
    const HandleCase handles[] = { { 30, 20, true }, { 40, 75, false }, { 0, 0, true }, { 75, 40, true } };

    for (const auto& c : handles)
    {
        host->SetSliderHandleSize (sliderId, c.width, c.height);
        EXPECT_EQ (slider->HasHandleSize(), c.explicitSize) << c.width << " x " << c.height;

        if (c.explicitSize)
        {
            EXPECT_EQ (slider->GetHandleSize(), juce::Point<int> (c.width, c.height));
        }
    }

    EXPECT_FLOAT_EQ (slider->GetHandleProportion(), 0.25f) << "the resize handling measured the art: 75 of 300";

    // The track's thickness: the slider's own width (vertical) with track art
    // means the track fills the slider.
    host->SetSliderTrackThickness (sliderId, 10);
    EXPECT_TRUE (slider->HasTrackThickness());
    EXPECT_EQ (slider->GetTrackThickness(), 10);
    host->SetSliderTrackThickness (sliderId, 40);
    EXPECT_FALSE (slider->HasTrackThickness());
    // 300 is the slider's height. If the longer side were compared, this call would count as
    // "fills the slider" and clear the thickness.
    host->SetSliderTrackThickness (sliderId, 300);
    EXPECT_TRUE (slider->HasTrackThickness()) << "a vertical slider compares its width";

    // A horizontal slider compares its height; without track art every
    // thickness is explicit.
    auto* horizontal = makeSlider (false); // 300 x 40
    ASSERT_NE (horizontal, nullptr);
    // sliderId now belongs to the horizontal slider. Its height is 40, the number that meant
    // "fills the slider" for the vertical one once track art was there.
    host->SetSliderTrackThickness (sliderId, 40);
    EXPECT_TRUE (horizontal->HasTrackThickness()) << "no track art";
    horizontal->GetBackArt().SetImage (juce::Image (juce::Image::ARGB, 300, 40, true), juce::Uuid::null());
    host->SetSliderTrackThickness (sliderId, 40);
    EXPECT_FALSE (horizontal->HasTrackThickness());
    host->SetSliderTrackThickness (sliderId, 300);
    EXPECT_TRUE (horizontal->HasTrackThickness());

    // End insets: never negative.
    host->SetSliderMinEndInset (sliderId, 12);
    host->SetSliderMaxEndInset (sliderId, -3);
    EXPECT_EQ (horizontal->GetMinEndInset(), 12);
    EXPECT_EQ (horizontal->GetMaxEndInset(), 0);
}

TEST (SliderModuleSnap, HalvesGoUpAndTheResultStaysInTheRange)
{
    // The snapped value is min plus the number of whole intervals, where that number is the
    // distance from min over the interval, rounded with halves going up. For -0.125 in -1 to 1 by
    // 0.25 the distance is 0.875 or 3.5 steps, which becomes 4 and gives 0.0; rounding away from
    // zero would give -0.25.
    struct Case { double value, min, upper, interval, snapped; };

    const Case cases[] = {
        { 0.125, 0.0, 1.0, 0.25, 0.25 },  // half-way goes up
        { 0.375, 0.0, 1.0, 0.25, 0.5 },
        { 0.3, 0.0, 1.0, 0.25, 0.25 },
        { -0.125, -1.0, 1.0, 0.25, 0.0 }, // up is toward the maximum
        { 0.5, 0.0, 1.0, 1.0, 1.0 },      // one step: only the ends
        { 0.49, 0.0, 1.0, 1.0, 0.0 },
        { 7.0, 0.0, 1.0, 0.25, 1.0 },     // clamped
        { -7.0, 0.0, 1.0, 0.25, 0.0 },
        { 0.33, 0.0, 1.0, 0.0, 0.33 },    // no interval: unchanged
        { 7.0, 0.0, 1.0, 0.0, 7.0 },      // ... and not clamped either
        { 3.0, 2.0, 2.0, 0.5, 2.0 },      // a range without extent: its start
    };

    for (const auto& c : cases)
        EXPECT_DOUBLE_EQ (ValueWidget::SnapHalfUp (c.value, c.min, c.upper, c.interval), c.snapped)
            << c.value << " in " << c.min << ".." << c.upper << " by " << c.interval;
}

TEST (SliderGeometry, TheHandleTravelsTheTrackAndTheFilledPartMeetsItsCentre)
{
    OxSlider::Shape vertical;
    vertical.width = 40;
    vertical.height = 300;

    // At the minimum the handle sits at the bottom of the track, at the
    // maximum at the top; the filled part runs from the handle centre up.
    auto layout = OxSlider::ComputeLayout (vertical, 0.0);
    EXPECT_EQ (layout.track, juce::Rectangle<int> (0, 0, 40, 300));
    EXPECT_EQ (layout.handle, juce::Rectangle<int> (0, 240, 40, 60));
    EXPECT_EQ (layout.filledPart, juce::Rectangle<int> (0, 0, 40, 270));
    EXPECT_EQ (layout.backPart, juce::Rectangle<int> (0, 270, 40, 30));

    layout = OxSlider::ComputeLayout (vertical, 1.0);
    EXPECT_EQ (layout.handle, juce::Rectangle<int> (0, 0, 40, 60));
    EXPECT_EQ (layout.filledPart, juce::Rectangle<int> (0, 0, 40, 30));

    layout = OxSlider::ComputeLayout (vertical, 0.2501);
    EXPECT_EQ (layout.handle.getY(), 240 - 60); // 0.2501 x 240 truncated

    // A horizontal slider: the filled part runs from the left end to the handle centre.
    OxSlider::Shape horizontal;
    horizontal.width = 300;
    horizontal.height = 40;
    horizontal.vertical = false;
    // Half of the 240 pixels of travel puts the handle at x = 120 and its centre at 150, where the
    // two parts of the track meet.
    layout = OxSlider::ComputeLayout (horizontal, 0.5);
    EXPECT_EQ (layout.handle, juce::Rectangle<int> (120, 0, 60, 40));
    EXPECT_EQ (layout.filledPart, juce::Rectangle<int> (0, 0, 150, 40));
    EXPECT_EQ (layout.backPart, juce::Rectangle<int> (150, 0, 150, 40));

    // A track thinner than the slider is centred across it; the handle keeps
    // its own size and is centred on the track.
    vertical.hasTrackThickness = true;
    vertical.trackThickness = 9;
    vertical.hasHandleSize = true;
    vertical.handleWidth = 31;
    vertical.handleHeight = 20;
    // Halves are cut to whole pixels before they are used. Half of 9 is 4, so the track starts at
    // 16; half of 31 is 15, so the handle starts at 5. The handle's travel is now 300 - 20 = 280.
    // The frame is centred along the length, at (300 - 20) / 2 = 140, for every proportion.
    layout = OxSlider::ComputeLayout (vertical, 0.0);
    EXPECT_EQ (layout.track, juce::Rectangle<int> (16, 0, 9, 300));   // 20 - 4
    EXPECT_EQ (layout.handle, juce::Rectangle<int> (5, 280, 31, 20)); // 16 + 4 - 15
    EXPECT_EQ (layout.frame, juce::Rectangle<int> (5, 140, 31, 20));

    horizontal.hasTrackThickness = true;
    horizontal.trackThickness = 10;
    // No handle size is set for this shape, so the handle takes the thickness of the track: 10
    // pixels high and, like the track, starting at y = 15.
    layout = OxSlider::ComputeLayout (horizontal, 1.0);
    EXPECT_EQ (layout.track, juce::Rectangle<int> (0, 15, 300, 10));
    EXPECT_EQ (layout.handle, juce::Rectangle<int> (240, 15, 60, 10));

    // Insets shorten the drawn track only; larger ones collapse it.
    horizontal.minEndInset = 20;
    horizontal.maxEndInset = 30;
    // The minimum is at the left end, so its inset moves the start to 20, and 300 - 20 - 30 leaves
    // a width of 250.
    layout = OxSlider::ComputeLayout (horizontal, 1.0);
    EXPECT_EQ (layout.drawnTrack, juce::Rectangle<int> (20, 15, 250, 10));
    EXPECT_EQ (layout.handle, juce::Rectangle<int> (240, 15, 60, 10)) << "the handle still travels the whole track";

    vertical.minEndInset = 200;
    vertical.maxEndInset = 150;
    // The insets add up to 350 on a length of 300. The drawn track must become empty and not get a
    // negative height, while the handle still reaches the top.
    layout = OxSlider::ComputeLayout (vertical, 1.0);
    EXPECT_TRUE (layout.drawnTrack.isEmpty());
    EXPECT_EQ (layout.handle, juce::Rectangle<int> (5, 0, 31, 20));

    // Without a handle size the frame is the slider's width and the handle's share of its height.
    OxSlider::Shape framed;
    framed.width = 40;
    framed.height = 300;
    EXPECT_EQ (OxSlider::ComputeLayout (framed, 0.7).frame, juce::Rectangle<int> (0, 120, 40, 60));
}

TEST (SliderGeometry, FramesAreChosenByTheNearestPositionWithHalvesGoingUp)
{
    // The position is proportion x (count - 1), rounded with halves going up, then limited to the
    // list. With five frames 0.375 x 4 is 1.5 and gives frame 2, 0.6 x 4 is 2.4 and also gives 2,
    // and 0.63 x 4 is 2.52 and gives 3.
    const std::pair<double, int> fiveFrames[] = { { 0.0, 0 }, { 0.125, 1 }, { 0.375, 2 }, { 1.0, 4 },
                                                  { 0.1, 0 }, { 0.6, 2 }, { 0.63, 3 }, { 2.0, 4 }, { -1.0, 0 } };

    for (const auto& [proportion, frame] : fiveFrames)
        EXPECT_EQ (OxSlider::FrameIndex (5, proportion), frame) << proportion;

    // -1 says that there is no frame to draw, so it must not be used as an index. NaN is answered
    // with the first frame, because converting it to an integer has no defined result.
    EXPECT_EQ (OxSlider::FrameIndex (0, 0.5), -1);
    EXPECT_EQ (OxSlider::FrameIndex (1, 0.9), 0);
    EXPECT_EQ (OxSlider::FrameIndex (5, std::nan ("")), 0);
}

TEST_F (SliderTest, LayeredArtPaintsTrackFilledPartAndHandleInTheirStates)
{
    auto* slider = makeSlider(); // 40 x 300
    ASSERT_NE (slider, nullptr);
    ASSERT_TRUE (slider->ApplySkinId (importLayeredSkin()));
    EXPECT_FALSE (slider->UsesFrames());
    EXPECT_TRUE (slider->GetFilledArt().IsLoaded());
    EXPECT_FLOAT_EQ (slider->GetHandleProportion(), 0.2f) << "60 of 300";

    // At the minimum: the handle at the bottom, filled above its centre.
    auto image = paint (*slider);
    // The handle covers y = 240 to 300 at the minimum, so 290 lies on it and 100 well above its
    // centre at 270.
    EXPECT_TRUE (isColour (image.getPixelAt (20, 290), handleColour));
    EXPECT_TRUE (isColour (image.getPixelAt (20, 100), filledColour));

    // Half-way: filled from the top to the handle, track below it.
    slider->SetValue (0.5, true, false, false);
    // Half-way the handle covers y = 120 to 180. The probes at 50, 150 and 250 keep clear of its
    // edges, so smoothing along an edge cannot disturb them.
    image = paint (*slider);
    EXPECT_TRUE (isColour (image.getPixelAt (20, 50), filledColour));
    EXPECT_TRUE (isColour (image.getPixelAt (20, 150), handleColour));
    EXPECT_TRUE (isColour (image.getPixelAt (20, 250), backColour));

    // At the maximum: the handle at the top, the track below it.
    slider->SetValue (1.0, true, false, false);
    image = paint (*slider);
    EXPECT_TRUE (isColour (image.getPixelAt (20, 10), handleColour));
    EXPECT_TRUE (isColour (image.getPixelAt (20, 200), backColour));

    // Insets cut the drawn track, not the handle's travel.
    host->SetSliderMaxEndInset (sliderId, 100);
    host->SetSliderMinEndInset (sliderId, 50);
    slider->SetValue (0.5, true, false, false);
    image = paint (*slider);
    EXPECT_FALSE (isColour (image.getPixelAt (20, 50), filledColour)) << "above the drawn track";
    EXPECT_TRUE (isColour (image.getPixelAt (20, 110), filledColour));
    EXPECT_TRUE (isColour (image.getPixelAt (20, 240), backColour));
    EXPECT_FALSE (isColour (image.getPixelAt (20, 270), backColour)) << "below the drawn track";
    host->SetSliderMaxEndInset (sliderId, 0);
    host->SetSliderMinEndInset (sliderId, 0);

    // The pointer over the slider shows the handle's hover picture; the
    // track stays in its normal picture.
    FakeMouse mouse (*slider);
    mouse.enter (verticalMiddle);
    image = paint (*slider);
    EXPECT_TRUE (isColour (image.getPixelAt (20, 150), hoverColour));
    // Leaving the slider must bring the normal handle back. It also ends the hover state before
    // the slider is disabled below, so the dimmed picture is compared with the green handle.
    mouse.exit (verticalMiddle);
    EXPECT_TRUE (isColour (pixel (*slider, 20, 150), handleColour));

    // Disabled: the handle without a disabled picture is dimmed.
    slider->setEnabled (false);
    const auto dimmed = pixel (*slider, 20, 150);
    EXPECT_FALSE (isColour (dimmed, handleColour));
    EXPECT_LT (dimmed.getGreen(), handleColour.getGreen());
    // The lower limit makes sure that the handle is dimmed and not left out: the track's blue and
    // an unpainted pixel both have no green.
    EXPECT_GT (dimmed.getGreen(), 100);
}

TEST_F (SliderTest, AHorizontalSliderFillsFromTheLeftEndToTheHandle)
{
    auto* slider = makeSlider (false); // 300 x 40
    ASSERT_NE (slider, nullptr);
    ASSERT_TRUE (slider->ApplySkinId (importSkin ({ { "slider-track-back", "normal", backColour, 300, 40 },
                                                    { "slider-track-filled", "normal", filledColour, 300, 40 },
                                                    { "slider-handle", "normal", handleColour, 30, 40 } })));
    EXPECT_FLOAT_EQ (slider->GetHandleProportion(), 0.1f) << "30 of 300";

    // The handle's travel is 300 - 30 = 270 pixels, and half of it puts the left edge at 135.
    slider->SetValue (0.5, true, false, false); // handle 135..165
    auto image = paint (*slider);
    EXPECT_TRUE (isColour (image.getPixelAt (50, 20), filledColour));
    EXPECT_TRUE (isColour (image.getPixelAt (150, 20), handleColour));
    EXPECT_TRUE (isColour (image.getPixelAt (250, 20), backColour));

    // A thin track across the middle; the handle keeps the slider's height.
    host->SetSliderTrackThickness (sliderId, 10);
    // The track now covers rows 15 to 24, and the handle follows its thickness because no handle
    // size was set. Row 5 is therefore empty both beside the handle and at the handle's own place.
    image = paint (*slider);
    EXPECT_TRUE (isColour (image.getPixelAt (250, 20), backColour));
    EXPECT_FALSE (isColour (image.getPixelAt (250, 5), backColour));
    EXPECT_EQ (image.getPixelAt (150, 5).getAlpha(), 0) << "the handle is as thick as the track now";
    EXPECT_TRUE (isColour (image.getPixelAt (150, 20), handleColour));

    // Without filled art the whole track comes from the back art.
    ASSERT_TRUE (slider->ApplySkinId (importSkin ({ { "slider-track-back", "normal", backColour, 300, 40 },
                                                    { "slider-handle", "normal", handleColour, 30, 40 } })));
    EXPECT_FALSE (slider->GetFilledArt().IsLoaded());
    // 40 is the slider's height, which makes the track fill the slider again. At 0.5 the pixel at
    // x = 50 was red with the filled picture; without one it has to show the back art.
    host->SetSliderTrackThickness (sliderId, 40);
    EXPECT_TRUE (isColour (pixel (*slider, 50, 20), backColour));
}

TEST_F (SliderTest, AFrameSkinShowsOnePicturePerPosition)
{
    auto* slider = makeSlider(); // 40 x 300
    ASSERT_NE (slider, nullptr);

    std::vector<Picture> pictures { { "slider-track-back", "normal", backColour, 40, 300 } };

    // The frames are found by the numbers in their names, "state0" to "state4". All are 40 x 60,
    // the share of the height the handle would have, so they cover y = 120 to 180.
    for (int i = 0; i < 5; ++i)
        pictures.push_back ({ "state" + juce::String (i), "normal", frameColour (i), 40, 60 });

    ASSERT_TRUE (slider->ApplySkinId (importSkin (pictures)));
    EXPECT_TRUE (slider->UsesFrames());
    EXPECT_EQ (slider->GetFrameCount(), 5);

    // The frame sits in the middle, as large as the handle would be; the
    // track shows around it.
    const std::pair<double, int> positions[] = { { 0.0, 0 }, { 0.125, 1 }, { 0.375, 2 }, { 1.0, 4 }, { 0.7, 3 } };

    for (const auto& [value, frame] : positions)
    {
        slider->SetValue (value, true, false, false);
        const auto image = paint (*slider);
        // The probe at y = 150 lies inside the centred frame and the one at y = 20 outside it, so
        // the second check also shows that the frame does not travel with the value.
        EXPECT_TRUE (isColour (image.getPixelAt (20, 150), frameColour (frame))) << value << " shows frame " << frame;
        EXPECT_TRUE (isColour (image.getPixelAt (20, 20), backColour)) << value;
    }

    // An explicit handle size sizes the frame.
    host->SetSliderHandleSize (sliderId, 40, 300);
    // The loop ended at 0.7, which is frame 3. With the frame as high as the slider, the pixel
    // that showed the track a moment ago belongs to the frame.
    EXPECT_TRUE (isColour (pixel (*slider, 20, 20), frameColour (3)));
    host->SetSliderHandleSize (sliderId, 0, 0);

    // A gap in the numbering ends the list there.
    pictures.erase (pictures.begin() + 3); // "state2"
    ASSERT_TRUE (slider->ApplySkinId (importSkin (pictures)));
    EXPECT_EQ (slider->GetFrameCount(), 2);
    slider->SetValue (1.0, true, false, false);
    slider->SetHandleSize (40, 300);
    // Two frames are left, so the maximum shows frame 1, the last that counts, and not the picture
    // of "state4".
    EXPECT_TRUE (isColour (pixel (*slider, 20, 20), frameColour (1)));

    // A layered skin switches back.
    ASSERT_TRUE (slider->ApplySkinId (importLayeredSkin()));
    EXPECT_FALSE (slider->UsesFrames());
    EXPECT_EQ (slider->GetFrameCount(), 0);
    // The size of the handle art clears the explicit 40 x 300 set for the frames. The value is
    // still 1.0, so the handle is looked for at the top.
    host->SetSliderHandleSize (sliderId, 40, 60);
    EXPECT_FALSE (slider->HasHandleSize());
    EXPECT_TRUE (isColour (pixel (*slider, 20, 10), handleColour));
}

TEST_F (SliderTest, WithoutArtNothingIsPainted)
{
    auto* slider = makeSlider();
    ASSERT_NE (slider, nullptr);
    slider->SetValue (0.5, true, false, false);

    // No skin has been applied. JUCE's stock slider would draw a track and a thumb here, so a
    // single pixel with any alpha means that its drawing came through.
    const auto image = paint (*slider);
    int painted = 0;

    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            if (image.getPixelAt (x, y).getAlpha() != 0)
                ++painted;

    EXPECT_EQ (painted, 0);
}
