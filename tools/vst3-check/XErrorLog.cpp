/*
 * Replaces Xlib's fatal error handling with a handler that counts errors and keeps the first 256,
 * which can then be read as a total or as text grouped by error and request code.
 */
#include "XErrorLog.h"

#include <X11/Xlib.h>

#include <array>
#include <atomic>
#include <map>

namespace
{
struct Record
{
    int errorCode = 0;
    int requestCode = 0;
};

// The handler runs on whichever thread made the X call: lock-free records.
constexpr int maxRecords = 256;
std::array<Record, maxRecords> records;
std::atomic<int> numErrors { 0 };

int recordError (Display*, XErrorEvent* event)
{
    // The atomic increment gives each call its own slot, so two threads never write the same
    // record.
    const auto index = numErrors.fetch_add (1);

    // Errors past the 256th are still counted but not stored, so the counts in describe() can add
    // up to less than getNumErrors().
    if (index < maxRecords)
        records[(size_t) index] = { event->error_code, event->request_code };

    return 0;
}

juce::String errorName (int code)
{
    static const char* const names[] = { "Success", "BadRequest", "BadValue", "BadWindow", "BadPixmap",
                                         "BadAtom", "BadCursor", "BadFont", "BadMatch", "BadDrawable",
                                         "BadAccess", "BadAlloc", "BadColor", "BadGC", "BadIDChoice",
                                         "BadName", "BadLength", "BadImplementation" };

    // Codes 0 to 17 have names; a higher one, such as 130, becomes "error 130".
    if (code >= 0 && code < (int) (sizeof (names) / sizeof (names[0])))
        return names[code];

    return "error " + juce::String (code);
}
} // namespace

namespace XErrorLog
{
void install()
{
    XInitThreads();
    XSetErrorHandler (recordError);
}

int getNumErrors()
{
    return numErrors.load();
}

juce::String describe()
{
    const auto total = numErrors.load();
    std::map<std::pair<int, int>, int> kinds;

    for (int i = 0; i < juce::jmin (total, maxRecords); ++i)
        ++kinds[{ records[(size_t) i].errorCode, records[(size_t) i].requestCode }];

    juce::StringArray parts;

    for (const auto& [kind, count] : kinds)
        parts.add (errorName (kind.first) + " in request " + juce::String (kind.second) + " x " + juce::String (count));

    return parts.joinIntoString (", ");
}
} // namespace XErrorLog
