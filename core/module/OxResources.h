#pragma once

// The small companion object of the host object that the module loader hands
// to the module; the module writes log lines through it.
//
// Called by position like the host object (see OxHost.h): slot 0 is an
// explicit operation, not a destructor. Not final, so calls go through the
// table (see OxHost.h).

#include <juce_core/juce_core.h>

class OxHost;

/** Bound to one host object; created and owned by the instance core together
    with the host object and replaced whenever the host is created again. */
class OxResources
{
public:
    /** Message thread (the instance core). host may be null. */
    explicit OxResources (OxHost* host) noexcept;

    /** Not virtual and never called by the module: the instance core deletes it. */
    ~OxResources();

    /** Slot 0: the destructor's slot in the module's table; never called by
        the module. Does nothing. */
    virtual void Reserved0();                                   // 0

    /** Any thread: writes the zero-terminated UTF-8 text to the log as one
        line (to the debug output while no log runs). A null text writes
        nothing. */
    virtual void WriteToLog (const char* text);                 // 1

    OxHost* GetHost() const noexcept { return host; }

    /** The module's text as one log line (OxUtils::MakeLogText): line breaks
        and tabs become spaces, other control characters are removed, so a
        module cannot start lines of its own in the log; a long text is cut.
        Any thread. */
    static juce::String MakeLogLine (const char* text);

    /** Writes MakeLogLine (text) to the log; nothing for a null text. Any thread. */
    static void WriteModuleLine (const char* text);

private:
    OxHost* host;

    JUCE_DECLARE_NON_COPYABLE (OxResources)
};
