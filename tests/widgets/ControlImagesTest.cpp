// The image sets of a real control and of the panel reach their instance: the
// core's OpenGL texture manager, whether an editor is open, and its zoom.

#include "core/container/OxContainer.h"
#include "core/OxCore.h"
#include "core/OxpluginAudioProcessor.h"
#include "core/OxPrefs.h"
#include "editor/GuiManager.h"
#include "skin/BrenmarkGLManager.h"
#include "skin/StateImageSet.h"
#include "support/ProcessorFactory.h"
#include "support/Singletons.h"
#include "support/TempHome.h"
#include "support/TestControl.h"

#include <gtest/gtest.h>

using namespace halden::test;

namespace
{
// Encodes the picture as PNG in memory, because the tests hand LoadBitmap encoded bytes and not a
// juce::Image.
juce::MemoryBlock solidPng (int width, int height)
{
    juce::Image image (juce::Image::ARGB, width, height, true);
    image.clear (image.getBounds(), juce::Colours::orange);
    juce::MemoryOutputStream out;
    juce::PNGImageFormat().writeImageToStream (image, out);
    return out.getMemoryBlock();
}

class ControlImagesTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // With the display scale pinned to 1, the cache sizes expected below depend on the
        // container and editor transforms alone, not on the machine's screen.
        StateImageSet::SetDisplayScaleSource ([] { return 1.0; });
        processor = makeProcessor();
        core = processor->GetCore();
        container = core->GetContainer();

        control = new TestControl (core);
        control->setBounds (0, 0, 40, 30);
        container->AddControl (control);
        container->addAndMakeVisible (control);
    }

    void TearDown() override
    {
        // The order matters: a JUCE editor has to go before its processor, and the process-wide
        // state is reset only once the processor that uses it is gone.
        closeEditor();
        processor.reset();
        resetProcessSingletons();
        StateImageSet::SetDisplayScaleSource ({});
    }

    void closeEditor()
    {
        // The helper is called by its qualified name because this member hides it.
        if (processor != nullptr)
            halden::test::closeEditor (*processor, editor);
    }

    /** Draws the set as its control paints it, from a fresh cache. */
    static juce::Image drawnCache (StateImageSet& set)
    {
        // Without the release, an image cached at an earlier zoom could be returned. The target is
        // 40 x 30 and its Graphics carries no transform, so any zoom in the result was found
        // through the control the set belongs to.
        set.ReleaseScaledImages();
        juce::Image target (juce::Image::ARGB, 40, 30, true);
        juce::Graphics g (target);
        set.Draw (g, StateImageSet::normalState);
        return set.GetScaledImage (StateImageSet::normalState, true);
    }

    TempHome home;
    std::unique_ptr<OxpluginAudioProcessor> processor;
    OxCore* core = nullptr;
    OxContainer* container = nullptr;
    TestControl* control = nullptr;
    juce::AudioProcessorEditor* editor = nullptr;
    // Half the control's 40 x 30 in each direction, so a cache image of 40 x 30 at zoom 1 takes
    // its size from the drawn area, not from the picture.
    const juce::MemoryBlock png = solidPng (20, 15);
};
} // namespace

TEST_F (ControlImagesTest, BitmapsOfAControlAndOfThePanelGoToTheInstancesTextureManager)
{
    auto* prefs = OxPrefs::getInstance();
    // The feature flag and the user's setting are both on before CreateGLManager runs, as the test
    // needs a manager to be made.
    prefs->features.openGL = true;
    prefs->GetUserFile()->setValue ("UseOpenGL", true);
    core->CreateGLManager();
    auto* manager = core->GetGLManager();
    ASSERT_NE (manager, nullptr);

    {
        // The inner block destroys this set before DeleteGLManager is called below.
        StateImageSet controlImages (control);
        ASSERT_TRUE (controlImages.LoadBitmap (png.getData(), png.getSize(), StateImageSet::normalState, true, 1.0f, {}));
        EXPECT_EQ (manager->GetNumPending(), 1);

        auto& background = container->GetBackground();
        ASSERT_TRUE (background.LoadBitmap (png.getData(), png.getSize(), StateImageSet::normalState, false, 1.0f, {}));
        // One manager counts for both sets: the control's bitmap is the first pending, the panel's
        // background the second.
        EXPECT_EQ (manager->GetNumPending(), 2);

        // Dropped before any frame: their textures never reach OpenGL.
        background.Clear();
        controlImages.Clear();
        EXPECT_EQ (manager->GetNumPending(), 0);
    }

    core->DeleteGLManager();
    prefs->features.openGL = false;
}

TEST_F (ControlImagesTest, CacheImagesNeedAnOpenEditorAndFollowItsZoom)
{
    StateImageSet set (control);
    ASSERT_TRUE (set.LoadBitmap (png.getData(), png.getSize(), StateImageSet::normalState, true, 1.0f, {}));
    set.SetCacheScaledImages (true);

    EXPECT_FALSE (drawnCache (set).isValid()) << "no editor: no cache image";

    // Kept in the fixture's member so that TearDown closes it even when an assertion ends the test
    // early.
    editor = processor->createEditorIfNeeded();
    ASSERT_NE (editor, nullptr);
    auto* gui = core->GetGuiManager();

    struct Case
    {
        float containerScale, shellScale;
        int width, height;
    };

    // Each size is the control's 40 x 30 times both scales: 40 x 1.5 x 2 = 120 and 30 x 1.5 x 2 =
    // 90.
    const Case cases[] = { { 1.0f, 1.0f, 40, 30 }, { 1.5f, 1.0f, 60, 45 }, { 1.5f, 2.0f, 120, 90 } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.containerScale) + " x " + juce::String (c.shellScale));
        container->setTransform (juce::AffineTransform::scale (c.containerScale));
        gui->setTransform (juce::AffineTransform::scale (c.shellScale));

        const auto cache = drawnCache (set);
        ASSERT_TRUE (cache.isValid());
        EXPECT_EQ (cache.getWidth(), c.width);
        EXPECT_EQ (cache.getHeight(), c.height);
    }

    container->setTransform ({});
    gui->setTransform ({});
}
