/*
 * Builds 64-bit Windows PE images in memory, and small pieces of x86-64 code to put in them.
 * Sections are appended one after another, each at the next aligned address; the export, import
 * and TLS helpers compose a section's bytes and then record its data directory. build() adds the
 * collected relocations as a last section and lays out headers and raw data. Tables hold addresses
 * relative to the image (RVAs), so a section's place must be known before its bytes are composed.
 */
#include "support/PeImageBuilder.h"

#include "core/module/PeImage.h"

#include <algorithm>
#include <map>
#include <stdexcept>

namespace halden::test
{
namespace
{
// Rounds up to a multiple: 0x1001 with an alignment of 0x1000 gives 0x2000, while 0x1000 and 0
// stay as they are. The alignment must not be zero.
uint32_t alignUp (uint32_t value, uint32_t alignment)
{
    return (value + alignment - 1) / alignment * alignment;
}

// Low byte first, as PE fields are stored. The buffer must already reach past offset + 1; nothing
// grows here.
void put16 (std::vector<uint8_t>& out, size_t offset, uint16_t value)
{
    out[offset] = (uint8_t) value;
    out[offset + 1] = (uint8_t) (value >> 8);
}

void put32 (std::vector<uint8_t>& out, size_t offset, uint32_t value)
{
    PeImage::write32 (out.data() + offset, value);
}

void put64 (std::vector<uint8_t>& out, size_t offset, uint64_t value)
{
    PeImage::write64 (out.data() + offset, value);
}

/** Appends a zero-terminated text; returns its offset. */
size_t appendString (std::vector<uint8_t>& out, const std::string& text)
{
    // Callers get an offset and not a pointer, since a later append may move the buffer.
    const auto offset = out.size();
    out.insert (out.end(), text.begin(), text.end());
    out.push_back (0);
    return offset;
}
} // namespace

PeImageBuilder::PeImageBuilder (uint64_t preferredBase) : imageBase (preferredBase) {}

uint32_t PeImageBuilder::nextSectionRva() const
{
    if (sections.empty())
        return firstSectionRva;

    const auto& last = sections.back();
    // An empty section counts as one byte, so that the next one gets an address of its own: after
    // an empty section at 0x1000, with an alignment of 0x1000, comes 0x2000 and not 0x1000 again.
    return alignUp (last.rva + std::max<uint32_t> (last.virtualSize, 1), sectionAlignment);
}

uint32_t PeImageBuilder::addSection (const std::string& name, uint32_t characteristics, const std::vector<uint8_t>& bytes)
{
    SectionData section;
    section.name = name;
    section.characteristics = characteristics;
    section.bytes = bytes;
    // Taken before the push, because nextSectionRva() measures from the last section in the list.
    section.rva = nextSectionRva();
    section.virtualSize = (uint32_t) bytes.size();
    sections.push_back (section);
    return section.rva;
}

// The section has a size in memory but no bytes, so build() gives it no raw data, and bytesAt()
// throws for addresses in it.
uint32_t PeImageBuilder::addUninitialisedSection (const std::string& name, uint32_t characteristics, uint32_t virtualSize)
{
    SectionData section;
    section.name = name;
    section.characteristics = characteristics;
    section.rva = nextSectionRva();
    section.virtualSize = virtualSize;
    sections.push_back (section);
    return section.rva;
}

// The whole range must lie within the stored bytes of one section. For 8 bytes in a 16-byte
// section at 0x1000, the last accepted address is 0x1008.
uint8_t* PeImageBuilder::bytesAt (uint32_t rva, size_t length)
{
    for (auto& section : sections)
        if (rva >= section.rva && rva + length <= section.rva + section.bytes.size())
            return section.bytes.data() + (rva - section.rva);

    throw std::out_of_range ("no section bytes at this address");
}

void PeImageBuilder::patch32 (uint32_t rva, uint32_t value)
{
    PeImage::write32 (bytesAt (rva, 4), value);
}

void PeImageBuilder::patch64 (uint32_t rva, uint64_t value)
{
    PeImage::write64 (bytesAt (rva, 8), value);
}

// Stores the address that holds at the preferred base and records a relocation, from which a
// loader corrects the slot when the image lands elsewhere. The slot must already exist in a
// section; otherwise patch64 throws and no relocation is recorded.
void PeImageBuilder::putAbsoluteAddress (uint32_t atRva, uint32_t targetRva)
{
    patch64 (atRva, imageBase + targetRva);
    addRelocation (atRva, PeImage::relocationDir64);
}

void PeImageBuilder::addRelocation (uint32_t rva, int type)
{
    relocations.emplace_back (rva, type);
}

void PeImageBuilder::setDirectory (int index, uint32_t rva, uint32_t size)
{
    directories[index][0] = rva;
    directories[index][1] = size;
}

uint32_t PeImageBuilder::addExportSection (const std::string& libraryName, uint32_t ordinalBase, const std::vector<Export>& exports)
{
    // The tables below contain addresses inside this very section, so its place is read first. No
    // other section may be added before the addSection call at the end.
    const auto rva = nextSectionRva();
    const auto count = (uint32_t) exports.size();
    const size_t functionsOffset = PeImage::exportDirectorySize;
    const size_t namesOffset = functionsOffset + 4 * count;
    // The tables follow the directory without gaps. With two exports, the names start 8 bytes
    // after the functions, the ordinals 16 bytes after them and the strings 20 bytes after them.
    const size_t ordinalsOffset = namesOffset + 4 * count;

    std::vector<uint8_t> out (ordinalsOffset + 2 * count, 0);
    const auto libraryNameOffset = appendString (out, libraryName);

    for (uint32_t i = 0; i < count; ++i)
    {
        const auto nameOffset = appendString (out, exports[i].name);
        put32 (out, functionsOffset + 4 * i, exports[i].rva);
        put32 (out, namesOffset + 4 * i, rva + (uint32_t) nameOffset);
        // An index into the function table, without the ordinal base: export i has the ordinal
        // ordinalBase + i. Names keep the order given, so a reader that does a binary search needs
        // them passed in sorted.
        put16 (out, ordinalsOffset + 2 * i, (uint16_t) i);
    }

    // Directory fields from offset 12: library name, ordinal base, number of functions, number of
    // names, then the addresses of the three tables. The two counts agree because each export gets
    // a name entry.
    put32 (out, 12, rva + (uint32_t) libraryNameOffset);
    put32 (out, 16, ordinalBase);
    put32 (out, 20, count);
    put32 (out, 24, count);
    put32 (out, 28, rva + (uint32_t) functionsOffset);
    put32 (out, 32, rva + (uint32_t) namesOffset);
    put32 (out, 36, rva + (uint32_t) ordinalsOffset);

    addSection (".edata", PeImage::sectionInitialisedData | PeImage::sectionRead, out);
    // The size takes in the strings as well. In the PE format, an export whose address falls
    // within this range is a forwarder and not code.
    setDirectory (PeImage::directoryExport, rva, (uint32_t) out.size());
    return rva;
}

// Returns, per library and import in the order given, the address of the slot that a loader fills;
// code made with jmpThroughRip or movRaxFromRip can refer to it.
std::vector<std::vector<uint32_t>> PeImageBuilder::addImportSection (const std::vector<ImportLibrary>& libraries)
{
    const auto rva = nextSectionRva();
    // One descriptor more than there are libraries; it stays zero and ends the list.
    const auto descriptorsSize = (libraries.size() + 1) * PeImage::importDescriptorSize;

    // Tables first, then the names.
    std::vector<size_t> lookupOffsets, addressOffsets;
    size_t offset = descriptorsSize;

    for (const auto& library : libraries)
    {
        // The extra entry stays zero and ends the table. For one library with one import, the
        // lookup table takes the first 16 bytes after the descriptors, the address table the next
        // 16, and the names follow.
        const auto tableSize = (library.imports.size() + 1) * 8;
        lookupOffsets.push_back (library.withLookupTable ? offset : 0);
        offset += library.withLookupTable ? tableSize : 0;
        addressOffsets.push_back (offset);
        offset += tableSize;
    }

    std::vector<uint8_t> out (offset, 0);
    std::vector<std::vector<uint32_t>> slots;

    for (size_t l = 0; l < libraries.size(); ++l)
    {
        const auto& library = libraries[l];
        const auto descriptor = l * PeImage::importDescriptorSize;
        slots.emplace_back();

        for (size_t i = 0; i < library.imports.size(); ++i)
        {
            const auto& import = library.imports[i];
            // An import without a name is by ordinal, marked by the flag; one with a name replaces
            // this entry with the address of its hint and name.
            uint64_t entry = PeImage::importByOrdinalFlag | import.ordinal;

            if (! import.name.empty())
            {
                // The PE format wants hint and name entries at even addresses. The two zero bytes
                // pushed next are the hint.
                if (out.size() % 2 != 0)
                    out.push_back (0);

                const auto hintOffset = out.size();
                out.push_back (0);
                out.push_back (0);
                appendString (out, import.name);
                entry = rva + hintOffset;
            }

            if (library.withLookupTable)
                put64 (out, lookupOffsets[l] + 8 * i, entry);

            // Both tables start out with the same entries. A loader overwrites this one with the
            // resolved addresses, so without a lookup table it must read each entry before
            // replacing it.
            put64 (out, addressOffsets[l] + 8 * i, entry);
            slots.back().push_back (rva + (uint32_t) (addressOffsets[l] + 8 * i));
        }

        const auto nameOffset = appendString (out, library.name);
        // A zero here tells the reader that there is no lookup table and that the entries are in
        // the address table.
        put32 (out, descriptor + 0, library.withLookupTable ? rva + (uint32_t) lookupOffsets[l] : 0);
        put32 (out, descriptor + 12, rva + (uint32_t) nameOffset);
        put32 (out, descriptor + 16, rva + (uint32_t) addressOffsets[l]);
    }

    addSection (".idata", PeImage::sectionInitialisedData | PeImage::sectionRead, out);
    setDirectory (PeImage::directoryImport, rva, (uint32_t) descriptorsSize);
    return slots;
}

uint32_t PeImageBuilder::addTlsSection (const std::vector<uint32_t>& callbackRvas)
{
    // Directory (40 bytes), index slot, callback list, then 8 bytes of template data.
    const auto rva = nextSectionRva();
    const uint32_t indexOffset = 40;
    const uint32_t listOffset = 48;
    // One list entry more than there are callbacks, as the terminator. With two callbacks the list
    // fills 48 to 71, the data starts at 72 and the section is 80 bytes long.
    const auto dataOffset = listOffset + 8 * ((uint32_t) callbackRvas.size() + 1);

    // Added full of zeros first, since putAbsoluteAddress can only write into a section that
    // exists.
    addSection (".tls", PeImage::sectionInitialisedData | PeImage::sectionRead | PeImage::sectionWrite,
                std::vector<uint8_t> (dataOffset + 8, 0));

    // The directory holds full virtual addresses and not RVAs, so each needs a relocation. In
    // order: start and end of the template data, the index slot, the callback list.
    putAbsoluteAddress (rva + 0, rva + dataOffset);
    putAbsoluteAddress (rva + 8, rva + dataOffset + 8);
    putAbsoluteAddress (rva + 16, rva + indexOffset);
    putAbsoluteAddress (rva + PeImage::tlsCallbacksField, rva + listOffset);

    for (size_t i = 0; i < callbackRvas.size(); ++i)
        putAbsoluteAddress (rva + listOffset + 8 * (uint32_t) i, callbackRvas[i]);

    setDirectory (PeImage::directoryTls, rva, PeImage::tlsDirectorySize);
    return rva;
}

std::vector<uint8_t> PeImageBuilder::build() const
{
    // Sections and directories are copied, so the relocation section added below stays out of the
    // builder and a second build() does not add it twice.
    auto all = sections;
    uint32_t dirs[16][2];
    std::copy (&directories[0][0], &directories[0][0] + 32, &dirs[0][0]);

    if (! relocations.empty())
    {
        // Blocks per 4 KB page, each padded to a multiple of 4 bytes.
        std::map<uint32_t, std::vector<uint16_t>> pages;

        // The type goes in the top 4 bits and the offset within the page in the low 12: type 10 at
        // 0x2008 gives the entry 0xa008 in the block of page 0x2000. The map puts the pages in
        // ascending order.
        for (const auto& [rva, type] : relocations)
            pages[rva & ~0xfffu].push_back ((uint16_t) (((uint32_t) type << 12) | (rva & 0xfff)));

        std::vector<uint8_t> out;

        for (auto& [page, entries] : pages)
        {
            // A zero entry has type 0, which the format defines as padding to skip. Three entries
            // become four, and the block is then 16 bytes long with its 8-byte header.
            if (entries.size() % 2 != 0)
                entries.push_back (0);

            const auto blockOffset = out.size();
            out.resize (blockOffset + 8 + 2 * entries.size(), 0);
            put32 (out, blockOffset, page);
            put32 (out, blockOffset + 4, (uint32_t) (8 + 2 * entries.size()));

            for (size_t i = 0; i < entries.size(); ++i)
                put16 (out, blockOffset + 8 + 2 * i, entries[i]);
        }

        SectionData reloc;
        reloc.name = ".reloc";
        reloc.characteristics = PeImage::sectionInitialisedData | PeImage::sectionRead | PeImage::sectionDiscardable;
        reloc.bytes = out;
        reloc.rva = nextSectionRva();
        reloc.virtualSize = (uint32_t) out.size();
        dirs[PeImage::directoryBaseReloc][0] = reloc.rva;
        dirs[PeImage::directoryBaseReloc][1] = (uint32_t) out.size();
        all.push_back (reloc);
    }

    const auto tableOffset = ntOffset + PeImage::Nt::optionalHeader + PeImage::optionalHeaderSize;

    // Raw data begins at headersSize, and the put functions do not check bounds, so a section
    // table that would run past it is refused before anything is written.
    if (tableOffset + all.size() * PeImage::sectionHeaderSize > headersSize)
        throw std::length_error ("too many sections");

    // Raw data after the headers, in order.
    std::vector<uint8_t> image (headersSize, 0);
    uint32_t sizeOfImage = alignUp (headersSize, sectionAlignment);
    uint32_t sizeOfCode = 0, sizeOfInitialised = 0, sizeOfUninitialised = 0;

    for (size_t i = 0; i < all.size(); ++i)
    {
        const auto& section = all[i];
        const auto rawSize = alignUp ((uint32_t) section.bytes.size(), fileAlignment);
        // Each section's data is padded to the file alignment, so the end of the image is where
        // the next may start. Sections without bytes get pointer and size zero.
        const auto rawPointer = section.bytes.empty() ? 0u : (uint32_t) image.size();

        if (! section.bytes.empty())
        {
            image.insert (image.end(), section.bytes.begin(), section.bytes.end());
            image.resize (rawPointer + rawSize, 0);
        }

        const auto header = tableOffset + i * PeImage::sectionHeaderSize;
        // The name field has 8 bytes: a longer name is cut, a shorter one is followed by the zeros
        // already there, and one of exactly 8 has no terminator.
        std::copy_n (section.name.begin(), std::min<size_t> (8, section.name.size()), image.begin() + (long) header);
        put32 (image, header + PeImage::Section::virtualSize, section.virtualSize);
        put32 (image, header + PeImage::Section::virtualAddress, section.rva);
        put32 (image, header + PeImage::Section::sizeOfRawData, rawSize);
        put32 (image, header + PeImage::Section::pointerToRawData, rawPointer);
        put32 (image, header + PeImage::Section::characteristics, section.characteristics);

        const auto extent = section.bytes.empty() ? sectionAlignment : std::max (section.virtualSize, rawSize);
        sizeOfImage = std::max (sizeOfImage, alignUp (section.rva + extent, sectionAlignment));

        // The flags are tested one by one, so a section that carries several adds to several
        // totals.
        if ((section.characteristics & PeImage::sectionCode) != 0)
            sizeOfCode += rawSize;

        if ((section.characteristics & PeImage::sectionInitialisedData) != 0)
            sizeOfInitialised += rawSize;

        // Counted by size in memory, since such a section may have no raw data.
        if ((section.characteristics & PeImage::sectionUninitialisedData) != 0)
            sizeOfUninitialised += section.virtualSize;
    }

    // DOS header.
    put16 (image, 0, PeImage::dosSignature);
    put32 (image, PeImage::dosNewHeaderField, ntOffset);

    // NT headers.
    namespace Nt = PeImage::Nt;
    put32 (image, ntOffset + Nt::signature, PeImage::ntSignature);
    put16 (image, ntOffset + Nt::machine, PeImage::machineAmd64);
    put16 (image, ntOffset + Nt::numberOfSections, (uint16_t) all.size());
    put16 (image, ntOffset + Nt::sizeOfOptionalHeader, (uint16_t) PeImage::optionalHeaderSize);
    put16 (image, ntOffset + Nt::characteristics,
           (uint16_t) (PeImage::fileExecutableImage | PeImage::fileLargeAddressAware | (libraryImage ? PeImage::fileIsLibrary : 0)));
    put16 (image, ntOffset + Nt::magic, PeImage::optionalHeaderMagic64);
    put32 (image, ntOffset + Nt::optionalHeader + 4, sizeOfCode);
    put32 (image, ntOffset + Nt::sizeOfInitializedData, sizeOfInitialised);
    put32 (image, ntOffset + Nt::sizeOfUninitializedData, sizeOfUninitialised);
    put32 (image, ntOffset + Nt::addressOfEntryPoint, entryPoint);
    put64 (image, ntOffset + Nt::imageBase, imageBase);
    put32 (image, ntOffset + Nt::sectionAlignment, sectionAlignment);
    put32 (image, ntOffset + Nt::fileAlignment, fileAlignment);
    put16 (image, ntOffset + Nt::optionalHeader + 48, 6);    // subsystem version 6.0
    put32 (image, ntOffset + Nt::sizeOfImage, sizeOfImage);
    put32 (image, ntOffset + Nt::sizeOfHeaders, headersSize);
    put16 (image, ntOffset + Nt::optionalHeader + 68, 2);    // Windows GUI subsystem
    put32 (image, ntOffset + Nt::numberOfRvaAndSizes, (uint32_t) PeImage::numDirectories);

    for (size_t i = 0; i < PeImage::numDirectories; ++i)
    {
        // Written from the local copy, which includes the relocation directory set above.
        put32 (image, ntOffset + Nt::dataDirectories + 8 * i, dirs[i][0]);
        put32 (image, ntOffset + Nt::dataDirectories + 8 * i + 4, dirs[i][1]);
    }

    return image;
}

//==============================================================================
void CodeWriter::bytes (std::initializer_list<uint8_t> values)
{
    code.insert (code.end(), values);
}

// Call it right after the opcode bytes, when here() is the address of the displacement itself.
// With here() at 0x1003 and a target of 0x2000 the result is 0xff9. A target further back wraps
// around to a negative 32-bit value, as the processor expects.
void CodeWriter::ripDisplacement (uint32_t targetRva)
{
    // Relative to the end of the instruction; the displacement is its last field.
    const auto displacement = (uint32_t) (targetRva - (here() + 4));

    for (int i = 0; i < 4; ++i)
        code.push_back ((uint8_t) (displacement >> (8 * i)));
}

// Writing eax also clears the upper half of rax.
CodeWriter& CodeWriter::movEax (uint32_t value)
{
    bytes ({ 0xb8, (uint8_t) value, (uint8_t) (value >> 8), (uint8_t) (value >> 16), (uint8_t) (value >> 24) });
    return *this;
}

CodeWriter& CodeWriter::xorEaxEax()                  { bytes ({ 0x31, 0xc0 }); return *this; }
CodeWriter& CodeWriter::ret()                        { bytes ({ 0xc3 }); return *this; }
CodeWriter& CodeWriter::ud2()                        { bytes ({ 0x0f, 0x0b }); return *this; }
// In this and the next two, the offset is a signed byte added to rax, so it reaches from -128 to
// 127.
CodeWriter& CodeWriter::storeEdxAtRax (int8_t offset) { bytes ({ 0x89, 0x50, (uint8_t) offset }); return *this; }
// The 0x48 prefix makes this a store of the full 8 bytes of rcx; without it, only ecx would be
// written.
CodeWriter& CodeWriter::storeRcxAtRax (int8_t offset) { bytes ({ 0x48, 0x89, 0x48, (uint8_t) offset }); return *this; }
CodeWriter& CodeWriter::incDwordAtRax (int8_t offset) { bytes ({ 0xff, 0x40, (uint8_t) offset }); return *this; }

// Loads the 8 bytes stored at targetRva, not the address itself.
CodeWriter& CodeWriter::movRaxFromRip (uint32_t targetRva)
{
    bytes ({ 0x48, 0x8b, 0x05 });
    ripDisplacement (targetRva);
    return *this;
}

// The value is embedded as it is and no relocation is recorded. For an address inside the image
// the caller adds one, at the value's place 2 bytes into the instruction.
CodeWriter& CodeWriter::movabsRax (uint64_t value)
{
    bytes ({ 0x48, 0xb8 });

    for (int i = 0; i < 8; ++i)
        code.push_back ((uint8_t) (value >> (8 * i)));

    return *this;
}

// Jumps to the address stored in the slot. Nothing is pushed, so the function reached returns
// straight to the caller of this code.
CodeWriter& CodeWriter::jmpThroughRip (uint32_t slotRva)
{
    bytes ({ 0xff, 0x25 });
    ripDisplacement (slotRva);
    return *this;
}

// Pads up to a total size, so that what follows starts at a known offset. Code that is already as
// long or longer is left as it is, never cut.
CodeWriter& CodeWriter::fill (size_t size, uint8_t value)
{
    if (code.size() < size)
        code.resize (size, value);

    return *this;
}
} // namespace halden::test
