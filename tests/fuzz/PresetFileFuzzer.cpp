// Fuzz target: the bytes of a preset file, read the way a preset is loaded
// (PresetManager::ReadPresetStream: capped, the bounded reader, the root and
// "pd" checks, then the panel, MPE and mapping state applied) into one
// instance with the demo engine installed and loaded. After each input the
// instance processes a block with a note, which must come out finite. The
// same bytes are also read the way the preset scanner reads a file it finds
// (PresetDB::ReadPresetSummary: the root's properties only).

#include "FuzzProcess.h"

#include "core/OxCore.h"
#include "presets/PresetDB.h"
#include "presets/PresetManager.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace
{
halden::fuzz::FuzzProcess& process()
{
    return halden::fuzz::FuzzProcess::start (halden::fuzz::demoModuleFile());
}

} // namespace

extern "C" int LLVMFuzzerInitialize (int*, char***)
{
    process();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, size_t size)
{
    static int numRuns = 0;
    auto& processor = process().getProcessor();
    auto* presets = processor.GetCore()->GetPresetManager();

    if (presets == nullptr)
    {
        std::fprintf (stderr, "halden fuzz: the instance has no preset manager\n");
        std::abort();
    }

    (void) PresetDB::ReadPresetSummary (juce::MemoryBlock (data, size));

    juce::MemoryInputStream input (data, size, false);
    (void) presets->ReadPresetStream (input, false);

    if (presets->IsLoading())
    {
        std::fprintf (stderr, "halden fuzz: a load without the delayed clear left the loading flag set\n");
        std::abort();
    }

    halden::fuzz::processOneBlock (processor, "this preset");

    if (++numRuns % 256 == 0)
        halden::fuzz::FuzzProcess::pumpMessages (1);

    return 0;
}
