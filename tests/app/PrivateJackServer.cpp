/*
 * Runs jackd as a child process and drives JACK's command-line tools against it. The constructor
 * finds the tools, takes the start lock, starts the server and lets jack_wait tell when it is
 * ready; a failure on the way leaves its text in problem and running at false. ReadConnections and
 * Record each run a tool in the environment that names this server, then turn the file it wrote
 * into a map or a sample buffer.
 */
#include "PrivateJackServer.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace halden::test
{
namespace
{
constexpr int waitForServerMs = 30000;
constexpr int exitTimeoutMs = 10000;
constexpr int settleMs = 3000;
constexpr int recordAttempts = 4;

const char* const startLockPath = "/tmp/halden-test-jack-servers.lock";

/** An exclusive lock on the machine-wide start lock file while it exists
    (none when the file cannot be opened). Closed on exec: the programs the
    test starts never hold it. */
class StartLock
{
public:
    StartLock()
        : handle (::open (startLockPath, O_RDWR | O_CREAT | O_CLOEXEC, 0666))
    {
        // flock blocks until the present holder closes its file. A signal can end that wait early
        // with EINTR, so only this error tries again; after another error the start goes on
        // without the lock.
        if (handle >= 0)
            while (::flock (handle, LOCK_EX) != 0 && errno == EINTR)
                continue;
    }

    ~StartLock()
    {
        if (handle >= 0)
            ::close (handle);
    }

private:
    const int handle;

    JUCE_DECLARE_NON_COPYABLE (StartLock)
};
} // namespace

// The process id keeps apart test processes that run at the same time, the random number several
// servers of one process.
PrivateJackServer::PrivateJackServer (const juce::File& outputFile)
    : name ("halden-test-" + juce::String (::getpid()) + "-" + juce::String (juce::Random::getSystemRandom().nextInt (1000000))),
      jackList (ChildProgram::FindProgram ("jack_lsp")),
      jackRecord (ChildProgram::FindProgram ("jack_rec"))
{
    const auto jackd = ChildProgram::FindProgram ("jackd");
    const auto jackWait = ChildProgram::FindProgram ("jack_wait");

    for (const auto& tool : { jackd, jackWait, jackList, jackRecord })
    {
        if (! tool.existsAsFile())
        {
            problem = tool.getFileName() + " is missing: run tools/setup-debian.sh (jackd2)";
            return;
        }
    }

    // Held to the end of the constructor, the settling sleep included; an early return below gives
    // it up too.
    const StartLock startLock;
    // Read after the lock is taken, so the time spent waiting for other servers does not count
    // towards this one's age.
    const auto started = juce::Time::getMillisecondCounter();

    if (! server.Start ({ jackd.getFullPathName(), "--no-realtime", "-d", "dummy", "-r", juce::String ((int) sampleRate), "-p", "256" },
                        GetEnvironment(), outputFile))
    {
        problem = "jackd did not start";
        return;
    }

    // jack_wait -w waits until the server takes clients (-t: at most that many seconds).
    const auto waited = ChildProgram::Run ({ jackWait.getFullPathName(), "-w", "-t", juce::String (waitForServerMs / 1000) },
                                           GetEnvironment(), waitForServerMs + 5000);
    running = waited == std::optional<int> (0) && server.IsRunning();

    if (! running)
    {
        problem = "the JACK server did not take clients within " + juce::String (waitForServerMs / 1000) + " s:\n"
                  + outputFile.loadFileAsString();
        return;
    }

    // Nothing to wait for: the next server may start once this one is no
    // longer new.
    const auto age = (int) (juce::Time::getMillisecondCounter() - started);

    // A server that is ready after 400 ms sleeps another 2600 ms here; one that took 3 s or longer
    // does not sleep.
    if (age < settleMs)
        juce::Thread::sleep (settleMs - age);
}

PrivateJackServer::~PrivateJackServer()
{
    server.Signal (SIGTERM);

    if (! server.WaitForExit (exitTimeoutMs).has_value())
        server.Signal (SIGKILL);
}

ChildProgram::Environment PrivateJackServer::GetEnvironment() const
{
    return { { "JACK_DEFAULT_SERVER", name.toStdString() },
             { "JACK_NO_START_SERVER", "1" } };
}

std::map<juce::String, juce::StringArray> PrivateJackServer::ReadConnections (const juce::File& scratch) const
{
    std::map<juce::String, juce::StringArray> connections;
    scratch.deleteFile();

    if (ChildProgram::Run ({ jackList.getFullPathName(), "-c" }, GetEnvironment(), 10000, scratch) != std::optional<int> (0))
        return connections;

    // Port names, each followed by its connections (indented).
    juce::String port;

    for (auto& line : juce::StringArray::fromLines (scratch.loadFileAsString()))
    {
        if (line.trim().isEmpty())
            continue;

        // The line "a:out" sets the port, and an indented "b:in" after it is added under "a:out".
        // A port without connections therefore gets no entry in the map.
        if (line.startsWithChar (' ') || line.startsWithChar ('\t'))
            connections[port].add (line.trim());
        else
            port = line.trim();
    }

    return connections;
}

juce::AudioBuffer<float> PrivateJackServer::Record (const juce::StringArray& ports, int seconds, const juce::File& wavFile) const
{
    // A recording left from an earlier call must not be read back as the result of this one.
    wavFile.deleteFile();
    juce::StringArray argv { jackRecord.getFullPathName(), "-f", wavFile.getFullPathName(), "-d", juce::String (seconds) };
    argv.addArray (ports);

    const auto output = wavFile.withFileExtension ("txt");
    bool recorded = false;

    for (int attempt = 0; attempt < recordAttempts && ! recorded; ++attempt)
    {
        if (attempt > 0)
            juce::Thread::sleep (500);

        output.deleteFile();
        recorded = ChildProgram::Run (argv, GetEnvironment(), 30000 + 1000 * seconds, output) == std::optional<int> (0);
    }

    if (! recorded)
        return {};

    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (wavFile));

    // For 2 s at 48 kHz the file must hold at least 86400 of the 96000 frames. The rate and the
    // channel count are checked too, because callers take channel i to be ports[i] at sampleRate.
    if (reader == nullptr || reader->sampleRate != sampleRate || (int) reader->numChannels != ports.size()
        || reader->lengthInSamples < (juce::int64) (0.9 * sampleRate * seconds))
        return {};

    juce::AudioBuffer<float> samples ((int) reader->numChannels, (int) reader->lengthInSamples);

    if (! reader->read (&samples, 0, (int) reader->lengthInSamples, 0, true, true))
        return {};

    return samples;
}
} // namespace halden::test
