/*
 * Decodes the headers of a 64-bit Windows image from raw bytes and derives section extents from
 * them. readHeaders proves that a structure lies inside the buffer before reading it, since the
 * little-endian helpers below check no bounds themselves. The two section functions work purely on
 * the Headers it filled, so they need a successful readHeaders first.
 */
#include "core/module/PeImage.h"

#include <algorithm>
#include <cstring>

namespace PeImage
{
uint16_t read16 (const uint8_t* p)
{
    return (uint16_t) (p[0] | (p[1] << 8));
}

uint32_t read32 (const uint8_t* p)
{
    // Each byte is widened before its shift; a plain byte would promote to signed int, and
    // shifting it by 24 could reach the sign bit.
    return (uint32_t) p[0] | ((uint32_t) p[1] << 8) | ((uint32_t) p[2] << 16) | ((uint32_t) p[3] << 24);
}

uint64_t read64 (const uint8_t* p)
{
    return (uint64_t) read32 (p) | ((uint64_t) read32 (p + 4) << 32);
}

void write32 (uint8_t* p, uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        p[i] = (uint8_t) (value >> (8 * i));
}

void write64 (uint8_t* p, uint64_t value)
{
    for (int i = 0; i < 8; ++i)
        p[i] = (uint8_t) (value >> (8 * i));
}

uint32_t readHeaders (const uint8_t* data, size_t size, Headers& headers)
{
    if (data == nullptr || size < dosHeaderSize)
        return errorInvalidData;

    if (read16 (data) != dosSignature)
        return errorBadExeFormat;

    // e_lfanew is signed in the Windows headers; a negative offset is as bad
    // as one past the end, so it is read unsigned.
    const auto ntOffset = (uint64_t) read32 (data + dosNewHeaderField);

    // The sum is 64-bit, so even an offset of 0xFFFFFFFF plus 264 cannot wrap round and pass the
    // test.
    if (ntOffset + ntHeadersSize > size)
        return errorInvalidData;

    const auto* nt = data + ntOffset;

    if (read32 (nt + Nt::signature) != ntSignature || read16 (nt + Nt::machine) != machineAmd64)
        return errorBadExeFormat;

    // From here on the caller's headers are being filled, so a later error return leaves them
    // partly written; test the result before using them.
    headers.ntOffset = (size_t) ntOffset;
    headers.machine = read16 (nt + Nt::machine);
    headers.characteristics = read16 (nt + Nt::characteristics);
    headers.sizeOfInitializedData = read32 (nt + Nt::sizeOfInitializedData);
    headers.sizeOfUninitializedData = read32 (nt + Nt::sizeOfUninitializedData);
    headers.addressOfEntryPoint = read32 (nt + Nt::addressOfEntryPoint);
    headers.imageBase = read64 (nt + Nt::imageBase);
    headers.sectionAlignment = read32 (nt + Nt::sectionAlignment);
    headers.sizeOfImage = read32 (nt + Nt::sizeOfImage);
    headers.sizeOfHeaders = read32 (nt + Nt::sizeOfHeaders);

    if ((headers.sectionAlignment & 1) != 0)
        return errorBadExeFormat;

    // All 16 entries lie inside the range checked above: 24 + 112 + 16 * 8 = 264 bytes.
    for (size_t i = 0; i < numDirectories; ++i)
    {
        headers.directories[i].virtualAddress = read32 (nt + Nt::dataDirectories + 8 * i);
        headers.directories[i].size = read32 (nt + Nt::dataDirectories + 8 * i + 4);
    }

    // The section table follows the optional header, whose size the file header gives.
    const auto numSections = (size_t) read16 (nt + Nt::numberOfSections);
    const auto tableOffset = ntOffset + Nt::optionalHeader + read16 (nt + Nt::sizeOfOptionalHeader);

    // Checked before the resize, so a count the bytes cannot back allocates nothing. With the
    // usual optional header size of 240 the table starts at ntOffset + 264, and three sections
    // need 120 bytes more.
    if (tableOffset + numSections * sectionHeaderSize > size)
        return errorInvalidData;

    headers.sectionTableOffset = (size_t) tableOffset;
    headers.sections.resize (numSections);

    for (size_t i = 0; i < numSections; ++i)
    {
        const auto* s = data + tableOffset + i * sectionHeaderSize;
        auto& section = headers.sections[i];
        section.virtualSize = read32 (s + Section::virtualSize);
        section.virtualAddress = read32 (s + Section::virtualAddress);
        section.sizeOfRawData = read32 (s + Section::sizeOfRawData);
        section.pointerToRawData = read32 (s + Section::pointerToRawData);
        section.characteristics = read32 (s + Section::characteristics);
    }

    return 0;
}

uint64_t endOfSections (const Headers& headers)
{
    uint64_t end = 0;

    for (const auto& section : headers.sections)
    {
        // For example, a section at 0x3000 without raw data and an alignment of 0x1000 ends at
        // 0x4000. Without sections the result stays 0.
        const auto size = section.sizeOfRawData != 0 ? section.sizeOfRawData : headers.sectionAlignment;
        end = std::max (end, (uint64_t) section.virtualAddress + size);
    }

    return end;
}

uint64_t loadedSectionSize (const Headers& headers, const SectionHeader& section)
{
    // The flags count only when there is no raw data; with both flags set, the initialised-data
    // size wins.
    if (section.sizeOfRawData != 0)
        return section.sizeOfRawData;

    if ((section.characteristics & sectionInitialisedData) != 0)
        return headers.sizeOfInitializedData;

    if ((section.characteristics & sectionUninitialisedData) != 0)
        return headers.sizeOfUninitializedData;

    return 0;
}
} // namespace PeImage
