#include "core/TimeStampLogger.h"

namespace
{
/** JUCE's current logger for the whole process. It is allocated once and never
    deleted, so a thread that has just read JUCE's logger pointer can always
    use it; the writer behind it is switched under the write lock. */
class LogRouter final : public juce::Logger
{
public:
    void logMessage (const juce::String& message) override
    {
        // Every logged text passes here, with or without a writer.
        const auto bounded = TimeStampLogger::BoundMessage (message);
        const juce::ScopedReadLock rl (lock);

        if (writer != nullptr)
            writer->logMessage (bounded);
        else
            juce::Logger::outputDebugString (bounded);
    }

    /** Returns the previous writer; once the write lock is released no thread
        can still be inside it. */
    std::unique_ptr<TimeStampLogger> exchange (std::unique_ptr<TimeStampLogger> next)
    {
        const juce::ScopedWriteLock wl (lock);
        std::swap (writer, next);
        return next;
    }

    bool hasWriter() const
    {
        const juce::ScopedReadLock rl (lock);
        return writer != nullptr;
    }

    juce::File getWriterFile() const
    {
        const juce::ScopedReadLock rl (lock);
        return writer != nullptr ? writer->getLogFile() : juce::File();
    }

private:
    juce::ReadWriteLock lock;
    std::unique_ptr<TimeStampLogger> writer;
};

LogRouter& getRouter()
{
    static LogRouter* const router = new LogRouter();
    return *router;
}

const juce::String logNamePrefix ("Log");
const juce::String logNameExtension (".txt");
constexpr int stampLength = 19;     // "YYYY-MM-DD_hh-mm-ss"

/** Splits a log file name into its start stamp and number (1 without a number);
    false for any other name. */
bool parseLogFileName (const juce::String& fileName, juce::String& stamp, int& number)
{
    if (! fileName.startsWith (logNamePrefix) || ! fileName.endsWith (logNameExtension))
        return false;

    const auto middle = fileName.substring (logNamePrefix.length(), fileName.length() - logNameExtension.length());

    if (middle.length() < stampLength)
        return false;

    const auto candidate = middle.substring (0, stampLength);
    const char* shape = "dddd-dd-dd_dd-dd-dd";

    for (int i = 0; i < stampLength; ++i)
    {
        const auto c = candidate[i];
        const bool ok = shape[i] == 'd' ? juce::CharacterFunctions::isDigit (c) : c == (juce::juce_wchar) shape[i];

        if (! ok)
            return false;
    }

    const auto rest = middle.substring (stampLength);
    number = 1;

    if (rest.isNotEmpty())
    {
        if (! rest.startsWith (" (") || ! rest.endsWithChar (')'))
            return false;

        const auto digits = rest.substring (2, rest.length() - 1);

        if (digits.isEmpty() || digits.length() > 9 || ! digits.containsOnly ("0123456789"))
            return false;

        number = digits.getIntValue();
    }

    stamp = candidate;
    return true;
}

struct LogFileEntry
{
    juce::File file;
    juce::int64 modified = 0;
    juce::String stamp;
    int number = 1;
};
} // namespace

//==============================================================================
TimeStampLogger::TimeStampLogger (const juce::File& fileToWriteTo, const juce::String& welcomeMessage)
    : juce::FileLogger (fileToWriteTo, welcomeMessage, 0)
{
}

TimeStampLogger::~TimeStampLogger() = default;

void TimeStampLogger::logMessage (const juce::String& message)
{
    juce::FileLogger::logMessage (FormatLine (juce::Time::getCurrentTime(), message));
}

juce::String TimeStampLogger::BoundMessage (const juce::String& message)
{
    // Counting stops just past the bound, so a huge text is not walked twice.
    auto end = message.getCharPointer();

    for (int kept = 0; kept < maxMessageCharacters && ! end.isEmpty(); ++kept)
        ++end;

    if (end.isEmpty())
        return message;

    const auto leftOut = (juce::int64) end.length();
    return juce::String (message.getCharPointer(), end) + " [... " + juce::String (leftOut) + " more characters not logged]";
}

juce::String TimeStampLogger::FormatLine (juce::Time time, const juce::String& message)
{
    return time.formatted ("%H:%M:%S") + "." + juce::String (time.getMilliseconds()).paddedLeft ('0', 3) + " " + message;
}

//==============================================================================
juce::File TimeStampLogger::GetNewLogFile (const juce::File& folder, juce::Time startTime)
{
    // Built here rather than with File::getNonexistentSibling, which leaves out
    // the blank before the bracketed number.
    const auto stem = logNamePrefix + startTime.formatted ("%Y-%m-%d_%H-%M-%S");
    auto file = folder.getChildFile (stem + logNameExtension);

    for (int number = 2; file.exists(); ++number)
        file = folder.getChildFile (stem + " (" + juce::String (number) + ")" + logNameExtension);

    return file;
}

bool TimeStampLogger::IsLogFileName (const juce::String& fileName)
{
    juce::String stamp;
    int number = 0;
    return parseLogFileName (fileName, stamp, number);
}

void TimeStampLogger::DeleteOldLogs (const juce::File& folder, int numberToKeep)
{
    std::vector<LogFileEntry> logs;

    for (const auto& file : folder.findChildFiles (juce::File::findFiles, false, "*" + logNameExtension))
    {
        LogFileEntry entry;

        if (parseLogFileName (file.getFileName(), entry.stamp, entry.number))
        {
            entry.file = file;
            // On Linux JUCE's creation time is the inode change time, which every
            // appended line moves; the modification time is used instead.
            entry.modified = file.getLastModificationTime().toMilliseconds();
            logs.push_back (entry);
        }
    }

    if ((int) logs.size() <= numberToKeep)
        return;

    std::sort (logs.begin(), logs.end(), [] (const LogFileEntry& a, const LogFileEntry& b)
    {
        if (a.modified != b.modified)
            return a.modified > b.modified;

        if (a.stamp != b.stamp)
            return a.stamp > b.stamp;

        return a.number > b.number;
    });

    for (size_t i = (size_t) juce::jmax (0, numberToKeep); i < logs.size(); ++i)
        logs[i].file.deleteFile();
}

//==============================================================================
void TimeStampLogger::InstallRouter()
{
    // JUCE's logger pointer is a plain pointer that every thread reads
    // without a lock when it logs, so it is written once per process, by the
    // first call, and never again.
    static const bool installed = []
    {
        juce::Logger::setCurrentLogger (&getRouter());
        return true;
    }();

    juce::ignoreUnused (installed);
}

void TimeStampLogger::SetActiveWriter (std::unique_ptr<TimeStampLogger> writer)
{
    InstallRouter();
    auto previous = getRouter().exchange (std::move (writer));
    previous.reset();
}

bool TimeStampLogger::HasActiveWriter()
{
    return getRouter().hasWriter();
}

juce::File TimeStampLogger::GetActiveLogFile()
{
    return getRouter().getWriterFile();
}
