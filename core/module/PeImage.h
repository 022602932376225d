#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

/** The layout of 64-bit Windows library images (PE32+, PE/COFF), and a reader
    for their headers that checks every offset and count against the bytes it
    is given. Used by MemoryLoader; the tests build images with the same
    constants. All functions: any thread.
*/
namespace PeImage
{
//==============================================================================
/** The Windows error numbers that MemoryLoader reports (its last-error code). */
enum ErrorCode : uint32_t
{
    errorInvalidData = 13,      // ERROR_INVALID_DATA: the bytes end before a structure they must hold
    errorOutOfMemory = 14,      // ERROR_OUTOFMEMORY
    errorModNotFound = 126,     // ERROR_MOD_NOT_FOUND: an imported library could not be loaded
    errorProcNotFound = 127,    // ERROR_PROC_NOT_FOUND: an import or export is missing
    errorBadExeFormat = 193,    // ERROR_BAD_EXE_FORMAT: not a 64-bit image, or a table points outside it
    errorDllInitFailed = 1114   // ERROR_DLL_INIT_FAILED: the library's entry point refused to attach
};

//==============================================================================
constexpr uint16_t dosSignature = 0x5a4d;              // "MZ"
constexpr uint32_t ntSignature = 0x00004550;           // "PE\0\0"
constexpr uint16_t machineAmd64 = 0x8664;
constexpr uint16_t optionalHeaderMagic64 = 0x20b;

constexpr size_t dosHeaderSize = 64;
constexpr size_t dosNewHeaderField = 0x3c;             // e_lfanew: offset of the NT headers
constexpr size_t ntHeadersSize = 264;                  // signature, file header, PE32+ optional header
constexpr size_t optionalHeaderSize = 240;
constexpr size_t sectionHeaderSize = 40;
constexpr size_t numDirectories = 16;

/** Field offsets from the start of the NT headers. */
namespace Nt
{
    constexpr size_t signature = 0;
    constexpr size_t machine = 4;
    constexpr size_t numberOfSections = 6;
    constexpr size_t sizeOfOptionalHeader = 20;
    constexpr size_t characteristics = 22;
    constexpr size_t optionalHeader = 24;
    constexpr size_t magic = optionalHeader + 0;
    constexpr size_t sizeOfInitializedData = optionalHeader + 8;
    constexpr size_t sizeOfUninitializedData = optionalHeader + 12;
    constexpr size_t addressOfEntryPoint = optionalHeader + 16;
    constexpr size_t imageBase = optionalHeader + 24;
    constexpr size_t sectionAlignment = optionalHeader + 32;
    constexpr size_t fileAlignment = optionalHeader + 36;
    constexpr size_t sizeOfImage = optionalHeader + 56;
    constexpr size_t sizeOfHeaders = optionalHeader + 60;
    constexpr size_t numberOfRvaAndSizes = optionalHeader + 108;
    constexpr size_t dataDirectories = optionalHeader + 112; // 16 × (address, size)
}

/** Field offsets inside a section header. */
namespace Section
{
    constexpr size_t name = 0;
    constexpr size_t virtualSize = 8;      // also the "physical address" field
    constexpr size_t virtualAddress = 12;
    constexpr size_t sizeOfRawData = 16;
    constexpr size_t pointerToRawData = 20;
    constexpr size_t characteristics = 36;
}

/** Indices of the data directories. */
enum Directory
{
    directoryExport = 0,
    directoryImport = 1,
    directoryException = 3,
    directoryBaseReloc = 5,
    directoryTls = 9
};

constexpr uint16_t fileIsLibrary = 0x2000;             // IMAGE_FILE_DLL
constexpr uint16_t fileExecutableImage = 0x0002;
constexpr uint16_t fileLargeAddressAware = 0x0020;

constexpr uint32_t sectionCode = 0x00000020;
constexpr uint32_t sectionInitialisedData = 0x00000040;
constexpr uint32_t sectionUninitialisedData = 0x00000080;
constexpr uint32_t sectionDiscardable = 0x02000000;
constexpr uint32_t sectionNotCached = 0x04000000;
constexpr uint32_t sectionExecute = 0x20000000;
constexpr uint32_t sectionRead = 0x40000000;
constexpr uint32_t sectionWrite = 0x80000000;

constexpr int relocationAbsolute = 0;                  // padding, skipped
constexpr int relocationHighLow = 3;                   // add the delta to a 32-bit value
constexpr int relocationDir64 = 10;                    // add the delta to a 64-bit value
constexpr size_t relocationBlockHeaderSize = 8;

constexpr size_t importDescriptorSize = 20;            // lookup table, time stamp, forwarder chain, name, address table
constexpr uint64_t importByOrdinalFlag = 0x8000000000000000ull;
constexpr size_t exportDirectorySize = 40;
constexpr size_t tlsDirectorySize = 40;
constexpr size_t tlsCallbacksField = 24;               // AddressOfCallBacks, an absolute address

constexpr uint32_t processDetach = 0;                  // DLL_PROCESS_DETACH
constexpr uint32_t processAttach = 1;                  // DLL_PROCESS_ATTACH

//==============================================================================
/** Little-endian reads and writes at a byte pointer (no alignment needed). */
uint16_t read16 (const uint8_t* p);
uint32_t read32 (const uint8_t* p);
uint64_t read64 (const uint8_t* p);
void write32 (uint8_t* p, uint32_t value);
void write64 (uint8_t* p, uint64_t value);

//==============================================================================
struct SectionHeader
{
    uint32_t virtualSize = 0;
    uint32_t virtualAddress = 0;
    uint32_t sizeOfRawData = 0;
    uint32_t pointerToRawData = 0;
    uint32_t characteristics = 0;
};

struct DataDirectory
{
    uint32_t virtualAddress = 0;
    uint32_t size = 0;
};

/** The header fields the loader uses, copied out of the image. */
struct Headers
{
    size_t ntOffset = 0;
    size_t sectionTableOffset = 0;
    uint16_t machine = 0;
    uint16_t characteristics = 0;
    uint32_t sizeOfInitializedData = 0;
    uint32_t sizeOfUninitializedData = 0;
    uint32_t addressOfEntryPoint = 0;
    uint64_t imageBase = 0;
    uint32_t sectionAlignment = 0;
    uint32_t sizeOfImage = 0;
    uint32_t sizeOfHeaders = 0;
    DataDirectory directories[numDirectories];
    std::vector<SectionHeader> sections;
};

/** Reads the DOS header, the NT headers and the section table.
    Returns 0, or errorInvalidData when the bytes are fewer than 64, end before
    the NT headers (offset + 264 bytes) or before the end of the section table;
    errorBadExeFormat without "MZ", without the "PE" signature, for another
    machine than AMD64 or with an odd section alignment. Any thread. */
uint32_t readHeaders (const uint8_t* data, size_t size, Headers& headers);

/** The end of the last section: the largest virtual address plus raw size,
    where a section without raw data counts with the section alignment. */
uint64_t endOfSections (const Headers& headers);

/** The number of bytes a section occupies once loaded, as protections see it:
    its raw size, or for a section without raw data the image's initialised- or
    uninitialised-data size according to its flags. */
uint64_t loadedSectionSize (const Headers& headers, const SectionHeader& section);
} // namespace PeImage
