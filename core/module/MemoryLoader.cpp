#include "core/module/MemoryLoader.h"

#include "core/module/PeImage.h"

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <new>
#include <utility>
#include <vector>

using namespace PeImage;

namespace
{
// The system's per-thread last-error code, as Windows keeps it.
thread_local uint32_t lastErrorCode = 0;

// The process-wide error text. The only text it ever holds is the protection
// failure, so it is a pointer to one of two constant texts: no lock needed.
std::atomic<const char*> errorText { "" };
constexpr const char* protectionErrorText = "Error protecting memory page";

// A step that failed after writing the error text, leaving the code alone.
constexpr uint32_t failedWithText = 0xffffffffu;

// The entry point and TLS callbacks of a Windows x64 image take the instance
// (the image base), the reason and a reserved pointer, in the Windows calling
// convention.
typedef int (__attribute__ ((ms_abi)) *DllEntryProc) (void* instance, uint32_t reason, void* reserved);
typedef void (__attribute__ ((ms_abi)) *TlsCallbackProc) (void* instance, uint32_t reason, void* reserved);

uint64_t alignDown (uint64_t value, uint64_t alignment)
{
    return value & ~(alignment - 1);
}

uint64_t alignUp (uint64_t value, uint64_t alignment)
{
    return alignDown (value + alignment - 1, alignment);
}

// Section protections indexed by execute × 4 + read × 2 + write: no access,
// write-copy, read-only, read-write, execute, execute-write-copy, execute-read,
// execute-read-write. The image is a private mapping, so write-copy is plain
// read-write.
const int sectionProtections[8] = {
    PROT_NONE,
    PROT_READ | PROT_WRITE,
    PROT_READ,
    PROT_READ | PROT_WRITE,
    PROT_EXEC,
    PROT_READ | PROT_WRITE | PROT_EXEC,
    PROT_READ | PROT_EXEC,
    PROT_READ | PROT_WRITE | PROT_EXEC
};

int lowerAscii (char c)
{
    const auto u = (unsigned char) c;
    return (u >= 'A' && u <= 'Z') ? u + ('a' - 'A') : u;
}

// Export names compare as the Windows C library's _stricmp does in the C locale.
int compareIgnoringCase (const char* a, const char* b)
{
    for (;; ++a, ++b)
    {
        const auto diff = lowerAscii (*a) - lowerAscii (*b);

        if (diff != 0 || *a == 0)
            return diff;
    }
}

struct ExportName
{
    const char* name;
    uint16_t index;
};

// Merged section ranges for the protection step, in offsets from the base.
struct SectionRange
{
    uint64_t start = 0;
    uint64_t alignedStart = 0;
    uint64_t size = 0;
    uint32_t characteristics = 0;
    bool last = false;
};
} // namespace

//==============================================================================
/** The record of one loaded image. Offsets into the image ("rva") are checked
    with contains/isReadable before every access; pageProtection mirrors the
    protection of every mapped page, so reads after the protection step never
    touch pages that became inaccessible. */
struct MemoryLoader::Module
{
    uint8_t* codeBase = nullptr;
    size_t mappedSize = 0;
    Headers header;                         // the fields the loader uses, as read from the bytes
    std::vector<void*> importHandles;
    bool initialised = false;
    bool isLibrary = false;
    bool relocated = false;                 // relocations applied, or none needed
    ImportResolver callbacks;
    std::vector<ExportName> nameTable;
    bool hasNameTable = false;
    void* executableEntry = nullptr;        // the entry of an image that is not a library (never called here)
    uint64_t pageSize = 0;
    std::vector<int> pageProtection;

    bool contains (uint64_t rva, uint64_t length) const
    {
        return rva <= mappedSize && length <= mappedSize - rva;
    }

    bool isReadable (uint64_t rva, uint64_t length) const
    {
        if (! contains (rva, length))
            return false;

        if (length == 0)
            return true;

        for (auto page = rva / pageSize; page <= (rva + length - 1) / pageSize; ++page)
            if ((pageProtection[(size_t) page] & PROT_READ) == 0)
                return false;

        return true;
    }

    bool isExecutable (uint64_t rva) const
    {
        return rva < mappedSize && (pageProtection[(size_t) (rva / pageSize)] & PROT_EXEC) != 0;
    }

    /** The zero-terminated text at rva, or null when it is not readable whole. */
    const char* readString (uint64_t rva) const
    {
        for (auto pos = rva; pos < mappedSize;)
        {
            if ((pageProtection[(size_t) (pos / pageSize)] & PROT_READ) == 0)
                return nullptr;

            const auto pageEnd = std::min ((pos / pageSize + 1) * pageSize, (uint64_t) mappedSize);

            if (std::memchr (codeBase + pos, 0, (size_t) (pageEnd - pos)) != nullptr)
                return reinterpret_cast<const char*> (codeBase + rva);

            pos = pageEnd;
        }

        return nullptr;
    }

    void setPageProtection (uint64_t start, uint64_t end, int protection)
    {
        for (auto page = start / pageSize; page < end / pageSize; ++page)
            pageProtection[(size_t) page] = protection;
    }

    /** Fills with zeros: whole pages are handed back to the system, which maps
        them as zero pages again, so a large empty section costs no memory. */
    void zeroFill (uint64_t start, uint64_t length)
    {
        const auto end = start + length;
        const auto firstPage = alignUp (start, pageSize);
        const auto lastPage = alignDown (end, pageSize);

        if (firstPage < lastPage)
        {
            std::memset (codeBase + start, 0, (size_t) (firstPage - start));
            madvise (codeBase + firstPage, (size_t) (lastPage - firstPage), MADV_DONTNEED);
            std::memset (codeBase + lastPage, 0, (size_t) (end - lastPage));
        }
        else
        {
            std::memset (codeBase + start, 0, (size_t) length);
        }
    }

    uint32_t load (const uint8_t* bytes, size_t numBytes)
    {
        if (auto result = copyHeaders (bytes, numBytes))
            return result;

        if (auto result = copySections (bytes, numBytes))
            return result;

        if (auto result = applyRelocations (numBytes))
            return result;

        if (auto result = resolveImports())
            return result;

        if (auto result = protectSections())
            return result;

        if (auto result = runTlsCallbacks())
            return result;

        // Windows registers the exception directory here (RtlAddFunctionTable)
        // so that exceptions unwind through the image's code. Linux has no
        // registry for foreign unwind tables, so there is nothing to register
        // (and nothing to remove when the image is freed).

        return callEntryPoint();
    }

    uint32_t copyHeaders (const uint8_t* bytes, size_t numBytes)
    {
        if (header.sizeOfHeaders > numBytes)
            return errorInvalidData;

        if (header.sizeOfHeaders > mappedSize)
            return errorBadExeFormat;

        std::memcpy (codeBase, bytes, header.sizeOfHeaders);

        // The copy's image base tells the image's own code where it lives.
        if (header.ntOffset + Nt::imageBase + 8 <= header.sizeOfHeaders)
            write64 (codeBase + header.ntOffset + Nt::imageBase, (uint64_t) (uintptr_t) codeBase);

        return 0;
    }

    /** Writes the low 32 bits of a section's address into its header in the
        mapped copy (the "physical address" field), when the copy holds it. */
    void recordSectionAddress (size_t index, const uint8_t* address)
    {
        const auto field = header.sectionTableOffset + index * sectionHeaderSize + Section::virtualSize;

        if (field + 4 <= header.sizeOfHeaders)
            write32 (codeBase + field, (uint32_t) (uintptr_t) address);
    }

    uint32_t copySections (const uint8_t* bytes, size_t numBytes)
    {
        for (size_t i = 0; i < header.sections.size(); ++i)
        {
            const auto& section = header.sections[i];

            if (section.sizeOfRawData == 0)
            {
                // Uninitialised data: one section alignment of zeros.
                if (header.sectionAlignment > 0)
                {
                    if (! contains (section.virtualAddress, header.sectionAlignment))
                        return errorBadExeFormat;

                    zeroFill (section.virtualAddress, header.sectionAlignment);
                    recordSectionAddress (i, codeBase + section.virtualAddress);
                }

                continue;
            }

            if ((uint64_t) section.pointerToRawData + section.sizeOfRawData > numBytes)
                return errorInvalidData;

            if (! contains (section.virtualAddress, section.sizeOfRawData))
                return errorBadExeFormat;

            std::memcpy (codeBase + section.virtualAddress, bytes + section.pointerToRawData, section.sizeOfRawData);
            recordSectionAddress (i, codeBase + section.virtualAddress);
        }

        return 0;
    }

    uint32_t applyRelocations (size_t numBytes)
    {
        const auto delta = (uint64_t) (uintptr_t) codeBase - header.imageBase;

        if (delta == 0)
        {
            relocated = true;
            return 0;
        }

        // Away from its preferred base an image needs its relocations.
        const auto& directory = header.directories[directoryBaseReloc];

        // The table is copied from the file's own bytes: one larger than the
        // file would only walk the image's zero pages (entry by entry, up to
        // gigabytes of them).
        if (directory.size == 0 || directory.size > numBytes)
            return errorBadExeFormat;

        // Blocks of (page address, block size, 16-bit entries: type in the top
        // 4 bits, offset in the page in the low 12), up to a block with address
        // 0 or the end of the directory.
        const auto end = (uint64_t) directory.virtualAddress + directory.size;

        for (uint64_t block = directory.virtualAddress; block + relocationBlockHeaderSize <= end;)
        {
            if (! contains (block, relocationBlockHeaderSize))
                return errorBadExeFormat;

            const auto pageAddress = (uint64_t) read32 (codeBase + block);
            const auto blockSize = (uint64_t) read32 (codeBase + block + 4);

            if (pageAddress == 0)
                break;

            if (blockSize < relocationBlockHeaderSize || ! contains (block, blockSize))
                return errorBadExeFormat;

            const auto numEntries = (blockSize - relocationBlockHeaderSize) / 2;

            for (uint64_t i = 0; i < numEntries; ++i)
            {
                const auto entry = read16 (codeBase + block + relocationBlockHeaderSize + 2 * i);
                const auto type = entry >> 12;
                const auto target = pageAddress + (entry & 0xfffu);

                if (type == relocationHighLow)
                {
                    if (! contains (target, 4))
                        return errorBadExeFormat;

                    write32 (codeBase + target, read32 (codeBase + target) + (uint32_t) delta);
                }
                else if (type == relocationDir64)
                {
                    if (! contains (target, 8))
                        return errorBadExeFormat;

                    write64 (codeBase + target, read64 (codeBase + target) + delta);
                }
            }

            block += blockSize;
        }

        relocated = true;
        return 0;
    }

    uint32_t resolveImports()
    {
        const auto& directory = header.directories[directoryImport];

        if (directory.size == 0)
            return 0;

        // Descriptors up to one with a zero name, or up to the end of the image.
        for (uint64_t descriptor = directory.virtualAddress;
             isReadable (descriptor, importDescriptorSize);
             descriptor += importDescriptorSize)
        {
            const auto* fields = codeBase + descriptor;
            const auto nameAddress = read32 (fields + 12);

            if (nameAddress == 0)
                break;

            const auto* libraryName = readString (nameAddress);

            if (libraryName == nullptr)
                return errorBadExeFormat;

            auto* library = callbacks.loadLibrary ? callbacks.loadLibrary (libraryName) : nullptr;

            if (library == nullptr)
                return errorModNotFound;

            try
            {
                importHandles.push_back (library);
            }
            catch (const std::bad_alloc&)
            {
                if (callbacks.freeLibrary)
                    callbacks.freeLibrary (library);

                return errorOutOfMemory;
            }

            const auto addressTable = (uint64_t) read32 (fields + 16);
            auto lookupTable = (uint64_t) read32 (fields + 0);

            if (lookupTable == 0)
                lookupTable = addressTable;

            for (uint64_t i = 0;; ++i)
            {
                if (! isReadable (lookupTable + 8 * i, 8))
                    return errorBadExeFormat;

                const auto entry = read64 (codeBase + lookupTable + 8 * i);

                if (entry == 0)
                    break;

                if (! contains (addressTable + 8 * i, 8))
                    return errorBadExeFormat;

                void* procedure = nullptr;

                if ((entry & importByOrdinalFlag) != 0)
                {
                    if (callbacks.getProcedure)
                        procedure = callbacks.getProcedure (library, nullptr, (uint16_t) (entry & 0xffff));
                }
                else
                {
                    // The name follows a 16-bit hint.
                    const auto* procedureName = readString (entry + 2);

                    if (procedureName == nullptr)
                        return errorBadExeFormat;

                    if (callbacks.getProcedure)
                        procedure = callbacks.getProcedure (library, procedureName, 0);
                }

                if (procedure == nullptr)
                    return errorProcNotFound;

                write64 (codeBase + addressTable + 8 * i, (uint64_t) (uintptr_t) procedure);
            }
        }

        return 0;
    }

    uint32_t protectRange (const SectionRange& range)
    {
        if (range.size == 0)
            return 0;

        const auto end = alignUp (range.start + range.size, pageSize);

        if ((range.characteristics & sectionDiscardable) != 0)
        {
            // Decommit whole pages only: the pages become inaccessible and
            // their memory goes back to the system. A range outside the image
            // is left alone, as the system refuses to decommit it.
            if (range.start == range.alignedStart
                && (range.last || header.sectionAlignment == pageSize || range.size % pageSize == 0)
                && end <= mappedSize)
            {
                mprotect (codeBase + range.start, (size_t) (end - range.start), PROT_NONE);
                madvise (codeBase + range.start, (size_t) (end - range.start), MADV_DONTNEED);
                setPageProtection (range.start, end, PROT_NONE);
            }

            return 0;
        }

        const auto index = ((range.characteristics & sectionExecute) != 0 ? 4 : 0)
                         + ((range.characteristics & sectionRead) != 0 ? 2 : 0)
                         + ((range.characteristics & sectionWrite) != 0 ? 1 : 0);
        const auto protection = sectionProtections[index];

        // Uncached pages (sectionNotCached) cannot be asked for from user space
        // on Linux; the flag is ignored.

        if (end > mappedSize
            || mprotect (codeBase + range.alignedStart, (size_t) (end - range.alignedStart), protection) != 0)
        {
            errorText = protectionErrorText;
            return failedWithText;
        }

        setPageProtection (range.alignedStart, end, protection);
        return 0;
    }

    /** Sets each section's protection. Sections that share a page, or reach
        past the start of the next one, are merged: their flags combine, and
        the discardable flag survives only when both have it. A section's start
        is its virtual address (rather than the 32-bit address recorded in the
        header copy, which loses the high bits where the image crosses a 4 GB
        boundary). */
    uint32_t protectSections()
    {
        if (header.sections.empty())
            return 0;

        const auto rangeOf = [this] (const SectionHeader& section)
        {
            SectionRange range;
            range.start = section.virtualAddress;
            range.alignedStart = alignDown (section.virtualAddress, pageSize);
            range.size = loadedSectionSize (header, section);
            range.characteristics = section.characteristics;
            return range;
        };

        auto current = rangeOf (header.sections[0]);

        for (size_t i = 1; i < header.sections.size(); ++i)
        {
            const auto next = rangeOf (header.sections[i]);

            if (current.alignedStart == next.alignedStart || current.start + current.size > next.alignedStart)
            {
                if ((next.characteristics & sectionDiscardable) == 0 || (current.characteristics & sectionDiscardable) == 0)
                    current.characteristics = (current.characteristics | next.characteristics) & ~sectionDiscardable;
                else
                    current.characteristics |= next.characteristics;

                const auto nextEnd = next.start + next.size;
                current.size = nextEnd > current.start ? nextEnd - current.start : 0;
                continue;
            }

            if (auto result = protectRange (current))
                return result;

            current = next;
        }

        current.last = true;
        return protectRange (current);
    }

    uint32_t runTlsCallbacks()
    {
        const auto& directory = header.directories[directoryTls];

        if (directory.virtualAddress == 0)
            return 0;

        if (! isReadable (directory.virtualAddress, tlsDirectorySize))
            return errorBadExeFormat;

        // The list and its entries are absolute (relocated) addresses.
        const auto base = (uint64_t) (uintptr_t) codeBase;
        const auto list = read64 (codeBase + directory.virtualAddress + tlsCallbacksField);

        if (list == 0)
            return 0;

        for (auto slot = list - base;; slot += 8)
        {
            if (! isReadable (slot, 8))
                return errorBadExeFormat;

            const auto callback = read64 (codeBase + slot);

            if (callback == 0)
                return 0;

            if (! isExecutable (callback - base))
                return errorBadExeFormat;

            reinterpret_cast<TlsCallbackProc> (codeBase + (callback - base)) (codeBase, processAttach, nullptr);
        }
    }

    uint32_t callEntryPoint()
    {
        const auto entryAddress = header.addressOfEntryPoint;

        if (entryAddress == 0)
            return 0;

        if (! isExecutable (entryAddress))
            return errorBadExeFormat;

        if (! isLibrary)
        {
            executableEntry = codeBase + entryAddress;
            return 0;
        }

        if (reinterpret_cast<DllEntryProc> (codeBase + entryAddress) (codeBase, processAttach, nullptr) == 0)
            return errorDllInitFailed;

        initialised = true;
        return 0;
    }

    uint32_t buildNameTable (uint64_t names, uint64_t ordinals, uint64_t numNames)
    {
        if (! isReadable (names, 4 * numNames) || ! isReadable (ordinals, 2 * numNames))
            return errorBadExeFormat;

        std::vector<ExportName> table;
        table.reserve ((size_t) numNames);

        for (uint64_t i = 0; i < numNames; ++i)
        {
            const auto* name = readString (read32 (codeBase + names + 4 * i));

            if (name == nullptr)
                return errorBadExeFormat;

            table.push_back ({ name, read16 (codeBase + ordinals + 2 * i) });
        }

        std::sort (table.begin(), table.end(), [] (const ExportName& a, const ExportName& b)
        {
            return compareIgnoringCase (a.name, b.name) < 0;
        });

        nameTable = std::move (table);
        hasNameTable = true;
        return 0;
    }

    /** The export's address, or null with the error code in result. */
    void* findExport (const char* name, uint32_t& result)
    {
        const auto& directory = header.directories[directoryExport];

        if (directory.size == 0)
        {
            result = errorProcNotFound;
            return nullptr;
        }

        if (! isReadable (directory.virtualAddress, exportDirectorySize))
        {
            result = errorBadExeFormat;
            return nullptr;
        }

        const auto* exports = codeBase + directory.virtualAddress;
        const auto ordinalBase = (uint64_t) read32 (exports + 16);
        const auto numFunctions = (uint64_t) read32 (exports + 20);
        const auto numNames = (uint64_t) read32 (exports + 24);
        const auto functions = (uint64_t) read32 (exports + 28);

        if (numNames == 0 || numFunctions == 0)
        {
            result = errorProcNotFound;
            return nullptr;
        }

        uint64_t index = 0;
        const auto nameValue = (uintptr_t) name;

        if (nameValue > 0xffff)
        {
            if (! hasNameTable)
            {
                result = buildNameTable (read32 (exports + 32), read32 (exports + 36), numNames);

                if (result != 0)
                    return nullptr;
            }

            const auto found = std::lower_bound (nameTable.begin(), nameTable.end(), name,
                                                 [] (const ExportName& entry, const char* key)
                                                 {
                                                     return compareIgnoringCase (entry.name, key) < 0;
                                                 });

            if (found == nameTable.end() || compareIgnoringCase (found->name, name) != 0)
            {
                result = errorProcNotFound;
                return nullptr;
            }

            index = found->index;
        }
        else
        {
            if (nameValue < ordinalBase)
            {
                result = errorProcNotFound;
                return nullptr;
            }

            index = nameValue - ordinalBase;
        }

        if (index >= numFunctions)
        {
            result = errorProcNotFound;
            return nullptr;
        }

        if (! isReadable (functions + 4 * index, 4))
        {
            result = errorBadExeFormat;
            return nullptr;
        }

        const auto address = read32 (codeBase + functions + 4 * index);

        if (address >= mappedSize)
        {
            result = errorBadExeFormat;
            return nullptr;
        }

        return codeBase + address;
    }
};

//==============================================================================
MemoryLoader::MemoryLoader() = default;

MemoryLoader::~MemoryLoader()
{
    freeModule (std::exchange (module, nullptr));
}

void MemoryLoader::setImportResolver (ImportResolver resolver)
{
    importResolver = std::move (resolver);
}

uint32_t MemoryLoader::getLastErrorCode()
{
    return lastErrorCode;
}

void MemoryLoader::setLastErrorCode (uint32_t code)
{
    lastErrorCode = code;
}

const char* MemoryLoader::ordinalName (uint16_t ordinal)
{
    return reinterpret_cast<const char*> ((uintptr_t) ordinal);
}

const char* MemoryLoader::GetLastError()
{
    return errorText.load();
}

bool MemoryLoader::Load (const void* data, int size)
{
    // A loader holds one image: a new load replaces the one before.
    freeModule (std::exchange (module, nullptr));

    if (data == nullptr || size < (int) dosHeaderSize)
    {
        lastErrorCode = errorInvalidData;
        return false;
    }

    const auto* bytes = static_cast<const uint8_t*> (data);
    const auto numBytes = (size_t) size;
    Headers header;

    try
    {
        if (auto result = readHeaders (bytes, numBytes, header))
        {
            lastErrorCode = result;
            return false;
        }
    }
    catch (const std::bad_alloc&)
    {
        lastErrorCode = errorOutOfMemory;
        return false;
    }

    const auto pageSize = (uint64_t) sysconf (_SC_PAGESIZE);
    const auto alignedImageSize = alignUp (header.sizeOfImage, pageSize);

    if (alignedImageSize != alignUp (endOfSections (header), pageSize))
    {
        lastErrorCode = errorBadExeFormat;
        return false;
    }

    // The preferred base is a hint: the system maps the image there when the
    // range is free and anywhere else otherwise, never over another mapping.
    // An empty image cannot be mapped at all.
    auto* codeBase = alignedImageSize == 0 ? MAP_FAILED
                                           : mmap (reinterpret_cast<void*> ((uintptr_t) header.imageBase),
                                                   (size_t) alignedImageSize, PROT_READ | PROT_WRITE,
                                                   MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);

    if (codeBase == MAP_FAILED)
    {
        lastErrorCode = errorOutOfMemory;
        return false;
    }

    auto* newModule = new (std::nothrow) Module();

    if (newModule == nullptr)
    {
        munmap (codeBase, (size_t) alignedImageSize);
        lastErrorCode = errorOutOfMemory;
        return false;
    }

    newModule->codeBase = static_cast<uint8_t*> (codeBase);
    newModule->mappedSize = (size_t) alignedImageSize;
    newModule->isLibrary = (header.characteristics & fileIsLibrary) != 0;
    newModule->callbacks = importResolver;
    newModule->pageSize = pageSize;

    uint32_t result = 0;

    try
    {
        newModule->pageProtection.assign ((size_t) (alignedImageSize / pageSize), PROT_READ | PROT_WRITE);
        newModule->header = std::move (header);
        result = newModule->load (bytes, numBytes);
    }
    catch (const std::bad_alloc&)
    {
        result = errorOutOfMemory;
    }
    catch (...)
    {
        // Thrown by a resolver or by the image's own code: the image goes, the
        // exception is the caller's.
        freeModule (newModule);
        throw;
    }

    if (result != 0)
    {
        freeModule (newModule);

        if (result != failedWithText)
            lastErrorCode = result;

        return false;
    }

    module = newModule;
    return true;
}

void* MemoryLoader::GetProcAddress (const char* name)
{
    if (module == nullptr)
        return nullptr;

    uint32_t result = 0;

    try
    {
        if (auto* address = module->findExport (name, result))
            return address;
    }
    catch (const std::bad_alloc&)
    {
        result = errorOutOfMemory;
    }

    lastErrorCode = result;
    return nullptr;
}

void MemoryLoader::freeModule (Module* m)
{
    if (m == nullptr)
        return;

    if (m->initialised)
        reinterpret_cast<DllEntryProc> (m->codeBase + m->header.addressOfEntryPoint) (m->codeBase, processDetach, nullptr);

    m->nameTable.clear();

    if (m->callbacks.freeLibrary)
        for (auto* library : m->importHandles)
            m->callbacks.freeLibrary (library);

    m->importHandles.clear();

    if (m->codeBase != nullptr)
        munmap (m->codeBase, m->mappedSize);

    delete m;
}
