#include "core/module/TempFileLoader.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <random>
#include <utility>

namespace
{
// How many random names are tried when a name is taken (by chance, or by a
// file someone planted there) before the load gives up.
constexpr int maxNameAttempts = 100;

juce::File pickTemporaryName (const juce::String& suffix)
{
    std::random_device random;
    const auto number = (juce::uint32) random();

    // As a JUCE TemporaryFile with the hidden-file option names it.
    return juce::File::getSpecialLocation (juce::File::tempDirectory)
               .getNonexistentChildFile (".temp_" + juce::String::toHexString (number), suffix, false);
}

bool writeAll (int fd, const char* data, size_t size)
{
    while (size > 0)
    {
        const auto written = ::write (fd, data, size);

        if (written < 0)
        {
            if (errno == EINTR)
                continue;

            return false;
        }

        data += written;
        size -= (size_t) written;
    }

    return true;
}
} // namespace

TempFileLoader::TempFileLoader (const juce::String& fileSuffix)
    : suffix (fileSuffix),
      nextFile (pickTemporaryName (fileSuffix))
{
}

TempFileLoader::~TempFileLoader()
{
    releaseLibrary();
}

void TempFileLoader::releaseLibrary()
{
    if (library != nullptr)
        dlclose (std::exchange (library, nullptr));

    // JUCE's TemporaryFile deletes the file, retrying up to five times.
    temporaryFile.reset();
}

bool TempFileLoader::writeTemporaryFile (const void* data, size_t size)
{
    for (int attempt = 0; attempt < maxNameAttempts; ++attempt)
    {
        const auto file = nextFile != juce::File() ? std::exchange (nextFile, juce::File())
                                                   : pickTemporaryName (suffix);
        const auto path = file.getFullPathName();

        // Exclusive creation fails on any existing entry, a symbolic link
        // included, so nothing planted at the name is written through.
        const int fd = ::open (path.toRawUTF8(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, S_IRUSR | S_IWUSR);

        if (fd < 0)
        {
            if (errno == EEXIST || errno == ELOOP)
                continue;

            lastError = ("Cannot create " + path + ": " + juce::String (std::strerror (errno))).toStdString();
            return false;
        }

        // From here on the file is ours, and goes with the loader.
        temporaryFile = std::make_unique<juce::TemporaryFile> (juce::File(), file);

        // The mode asked for at creation is reduced by the umask; make it exact.
        int error = 0;

        if (::fchmod (fd, S_IRUSR | S_IWUSR) != 0 || ! writeAll (fd, static_cast<const char*> (data), size))
            error = errno;

        if (::close (fd) != 0 && error == 0)
            error = errno;

        if (error != 0)
            lastError = ("Cannot write " + path + ": " + juce::String (std::strerror (error))).toStdString();

        return error == 0;
    }

    lastError = "Cannot create a temporary file in "
              + juce::File::getSpecialLocation (juce::File::tempDirectory).getFullPathName().toStdString();
    return false;
}

bool TempFileLoader::Load (const void* data, int size)
{
    lastError.clear();
    releaseLibrary();

    if (size < 0 || (data == nullptr && size != 0))
    {
        lastError = "No library image";
        return false;
    }

    if (! writeTemporaryFile (data, (size_t) size))
        return false;

    dlerror();
    library = dlopen (temporaryFile->getFile().getFullPathName().toRawUTF8(), RTLD_NOW | RTLD_LOCAL);

    if (library == nullptr)
    {
        const auto* error = dlerror();
        lastError = error != nullptr ? error : "The library could not be loaded";
        return false;
    }

    return true;
}

void* TempFileLoader::GetProcAddress (const char* name)
{
    if (library == nullptr)
        return nullptr;

    if ((uintptr_t) name <= 0xffff)
    {
        lastError = "Shared objects have no export ordinals";
        return nullptr;
    }

    dlerror();
    auto* address = dlsym (library, name);

    if (address == nullptr)
    {
        const auto* error = dlerror();
        lastError = error != nullptr ? error : std::string ("Null export: ") + name;
    }

    return address;
}

const char* TempFileLoader::GetLastError()
{
    return lastError.c_str();
}

juce::File TempFileLoader::GetTemporaryFile() const
{
    return temporaryFile != nullptr ? temporaryFile->getFile() : nextFile;
}
