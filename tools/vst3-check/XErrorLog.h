#pragma once

#include <juce_core/juce_core.h>

/** The host's X error handling.

    JUCE installs its X error handler only in its own applications; inside a
    host (and in this program, which is not a JUCEApplication) Xlib's default
    handler would end the process on the first X error. A host installs its
    own handler, so this one records the errors instead, for the report.
*/
namespace XErrorLog
{
/** Enables Xlib's thread support and installs the recording handler.
    Call once at start-up, before anything talks to the X server. */
void install();

/** The number of X errors seen so far. Any thread. */
int getNumErrors();

/** The errors seen so far, grouped by kind, e.g. "BadAtom in request 20 x 3". Any thread. */
juce::String describe();
} // namespace XErrorLog
