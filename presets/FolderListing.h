#pragma once

#include <juce_core/juce_core.h>

#include <functional>
#include <vector>

/** Listing the preset folders without trusting the names in them.

    A name comes from the file system as bytes. JUCE's directory iterator
    turns each one into a String through String::fromUTF8 (const char*),
    which misreads bytes that are not UTF-8 (a Latin-1 "ä", as unzip makes
    from archives written on Windows) and can write past its allocation; the
    String it makes then sends JUCE's path functions astray. Here a name is
    checked before it becomes a String: one that is not valid UTF-8 is handed
    to the caller's report (made readable, each bad sequence shown as U+FFFD)
    and left out, so nothing below it is ever followed. Any thread.
*/
namespace FolderListing
{
struct Entry
{
    juce::String name;              // well-formed UTF-8
    bool isFolder = false;          // links followed
    bool isFile = false;            // a regular file, links followed
    juce::int64 modifiedMs = -1;    // when a stat was needed to tell what it is (links, untyped entries); else -1
};

struct Options
{
    bool folders = true;            // list folders
    bool files = true;              // list regular files
    juce::String suffix;            // files only: the name must end with it (exact bytes)
    bool hidden = false;            // list names that begin with "."
};

/** The path of an entry that was left out, readable. */
using UnreadableName = std::function<void (const juce::String& shownPath)>;

/** The folder's entries in the order the file system lists them; "." and
    ".." never. A folder that cannot be read gives none. */
std::vector<Entry> List (const juce::File& folder, const Options& options, const UnreadableName& onUnreadable = {});

/** Deletes the folder and everything below it without following links and
    without reading any name as text (a name that is not UTF-8 goes too).
    A link is removed itself, never what it points to. True when it is gone. */
bool DeleteTree (const juce::File& folder);
} // namespace FolderListing
