// Fuzz target: the 64-bit Windows library images that the in-memory loader
// maps (PeImage's header reader, MemoryLoader::Load: sections, base
// relocations, imports, protections, then exports by name and ordinal).
// The image's own code is never run: before the bytes are given to the
// loader, their entry point and TLS directory are cleared, and imports
// resolve to addresses of this program that nothing calls. Needs no JUCE.

#include "core/module/MemoryLoader.h"
#include "core/module/PeImage.h"

#include <cstdint>
#include <cstring>
#include <vector>

namespace
{
int fakeLibrary = 0;
int fakeProcedure = 0;

MemoryLoader::ImportResolver fakeResolver()
{
    MemoryLoader::ImportResolver resolver;
    resolver.loadLibrary = [] (const char* name) -> void* { return name != nullptr && name[0] != 0 ? &fakeLibrary : nullptr; };
    resolver.getProcedure = [] (void*, const char* name, uint16_t ordinal) -> void*
    {
        return (name != nullptr && name[0] != 0) || ordinal != 0 ? &fakeProcedure : nullptr;
    };
    resolver.freeLibrary = [] (void*) {};
    return resolver;
}

/** Clears the fields through which the loader would call the image's code. */
void disarm (std::vector<uint8_t>& image)
{
    if (image.size() < PeImage::dosHeaderSize)
        return;

    const auto ntOffset = (uint64_t) PeImage::read32 (image.data() + PeImage::dosNewHeaderField);

    if (ntOffset + PeImage::ntHeadersSize > image.size())
        return;

    auto* nt = image.data() + ntOffset;
    PeImage::write32 (nt + PeImage::Nt::addressOfEntryPoint, 0);
    PeImage::write64 (nt + PeImage::Nt::dataDirectories + 8 * PeImage::directoryTls, 0);
}
} // namespace

extern "C" int LLVMFuzzerInitialize (int*, char***)
{
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, size_t size)
{
    if (size > (size_t) 16 << 20)
        return 0;

    std::vector<uint8_t> image (data, data + size);
    disarm (image);

    PeImage::Headers headers;

    if (PeImage::readHeaders (image.data(), image.size(), headers) == 0)
    {
        (void) PeImage::endOfSections (headers);

        for (const auto& section : headers.sections)
            (void) PeImage::loadedSectionSize (headers, section);
    }

    MemoryLoader loader;
    loader.setImportResolver (fakeResolver());

    if (loader.Load (image.data(), (int) image.size()))
    {
        for (const auto* name : { "GetModule", "DllMain", "a", "" })
            (void) loader.GetProcAddress (name);

        for (uint16_t ordinal : { 0, 1, 2, 5, 0xffff })
            (void) loader.GetProcAddress (MemoryLoader::ordinalName (ordinal));
    }

    return 0;
}
