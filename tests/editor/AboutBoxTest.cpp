// The About box of an editor: the product, version and build texts it shows
// from the settings store and the product catalogue, its link, and the
// in-editor frame it opens in.
#include "core/OxCore.h"
#include "core/OxpluginAudioProcessor.h"
#include "core/OxPrefs.h"
#include "editor/AboutBox.h"
#include "editor/GuiManager.h"
#include "editor/SafeDialog.h"
#include "editor/SafeDialogManager.h"
#include "online/OxInternet.h"
#include "support/ProcessorFactory.h"
#include "support/Singletons.h"
#include "support/TempHome.h"
#include "support/TestHelpers.h"

#include <gtest/gtest.h>

using namespace halden::test;

namespace
{
// Each test builds a processor in a temporary home, opens the About box through the processor's
// GuiManager and reads back its labels, link and frame. The texts come from two process-wide
// stores, the preferences and the product catalogue, so a test writes those first and then calls
// ShowAboutBox. Nothing closes the box between rows of the first test, which makes the later rows
// check that an open box is refilled. TearDown destroys the processor while the singletons still
// exist and resets them afterwards, so no row leaks into another test.
class AboutBoxTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A failed ASSERT in SetUp makes the framework skip the test body, so the tests can use
        // gui() without a null check.
        processor = makeProcessor();
        ASSERT_NE (processor, nullptr);
        // Larger than the 360 by 180 box, so the frame has room; the small-editor test sets its
        // own size.
        gui()->setBounds (0, 0, 800, 500);
    }

    void TearDown() override
    {
        processor.reset();
        resetProcessSingletons();
    }

    GuiManager* gui() const { return processor->GetCore()->GetGuiManager(); }
    OxPrefs& prefs() const { return *OxPrefs::getInstance(); }
    Catalog& catalog() const { return OxInternet::GetInstance()->GetCatalog(); }

    // Declared before the processor: the temporary home is in place when SetUp creates the
    // processor and is destroyed after it.
    TempHome home;
    std::unique_ptr<OxpluginAudioProcessor> processor;
};

TEST_F (AboutBoxTest, ShowsTheProductVersionAndBuildOfEachRequest)
{
    struct Row
    {
        juce::String version;
        int moduleBuild;      // 0: no catalogue record of the module
        juce::String appUrl;  // empty: no catalogue record of the store product
        juce::String shownBuild;
    };

    const Row rows[] = {
        { "1.0.13", 45, "https://example.com/halden", "45" },
        { "1.1.0", 0, {}, "0" },
        { "2.0.1", 1203, "https://example.com/halden-2", "1203" },
    };

    // The ids are stored as text, and getIntValue gives 0 for text without a number, hence the
    // checks for 0. They must also differ, or the module and product records below would share one
    // id.
    const int moduleId = prefs().moduleProductId.getIntValue();
    const int appId = prefs().appProductId.getIntValue();
    ASSERT_NE (moduleId, 0);
    ASSERT_NE (appId, 0);
    ASSERT_NE (moduleId, appId);

    // The counter is shared and captured by value because the callback stays in the GuiManager
    // until TearDown, after the locals of this body are gone.
    const auto shown = std::make_shared<int> (0);
    gui()->onAboutBoxShown = [shown] { ++*shown; };

    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.version);
        prefs().version = row.version;

        CatalogProduct module;
        module.productId = row.moduleBuild != 0 ? moduleId : 1;
        module.revisionNumber = row.moduleBuild;
        catalog().SetProduct (module);

        CatalogProduct app;
        app.productId = row.appUrl.isNotEmpty() ? appId : 2;
        app.url = row.appUrl;
        catalog().SetProduct (app);

        // The records of earlier rows are replaced by ones the box does not read.
        if (row.moduleBuild == 0)
        {
            // Row 1 left build 45 under moduleId in the same catalogue. Row 2 files its own record
            // under id 1, so without this blank one the box would still find 45 where 0 is
            // expected.
            CatalogProduct none;
            none.productId = moduleId;
            catalog().SetProduct (none);
        }

        if (row.appUrl.isEmpty())
        {
            // Likewise for the link: row 1's address would otherwise still be found under appId in
            // row 2.
            CatalogProduct none;
            none.productId = appId;
            catalog().SetProduct (none);
        }

        gui()->ShowAboutBox();
        auto* box = gui()->GetAboutBox();
        ASSERT_NE (box, nullptr);

        EXPECT_EQ (box->GetProductNameLabel().getText(), "Halden");
        EXPECT_EQ (box->GetVersionCaption().getText(), "Version:");
        EXPECT_EQ (box->GetVersionLabel().getText(), row.version);
        EXPECT_EQ (box->GetBuildCaption().getText(), "Build: ");
        EXPECT_EQ (box->GetBuildLabel().getText(), row.shownBuild);
        EXPECT_EQ (box->GetNoticeLabel().getText(), AboutBox::NoticeFor (juce::Time::getCurrentTime().getYear()));
        // Checks the year by itself, since the line before takes its expected text from NoticeFor
        // and would also pass if that left the year out.
        EXPECT_TRUE (box->GetNoticeLabel().getText().contains (juce::String (juce::Time::getCurrentTime().getYear())));

        // The numbers in yellow; the link always reads "Learn More".
        EXPECT_EQ (box->GetVersionLabel().findColour (juce::Label::textColourId), juce::Colour (0xffffff00));
        EXPECT_EQ (box->GetBuildLabel().findColour (juce::Label::textColourId), juce::Colour (0xffffff00));
        EXPECT_EQ (box->GetWebLink().getButtonText(), "Learn More");
        // The true argument keeps any query parameters in the text, so the whole address is
        // compared.
        EXPECT_EQ (box->GetWebLink().getURL().toString (true), row.appUrl);
        EXPECT_EQ (box->GetWebLink().getTooltip(), row.appUrl);

        // In its modal frame over the editor, titled after the product.
        auto* frame = box->GetFrame();
        ASSERT_NE (frame, nullptr);
        EXPECT_TRUE (frame->IsOpen());
        EXPECT_TRUE (frame->IsModal());
        EXPECT_FALSE (frame->IsResizable());
        EXPECT_EQ (frame->GetOwner(), gui());
        EXPECT_EQ (frame->GetTitle(), "About Halden");
        EXPECT_EQ (frame->GetDialogId(), "aboutBox");
        EXPECT_EQ (frame->GetContent(), box);
        EXPECT_EQ (box->getWidth(), 360);
        EXPECT_EQ (box->getHeight(), 180);
    }

    // One box, one frame, reused by every request.
    EXPECT_EQ (*shown, 3);
}

TEST_F (AboutBoxTest, TheLabelsAreNamedPlacedAndNotEditable)
{
    gui()->ShowAboutBox();
    auto* box = gui()->GetAboutBox();
    ASSERT_NE (box, nullptr);

    struct Row
    {
        juce::Label* label;
        juce::String name;
        juce::Rectangle<int> bounds;
        bool bold;
    };

    const Row rows[] = {
        { &box->GetProductNameLabel(), "productName", { 8, 8, 344, 24 }, true },
        { &box->GetNoticeLabel(), "notice", { 40, 32, 264, 24 }, false },
        { &box->GetVersionCaption(), "Version", { 86, 59, 80, 24 }, false },
        { &box->GetVersionLabel(), "versionNum", { 166, 59, 88, 24 }, true },
        { &box->GetBuildCaption(), "Version", { 88, 84, 80, 24 }, false },
        { &box->GetBuildLabel(), "Build #", { 168, 84, 88, 24 }, true },
    };

    for (const auto& row : rows)
    {
        // Both captions have the component name "Version", so the bounds are added to tell their
        // rows apart in a failure.
        SCOPED_TRACE (row.name + " " + row.bounds.toString());
        EXPECT_EQ (row.label->getName(), row.name);
        EXPECT_EQ (row.label->getBounds(), row.bounds);
        EXPECT_EQ (row.label->getFont().isBold(), row.bold);
        EXPECT_FALSE (row.label->isEditable());
        EXPECT_FALSE (row.label->getWantsKeyboardFocus());
        EXPECT_TRUE (row.label->isVisible());
    }

    EXPECT_EQ (box->GetWebLink().getBounds(), juce::Rectangle<int> (8, 141, 328, 24));
}

TEST_F (AboutBoxTest, InASmallEditorTheFrameShrinksToFitAtTheTop)
{
    // Narrower than the 360 pixel box, so the frame cannot open at full width. The size is set
    // before the box is shown.
    gui()->setBounds (0, 0, 300, 200);
    gui()->ShowAboutBox();
    auto* frame = gui()->GetAboutBox()->GetFrame();
    ASSERT_NE (frame, nullptr);
    ASSERT_TRUE (frame->IsOpen());

    EXPECT_TRUE (gui()->getLocalBounds().contains (frame->getBoundsInParent())) << frame->getBoundsInParent().toString();
    EXPECT_EQ (frame->getY(), 0);

    // Closed with its close button and asked for again: the same frame opens.
    frame->GetCloseButton()->triggerClick();
    // triggerClick posts a message instead of closing the frame at once, so the loop has to run
    // before IsOpen can change.
    ASSERT_TRUE (pumpMessagesUntil ([&] { return ! frame->IsOpen(); }));
    gui()->ShowAboutBox();
    EXPECT_EQ (gui()->GetAboutBox()->GetFrame(), frame);
    EXPECT_TRUE (frame->IsOpen());
}
} // namespace
