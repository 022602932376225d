#pragma once

#include <juce_core/juce_core.h>

#include <memory>

/** The log writer: a FileLogger that puts the local time of day with
    milliseconds in front of every line ("14:03:07.042 text", CR LF ends).

    Log files are named "Log" + the start time "%Y-%m-%d_%H-%M-%S" + ".txt"
    ("Log2026-12-15_22-05-30.txt"; a second log started within the same second
    gets " (2)" before the extension, and so on).

    The writer is never JUCE's current logger itself. One router, made once
    for the whole process and never deleted, is JUCE's current logger; it holds
    the active writer (or none) behind a read/write lock, so any thread can
    call Logger::writeToLog while the message thread switches or deletes the
    writer. With no active writer a line goes to JUCE's debug output, as JUCE
    does without a logger.
*/
class TimeStampLogger : public juce::FileLogger
{
public:
    /** Starts a log on the file (an existing file of that name is emptied) and
        writes JUCE's opening block: an empty line, 58 asterisks, the welcome
        text and "Log started: " with the date and time. Message thread. */
    TimeStampLogger (const juce::File& fileToWriteTo, const juce::String& welcomeMessage);
    ~TimeStampLogger() override;

    /** Appends one time-stamped line. Any thread; each line is one append
        under the FileLogger's lock. */
    void logMessage (const juce::String& message) override;

    /** "HH:MM:SS.mmm " + message, in local time. Any thread. */
    static juce::String FormatLine (juce::Time time, const juce::String& message);

    /** Characters of one logged text kept at most. */
    static constexpr int maxMessageCharacters = 4096;

    /** The text as it is logged: a text longer than maxMessageCharacters
        (a name or a reply from outside may be any length) is cut there and
        says how many characters were left out. The router that is JUCE's
        logger passes every logged text through it, whether a writer is
        active or not. Any thread. */
    static juce::String BoundMessage (const juce::String& message);

    //==============================================================================
    /** The file for a log started at startTime in the folder: the first of
        "Log<stamp>.txt", "Log<stamp> (2).txt", "Log<stamp> (3).txt"... that does
        not exist yet. Any thread. */
    static juce::File GetNewLogFile (const juce::File& folder, juce::Time startTime);

    /** True for names the log writes: "Log" + "YYYY-MM-DD_hh-mm-ss" +
        optional " (N)" + ".txt". Any thread. */
    static bool IsLogFileName (const juce::String& fileName);

    /** Deletes the oldest log files directly in the folder so that at most
        numberToKeep remain. Only files named as logs count; newest first by
        modification time, then by the start time and number in the name.
        Failed deletions are ignored. Message thread. */
    static void DeleteOldLogs (const juce::File& folder, int numberToKeep);

    //==============================================================================
    /** Makes the process-wide router JUCE's current logger, once per
        process: later calls change nothing, so JUCE's logger pointer is never
        written while another thread may be reading it to log, and a logger
        put in front of the router afterwards (one that passes every line on
        to it) stays. Message thread, before any worker thread logs. */
    static void InstallRouter();

    /** Makes the writer the active one (nullptr: none) and deletes the one it
        replaces once no thread is writing through it. Installs the router when
        needed. Message thread; takes the router's write lock. */
    static void SetActiveWriter (std::unique_ptr<TimeStampLogger> writer);

    /** Any thread; takes the router's read lock. */
    static bool HasActiveWriter();

    /** The active writer's file, or File() when none. Any thread. */
    static juce::File GetActiveLogFile();

private:
    JUCE_DECLARE_NON_COPYABLE (TimeStampLogger)
};
