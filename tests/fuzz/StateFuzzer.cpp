// Fuzz target: the bytes a host hands to IComponent::setState, taken the way
// the plug-in's VST3 wrapper takes them: JUCE's trailer split off and its
// private tree read (Vst3StateTrailer), the rest given to the processor's
// setStateInformation. One processor instance serves the whole run; built
// with HALDEN_FUZZ_WITH_ENGINE=1 it has the demo engine installed and loaded.
// After each state the instance processes a block with a note, which must
// come out finite.

#include "FuzzProcess.h"

#include "core/formats/Vst3StateTrailer.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <limits>

#ifndef HALDEN_FUZZ_WITH_ENGINE
 #define HALDEN_FUZZ_WITH_ENGINE 0
#endif

namespace
{
halden::fuzz::FuzzProcess& process()
{
    return halden::fuzz::FuzzProcess::start (HALDEN_FUZZ_WITH_ENGINE ? halden::fuzz::demoModuleFile() : juce::File());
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

    if (size > (size_t) std::numeric_limits<int>::max())
        return 0;

    const auto parts = Vst3StateTrailer::split (data, size);

    if (parts.privateDataSize > 0)
        (void) Vst3StateTrailer::readPrivateData (parts.privateData, parts.privateDataSize);

    if (parts.pluginStateSize > 0)
        processor.setStateInformation (data, (int) parts.pluginStateSize);

    halden::fuzz::processOneBlock (processor, "this state");

    // Whatever the state queued for the message thread runs now and then.
    if (++numRuns % 256 == 0)
        halden::fuzz::FuzzProcess::pumpMessages (1);

    return 0;
}
