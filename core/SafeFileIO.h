#pragma once

#include <juce_core/juce_core.h>

/** Reading files that may come from outside, and writing files that other
    instances or a crash must never see half-written.

    Any thread.
*/
namespace SafeFileIO
{
/** Reads a whole regular file into block when it is at most maxBytes long.
    Fails (with a reason for a log line) for a missing file, a folder or
    anything else that is not a regular file, a larger file, or a read error.
    The size is checked on the open file, so a file growing meanwhile cannot
    make the read run past the cap. */
juce::Result ReadFile (const juce::File& file, juce::int64 maxBytes, juce::MemoryBlock& block);

/** The same, also giving the opened file's last modification time in
    milliseconds since 1970 (set whenever the file could be opened). */
juce::Result ReadFile (const juce::File& file, juce::int64 maxBytes, juce::MemoryBlock& block, juce::int64& modifiedMs);

/** Writes the bytes to a hidden temporary file in the target's folder,
    flushes it to disk and renames it over the target, so a reader (or the
    target after a crash or a kill) sees the old file or the new one, never
    a part. The old file stays untouched when anything fails. The folder
    must exist. */
juce::Result ReplaceFile (const juce::File& target, const void* data, size_t numBytes);

/** The same, taking the bytes from a function that writes to a stream (a
    tree's writeToStream, for example). */
juce::Result ReplaceFile (const juce::File& target, const std::function<void (juce::OutputStream&)>& write);
} // namespace SafeFileIO
