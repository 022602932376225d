#pragma once

#include <juce_core/juce_core.h>

#include <map>
#include <optional>
#include <string>
#include <sys/types.h>

namespace halden::test
{
/** A program the test starts with posix_spawn, with an environment of its
    own and its output in a file. Ended with SIGKILL and reaped when the
    object goes while it still runs. Message thread. */
class ChildProgram
{
public:
    /** Environment changes: a value sets the variable, nullopt removes it. */
    using Environment = std::map<std::string, std::optional<std::string>>;

    ChildProgram() = default;
    ~ChildProgram();

    /** Starts argv[0] (a path) with the arguments. Output (stdout and
        stderr) goes to the file when one is given, else to /dev/null. */
    bool Start (const juce::StringArray& argv, const Environment& environment, const juce::File& output = {});

    /** Waits up to timeoutMs for the program to end: its exit code, 128 plus
        the signal number when a signal ended it, nullopt when it still runs. */
    std::optional<int> WaitForExit (int timeoutMs);

    bool IsRunning();
    void Signal (int signalNumber);
    pid_t GetPid() const noexcept { return pid; }

    /** Runs a program to its end: its exit code, nullopt when it did not end
        in time (it is then killed). */
    static std::optional<int> Run (const juce::StringArray& argv, const Environment& environment,
                                   int timeoutMs, const juce::File& output = {});

    /** The program of that name in a folder of $PATH or /usr/sbin; a file
        that does not exist when there is none. */
    static juce::File FindProgram (const juce::String& name);

private:
    pid_t pid = -1;
    std::optional<int> exitCode;

    JUCE_DECLARE_NON_COPYABLE (ChildProgram)
};
} // namespace halden::test
