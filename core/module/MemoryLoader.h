#pragma once

#include <cstdint>
#include <functional>

/** Loads a 64-bit Windows library image (PE32+) from bytes in memory, without
    a file: maps it, applies its base relocations, resolves its imports, sets
    the protection of its sections, runs its TLS callbacks and its entry point,
    and finds its exports by name or ordinal.

    On Linux the image is mapped with mmap/mprotect. Its code runs with the
    Windows x64 calling convention; the image must not depend on a Windows
    process environment (thread block, Windows system libraries) beyond the
    functions its imports resolve to. Imports go through an ImportResolver that
    the caller sets; by default nothing resolves, so an image with imports
    fails with errorModNotFound.

    Every offset, address and size read from the image is checked against the
    bytes given and the mapped image; a damaged image fails with an error code
    (see PeImage::ErrorCode) and never makes the loader read or write outside
    them. Code inside the image (entry point, TLS callbacks) is only called
    where it lies in executable pages of the image.

    TempFileLoader derives from this class and loads through the system's
    loader instead.

    One loader is used by one thread at a time (the message thread).
*/
class MemoryLoader
{
public:
    /** How the imports of an image are found: the library handle for a name,
        a procedure of such a library by name or, when the name is null, by
        ordinal, and the release of a handle. Empty functions resolve nothing
        and release nothing. */
    struct ImportResolver
    {
        std::function<void* (const char* libraryName)> loadLibrary;
        std::function<void* (void* library, const char* name, uint16_t ordinal)> getProcedure;
        std::function<void (void* library)> freeLibrary;
    };

    MemoryLoader();

    /** Frees a loaded image: calls its entry point with the detach reason when
        it was attached, releases its imported libraries once each and unmaps it.
        The thread that loaded it. */
    virtual ~MemoryLoader();

    /** Maps the image given by its bytes, which are only read during the call.
        An image loaded before by this loader is freed first. Returns true when
        the image loaded; otherwise getLastErrorCode() tells why, and
        GetLastError() says "Error protecting memory page" when a section's
        protection could not be set. Message thread (one thread per loader). */
    virtual bool Load (const void* data, int size);

    /** The address of an export of the loaded image, or null (with
        errorProcNotFound, or errorBadExeFormat for a damaged export table).
        A name is compared ignoring the case of ASCII letters; a "name" whose
        pointer value is 0xFFFF or below is an ordinal (see ordinalName).
        Null without an image. The thread that loaded the image. */
    virtual void* GetProcAddress (const char* name);

    /** The loader's error text: empty, or "Error protecting memory page" once
        any in-memory load failed to set a section's protection (the text is
        shared by all in-memory loaders and never cleared). Any thread. */
    virtual const char* GetLastError();

    /** Sets the resolver for the imports of images loaded afterwards; an image
        keeps the resolver it was loaded with until it is freed. Message thread. */
    void setImportResolver (ImportResolver resolver);

    /** The last error code set on this thread by an in-memory load or export
        lookup (0 until one failed). Calling thread. */
    static uint32_t getLastErrorCode();

    /** Sets this thread's last error code, as the system's SetLastError would
        (tests reset it to 0). Calling thread. */
    static void setLastErrorCode (uint32_t code);

    /** The "name" that GetProcAddress reads as an ordinal. Any thread. */
    static const char* ordinalName (uint16_t ordinal);

private:
    struct Module;

    static void freeModule (Module*);

    Module* module = nullptr;
    ImportResolver importResolver;

    MemoryLoader (const MemoryLoader&) = delete;
    MemoryLoader& operator= (const MemoryLoader&) = delete;
};
