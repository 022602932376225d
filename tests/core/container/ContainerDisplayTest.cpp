// The container's display: the design size fitted to the screen, the tile or
// the module's background art, the loading animation and the properties timer.

#include "core/container/OxContainer.h"
#include "core/module/OxHost.h"
#include "core/OxCore.h"
#include "editor/GuiManager.h"
#include "editor/OxToolbar.h"
#include "support/DemoEngine.h"
#include "support/ProcessorFactory.h"
#include "support/TempHome.h"
#include "support/TestHelpers.h"
#include "widgets/EightiesAnimation.h"

#include <gtest/gtest.h>

using namespace halden::test;

namespace
{
//==============================================================================
struct FitCase
{
    const char* name;
    int fullWidth, fullHeight;
    // The position may differ from the origin, as on a second screen; one case checks that it has
    // no effect.
    juce::Rectangle<int> userArea;
    int expectedWidth, expectedHeight;
};

// GoogleTest finds this overload through the type's namespace, and PrintToStringParamName builds
// the test's name from it. So each name must be unique in its suite and hold only letters, digits
// and underscores.
void PrintTo (const FitCase& c, std::ostream* os) { *os << c.name; }

class FitToUserArea : public ::testing::TestWithParam<FitCase>
{
};
} // namespace

TEST_P (FitToUserArea, KeepsTheAspectRatioInsideTheMargins)
{
    const auto& c = GetParam();
    const auto fitted = OxContainer::FitToUserArea (c.fullWidth, c.fullHeight, c.userArea);
    EXPECT_EQ (fitted, juce::Point<int> (c.expectedWidth, c.expectedHeight));
}

// The margins are 15 across and 30 down: a 1920 x 1040 area gives 1905 x 1010. The width margin
// counts only once something has to shrink, so 1920 x 1010 stays as it is, but 1920 x 1011 becomes
// 1905 wide and 1905 / 1920 * 1011 = 1003.1 high. Fractions are cut off, not rounded: 1905 / 1921
// * 1010 = 1001.6 gives 1001.
INSTANTIATE_TEST_SUITE_P (Sizes, FitToUserArea,
    ::testing::Values (
        // Height-bound: 2000 / 1500 * 1010 = 1346.67 (an integer ratio would give 1010).
        FitCase { "TallerThanTheScreen", 2000, 1500, { 0, 0, 1920, 1040 }, 1346, 1010 },
        // Side panel and toolbar: 2390 / 1537 * 1010 = 1570.5.
        FitCase { "WithSidePanelAndToolbar", 2390, 1537, { 0, 0, 1920, 1040 }, 1570, 1010 },
        // Width-bound: 1905 * 1000 / 3000 = 635.
        FitCase { "WiderThanTheScreen", 3000, 1000, { 0, 0, 1920, 1080 }, 1905, 635 },
        FitCase { "OnlyTheHeightTooBig", 1000, 1200, { 0, 0, 1920, 1080 }, 875, 1050 },
        FitCase { "TheAreasPositionDoesNotMatter", 2000, 1500, { 1920, 200, 1920, 1040 }, 1346, 1010 },
        FitCase { "FitsAsItIs", 800, 500, { 0, 0, 1920, 1040 }, 800, 500 },
        FitCase { "FitsExactly", 1920, 1010, { 0, 0, 1920, 1040 }, 1920, 1010 },
        FitCase { "OnePixelTooHigh", 1920, 1011, { 0, 0, 1920, 1040 }, 1905, 1003 },
        FitCase { "OnePixelTooWide", 1921, 1010, { 0, 0, 1920, 1040 }, 1905, 1001 },
        FitCase { "EmptySizeStaysEmpty", 0, 0, { 0, 0, 1920, 1040 }, 0, 0 }),
    ::testing::PrintToStringParamName());

//==============================================================================
namespace
{
// Fixture for the display tests. It makes no processor itself, so that a test can first install a
// module file or decide to skip.
class ContainerDisplay : public ::testing::Test
{
protected:
    // Needs a processor: call it only after makeProcessor() and not after closeAndReadLog(), which
    // destroys the instance.
    OxContainer* container() { return processor->GetCore()->GetContainer(); }
    GuiManager* gui() { return processor->GetCore()->GetGuiManager(); }

    static juce::Rectangle<int> userArea()
    {
        const auto* display = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay();
        // Without a display the area is empty, which the sizing test takes as its reason to skip.
        return display != nullptr ? display->userArea : juce::Rectangle<int>();
    }

    // Closes the instance so that its log is complete, and returns its lines.
    juce::StringArray closeAndReadLog()
    {
        processor.reset();
        return logTexts (home);
    }

    // Declared before the processor so that it is destroyed after it: the instance still has its
    // home while it shuts down.
    TempHome home;
    std::unique_ptr<OxpluginAudioProcessor> processor;
};

// The container's own painting, without its children.
juce::Image paintedAlone (OxContainer& container)
{
    // The image starts out transparent, so a pixel that paint() leaves out cannot equal a pixel of
    // the opaque tile.
    juce::Image image (juce::Image::ARGB, container.getWidth(), container.getHeight(), true);
    juce::Graphics g (image);
    container.paint (g);
    return image;
}

// The share of a coarse grid of the image's pixels that equal the tile
// repeated from the origin (0 for an empty image).
float tileShare (const juce::Image& image)
{
    const auto tile = OxContainer::GetTileImage();
    int matching = 0, checked = 0;

    // Steps of 7 and 13 share no factor with the tile's side of 100, so the samples move through
    // different places of the tile instead of hitting the same few again and again.
    for (int y = 0; y < image.getHeight(); y += 7)
    {
        for (int x = 0; x < image.getWidth(); x += 13)
        {
            ++checked;

            if (image.getPixelAt (x, y) == tile.getPixelAt (x % tile.getWidth(), y % tile.getHeight()))
                ++matching;
        }
    }

    // An empty image gives 0, so a container without a size fails the checks for a share of 1
    // instead of passing them unpainted.
    return checked > 0 ? (float) matching / (float) checked : 0.0f;
}

float meanBrightness (const juce::Image& image)
{
    double sum = 0.0;
    int count = 0;

    // The count goes up in the inner loop's step, once for each pixel sampled, so the mean is over
    // the samples and not over the whole image.
    for (int y = 0; y < image.getHeight(); y += 5)
        for (int x = 0; x < image.getWidth(); x += 5, ++count)
            sum += image.getPixelAt (x, y).getBrightness();

    return count > 0 ? (float) (sum / count) : 0.0f;
}
} // namespace

//==============================================================================
namespace
{
// One request to SetInitialSize, given relative to the screen so that the cases suit whatever
// display the tests run on.
struct SizeCase
{
    const char* name;
    double widthFactor, heightFactor; // of the user area
    bool tabPanel, toolbar;
    // The expected outcome, written down by hand: true if the container must shrink the request.
    bool fitted;
};

void PrintTo (const SizeCase& c, std::ostream* os) { *os << c.name; }

// The fixture is already a testing::Test, so the parameter comes in through WithParamInterface;
// TestWithParam would bring in a second Test base.
class InitialSize : public ContainerDisplay,
                    public ::testing::WithParamInterface<SizeCase>
{
};
} // namespace

TEST_P (InitialSize, StoresTheDesignSizeFitsTheScreenAndBroadcasts)
{
    const auto& c = GetParam();
    const auto area = userArea();

    if (area.isEmpty())
        GTEST_SKIP() << "no main display";

    processor = makeProcessor();
    // Set before the size is requested, because the side panel's width is part of what has to fit.
    gui()->showingTab = c.tabPanel;

    // A shell without its toolbar attached (as some modules ask) leaves its height out.
    if (! c.toolbar)
        gui()->removeChildComponent (gui()->GetToolbar());

    ActionRecorder recorder;
    // Listening starts before the request so that its broadcast cannot be missed.
    container()->addActionListener (&recorder);
    const auto position = container()->getPosition();

    // Cut to whole pixels once, here, so that the request and all the expected values below start
    // from the same numbers.
    const int width = (int) (area.getWidth() * c.widthFactor);
    const int height = (int) (area.getHeight() * c.heightFactor);
    container()->SetInitialSize (width, height);

    auto expected = juce::Point<int> (width, height);

    // The fit is made for the whole shell, with the side panel and toolbar added where shown, and
    // the container then takes that fitted size itself.
    if (c.fitted)
        expected = OxContainer::FitToUserArea (width + (c.tabPanel ? GuiManager::tabPanelWidth : 0),
                                               height + (c.toolbar ? OxToolbar::height : 0), area);

    EXPECT_EQ (container()->getWidth(), expected.x);
    EXPECT_EQ (container()->getHeight(), expected.y);
    EXPECT_EQ (container()->getPosition(), position);
    // The design size stays the one asked for, even when the container on screen is smaller. The
    // limits come from it too: a design width of 960 gives 960 * 45 / 100 = 432 and 960 * 170 /
    // 100 = 1632.
    EXPECT_EQ (container()->GetDesignBounds(), juce::Rectangle<int> (0, 0, width, height));
    EXPECT_EQ (container()->GetMinimumSize(), juce::Point<int> (width * 45 / 100, height * 45 / 100));
    EXPECT_EQ (container()->GetMaximumSize(), juce::Point<int> (width * 170 / 100, height * 170 / 100));
    // Action messages arrive through the message loop, so the test has to wait for this one.
    EXPECT_TRUE (recorder.waitFor ("Plugin_Initial_Resize"));
    // The broadcaster keeps a plain pointer to the recorder, which lives only as long as this
    // test's body.
    container()->removeActionListener (&recorder);

    // This destroys the processor, so everything asked of the container has to come before it.
    const auto texts = closeAndReadLog();
    const int sizeLine = texts.indexOf ("Setting plugin content size to " + juce::String (width) + " x " + juce::String (height));
    EXPECT_GE (sizeLine, 0) << texts.joinIntoString ("\n");

    const auto fittedLine = "OxContainer::SetInitialSize() Initial show and fx window was bigger than screen -> resizing to "
                            + juce::String (expected.x) + " x " + juce::String (expected.y);
    // indexOf gives -1 for a missing line, so being greater than sizeLine demands both that the
    // line is there and that it comes after the requested size.
    if (c.fitted)
        EXPECT_GT (texts.indexOf (fittedLine), sizeLine) << texts.joinIntoString ("\n");
    else
        EXPECT_FALSE (texts.joinIntoString ("\n").contains ("bigger than screen"));
}

// The last case has no toolbar or side panel and asks for exactly the screen's height. It still
// has to shrink, because 30 pixels of the height are kept free: on a 1040 high area only 1010 are
// left.
INSTANTIATE_TEST_SUITE_P (Requests, InitialSize,
    ::testing::Values (
        SizeCase { "Fits", 0.5, 0.5, false, true, false },
        SizeCase { "FitsEvenWithThePanelsShown", 0.9, 0.5, true, true, false },
        SizeCase { "TooBigWithToolbar", 2.0, 2.0, false, true, true },
        SizeCase { "TooWideWithSidePanel", 1.5, 0.5, true, false, true },
        SizeCase { "AsHighAsTheScreen", 0.5, 1.0, false, false, true }),
    ::testing::PrintToStringParamName());

TEST_F (ContainerDisplay, AReloadKeepsTheCurrentSizeAndLogsNothing)
{
    processor = makeProcessor();
    auto* c = container();
    const auto bounds = c->getBounds();
    const auto design = c->GetDesignBounds();
    const auto minimum = c->GetMinimumSize();
    const auto maximum = c->GetMaximumSize();

    ActionRecorder recorder;
    c->addActionListener (&recorder);
    // With this flag off, SetInitialSize must leave the bounds, the design size and both limits
    // alone, even for a request as large as the one below.
    c->acceptsInitialSize = false;
    c->SetInitialSize (5000, 4000);
    // A broadcast would arrive later through the message loop, so the loop runs for a while before
    // the recorder is expected to be empty.
    pumpMessagesFor (100);
    c->removeActionListener (&recorder);

    EXPECT_EQ (c->getBounds(), bounds);
    EXPECT_EQ (c->GetDesignBounds(), design);
    EXPECT_EQ (c->GetMinimumSize(), minimum);
    EXPECT_EQ (c->GetMaximumSize(), maximum);
    EXPECT_TRUE (recorder.messages.isEmpty());
    EXPECT_FALSE (closeAndReadLog().joinIntoString ("\n").contains ("Setting plugin content size"));
}

//==============================================================================
TEST_F (ContainerDisplay, TheTileIsADarkPurplePatternMadeOnceAndShared)
{
    const auto tile = OxContainer::GetTileImage();
    ASSERT_TRUE (tile.isValid());
    EXPECT_EQ (tile.getBounds(), juce::Rectangle<int> (0, 0, 100, 100));

    // One image for every caller (the same pixels, not a copy).
    const juce::Image::BitmapData a (tile, juce::Image::BitmapData::readOnly);
    const juce::Image::BitmapData b (OxContainer::GetTileImage(), juce::Image::BitmapData::readOnly);
    // Equal addresses prove shared pixels; comparing colours would also pass for a tile drawn anew
    // at each call.
    EXPECT_EQ (a.data, b.data);

    // A pattern, not a flat colour; dark, and purple (red and blue above green).
    juce::Array<juce::uint32> colours;
    // Sums over all 100 x 100 pixels. The channels can be compared as sums, and dividing the
    // brightness by 10000 gives its mean.
    float red = 0, green = 0, blue = 0, brightness = 0;

    for (int y = 0; y < 100; ++y)
    {
        for (int x = 0; x < 100; ++x)
        {
            const auto colour = tile.getPixelAt (x, y);
            EXPECT_EQ (colour.getAlpha(), 255);
            colours.addIfNotAlreadyThere (colour.getARGB());
            red += colour.getFloatRed();
            green += colour.getFloatGreen();
            blue += colour.getFloatBlue();
            brightness += colour.getBrightness();
        }
    }

    EXPECT_GT (colours.size(), 4);
    EXPECT_LT (brightness / 10000.0f, 0.3f);
    EXPECT_GT (red, green);
    EXPECT_GT (blue, green);

    // Opposite edges match, so the repeated tile shows no seams.
    for (int i = 0; i < 100; ++i)
    {
        EXPECT_EQ (tile.getPixelAt (i, 0).getBrightness(), tile.getPixelAt (i, 99).getBrightness()) << i;
        EXPECT_EQ (tile.getPixelAt (0, i).getBrightness(), tile.getPixelAt (99, i).getBrightness()) << i;
    }
}

TEST_F (ContainerDisplay, WithoutAModuleTheTileRepeatsBehindTheLoadingAnimation)
{
    processor = makeProcessor();
    auto* c = container();
    EXPECT_FALSE (c->GetBackground().IsLoaded());

    // The share must be exactly 1: each sampled pixel matches, so the tile starts at the
    // container's origin and is not scaled.
    EXPECT_EQ (tileShare (paintedAlone (*c)), 1.0f);

    // On screen the animation hides the tile.
    EXPECT_LT (tileShare (c->createComponentSnapshot (c->getLocalBounds())), 0.05f);

    // The animation runs as a visible child over the whole container.
    auto* animation = c->GetLoadingAnimation();
    // An assertion rather than an expectation, as the pointer is used right after it.
    ASSERT_NE (animation, nullptr);
    EXPECT_EQ (animation->getParentComponent(), c);
    EXPECT_TRUE (animation->isVisible());
    EXPECT_TRUE (animation->isRunning());
    EXPECT_EQ (animation->getBounds(), c->getLocalBounds());

    // It follows the container's size and keeps its position.
    c->setSize (900, 600);
    EXPECT_EQ (animation->getBounds(), juce::Rectangle<int> (0, 0, 900, 600));
    // Moved by hand so that the next resize shows which part of the bounds the container sets: 640
    // x 480 is taken over, while 10, 20 stays.
    animation->setTopLeftPosition (10, 20);
    c->setSize (640, 480);
    EXPECT_EQ (animation->getBounds(), juce::Rectangle<int> (10, 20, 640, 480));
}

TEST_F (ContainerDisplay, ThePropertiesTimerRunsFromTheStart)
{
    processor = makeProcessor();
    EXPECT_TRUE (container()->isTimerRunning (OxContainer::propertiesTimerId));
    // In milliseconds.
    EXPECT_EQ (container()->getTimerInterval (OxContainer::propertiesTimerId), 1500);

    // Other ids are not the container's business.
    container()->timerCallback (1);
    // Both ids are called directly instead of waiting for the timer; the test passes if the calls
    // return.
    container()->timerCallback (OxContainer::propertiesTimerId);
}

TEST_F (ContainerDisplay, TheDemoModuleShowsItsBackgroundUntilUnloaded)
{
    // The file has to be in place before the processor is made, because the module is loaded while
    // the processor starts.
    installModuleFile (home, demoModuleFile());
    processor = makeProcessor();
    auto* core = processor->GetCore();
    auto* c = container();
    ASSERT_NE (core->module, nullptr);

    // The engine asked for "background" (host entry 5): the dark panel skin.
    const auto darkSkin = c->TranslateThroughLookup ("background", "module");
    // A failed lookup gives the null id, which could equal the id of a skin that was never set, so
    // it is ruled out before the comparison.
    ASSERT_FALSE (darkSkin.isNull());
    EXPECT_EQ (c->GetSkin().GetId(), darkSkin);
    EXPECT_TRUE (c->GetBackground().IsLowLoaded()) << "\"back\"";
    EXPECT_TRUE (c->GetBackground().IsFullLoaded()) << "\"back hi-res\"";

    // The loading animation is gone.
    EXPECT_EQ (c->GetLoadingAnimation(), nullptr);

    // The null pointer above does not show that the component has gone, so the children are
    // searched as well.
    for (auto* child : c->getChildren())
        EXPECT_EQ (dynamic_cast<EightiesAnimation*> (child), nullptr);

    const auto dark = paintedAlone (*c);
    // Not zero, since a few pixels of the art may happen to have the tile's colour.
    EXPECT_LT (tileShare (dark), 0.05f);

    // An unknown name changes nothing; a known one switches the art.
    core->GetHost()->ApplyLookupString ("no such skin");
    // Compared with the earlier skin, so an unknown name neither clears the art nor falls back to
    // something else.
    EXPECT_EQ (c->GetSkin().GetId(), darkSkin);

    core->GetHost()->ApplyLookupString ("background-light");
    EXPECT_EQ (c->GetSkin().GetId(), c->TranslateThroughLookup ("background-light", "module"));
    // Brightness runs from 0 to 1; the margin of 0.1 demands a clearly lighter picture, not a
    // difference of a few pixels.
    EXPECT_GT (meanBrightness (paintedAlone (*c)), meanBrightness (dark) + 0.1f);

    // Unloading takes the art away: the tile shows again.
    c->UnloadModule();
    EXPECT_FALSE (c->GetBackground().IsLoaded());
    EXPECT_FALSE (c->GetSkin().IsValid());
    // Checked on the painted pixels too, since clearing the skin's id alone would not prove that
    // the old art is no longer drawn.
    EXPECT_EQ (tileShare (paintedAlone (*c)), 1.0f);
}
