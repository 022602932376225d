#pragma once

#include "core/module/MemoryLoader.h"

#include <juce_core/juce_core.h>

#include <memory>
#include <string>

/** Loads an engine library through the system's loader: its bytes go into a
    private temporary file, which is then opened as a library.

    On Linux the library is an ELF shared object and is opened with
    dlopen (RTLD_NOW | RTLD_LOCAL). The file lies in JUCE's temporary folder
    and is named like a hidden JUCE TemporaryFile: "." followed by "temp_", the
    lower-case hexadecimal form of a random 32-bit number, and the suffix. It is
    created exclusively, without following a symbolic link and with mode 0600;
    when the name is taken, another random name is tried, so the loader never
    writes through, or later deletes, a file it did not create. Every load uses
    a new file: dlopen hands back the image it already has for a path that is
    still open. The file is deleted (after dlclose) when the next load replaces
    it or when the loader is destroyed.

    Names of exports are passed to the system unchanged, which compares them
    exactly; shared objects have no export ordinals.

    One loader is used by one thread at a time (the message thread).
*/
class TempFileLoader : public MemoryLoader
{
public:
    /** Picks the name of the temporary file, with the given suffix; nothing is
        created yet. Message thread. */
    explicit TempFileLoader (const juce::String& suffix = "VQ");

    /** Closes the library, then deletes the temporary file. Message thread. */
    ~TempFileLoader() override;

    /** Closes a library loaded before (deleting its file), writes the bytes to
        a new temporary file and opens it. True when the system returned a
        handle; otherwise GetLastError() says why (the dlerror() text, or why
        the file could not be written). Message thread. */
    bool Load (const void* data, int size) override;

    /** The address of the loaded library's export of exactly this name (dlsym),
        or null, with the reason in GetLastError(). Null without a library and
        for ordinals (name pointer values up to 0xFFFF). Message thread. */
    void* GetProcAddress (const char* name) override;

    /** The text of the last failure of Load or GetProcAddress; empty after a
        successful Load. Message thread. */
    const char* GetLastError() override;

    /** The temporary file of the loaded library; before the first load, the
        name picked at construction. Message thread. */
    juce::File GetTemporaryFile() const;

private:
    bool writeTemporaryFile (const void* data, size_t size);
    void releaseLibrary();

    juce::String suffix;
    juce::File nextFile;                                // the name to try first for the next file
    std::unique_ptr<juce::TemporaryFile> temporaryFile; // only ever a file this loader created
    void* library = nullptr;
    std::string lastError;

    JUCE_DECLARE_NON_COPYABLE (TempFileLoader)
};
