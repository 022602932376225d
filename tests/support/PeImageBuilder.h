#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace halden::test
{
/** Builds small 64-bit Windows library images (PE32+) for loader tests: DOS
    header, NT headers, sections laid out one after another from 0x1000 on
    page boundaries, and optional export, import, TLS and base-relocation
    directories. Sections are placed in the order they are added, so a
    section's contents can refer to the addresses of sections added before it
    (nextSectionRva() tells where the next one goes). Any thread.
*/
class PeImageBuilder
{
public:
    static constexpr uint32_t ntOffset = 0x80;
    static constexpr uint32_t headersSize = 0x400;
    static constexpr uint32_t fileAlignment = 0x200;
    static constexpr uint32_t sectionAlignment = 0x1000;
    static constexpr uint32_t firstSectionRva = 0x1000;

    explicit PeImageBuilder (uint64_t preferredBase = 0x180000000ull);

    uint64_t getImageBase() const { return imageBase; }
    uint32_t nextSectionRva() const;

    /** Adds a section with these bytes; returns its address (RVA). */
    uint32_t addSection (const std::string& name, uint32_t characteristics, const std::vector<uint8_t>& bytes);

    /** Adds a section without raw data (zeros when loaded); virtualSize is at
        most one section alignment. Returns its address. */
    uint32_t addUninitialisedSection (const std::string& name, uint32_t characteristics, uint32_t virtualSize);

    /** Overwrites bytes of a section added before. */
    void patch32 (uint32_t rva, uint32_t value);
    void patch64 (uint32_t rva, uint64_t value);

    /** Stores at atRva the absolute address of targetRva at the preferred
        base, with a 64-bit relocation for it. */
    void putAbsoluteAddress (uint32_t atRva, uint32_t targetRva);

    /** A base relocation of the given type (PeImage::relocationDir64, ...) at
        rva; all of them go into a ".reloc" section that build() adds last. */
    void addRelocation (uint32_t rva, int type);

    void setEntryPoint (uint32_t rva) { entryPoint = rva; }
    void setLibrary (bool shouldBeLibrary) { libraryImage = shouldBeLibrary; }
    void setDirectory (int index, uint32_t rva, uint32_t size);

    struct Export
    {
        std::string name;
        uint32_t rva;
    };

    /** Adds a read-only section holding an export directory: function i is
        exports[i], named exports[i].name with ordinal base + i. Returns the
        section's address. */
    uint32_t addExportSection (const std::string& libraryName, uint32_t ordinalBase, const std::vector<Export>& exports);

    struct Import
    {
        std::string name;       // empty: by ordinal
        uint16_t ordinal = 0;
    };

    struct ImportLibrary
    {
        std::string name;
        std::vector<Import> imports;
        bool withLookupTable = true;    // false: the address table alone names the imports
    };

    /** Adds a read-only section holding the import descriptors, lookup and
        address tables. Returns, per library, the addresses of its
        address-table slots, one per import. */
    std::vector<std::vector<uint32_t>> addImportSection (const std::vector<ImportLibrary>& libraries);

    /** Adds a writable section holding a TLS directory whose callback list
        holds these functions. Returns the directory's address. */
    uint32_t addTlsSection (const std::vector<uint32_t>& callbackRvas);

    /** The image bytes. */
    std::vector<uint8_t> build() const;

private:
    struct SectionData
    {
        std::string name;
        uint32_t characteristics = 0;
        std::vector<uint8_t> bytes;
        uint32_t rva = 0;
        uint32_t virtualSize = 0;
    };

    uint8_t* bytesAt (uint32_t rva, size_t length);

    uint64_t imageBase;
    uint32_t entryPoint = 0;
    bool libraryImage = true;
    std::vector<SectionData> sections;
    std::vector<std::pair<uint32_t, int>> relocations;
    uint32_t directories[16][2] = {};
};

//==============================================================================
/** Writes x86-64 machine code that will sit at a known address (RVA), so that
    RIP-relative operands can be computed. */
class CodeWriter
{
public:
    explicit CodeWriter (uint32_t startRva) : start (startRva) {}

    uint32_t here() const { return start + (uint32_t) code.size(); }
    const std::vector<uint8_t>& getBytes() const { return code; }

    CodeWriter& movEax (uint32_t value);                 // mov eax, imm32
    CodeWriter& xorEaxEax();                             // xor eax, eax
    CodeWriter& ret();                                   // ret
    CodeWriter& ud2();                                   // ud2 (traps when run)
    CodeWriter& movRaxFromRip (uint32_t targetRva);      // mov rax, [rip + target]
    CodeWriter& storeEdxAtRax (int8_t offset);           // mov [rax + offset], edx
    CodeWriter& storeRcxAtRax (int8_t offset);           // mov [rax + offset], rcx
    CodeWriter& incDwordAtRax (int8_t offset);           // inc dword [rax + offset]
    CodeWriter& movabsRax (uint64_t value);              // mov rax, imm64 (the value is the last 8 bytes)
    CodeWriter& jmpThroughRip (uint32_t slotRva);        // jmp [rip + slot]
    CodeWriter& fill (size_t size, uint8_t value);       // pads the code to size bytes

private:
    void bytes (std::initializer_list<uint8_t>);
    void ripDisplacement (uint32_t targetRva);

    uint32_t start;
    std::vector<uint8_t> code;
};
} // namespace halden::test
