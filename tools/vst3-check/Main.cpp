// halden_vst3_check: loads the built Halden.vst3 through JUCE's VST3 hosting
// and checks it as a host would. One line per check; the exit code is 0 only
// when every check passed.
//   halden_vst3_check <path to Halden.vst3> [--lying-trailers] [--with-engine] [--engine-parameters]
// --lying-trailers adds state chunks whose JUCE trailer lies about its size;
// JUCE 7.0.5's stock VST3 wrapper crashes on them before the plug-in's own
// reader runs (the product builds a copy of the wrapper that checks them).
// --with-engine says a sound-engine module is installed in HOME.
// --engine-parameters (with --with-engine: the demo engine) runs only the
// checks of the engine's own parameters: their names, and the cutoff
// parameter audibly changing a held note.
// --lock-waits (with --with-engine) runs only the check of the audio
// thread's lock waits with the editor open; --lock-wait-seconds=<n> sets how
// long that check plays (60 s by default).
#include "HostCheck.h"
#include "XErrorLog.h"

#include <cstdio>

int main (int argc, char* argv[])
{
    bool lyingTrailers = false, withEngine = false, engineParameters = false, lockWaits = false, badArgument = argc < 2;
    double lockWaitSeconds = 60.0;

    for (int i = 2; i < argc; ++i)
    {
        const juce::String option (argv[i]);
        lyingTrailers |= option == "--lying-trailers";
        withEngine |= option == "--with-engine";
        engineParameters |= option == "--engine-parameters";
        lockWaits |= option == "--lock-waits";

        if (option.startsWith ("--lock-wait-seconds="))
        {
            lockWaitSeconds = option.fromFirstOccurrenceOf ("=", false, false).getDoubleValue();
            badArgument |= ! (lockWaitSeconds >= 1.0 && lockWaitSeconds <= 3600.0);
            continue;
        }

        badArgument |= option != "--lying-trailers" && option != "--with-engine" && option != "--engine-parameters"
                       && option != "--lock-waits";
    }

    if (badArgument || ((engineParameters || lockWaits) && ! withEngine) || (engineParameters && lockWaits))
    {
        std::fprintf (stderr, "usage: halden_vst3_check <path to Halden.vst3> [--lying-trailers] [--with-engine] [--engine-parameters]\n"
                              "                         [--lock-waits] [--lock-wait-seconds=<1..3600>]\n"
                              "--engine-parameters and --lock-waits need --with-engine\n");
        return 2;
    }

    XErrorLog::install();
    const auto start = juce::Time::getMillisecondCounterHiRes();
    int numFailures = 0;
    juce::StringArray failedChecks;

    {
        // This thread becomes the message thread; HostCheck pumps its loop.
        const juce::ScopedJuceInitialiser_GUI juceInitialiser;
        HostCheck check (juce::File::getCurrentWorkingDirectory().getChildFile (juce::String::fromUTF8 (argv[1])),
                         lyingTrailers, withEngine, engineParameters);
        check.setLockWaitsOnly (lockWaits);
        check.setLockWaitSeconds (lockWaitSeconds);
        numFailures = check.run();
        failedChecks = check.getFailedChecks();
    }

    // Reaching this line means JUCE shut down (unloading the plug-in) without a crash.
    std::printf ("PASS shutdown: JUCE shut down cleanly [%.1f ms in all]\n",
                 juce::Time::getMillisecondCounterHiRes() - start);
    // Repeated here, as a long log is often shown only in part.
    std::printf ("%s: %d check(s) failed%s%s\n", numFailures == 0 ? "OK" : "FAILED", numFailures,
                 failedChecks.isEmpty() ? "" : ": ", failedChecks.joinIntoString (", ").toRawUTF8());
    return numFailures == 0 ? 0 : 1;
}
