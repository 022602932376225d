/*
 * Launches a program as a child process with an adjusted copy of this process's environment, and
 * collects its exit code by polling. Start stores the pid, and WaitForExit turns the wait status
 * into a cached exit code that IsRunning and Signal then rely on. Run chains these steps on a
 * local object and leaves cleanup to the destructor.
 */
#include "ChildProgram.h"

#include <csignal>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <vector>

extern char** environ;

namespace halden::test
{
ChildProgram::~ChildProgram()
{
    if (IsRunning())
    {
        Signal (SIGKILL);
        // SIGKILL only ends the process; this wait reaps it so that no zombie is left, giving up
        // after five seconds.
        WaitForExit (5000);
    }
}

bool ChildProgram::Start (const juce::StringArray& argv, const Environment& environment, const juce::File& output)
{
    std::map<std::string, std::string> variables;

    for (char** entry = environ; *entry != nullptr; ++entry)
    {
        const std::string text (*entry);
        // Splits at the first equals sign, so "A=b=c" gives the name "A" and the value "b=c".
        const auto equals = text.find ('=');

        if (equals != std::string::npos)
            variables[text.substr (0, equals)] = text.substr (equals + 1);
    }

    for (const auto& [name, value] : environment)
    {
        if (value.has_value())
            variables[name] = *value;
        else
            variables.erase (name);
    }

    std::vector<std::string> environmentTexts;

    for (const auto& [name, value] : variables)
        environmentTexts.push_back (name + "=" + value);

    std::vector<char*> environmentPointers;

    // Pointers are taken only once the vector is complete, since a push_back that reallocates
    // would invalidate them. The strings must outlive the posix_spawn call.
    for (auto& text : environmentTexts)
        environmentPointers.push_back (text.data());

    environmentPointers.push_back (nullptr);

    std::vector<std::string> argumentTexts;

    for (const auto& argument : argv)
        argumentTexts.push_back (argument.toStdString());

    std::vector<char*> argumentPointers;

    for (auto& text : argumentTexts)
        argumentPointers.push_back (text.data());

    argumentPointers.push_back (nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init (&actions);
    const auto outputPath = output == juce::File() ? std::string ("/dev/null") : output.getFullPathName().toStdString();
    posix_spawn_file_actions_addopen (&actions, STDOUT_FILENO, outputPath.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
    // The actions run in the order added: stdout must already be open here for stderr to share its
    // file and append position.
    posix_spawn_file_actions_adddup2 (&actions, STDOUT_FILENO, STDERR_FILENO);
    posix_spawn_file_actions_addopen (&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);

    // Forgets an earlier program's result, which WaitForExit would otherwise return for the new
    // one.
    exitCode.reset();
    const int result = posix_spawn (&pid, argumentPointers[0], &actions, nullptr, argumentPointers.data(),
                                    environmentPointers.data());
    posix_spawn_file_actions_destroy (&actions);

    if (result != 0)
        pid = -1;

    return result == 0;
}

std::optional<int> ChildProgram::WaitForExit (int timeoutMs)
{
    if (exitCode.has_value() || pid <= 0)
        return exitCode;

    const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) timeoutMs;

    for (;;)
    {
        int status = 0;
        // WNOHANG makes this return 0 at once while the child runs. It comes before the time
        // check, so a timeout of 0 still polls once.
        const auto done = ::waitpid (pid, &status, WNOHANG);

        if (done == pid)
        {
            // Kept because a child can be reaped only once. An exit with 3 gives 3; SIGKILL (9)
            // gives 137.
            exitCode = WIFEXITED (status) ? WEXITSTATUS (status) : 128 + WTERMSIG (status);
            return exitCode;
        }

        if (done < 0 || juce::Time::getMillisecondCounter() >= end)
            return std::nullopt;

        juce::Thread::sleep (10);
    }
}

bool ChildProgram::IsRunning()
{
    return pid > 0 && ! WaitForExit (0).has_value();
}

void ChildProgram::Signal (int signalNumber)
{
    // Once the child is reaped the system may reuse its pid, so a known exit code blocks the
    // signal.
    if (pid > 0 && ! exitCode.has_value())
        ::kill (pid, signalNumber);
}

std::optional<int> ChildProgram::Run (const juce::StringArray& argv, const Environment& environment,
                                      int timeoutMs, const juce::File& output)
{
    ChildProgram program;

    if (! program.Start (argv, environment, output))
        return std::nullopt;

    // The result is formed before the local object is destroyed; on a timeout its destructor then
    // kills the child.
    return program.WaitForExit (timeoutMs);
}

juce::File ChildProgram::FindProgram (const juce::String& name)
{
    juce::StringArray folders;
    folders.addTokens (juce::SystemStats::getEnvironmentVariable ("PATH", "/usr/bin:/bin"), ":", {});
    folders.add ("/usr/sbin");

    for (auto& folder : folders)
    {
        // Relative entries in PATH are skipped, as juce::File expects an absolute path.
        if (! juce::File::isAbsolutePath (folder))
            continue;

        const auto candidate = juce::File (folder).getChildFile (name);

        if (candidate.existsAsFile())
            return candidate;
    }

    return juce::File ("/usr/bin").getChildFile (name);
}
} // namespace halden::test
