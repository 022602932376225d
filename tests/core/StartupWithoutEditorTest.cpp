// An instance that a host creates and plays without opening its editor
// decodes none of its panel's PNG art; the editor's first paint does.

#include "core/formats/PixelBudget.h"
#include "core/OxCore.h"
#include "core/OxpluginAudioProcessor.h"
#include "support/DemoEngine.h"
#include "support/ProcessorFactory.h"
#include "support/TempHome.h"

#include <gtest/gtest.h>

using namespace halden::test;

TEST (StartupWithoutEditor, ThePanelArtIsDecodedWhenTheEditorFirstPaints)
{
    TempHome home;
    installModuleFile (home, demoModuleFile());
    const auto budgetBefore = PixelBudget::GetBytesInUse();

    auto processor = makeProcessor();
    ASSERT_NE (processor, nullptr);
    ASSERT_TRUE (processor->GetCore()->HasModule());
    const auto played = renderNote (*processor, 20);
    ASSERT_FALSE (played.empty());

    // Made, loaded and played: the panel's art is only sized. (The logo's
    // animation frames, a GIF, are decoded as they load.)
    const auto withoutEditor = PixelBudget::GetBytesInUse() - budgetBefore;

    auto* editor = processor->createEditorIfNeeded();
    ASSERT_NE (editor, nullptr);
    const auto picture = editor->createComponentSnapshot (editor->getLocalBounds());
    EXPECT_TRUE (picture.isValid());

    const auto withEditor = PixelBudget::GetBytesInUse() - budgetBefore;
    EXPECT_GT (withEditor, 4 * withoutEditor) << "decoded without an editor: " << withoutEditor << " bytes, with it: " << withEditor;

    closeEditor (*processor, editor);
}
