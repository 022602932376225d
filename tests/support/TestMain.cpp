// Test entry point: a private HOME for the process, the logger that log
// captures read from, the window-manager atoms a bare X server lacks, then
// JUCE's GUI initialisation on this (the message) thread, then GoogleTest.
#include "support/LogCapture.h"
#include "support/TempHome.h"
#include "support/WindowManagerAtoms.h"

#include <gtest/gtest.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <cstring>

#if defined(__SANITIZE_ADDRESS__)
 #include <sanitizer/lsan_interface.h>
#endif

int main (int argc, char** argv)
{
    halden::test::TempHome::installProcessHome();

    // While this is the only thread: JUCE's logger is not changed again.
    halden::test::detail::CaptureRouter::InstallForProcess();

    testing::InitGoogleTest (&argc, argv);

    for (int i = 1; i < argc; ++i)
        if (std::strcmp (argv[i], "--gtest_list_tests") == 0)
            return RUN_ALL_TESTS();

    // Before JUCE connects to the display, so tests can open desktop windows.
    halden::test::internWindowManagerAtoms();
    juce::ScopedJuceInitialiser_GUI juceInit;
    const int result = RUN_ALL_TESTS();

   #if defined(__SANITIZE_ADDRESS__)
    // The leak check runs now, while JUCE still holds the display, instead of
    // at exit: closing the display unloads Mesa's OpenGL driver (the OpenGL
    // tests load it), whose own allocations would then be reported without a
    // library or function to tell them by. Everything the tests made and
    // dropped is unreachable already.
    __lsan_do_leak_check();
   #endif

    return result;
}
