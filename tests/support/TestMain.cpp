// Test entry point: a private HOME for the process, the window-manager atoms a
// bare X server lacks, then JUCE's GUI initialisation on this (the message)
// thread, then GoogleTest.
#include "support/TempHome.h"
#include "support/WindowManagerAtoms.h"

#include <gtest/gtest.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <cstring>

int main (int argc, char** argv)
{
    halden::test::TempHome::installProcessHome();
    testing::InitGoogleTest (&argc, argv);

    for (int i = 1; i < argc; ++i)
        if (std::strcmp (argv[i], "--gtest_list_tests") == 0)
            return RUN_ALL_TESTS();

    // Before JUCE connects to the display, so tests can open desktop windows.
    halden::test::internWindowManagerAtoms();
    juce::ScopedJuceInitialiser_GUI juceInit;
    return RUN_ALL_TESTS();
}
