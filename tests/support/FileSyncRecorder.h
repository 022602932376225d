#pragma once

#include <juce_core/juce_core.h>

#include <vector>

namespace halden::test
{
/** Records, while it lives, which files the whole process flushes to disk
    (fsync, fdatasync) and renames (rename), in order, by the identity of the
    file (device and inode). The test program's own versions of these
    functions record and forward to the system calls, so the calls made by
    the product's code and by JUCE are seen as they happen. One record at a
    time. */
class ScopedFileSyncRecord
{
public:
    ScopedFileSyncRecord();
    ~ScopedFileSyncRecord();

    /** How many renames put a file in the place of target. */
    int RenamesOnto (const juce::File& target) const;

    /** Every rename onto target moved a file whose contents had been flushed
        to disk before, and target's folder was flushed after each rename (so
        the new name itself survives a power loss). False with the reason
        when any was not, or when no rename onto target happened. */
    bool EveryRenameOntoWasDurable (const juce::File& target, juce::String& why) const;

    struct Event
    {
        bool rename = false;        // else a flush
        juce::uint64 device = 0, inode = 0;
        juce::String target;        // the new name (renames only)
    };

    std::vector<Event> Events() const;
};
} // namespace halden::test
