/*
 * Builds small 64-bit Windows images in memory, loads them with MemoryLoader and checks the mapped
 * result by running code and reading data in place. makeTestImage turns ImageOptions into file
 * bytes plus the RVAs of what it placed, so a test can compare an address from GetProcAddress with
 * base plus RVA. The images report their entry and TLS calls into a Probe, FakeLibraries answers
 * and records import requests, and AddressBlocker occupies the preferred base to force a
 * relocation. Probes, fakes and blockers are declared before the loader, because freeing the image
 * still writes to the probe and calls the resolver. The later tests damage the images and check
 * the error codes.
 */
#include "core/module/MemoryLoader.h"

#include "core/module/PeImage.h"
#include "support/PeImageBuilder.h"

#include <gtest/gtest.h>
#include <sys/mman.h>

#include <cctype>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>
#include <map>
#include <ostream>
#include <set>
#include <string>
#include <vector>

using halden::test::CodeWriter;
using halden::test::PeImageBuilder;

namespace
{
// Synthetic 64-bit Windows images whose code really runs: the entry point and
// the TLS callback write what they were called with into a Probe of the test,
// found through a pointer in the image's data section.

struct Probe
{
    uint32_t reason = 0xffffffff;       // the last reason given to the entry point
    uint32_t entryCalls = 0;
    void* instance = nullptr;           // the instance given to the entry point
    uint32_t tlsReason = 0xffffffff;
    uint32_t tlsCalls = 0;
};

// The machine code written by makeTestImage stores at the raw offsets 0, 4, 8, 16 and 20 from the
// probe pointer. Reordering or resizing a field would send those stores to the wrong place, so the
// layout is checked at compile time.
static_assert (offsetof (Probe, entryCalls) == 4 && offsetof (Probe, instance) == 8
               && offsetof (Probe, tlsReason) == 16 && offsetof (Probe, tlsCalls) == 20);

// Default target of the image's writes, so that an image still has valid memory to write to when
// its test ignores the probe. It is shared between tests and its counters keep growing, so it is
// no use for expectations.
Probe unusedProbe;

// Code in the images follows the Windows x64 calling convention, which differs from the System V
// one used by the test program. Without ms_abi the compiler would assume the wrong argument and
// preserved registers around these calls.
typedef int (__attribute__ ((ms_abi)) *IntFunction)();
typedef uint64_t (__attribute__ ((ms_abi)) *AddressFunction)();

// The image jumps straight to this function through its import table, so it needs the Windows
// convention too. The two host functions return different values so that a mix-up between imports
// shows.
__attribute__ ((ms_abi)) int hostNinetyNine() { return 99; }
__attribute__ ((ms_abi)) int hostSeventySeven() { return 77; }

// The address also has to fit in 32 bits, because the HighLow field stores an absolute address in
// four bytes.
constexpr uint64_t testBase = 0x20000000;     // low, so that it is free under AddressSanitizer too
// The first export gets ordinal 5, the next 6, and so on. A base above zero leaves room to test
// ordinals below the valid range.
constexpr uint32_t ordinalBase = 5;
constexpr uint32_t marker = 0x12345678;
// Offsets in the .data section: the probe pointer takes bytes 0 to 7, the 32-bit address 8 to 11,
// the 64-bit address 16 to 23, and the marker starts at 0x20. They have to stay within the 0x40
// bytes that makeTestImage reserves.
constexpr uint32_t probeField = 0, highLowField = 8, dir64Field = 16, markerField = 0x20;

struct ImageOptions
{
    // attaches returns 1 from the entry point and refuses returns 0, which makes the load fail.
    // traps points the entry at an illegal instruction, and noEntry leaves the entry point unset.
    enum Entry { noEntry, attaches, refuses, traps };

    uint64_t base = testBase;
    bool library = true;
    bool relocations = true;
    bool tls = false;
    Entry entry = attaches;
    bool padCodeWithRet = false;       // fill the rest of the code page with "ret"
    std::vector<PeImageBuilder::ImportLibrary> imports;
    // The address is written into the image bytes as a plain number. The Probe must therefore
    // outlive the loader, whose destructor runs the entry point once more to detach.
    Probe* probe = &unusedProbe;
};

struct TestImage
{
    std::vector<uint8_t> bytes;
    uint64_t preferredBase = 0;
    // Offsets from the image base, valid wherever the image lands. importRva stays 0 when the
    // options ask for no imports.
    uint32_t dataRva = 0, rdataRva = 0, bssRva = 0, importRva = 0, codeRva = 0, exportRva = 0, relocRva = 0;
    uint32_t fortyTwoRva = 0, entryRva = 0, tlsCallbackRva = 0;
    // importSlots[l][i] is the RVA of the address table slot for import i of library l, both
    // counted from 0 in the order of ImageOptions::imports.
    std::vector<std::vector<uint32_t>> importSlots;
    std::vector<std::string> exportNames;
};

using Tweak = std::function<void (PeImageBuilder&, TestImage&)>;

// The order of the sections matters. The code embeds the RVAs of the data and of the import slots,
// so those sections come first, and the export table names places in the code, so it comes after
// .text. The tweak runs last before the build, when those RVAs are known.
TestImage makeTestImage (const ImageOptions& options, const Tweak& tweak = {})
{
    using namespace PeImage;
    TestImage image;
    image.preferredBase = options.base;
    PeImageBuilder builder (options.base);
    builder.setLibrary (options.library);

    // .data: the probe pointer, a 32-bit and a 64-bit absolute address of the marker, the marker.
    std::vector<uint8_t> data (0x40, 0);
    write64 (data.data() + probeField, (uint64_t) (uintptr_t) options.probe);
    write32 (data.data() + markerField, marker);
    image.dataRva = builder.addSection (".data", sectionInitialisedData | sectionRead | sectionWrite, data);
    // The two address fields can be filled in only now, since they depend on the RVA that
    // addSection returned. With dataRva 0x1000, for example, both would hold 0x20000000 + 0x1000 +
    // 0x20 = 0x20001020.
    builder.patch32 (image.dataRva + highLowField, (uint32_t) (options.base + image.dataRva + markerField));
    builder.patch64 (image.dataRva + dir64Field, options.base + image.dataRva + markerField);

    // Relocations list the places that hold absolute addresses, not the addresses themselves.
    // Without them the fields stay right only while the image sits at its preferred base.
    if (options.relocations)
    {
        builder.addRelocation (image.dataRva + highLowField, relocationHighLow);
        builder.addRelocation (image.dataRva + dir64Field, relocationDir64);
    }

    image.rdataRva = builder.addSection (".rdata", sectionInitialisedData | sectionRead, { 'c', 'o', 'n', 's', 't', 0 });
    image.bssRva = builder.addUninitialisedSection (".bss", sectionUninitialisedData | sectionRead | sectionWrite, 0x100);

    if (! options.imports.empty())
    {
        // addImportSection returns the slots and not its own RVA, so the RVA is read beforehand.
        // Adding another section between the two calls would make it wrong.
        image.importRva = builder.nextSectionRva();
        image.importSlots = builder.addImportSection (options.imports);
    }

    // The writer starts at the RVA that .text is about to get, so here() gives final RVAs and
    // RIP-relative operands can be worked out at once. No section may be added between this line
    // and the one that adds .text.
    CodeWriter code (builder.nextSectionRva());
    image.fortyTwoRva = code.here();
    code.movEax (42).ret();

    image.entryRva = code.here();
    // On entry rcx holds the instance and edx the reason. The code loads the probe pointer into
    // rax, stores the reason at offset 0, adds one to entryCalls at 4 and stores the instance at
    // 8.
    code.movRaxFromRip (image.dataRva + probeField).storeEdxAtRax (0).incDwordAtRax (4).storeRcxAtRax (8);

    // The entry point's result goes back in eax: zero refuses the load, one accepts it.
    if (options.entry == ImageOptions::refuses)
        code.xorEaxEax();
    else
        code.movEax (1);

    code.ret();

    // This lies behind the ret of the entry point, so it runs only when the traps option makes it
    // the entry itself.
    const auto trapRva = code.here();
    code.ud2();

    image.tlsCallbackRva = code.here();
    // A TLS callback receives the same arguments as the entry point. It writes to tlsReason at 16
    // and tlsCalls at 20, apart from the entry point's fields, so the two can be counted
    // separately.
    code.movRaxFromRip (image.dataRva + probeField).storeEdxAtRax (16).incDwordAtRax (20).ret();

    const auto dataAddressRva = code.here();
    code.movabsRax (options.base + image.dataRva + markerField);
    // The instruction ends with its eight-byte immediate, so the immediate starts eight bytes
    // before the current position. That is the place to relocate, not the start of the
    // instruction.
    const auto immediateRva = code.here() - 8;
    code.ret();

    const auto callImportRva = code.here();

    // A jump instead of a call lets the host function return directly to the test with its own
    // result in eax. Slot [0][0] belongs to the first import of the first library.
    if (! image.importSlots.empty())
        code.jmpThroughRip (image.importSlots[0][0]);

    if (options.padCodeWithRet)
        code.fill (PeImageBuilder::sectionAlignment, 0xc3);

    image.codeRva = builder.addSection (".text", sectionCode | sectionExecute | sectionRead, code.getBytes());

    if (options.relocations)
        builder.addRelocation (immediateRva, relocationDir64);

    // The order fixes the ordinals: FortyTwo is 5, DataAddress 6, Data 7, HighLow 8, Dir64 9, Bss
    // 10 and ReadOnly 11. The ordinal lookups in the tests depend on it, so new entries belong at
    // the end, and even then the test that expects ReadOnly last has to change.
    std::vector<PeImageBuilder::Export> exports {
        { "FortyTwo", image.fortyTwoRva },
        { "DataAddress", dataAddressRva },
        { "Data", image.dataRva + markerField },
        { "HighLow", image.dataRva + highLowField },
        { "Dir64", image.dataRva + dir64Field },
        { "Bss", image.bssRva },
        { "ReadOnly", image.rdataRva }
    };

    if (! image.importSlots.empty())
        exports.push_back ({ "CallImport", callImportRva });

    // Exports the address table slots themselves, such as Slot1_0 for importSlots[1][0], so that a
    // test can read what the loader wrote there.
    for (size_t l = 0; l < image.importSlots.size(); ++l)
        for (size_t i = 0; i < image.importSlots[l].size(); ++i)
            exports.push_back ({ "Slot" + std::to_string (l) + "_" + std::to_string (i), image.importSlots[l][i] });

    // Filled before the tweak runs, since a tweak uses the number of names to find its way in the
    // export section.
    for (const auto& e : exports)
        image.exportNames.push_back (e.name);

    image.exportRva = builder.addExportSection ("test.dll", ordinalBase, exports);

    if (options.tls)
        builder.addTlsSection ({ image.tlsCallbackRva });

    switch (options.entry)
    {
        case ImageOptions::noEntry:  break;
        case ImageOptions::attaches:
        case ImageOptions::refuses:  builder.setEntryPoint (image.entryRva); break;
        case ImageOptions::traps:    builder.setEntryPoint (trapRva); break;
    }

    // Runs after the entry point is set, so a tweak can replace it, and before the build, so it
    // can still add sections and relocations.
    if (tweak)
        tweak (builder, image);

    // Read after the tweak, which may have added sections of its own. The relocation section takes
    // the next free RVA when the image is built.
    image.relocRva = builder.nextSectionRva();
    image.bytes = builder.build();
    return image;
}

bool load (MemoryLoader& loader, const std::vector<uint8_t>& bytes)
{
    return loader.Load (bytes.data(), (int) bytes.size());
}

uint8_t* baseOf (MemoryLoader& loader, const TestImage& image)
{
    // Works the base out from a known export: its address minus its RVA. The result is null when
    // the lookup fails, so callers check it before adding offsets.
    auto* fortyTwo = static_cast<uint8_t*> (loader.GetProcAddress ("FortyTwo"));
    return fortyTwo != nullptr ? fortyTwo - image.fortyTwoRva : nullptr;
}

// Field offsets in the image bytes.
constexpr size_t nt = PeImageBuilder::ntOffset;
constexpr size_t sectionTable = nt + PeImage::Nt::optionalHeader + PeImage::optionalHeaderSize;

/** Keeps an address range mapped (inaccessible), so that an image preferring
    it must go elsewhere. */
class AddressBlocker
{
public:
    // A length of 0 makes mmap fail, which gives a blocker that holds nothing. The parameterised
    // tests use this for their unmoved variant. isBlocking() is also false when something else
    // already occupies the range.
    AddressBlocker (uint64_t address, size_t length) : size (length)
    {
        // MAP_FIXED_NOREPLACE asks for exactly this address but fails if part of the range is in
        // use, where plain MAP_FIXED would silently replace the mapping there.
        block = mmap (reinterpret_cast<void*> ((uintptr_t) address), size, PROT_NONE,
                      MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED_NOREPLACE, -1, 0);

        if (block != MAP_FAILED && block != reinterpret_cast<void*> ((uintptr_t) address))
        {
            // An old kernel took the flag as a hint only.
            munmap (block, size);
            block = MAP_FAILED;
        }
    }

    ~AddressBlocker()
    {
        if (block != MAP_FAILED)
            munmap (block, size);
    }

    bool isBlocking() const { return block != MAP_FAILED; }

private:
    void* block;
    size_t size;
};

bool rangeIsFree (uint64_t address, size_t length)
{
    // The temporary blocker is destroyed before the function returns, so the range is free again
    // for the loader. The answer holds only until something else maps memory there.
    return AddressBlocker (address, length).isBlocking();
}

/** The first three letters of the protection of the page holding address, as
    /proc/self/maps shows it ("r-x", "rw-", "---", ...). */
std::string protectionAt (const void* address)
{
    std::ifstream maps ("/proc/self/maps");
    const auto a = (uintptr_t) address;

    for (std::string line; std::getline (maps, line);)
    {
        unsigned long start = 0, end = 0;
        char perms[8] = {};

        // The end address of a line is exclusive. Of the four permission letters the last tells
        // private from shared and is dropped, so "r-xp" becomes "r-x". An address in no mapping
        // gives an empty string.
        if (std::sscanf (line.c_str(), "%lx-%lx %4s", &start, &end, perms) == 3 && a >= start && a < end)
            return std::string (perms, 3);
    }

    return {};
}

/** An import resolver over a few fake libraries, recording every call. */
struct FakeLibraries
{
    std::map<std::string, void*> procedures;        // "library!name" or "library#ordinal"
    std::set<std::string> libraries;
    std::vector<std::string> loaded;
    std::vector<std::string> requested;
    std::map<void*, int> freed;
    // Entry i names the library whose handle is &tokens[i], where i is the position of the
    // loadLibrary call in loaded. Both arrays have eight places.
    std::vector<std::string> handleNames { "", "", "", "", "", "", "", "" };
    // The addresses of these elements serve as handles and as recognisable procedure addresses;
    // their values are not read. provideAll uses the last two as procedures, away from the handles
    // of the two libraries.
    int tokens[8] = {};

    // The functions returned hold a pointer to this object, so it must stay in place and outlive
    // the loader, which may release libraries as late as in its destructor.
    MemoryLoader::ImportResolver resolver()
    {
        MemoryLoader::ImportResolver r;

        r.loadLibrary = [this] (const char* name) -> void*
        {
            loaded.push_back (name);

            // The call is already recorded, so a refused library takes up a position too. The size
            // check keeps the index within the eight handles.
            if (libraries.count (name) == 0 || loaded.size() > 8)
                return nullptr;

            handleNames[loaded.size() - 1] = name;
            return &tokens[loaded.size() - 1];
        };

        r.getProcedure = [this] (void* library, const char* name, uint16_t ordinal) -> void*
        {
            // The distance from the start of tokens gives the position back: &tokens[1] leads to
            // handleNames[1].
            const auto& libraryName = handleNames[(size_t) (static_cast<int*> (library) - tokens)];
            // A null name means a request by ordinal, which gives a key such as "host.dll#7"
            // instead of "host.dll!HostNinetyNine".
            const auto key = name != nullptr ? libraryName + "!" + name : libraryName + "#" + std::to_string (ordinal);
            requested.push_back (key);
            const auto found = procedures.find (key);
            return found != procedures.end() ? found->second : nullptr;
        };

        r.freeLibrary = [this] (void* library) { ++freed[library]; };
        return r;
    }

    /** True when every library handed out was released exactly once. */
    bool allFreedOnce() const
    {
        // Walks the recorded calls and skips names that were refused. It consults libraries as it
        // is now, so that set must not change after the load. With nothing handed out the result
        // is true as long as nothing was freed.
        size_t handedOut = 0;

        for (size_t i = 0; i < loaded.size(); ++i)
            if (libraries.count (loaded[i]) != 0)
            {
                ++handedOut;
                const auto found = freed.find (const_cast<int*> (&tokens[i]));

                if (found == freed.end() || found->second != 1)
                    return false;
            }

        // Comparing the sizes also catches a release of a handle that was not handed out.
        return freed.size() == handedOut;
    }
};

std::vector<PeImageBuilder::ImportLibrary> twoLibraries()
{
    // Both libraries mix imports by name with imports by ordinal, in opposite order: name then
    // ordinal 7 for the first, ordinal 3 then name for the second.
    return {
        { "host.dll", { { "HostNinetyNine", 0 }, { "", 7 } }, true },
        { "other.dll", { { "", 3 }, { "Plain", 0 } }, false }
    };
}

void provideAll (FakeLibraries& fake)
{
    fake.libraries = { "host.dll", "other.dll" };
    fake.procedures["host.dll!HostNinetyNine"] = reinterpret_cast<void*> (&hostNinetyNine);
    fake.procedures["host.dll#7"] = reinterpret_cast<void*> (&hostSeventySeven);
    // These two only need to be distinct addresses to compare with the slots. They point to data,
    // so the image must not call them.
    fake.procedures["other.dll#3"] = &fake.tokens[6];
    fake.procedures["other.dll!Plain"] = &fake.tokens[7];
}

//==============================================================================
TEST (MemoryLoader, RunsTheEntryPointAndExportedCode)
{
    Probe probe;
    ImageOptions options;
    options.probe = &probe;
    const auto image = makeTestImage (options);
    // Has to be asked before the load, since the loaded image itself occupies the range
    // afterwards. If something else is there, the image may land elsewhere and the base is not
    // compared.
    const bool preferredIsFree = rangeIsFree (image.preferredBase, 0x10000);
    uint8_t* base = nullptr;

    {
        MemoryLoader loader;
        ASSERT_TRUE (load (loader, image.bytes));
        base = baseOf (loader, image);
        ASSERT_NE (base, nullptr);

        if (preferredIsFree)
        {
            EXPECT_EQ ((uint64_t) (uintptr_t) base, image.preferredBase);
        }

        // The entry point ran once, attaching, with the image base as instance.
        EXPECT_EQ (probe.reason, PeImage::processAttach);
        EXPECT_EQ (probe.entryCalls, 1u);
        EXPECT_EQ (probe.instance, base);
        EXPECT_EQ (probe.tlsCalls, 0u);

        auto fortyTwo = reinterpret_cast<IntFunction> (loader.GetProcAddress ("FortyTwo"));
        EXPECT_EQ (fortyTwo(), 42);

        // Uninitialised data is zeros and writable.
        auto* bss = static_cast<uint32_t*> (loader.GetProcAddress ("Bss"));
        ASSERT_NE (bss, nullptr);
        EXPECT_EQ (bss[0], 0u);
        // The section is 0x100 bytes long, which makes 64 values, so index 63 is the last one.
        EXPECT_EQ (bss[63], 0u);
        bss[1] = 5;
    }

    // Freeing detaches.
    EXPECT_EQ (probe.reason, PeImage::processDetach);
    // One call for attaching and one for detaching, the latter made when the loader went out of
    // scope above.
    EXPECT_EQ (probe.entryCalls, 2u);
}

class MemoryLoaderPlacement : public testing::TestWithParam<bool> {};

TEST_P (MemoryLoaderPlacement, AppliesRelocationsWhereverTheImageLands)
{
    const bool moved = GetParam();
    const auto image = makeTestImage (ImageOptions());
    // Declared before the loader, so the range stays occupied during the load and until the image
    // is freed.
    AddressBlocker blocker (image.preferredBase, moved ? 0x10000 : 0);

    if (moved)
    {
        ASSERT_TRUE (blocker.isBlocking());
    }

    MemoryLoader loader;
    ASSERT_TRUE (load (loader, image.bytes));
    auto* base = baseOf (loader, image);
    ASSERT_NE (base, nullptr);

    if (moved)
    {
        EXPECT_NE ((uint64_t) (uintptr_t) base, image.preferredBase);
    }

    auto* data = static_cast<uint8_t*> (loader.GetProcAddress ("Data"));
    ASSERT_EQ (data, base + image.dataRva + markerField);
    EXPECT_EQ (PeImage::read32 (data), marker);

    // A 64-bit address in code (mov rax, imm64), one in data, and a 32-bit one.
    auto dataAddress = reinterpret_cast<AddressFunction> (loader.GetProcAddress ("DataAddress"));
    EXPECT_EQ (dataAddress(), (uint64_t) (uintptr_t) data);
    EXPECT_EQ (PeImage::read64 (static_cast<uint8_t*> (loader.GetProcAddress ("Dir64"))), (uint64_t) (uintptr_t) data);
    // An image moved above 4 GiB leaves only the low half of the address in this field. Moved to
    // 0x7f1230000000, for example, the difference is 0x7f1210000000 with a low half of 0x10000000,
    // and 0x20001020 becomes 0x30001020, the low half of 0x7f1230001020.
    EXPECT_EQ (PeImage::read32 (static_cast<uint8_t*> (loader.GetProcAddress ("HighLow"))), (uint32_t) (uintptr_t) data);

    // The header copy names the actual base.
    EXPECT_EQ (PeImage::read64 (base + nt + PeImage::Nt::imageBase), (uint64_t) (uintptr_t) base);
}

INSTANTIATE_TEST_SUITE_P (AtPreferredBaseAndMoved, MemoryLoaderPlacement, testing::Bool());

TEST (MemoryLoader, ImageWithoutRelocationsLoadsOnlyAtItsPreferredBase)
{
    ImageOptions options;
    options.relocations = false;
    const auto image = makeTestImage (options);

    // The loader in this block is destroyed before the blocker below takes the range; otherwise
    // the blocker would find it occupied. If something else already holds the range, the
    // successful load is left out.
    if (rangeIsFree (image.preferredBase, 0x10000))
    {
        MemoryLoader loader;
        EXPECT_TRUE (load (loader, image.bytes));
    }

    AddressBlocker blocker (image.preferredBase, 0x10000);
    ASSERT_TRUE (blocker.isBlocking());

    MemoryLoader loader;
    // The error code outlives a single loader, so it is cleared first. Otherwise a value left by
    // an earlier test could satisfy the expectation.
    MemoryLoader::setLastErrorCode (0);
    EXPECT_FALSE (load (loader, image.bytes));
    EXPECT_EQ (MemoryLoader::getLastErrorCode(), (uint32_t) PeImage::errorBadExeFormat);
}

TEST (MemoryLoader, FindsExportsByNameIgnoringCaseAndByOrdinal)
{
    const auto image = makeTestImage (ImageOptions());
    MemoryLoader loader;
    EXPECT_EQ (loader.GetProcAddress ("FortyTwo"), nullptr);   // nothing loaded yet
    ASSERT_TRUE (load (loader, image.bytes));
    auto* base = baseOf (loader, image);
    ASSERT_NE (base, nullptr);
    // Seven with the default options, so the last valid ordinal is 5 + 7 - 1 = 11, which is
    // ReadOnly, and 12 must find nothing.
    const auto numExports = (uint16_t) image.exportNames.size();

    struct Case
    {
        // Either a real string or an ordinal packed into the pointer value by ordinalName, which
        // must not be read as a string.
        const char* name;
        void* expected;
    };

    const Case cases[] = {
        { "FortyTwo", base + image.fortyTwoRva },
        { "fortytwo", base + image.fortyTwoRva },
        { "FORTYTWO", base + image.fortyTwoRva },
        { "fOrTyTwO", base + image.fortyTwoRva },
        { "bss", base + image.bssRva },
        { "READONLY", base + image.rdataRva },
        { "FortyTwoo", nullptr },
        { "FortyTw", nullptr },
        { "", nullptr },
        { "Forty_Two", nullptr },
        { MemoryLoader::ordinalName (ordinalBase), base + image.fortyTwoRva },
        { MemoryLoader::ordinalName ((uint16_t) (ordinalBase + 5)), base + image.bssRva },
        { MemoryLoader::ordinalName ((uint16_t) (ordinalBase + numExports - 1)), base + image.rdataRva },
        { MemoryLoader::ordinalName ((uint16_t) (ordinalBase + numExports)), nullptr },
        { MemoryLoader::ordinalName ((uint16_t) (ordinalBase - 1)), nullptr },
        { MemoryLoader::ordinalName (0), nullptr },
        { MemoryLoader::ordinalName (0xffff), nullptr }
    };

    for (const auto& c : cases)
    {
        // Values up to 0xffff are ordinals. Building a string from one would read memory near
        // address zero, so those are printed as numbers.
        const auto label = (uintptr_t) c.name > 0xffff ? std::string ("name ") + c.name
                                                       : "ordinal " + std::to_string ((uintptr_t) c.name);
        MemoryLoader::setLastErrorCode (0);
        EXPECT_EQ (loader.GetProcAddress (c.name), c.expected) << label;

        if (c.expected == nullptr)
        {
            EXPECT_EQ (MemoryLoader::getLastErrorCode(), (uint32_t) PeImage::errorProcNotFound) << label;
        }
    }
}

TEST (MemoryLoader, ResolvesImportsByNameAndOrdinalThroughTheResolver)
{
    FakeLibraries fake;
    provideAll (fake);
    ImageOptions options;
    options.imports = twoLibraries();
    const auto image = makeTestImage (options);

    {
        MemoryLoader loader;
        loader.setImportResolver (fake.resolver());
        ASSERT_TRUE (load (loader, image.bytes));

        EXPECT_EQ (fake.loaded, (std::vector<std::string> { "host.dll", "other.dll" }));
        // Requests follow the import tables: one library after the other, and within a library its
        // entries in order.
        EXPECT_EQ (fake.requested, (std::vector<std::string> { "host.dll!HostNinetyNine", "host.dll#7", "other.dll#3", "other.dll!Plain" }));

        // GetProcAddress gives the address of the slot, and the slot's content is the resolved
        // procedure. That is why the loop reads through the pointer.
        const std::pair<const char*, void*> slots[] = {
            { "Slot0_0", reinterpret_cast<void*> (&hostNinetyNine) },
            { "Slot0_1", reinterpret_cast<void*> (&hostSeventySeven) },
            { "Slot1_0", &fake.tokens[6] },
            { "Slot1_1", &fake.tokens[7] }
        };

        for (const auto& [name, expected] : slots)
        {
            auto* slot = static_cast<uint8_t*> (loader.GetProcAddress (name));
            ASSERT_NE (slot, nullptr) << name;
            EXPECT_EQ (PeImage::read64 (slot), (uint64_t) (uintptr_t) expected) << name;
        }

        // The image's code calls the host through its import address table.
        auto callImport = reinterpret_cast<IntFunction> (loader.GetProcAddress ("CallImport"));
        EXPECT_EQ (callImport(), 99);
        // The libraries stay held while the image is loaded, since its code can call into them at
        // that time. They are released once the loader is gone.
        EXPECT_TRUE (fake.freed.empty());
    }

    EXPECT_TRUE (fake.allFreedOnce());
}

TEST (MemoryLoader, RunsTlsCallbacksOnAttach)
{
    Probe probe;
    ImageOptions options;
    options.probe = &probe;
    options.tls = true;
    const auto image = makeTestImage (options);
    AddressBlocker blocker (image.preferredBase, 0x10000);   // the callback list must be relocated

    MemoryLoader loader;
    ASSERT_TRUE (load (loader, image.bytes));
    // The counts show one TLS call and one entry call for the attach. Which of the two came first
    // is not checked here.
    EXPECT_EQ (probe.tlsCalls, 1u);
    EXPECT_EQ (probe.tlsReason, PeImage::processAttach);
    EXPECT_EQ (probe.entryCalls, 1u);
}

TEST (MemoryLoader, KeepsButDoesNotRunTheEntryOfAnExecutable)
{
    ImageOptions options;
    options.library = false;
    options.entry = ImageOptions::traps;   // ud2: running it would end the test program
    const auto image = makeTestImage (options);

    MemoryLoader loader;
    ASSERT_TRUE (load (loader, image.bytes));
    auto fortyTwo = reinterpret_cast<IntFunction> (loader.GetProcAddress ("FortyTwo"));
    ASSERT_NE (fortyTwo, nullptr);
    EXPECT_EQ (fortyTwo(), 42);
}

TEST (MemoryLoader, ALoadReplacesTheImageLoadedBefore)
{
    Probe first, second;
    ImageOptions options;
    options.probe = &first;
    const auto firstImage = makeTestImage (options);
    // The two images differ only in their probe pointer, which shows which of them was attached or
    // detached.
    options.probe = &second;
    const auto secondImage = makeTestImage (options);

    MemoryLoader loader;
    ASSERT_TRUE (load (loader, firstImage.bytes));
    ASSERT_TRUE (load (loader, secondImage.bytes));
    EXPECT_EQ (first.reason, PeImage::processDetach);
    EXPECT_EQ (first.entryCalls, 2u);
    EXPECT_EQ (second.reason, PeImage::processAttach);

    // A failed load leaves no image behind either.
    EXPECT_FALSE (loader.Load (secondImage.bytes.data(), 63));
    // The failed load got 63 bytes, one fewer than a DOS header has. The loader had nevertheless
    // released the image it held, so that image's entry point saw the detach.
    EXPECT_EQ (second.reason, PeImage::processDetach);
    EXPECT_EQ (loader.GetProcAddress ("FortyTwo"), nullptr);
}

TEST (MemoryLoader, SetsTheProtectionOfEachSection)
{
    FakeLibraries fake;
    provideAll (fake);
    ImageOptions options;
    options.imports = twoLibraries();
    const auto image = makeTestImage (options);

    MemoryLoader loader;
    loader.setImportResolver (fake.resolver());
    ASSERT_TRUE (load (loader, image.bytes));
    auto* base = baseOf (loader, image);
    ASSERT_NE (base, nullptr);

    // The exports lie in different sections, so one lookup for each is enough to find the page to
    // inspect.
    const std::pair<const char*, const char*> cases[] = {
        { "FortyTwo", "r-x" },      // code
        { "Data", "rw-" },          // data
        { "Bss", "rw-" },           // uninitialised data
        { "ReadOnly", "r--" },      // read-only data
        { "Slot0_0", "r--" }        // import address table, written before it became read-only
    };

    for (const auto& [name, expected] : cases)
        EXPECT_EQ (protectionAt (loader.GetProcAddress (name)), expected) << name;

    // The discardable relocations are given back once applied.
    EXPECT_EQ (protectionAt (base + image.relocRva), "---");
}

TEST (MemoryLoader, ReportsARefusedProtection)
{
    // A section without raw data takes its size from the image's initialised-data
    // size, which here reaches far past the image.
    ImageOptions options;
    // Without relocations the image loads only at its preferred base, so that range has to be free
    // for the load to get as far as setting protections.
    options.relocations = false;
    auto image = makeTestImage (options, [] (PeImageBuilder& builder, TestImage&)
    {
        builder.addUninitialisedSection (".huge", PeImage::sectionInitialisedData | PeImage::sectionRead, 0x100);
    });
    // 0x10000000 is 256 MiB, while the image has just a few pages. The field is changed in the
    // finished bytes, after the builder has written the headers.
    PeImage::write32 (image.bytes.data() + nt + PeImage::Nt::sizeOfInitializedData, 0x10000000);

    MemoryLoader loader;
    EXPECT_FALSE (load (loader, image.bytes));
    EXPECT_STREQ (loader.GetLastError(), "Error protecting memory page");
}

TEST (MemoryLoader, LooksUpDamagedExportTablesSafely)
{
    // Offsets in the export directory; a damaged table loads (it is only read
    // by lookups) and gives null for what it cannot tell.
    constexpr uint32_t numFunctions = 20, numNames = 24, functions = 28, names = 32, nameOrdinals = 36;
    // The first two are not offsets but markers for "entry 0 of that array", chosen well beyond
    // the directory's own fields. The last is an RVA far past the end of the image.
    constexpr uint32_t firstFunction = 1000, firstName = 2000, outside = 0x7ffffff0;

    struct Case
    {
        const char* name;
        uint32_t field;           // directory field, or functions / names array entry 0
        uint32_t value;
        // A lookup by name needs the names, the name ordinals and the functions, while one by
        // ordinal needs only the functions. Damage to the names alone must therefore leave the
        // lookup by ordinal working.
        uint32_t byNameError;     // 0: found
        uint32_t byOrdinalError;
    };

    // The count of 0x40000000 names is picked for its arithmetic: times four bytes it is
    // 0x100000000, which wraps to 0 in 32 bits, so a range check in 32-bit arithmetic would let it
    // pass. A count of zero functions is not damage but an empty table, so it gives "not found"
    // instead of a bad format.
    const Case cases[] = {
        { "names outside", names, outside, PeImage::errorBadExeFormat, 0 },
        { "name ordinals outside", nameOrdinals, outside, PeImage::errorBadExeFormat, 0 },
        { "functions outside", functions, outside, PeImage::errorBadExeFormat, PeImage::errorBadExeFormat },
        { "too many names", numNames, 0x40000000, PeImage::errorBadExeFormat, 0 },
        { "no functions", numFunctions, 0, PeImage::errorProcNotFound, PeImage::errorProcNotFound },
        { "function address outside", firstFunction, outside, PeImage::errorBadExeFormat, PeImage::errorBadExeFormat },
        { "first name outside", firstName, outside, PeImage::errorBadExeFormat, 0 }
    };

    for (const auto& c : cases)
    {
        const auto image = makeTestImage (ImageOptions(), [&c] (PeImageBuilder& b, TestImage& i)
        {
            // The builder puts the function addresses right after the directory, then the name addresses.
            const auto functionsArray = i.exportRva + (uint32_t) PeImage::exportDirectorySize;
            // Each function address takes four bytes, so with seven exports the name addresses
            // start 28 bytes after the function addresses.
            const auto namesArray = functionsArray + 4 * (uint32_t) i.exportNames.size();
            b.patch32 (c.field == firstFunction ? functionsArray : c.field == firstName ? namesArray : i.exportRva + c.field, c.value);
        });

        MemoryLoader loader;
        ASSERT_TRUE (load (loader, image.bytes)) << c.name;

        MemoryLoader::setLastErrorCode (0);
        const auto* byName = loader.GetProcAddress ("FortyTwo");
        // The error code is read only after a null result, so a successful lookup counts as 0,
        // whatever the code holds.
        EXPECT_EQ (byName == nullptr ? MemoryLoader::getLastErrorCode() : 0u, c.byNameError) << c.name;

        MemoryLoader::setLastErrorCode (0);
        const auto* byOrdinal = loader.GetProcAddress (MemoryLoader::ordinalName (ordinalBase));
        EXPECT_EQ (byOrdinal == nullptr ? MemoryLoader::getLastErrorCode() : 0u, c.byOrdinalError) << c.name;
    }
}

//==============================================================================
struct ErrorCase
{
    const char* name;
    // Receives the fake libraries so that a row can fill them, or leave out one library or
    // procedure, before the load starts.
    std::function<std::vector<uint8_t> (FakeLibraries&)> makeImage;
    uint32_t expected;
    // Occupies the preferred base during the load, for rows whose error appears only when the
    // image has to be relocated.
    bool movePreferredBase = false;
};

// Changes the finished file bytes, which suits headers and truncation. The image is built afresh
// for every call, so the rows do not affect each other.
std::vector<uint8_t> corrupted (std::function<void (std::vector<uint8_t>&)> change, ImageOptions options = {})
{
    auto bytes = makeTestImage (options).bytes;
    change (bytes);
    return bytes;
}

// Changes the image through the builder before it is built, which suits places known by RVA and
// extra sections or relocations.
std::vector<uint8_t> tweaked (const Tweak& tweak, ImageOptions options = {})
{
    return makeTestImage (options, tweak).bytes;
}

ImageOptions withImports()
{
    ImageOptions options;
    options.imports = twoLibraries();
    return options;
}

// Each row spoils one thing and names the code expected for it. A header offset of 0xfffffff0 is
// -16 when read as signed. In the import rows, importRva + 12 is the library name field and + 16
// the address table field of the first descriptor. "relocation at the last bytes" puts an
// eight-byte field at offset 0xffc of a page: it would end at 0x1004, four bytes past the page, so
// checking just its first byte is not enough. Rows without imports leave the fake libraries empty.
const ErrorCase errorCases[] = {
    { "63 bytes", [] (FakeLibraries&) { return corrupted ([] (auto& b) { b.resize (63); }); }, PeImage::errorInvalidData },
    { "no MZ", [] (FakeLibraries&) { return corrupted ([] (auto& b) { b[0] = 'X'; }); }, PeImage::errorBadExeFormat },
    { "NT headers past the end", [] (FakeLibraries&) { return corrupted ([] (auto& b) { PeImage::write32 (&b[PeImage::dosNewHeaderField], (uint32_t) b.size() - 200); }); }, PeImage::errorInvalidData },
    { "negative NT header offset", [] (FakeLibraries&) { return corrupted ([] (auto& b) { PeImage::write32 (&b[PeImage::dosNewHeaderField], 0xfffffff0u); }); }, PeImage::errorInvalidData },
    { "no PE signature", [] (FakeLibraries&) { return corrupted ([] (auto& b) { b[nt + 1] = 'X'; }); }, PeImage::errorBadExeFormat },
    { "32-bit x86 machine", [] (FakeLibraries&) { return corrupted ([] (auto& b) { b[nt + 4] = 0x4c; b[nt + 5] = 0x01; }); }, PeImage::errorBadExeFormat },
    { "odd section alignment", [] (FakeLibraries&) { return corrupted ([] (auto& b) { b[nt + PeImage::Nt::sectionAlignment] |= 1; }); }, PeImage::errorBadExeFormat },
    { "image size one page too large", [] (FakeLibraries&) { return corrupted ([] (auto& b) { PeImage::write32 (&b[nt + PeImage::Nt::sizeOfImage], PeImage::read32 (&b[nt + PeImage::Nt::sizeOfImage]) + 0x1000); }); }, PeImage::errorBadExeFormat },
    { "section table past the end", [] (FakeLibraries&) { return corrupted ([] (auto& b) { b[nt + PeImage::Nt::numberOfSections + 1] = 0x10; }); }, PeImage::errorInvalidData },
    { "headers larger than the bytes", [] (FakeLibraries&) { return corrupted ([] (auto& b) { PeImage::write32 (&b[nt + PeImage::Nt::sizeOfHeaders], (uint32_t) b.size() + 1); }); }, PeImage::errorInvalidData },
    { "last section cut short", [] (FakeLibraries&) { return corrupted ([] (auto& b) { b.resize (b.size() - 1); }); }, PeImage::errorInvalidData },
    { "nothing to map", [] (FakeLibraries&) { return corrupted ([] (auto& b) { b[nt + PeImage::Nt::numberOfSections] = 0; PeImage::write32 (&b[nt + PeImage::Nt::sizeOfImage], 0); }); }, PeImage::errorOutOfMemory },
    { "moved without relocations", [] (FakeLibraries&) { ImageOptions o; o.relocations = false; return makeTestImage (o).bytes; }, PeImage::errorBadExeFormat, true },
    { "imported library not found (no resolver)", [] (FakeLibraries&) { return makeTestImage (withImports()).bytes; }, PeImage::errorModNotFound },
    { "second imported library not found", [] (FakeLibraries& f) { provideAll (f); f.libraries.erase ("other.dll"); return makeTestImage (withImports()).bytes; }, PeImage::errorModNotFound },
    { "imported name not found", [] (FakeLibraries& f) { provideAll (f); f.procedures.erase ("other.dll!Plain"); return makeTestImage (withImports()).bytes; }, PeImage::errorProcNotFound },
    { "imported ordinal not found", [] (FakeLibraries& f) { provideAll (f); f.procedures.erase ("host.dll#7"); return makeTestImage (withImports()).bytes; }, PeImage::errorProcNotFound },
    { "entry point refuses", [] (FakeLibraries&) { ImageOptions o; o.entry = ImageOptions::refuses; return makeTestImage (o).bytes; }, PeImage::errorDllInitFailed },
    { "import library name outside the image", [] (FakeLibraries& f) { provideAll (f); return tweaked ([] (auto& b, auto& i) { b.patch32 (i.importRva + 12, 0x7ffffff0); }, withImports()); }, PeImage::errorBadExeFormat },
    { "imported name outside the image", [] (FakeLibraries& f) { provideAll (f); return tweaked ([] (auto& b, auto& i) { b.patch64 (i.importSlots[1][1], 0x7ffffff0); }, withImports()); }, PeImage::errorBadExeFormat },
    { "import address table outside the image", [] (FakeLibraries& f) { provideAll (f); return tweaked ([] (auto& b, auto& i) { b.patch32 (i.importRva + 16, 0x7ffffff0); }, withImports()); }, PeImage::errorBadExeFormat },
    { "relocation outside the image", [] (FakeLibraries&) { return tweaked ([] (auto& b, auto&) { b.addRelocation (0x7ffffff8, PeImage::relocationDir64); }); }, PeImage::errorBadExeFormat, true },
    { "relocation table larger than the file", [] (FakeLibraries&) { return corrupted ([] (auto& b) { PeImage::write32 (&b[nt + PeImage::Nt::dataDirectories + 8 * PeImage::directoryBaseReloc + 4], (uint32_t) b.size() + 1); }); }, PeImage::errorBadExeFormat, true },
    { "relocation at the last bytes", [] (FakeLibraries&) { return tweaked ([] (auto& b, auto&) { b.addRelocation (b.nextSectionRva() + 0xffc, PeImage::relocationDir64); }); }, PeImage::errorBadExeFormat, true },
    { "TLS callback in data", [] (FakeLibraries&) { return tweaked ([] (auto& b, auto& i) { b.addTlsSection ({ i.dataRva }); }); }, PeImage::errorBadExeFormat },
    { "TLS callback list outside the image", [] (FakeLibraries&) { return tweaked ([] (auto& b, auto&) { const auto tls = b.addTlsSection ({}); b.patch64 (tls + PeImage::tlsCallbacksField, 0x12345678); }); }, PeImage::errorBadExeFormat },
    { "entry point outside the image", [] (FakeLibraries&) { return tweaked ([] (auto& b, auto&) { b.setEntryPoint (0x7ffff000); }); }, PeImage::errorBadExeFormat },
    { "entry point in data", [] (FakeLibraries&) { return tweaked ([] (auto& b, auto& i) { b.setEntryPoint (i.dataRva); }); }, PeImage::errorBadExeFormat }
};

// GoogleTest finds this function by its name and uses it to show the parameter; without it a
// failure would print the raw bytes of the struct.
void PrintTo (const ErrorCase& c, std::ostream* os)
{
    *os << c.name;
}

class MemoryLoaderErrors : public testing::TestWithParam<ErrorCase> {};

TEST_P (MemoryLoaderErrors, FailsWithTheErrorCode)
{
    const auto& c = GetParam();
    FakeLibraries fake;
    const auto bytes = c.makeImage (fake);
    // A row returns only bytes and not the base, so this relies on the rows keeping the default
    // base in their options.
    AddressBlocker blocker (testBase, c.movePreferredBase ? 0x10000 : 0);

    if (c.movePreferredBase)
    {
        ASSERT_TRUE (blocker.isBlocking());
    }

    MemoryLoader loader;
    loader.setImportResolver (fake.resolver());
    MemoryLoader::setLastErrorCode (0);
    EXPECT_FALSE (load (loader, bytes));
    EXPECT_EQ (MemoryLoader::getLastErrorCode(), c.expected);
    EXPECT_EQ (loader.GetProcAddress ("FortyTwo"), nullptr);
    // The loader still exists here, so the failed load itself must have released the libraries it
    // had obtained, for instance host.dll when other.dll is not found.
    EXPECT_TRUE (fake.allFreedOnce());
}

INSTANTIATE_TEST_SUITE_P (Table, MemoryLoaderErrors, testing::ValuesIn (errorCases),
                          [] (const testing::TestParamInfo<ErrorCase>& param)
                          {
                              std::string name;

                              // GoogleTest accepts only letters, digits and underscores in test
                              // names, so "63 bytes" becomes "63_bytes". Row names must still
                              // differ from each other after this replacement.
                              for (const char* p = param.param.name; *p != 0; ++p)
                                  name += std::isalnum ((unsigned char) *p) ? *p : '_';

                              return name;
                          });

//==============================================================================
// Damaged images never crash the loader. The image for bit flips has no entry
// point and no TLS callbacks, and its code page is all "ret" after its
// functions, so that a flip that creates an entry point runs nothing harmful.

void loadAndLookUp (MemoryLoader& loader, const std::vector<uint8_t>& bytes, const TestImage& image)
{
    MemoryLoader::setLastErrorCode (0);

    if (load (loader, bytes))
    {
        // The results are ignored on purpose: a damaged table may give any answer, as long as the
        // lookup returns.
        for (const auto& name : image.exportNames)
            loader.GetProcAddress (name.c_str());

        // With imports the image has twelve exports, ordinals 5 to 16, so this range also covers
        // ordinals below and above the table.
        for (uint16_t ordinal = 0; ordinal < 20; ++ordinal)
            loader.GetProcAddress (MemoryLoader::ordinalName (ordinal));
    }
    else
    {
        // 0 is accepted as well, for a failure that sets no code, since the code was cleared
        // before the load.
        const std::set<uint32_t> known { 0, PeImage::errorInvalidData, PeImage::errorOutOfMemory, PeImage::errorModNotFound,
                                         PeImage::errorProcNotFound, PeImage::errorBadExeFormat, PeImage::errorDllInitFailed };
        EXPECT_EQ (known.count (MemoryLoader::getLastErrorCode()), 1u);
    }
}

TEST (MemoryLoader, RefusesEveryTruncationOfAValidImage)
{
    FakeLibraries fake;
    provideAll (fake);
    ImageOptions options;
    options.imports = twoLibraries();
    options.tls = true;
    const auto image = makeTestImage (options);

    MemoryLoader loader;
    loader.setImportResolver (fake.resolver());

    for (size_t length = 0; length < image.bytes.size(); ++length)
    {
        // A separate copy of exactly this length lets AddressSanitizer notice a read past the cut.
        // With the full buffer such a read would find valid bytes. At length 0 the data pointer
        // may be null.
        std::vector<uint8_t> cut (image.bytes.begin(), image.bytes.begin() + (long) length);
        MemoryLoader::setLastErrorCode (0);
        ASSERT_FALSE (loader.Load (cut.data(), (int) length)) << length;
        const auto code = MemoryLoader::getLastErrorCode();
        // Only these two codes are allowed, so a cut image must be refused for its format and not,
        // say, for an import that was not found.
        ASSERT_TRUE (code == PeImage::errorInvalidData || code == PeImage::errorBadExeFormat) << length << ": " << code;
    }

    // The same fake is still in use and grants at most eight loadLibrary calls, so this load also
    // depends on the cut images not having used them up.
    ASSERT_TRUE (load (loader, image.bytes));
}

class MemoryLoaderBitFlips : public testing::TestWithParam<bool> {};

TEST_P (MemoryLoaderBitFlips, SurvivesEverySingleBitFlip)
{
    const bool moved = GetParam();
    ImageOptions options;
    options.imports = twoLibraries();
    options.entry = ImageOptions::noEntry;
    options.padCodeWithRet = true;
    const auto image = makeTestImage (options);

    // Any name and ordinal resolves, so that damaged import tables get far.
    int anything = 0;
    // freeLibrary is left unset, so the loader also has to manage with a resolver that lacks it.
    MemoryLoader::ImportResolver resolver;
    resolver.loadLibrary = [&anything] (const char*) -> void* { return &anything; };
    resolver.getProcedure = [&anything] (void*, const char*, uint16_t) -> void* { return &anything; };

    AddressBlocker blocker (image.preferredBase, moved ? 0x10000 : 0);

    if (moved)
    {
        ASSERT_TRUE (blocker.isBlocking());
    }

    MemoryLoader loader;
    loader.setImportResolver (resolver);
    // The undamaged image has to load first, otherwise the flips below would test very little.
    ASSERT_TRUE (load (loader, image.bytes));

    auto bytes = image.bytes;
    // Counts the flips after which ordinal 5 is still found. There are eight flips per byte, so
    // the expectation at the end asks for more than one in eight. It guards against a loader that
    // passes by refusing nearly everything.
    int loaded = 0;

    for (size_t i = 0; i < bytes.size(); ++i)
    {
        for (int bit = 0; bit < 8; ++bit)
        {
            // Applying the same mask twice restores the byte: 0x4d with bit 3 flipped is 0x45, and
            // flipped again 0x4d. Each round therefore starts from the valid image with one bit
            // changed, without copying it.
            bytes[i] ^= (uint8_t) (1 << bit);
            loadAndLookUp (loader, bytes, image);
            loaded += loader.GetProcAddress (MemoryLoader::ordinalName (ordinalBase)) != nullptr ? 1 : 0;
            bytes[i] ^= (uint8_t) (1 << bit);
        }
    }

    // Most flips hit bytes that do not matter.
    EXPECT_GT (loaded, (int) bytes.size());
}

// The moved variant sends damaged relocation tables through the relocation step, which an image at
// its preferred base does not need.
INSTANTIATE_TEST_SUITE_P (AtPreferredBaseAndMoved, MemoryLoaderBitFlips, testing::Bool());
} // namespace
