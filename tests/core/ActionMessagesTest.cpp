/*
 * Pins the exact action message texts and the order of the mapping columns and skin entry types,
 * so a changed spelling, a moved column or a lost empty first type makes the test fail.
 */
#include "core/ActionMessages.h"

#include <gtest/gtest.h>

TEST (ActionMessagesTest, TextsAndListOrders)
{
    EXPECT_EQ (ActionMessages::PrefsChanged, "Prefs_Changed");
    EXPECT_EQ (ActionMessages::ClosingModalDialog, "Closing Modal Dialog");
    EXPECT_EQ (ActionMessages::PdbUpdateEverything, "pdb_update_everything");
    EXPECT_EQ (ActionMessages::AllPresetsList, "<All Presets>");
    EXPECT_EQ (ActionMessages::DownloadedImagePrefix, "downloaded_image_");

    EXPECT_EQ (ActionMessages::MappingTableColumns(),
               juce::StringArray ({ "Name", "Type", "Value", "Preset", "Min", "Max", "Curve" }));
    EXPECT_EQ (ActionMessages::SkinEntryTypes(), juce::StringArray ({ "", "image", "color", "data", "audio" }));
}
