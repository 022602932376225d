#include "core/SafeFileIO.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
juce::Result errnoFailure (const juce::String& what, const juce::File& file)
{
    return juce::Result::fail (what + " " + file.getFullPathName() + ": " + juce::String (std::strerror (errno)));
}

bool writeAll (int fd, const char* data, size_t numBytes)
{
    while (numBytes > 0)
    {
        const auto written = ::write (fd, data, numBytes);

        if (written < 0)
        {
            if (errno == EINTR)
                continue;

            return false;
        }

        data += written;
        numBytes -= (size_t) written;
    }

    return true;
}
} // namespace

namespace SafeFileIO
{
juce::Result ReadFile (const juce::File& file, juce::int64 maxBytes, juce::MemoryBlock& block)
{
    juce::int64 modifiedMs = 0;
    return ReadFile (file, maxBytes, block, modifiedMs);
}

juce::Result ReadFile (const juce::File& file, juce::int64 maxBytes, juce::MemoryBlock& block, juce::int64& modifiedMs)
{
    block.reset();

    // O_NONBLOCK: opening a named pipe must not wait for a writer.
    const int fd = ::open (file.getFullPathName().toRawUTF8(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);

    if (fd < 0)
        return errnoFailure ("Cannot open", file);

    struct stat info {};

    if (::fstat (fd, &info) != 0)
    {
        const auto failure = errnoFailure ("Cannot read the size of", file);
        ::close (fd);
        return failure;
    }

    modifiedMs = (juce::int64) info.st_mtim.tv_sec * 1000 + (juce::int64) info.st_mtim.tv_nsec / 1000000;

    if (! S_ISREG (info.st_mode))
    {
        ::close (fd);
        return juce::Result::fail ("Not a file: " + file.getFullPathName());
    }

    if ((juce::int64) info.st_size > maxBytes)
    {
        ::close (fd);
        return juce::Result::fail ("File too large (" + juce::String ((juce::int64) info.st_size) + " bytes, at most "
                                   + juce::String (maxBytes) + "): " + file.getFullPathName());
    }

    // Read up to one byte past the cap, so a file that grew since the size
    // was taken is refused rather than cut.
    block.setSize ((size_t) info.st_size);
    size_t total = 0;
    char extra = 0;

    for (;;)
    {
        char* destination = total < block.getSize() ? static_cast<char*> (block.getData()) + total : &extra;
        const size_t wanted = total < block.getSize() ? block.getSize() - total : 1;
        const auto got = ::read (fd, destination, wanted);

        if (got < 0)
        {
            if (errno == EINTR)
                continue;

            const auto failure = errnoFailure ("Cannot read", file);
            ::close (fd);
            block.reset();
            return failure;
        }

        if (got == 0)
            break;

        if (destination == &extra)
        {
            ::close (fd);
            block.reset();
            return juce::Result::fail ("File changed while being read: " + file.getFullPathName());
        }

        total += (size_t) got;
    }

    ::close (fd);
    block.setSize (total);
    return juce::Result::ok();
}

juce::Result ReplaceFile (const juce::File& target, const void* data, size_t numBytes)
{
    const auto folder = target.getParentDirectory();

    if (! folder.isDirectory())
        return juce::Result::fail ("No folder for " + target.getFullPathName());

    // Hidden, so folder scans never take it for a file of their own.
    auto pattern = folder.getChildFile ("." + target.getFileName() + ".XXXXXX").getFullPathName().toStdString();
    const int fd = ::mkstemp (pattern.data());

    if (fd < 0)
        return errnoFailure ("Cannot create a temporary file for", target);

    const juce::File temporary { juce::String::fromUTF8 (pattern.c_str()) };
    ::fchmod (fd, 0644);

    const bool written = writeAll (fd, static_cast<const char*> (data), numBytes) && ::fsync (fd) == 0;
    const int writeErrno = errno;
    ::close (fd);

    if (! written)
    {
        temporary.deleteFile();
        errno = writeErrno;
        return errnoFailure ("Cannot write", target);
    }

    if (::rename (temporary.getFullPathName().toRawUTF8(), target.getFullPathName().toRawUTF8()) != 0)
    {
        const auto failure = errnoFailure ("Cannot rename into place", target);
        temporary.deleteFile();
        return failure;
    }

    // The rename itself is made durable with the folder.
    const int folderFd = ::open (folder.getFullPathName().toRawUTF8(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);

    if (folderFd >= 0)
    {
        ::fsync (folderFd);
        ::close (folderFd);
    }

    return juce::Result::ok();
}

juce::Result ReplaceFile (const juce::File& target, const std::function<void (juce::OutputStream&)>& write)
{
    juce::MemoryOutputStream bytes;
    write (bytes);
    return ReplaceFile (target, bytes.getData(), bytes.getDataSize());
}
} // namespace SafeFileIO
