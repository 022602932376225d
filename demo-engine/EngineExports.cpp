// The engine library's exports: the only symbols it makes visible
// (exports.map hides everything else, its own JUCE included).
//
// The failure variants of the build compile this file with one of these
// definitions; the default engine has none:
//   HALDEN_ENGINE_OMIT_GETMODULE   no "GetModule"
//   HALDEN_ENGINE_OMIT_FREEMODULE  no "FreeModule"
//   HALDEN_ENGINE_NULL_MODULE      "GetModule" makes nothing and returns null
//   HALDEN_ENGINE_THROWING_INIT    initialisation throws a C++ exception
// and test variants:
//   HALDEN_ENGINE_PULSING_NOTE     plays A4 for 0.3 s every 1.5 s, whatever
//                                  MIDI arrives (for tests of the audio path
//                                  that have no way to send a note)
//   HALDEN_ENGINE_PLAYING_CHORD    plays a four-note chord for 0.4 s every
//                                  0.5 s (the panel busy, for measurements)
//   HALDEN_ENGINE_REALTIME_CALLS   every process call also makes the host
//                                  calls of RealtimeCallRecord.h
//   HALDEN_ENGINE_NO_PANEL         the demo engine without its panel's
//                                  controls (tests that place their own)

#include "core/module/OxHost.h"
#include "demo-engine/DemoEngine.h"
#include "demo-engine/EngineCallRecord.h"
#include "demo-engine/EngineCalls.h"
#include "demo-engine/RealtimeCalls.h"

#include <atomic>
#include <cmath>
#include <cstdint>
#include <new>
#include <stdexcept>

#define HALDEN_ENGINE_EXPORT extern "C" __attribute__ ((visibility ("default")))

namespace
{
/** The module object this library hands out. Final, so "FreeModule" deletes
    exactly the type "GetModule" made. */
class ExportedEngine final : public DemoEngine
{
public:
   #if HALDEN_ENGINE_REALTIME_CALLS
    explicit ExportedEngine (OxHost* h) noexcept
        : DemoEngine (h), realtimeHost (h)
    {
    }

    void Process (int numSamples, juce::MidiBuffer* midi, int oversampling) override
    {
        DemoEngine::Process (numSamples, midi, oversampling);

        if (realtimeHost != nullptr)
            RealtimeCalls::MakeCalls (*realtimeHost);
    }
   #elif HALDEN_ENGINE_NO_PANEL
    explicit ExportedEngine (OxHost* h) noexcept
        : DemoEngine (h)
    {
        buildsPanel = false;
    }
   #else
    using DemoEngine::DemoEngine;
   #endif

   #if HALDEN_ENGINE_THROWING_INIT
    void Initialise() override
    {
        EngineCalls::RecordCall (1);
        EngineCalls::Increment (EngineCalls::Get().initialiseCount);
        throw std::runtime_error ("demo engine failure variant: initialisation fails");
    }
   #endif

   #if HALDEN_ENGINE_PULSING_NOTE || HALDEN_ENGINE_PLAYING_CHORD
    explicit ExportedEngine (OxHost* h)
        : DemoEngine (h)
    {
        // Room for the block's own MIDI and the pulse: no heap on the audio thread.
        pulse.ensureSize (4096);
    }

    void SetSampleRate (double rate) override
    {
        DemoEngine::SetSampleRate (rate);

        if (rate > 0.0 && std::isfinite (rate))
            pulseRate.store (rate);
    }

    /** Adds the pulse's note-on and note-off to the block's MIDI, then plays
        the block as the demo engine does. Audio thread. */
    void Process (int numSamples, juce::MidiBuffer* midi, int oversampling) override
    {
        const auto period = (std::int64_t) (pulsePeriodSeconds * pulseRate.load());
        const auto length = (std::int64_t) (pulseLengthSeconds * pulseRate.load());
        pulse.clear();

        if (midi != nullptr)
            for (const auto event : *midi)
                pulse.addEvent (event.data, event.numBytes, event.samplePosition);

        for (int i = 0; i < numSamples && period > length && length > 0; ++i, ++pulsePosition)
        {
            const auto phase = pulsePosition % period;

            for (const auto note : pulseNotes)
            {
                const std::uint8_t noteOn[] = { 0x90, note, 100 };
                const std::uint8_t noteOff[] = { 0x80, note, 0 };

                if (phase == 0)
                    pulse.addEvent (noteOn, 3, i);
                else if (phase == length)
                    pulse.addEvent (noteOff, 3, i);
            }
        }

        DemoEngine::Process (numSamples, &pulse, oversampling);
    }

private:
   #if HALDEN_ENGINE_PLAYING_CHORD
    static constexpr double pulsePeriodSeconds = 0.5;
    static constexpr double pulseLengthSeconds = 0.4;
    static constexpr std::uint8_t pulseNotes[] = { 48, 60, 64, 67 };
   #else
    static constexpr double pulsePeriodSeconds = 1.5;
    static constexpr double pulseLengthSeconds = 0.3;
    static constexpr std::uint8_t pulseNotes[] = { 69 };
   #endif

    juce::MidiBuffer pulse;
    std::atomic<double> pulseRate { 48000.0 };
    std::int64_t pulsePosition = 0;
   #endif

   #if HALDEN_ENGINE_REALTIME_CALLS
private:
    OxHost* const realtimeHost;
   #endif
};

constexpr int apiVersion = 8;
} // namespace

#if ! HALDEN_ENGINE_OMIT_GETMODULE
/** Makes a module object for the host object; null on failure. Message thread. */
HALDEN_ENGINE_EXPORT OxModule* GetModule (OxHost* host)
{
    EngineCalls::RecordCall (HaldenDemoEngineCall_GetModule);
    EngineCalls::Increment (EngineCalls::Get().getModuleCount);

   #if HALDEN_ENGINE_NULL_MODULE
    juce::ignoreUnused (host);
    return nullptr;
   #else
    return new (std::nothrow) ExportedEngine (host);
   #endif
}
#endif

#if ! HALDEN_ENGINE_OMIT_FREEMODULE
/** Frees what "GetModule" made; null does nothing. Message thread. */
HALDEN_ENGINE_EXPORT void FreeModule (OxModule* module)
{
    EngineCalls::RecordCall (HaldenDemoEngineCall_FreeModule);
    EngineCalls::Increment (EngineCalls::Get().freeModuleCount);
    delete static_cast<ExportedEngine*> (module);
}
#endif

/** The module API level the engine is built for. Any thread. */
HALDEN_ENGINE_EXPORT int GetAPIVersion()
{
    EngineCalls::RecordCall (HaldenDemoEngineCall_GetAPIVersion);
    return apiVersion;
}

/** TEST ONLY: the record of the calls this library image received
    (EngineCallRecord.h). Any thread. */
HALDEN_ENGINE_EXPORT HaldenDemoEngineCallRecord* HaldenDemoEngineCalls()
{
    return &EngineCalls::Get();
}

/** TEST ONLY: the record of the realtime-calls variant's host calls
    (RealtimeCallRecord.h); every library has it, only that variant makes the
    calls. Any thread. */
HALDEN_ENGINE_EXPORT HaldenRealtimeCallRecord* HaldenRealtimeCalls()
{
    return &RealtimeCalls::Get();
}

/** TEST ONLY: stores values of every kind, made by this library's own JUCE,
    in the host's key/value store through entry 239: "sample.text" ("Halden
    demo"), "sample.emptyText", "sample.int64" (2^40 + 1), "sample.double"
    (0.25), "sample.bool" (true), "sample.array" (["one", 2, {"name": "three"}]),
    "sample.object" ({"text": "four", "list": [5, "six"]}), "sample.binary"
    (the bytes 1, 2, 3, 255) and "sample.emptyBinary" (0 bytes). Every one of
    them goes when this function returns; tests check that the store still
    holds them after the library is unloaded. Message thread. */
HALDEN_ENGINE_EXPORT void HaldenDemoEngineStoreSamples (OxHost* host)
{
    if (host == nullptr)
        return;

    host->SetVarProperty ("sample.text", juce::var ("Halden demo"));
    host->SetVarProperty ("sample.emptyText", juce::var (juce::String()));
    host->SetVarProperty ("sample.int64", juce::var ((juce::int64) (1LL << 40) + 1));
    host->SetVarProperty ("sample.double", juce::var (0.25));
    host->SetVarProperty ("sample.bool", juce::var (true));

    juce::DynamicObject::Ptr three (new juce::DynamicObject());
    three->setProperty ("name", "three");
    host->SetVarProperty ("sample.array", juce::var (juce::Array<juce::var> { "one", 2, juce::var (three.get()) }));

    juce::DynamicObject::Ptr object (new juce::DynamicObject());
    object->setProperty ("text", "four");
    object->setProperty ("list", juce::Array<juce::var> { 5, "six" });
    host->SetVarProperty ("sample.object", juce::var (object.get()));

    const unsigned char bytes[] = { 1, 2, 3, 255 };
    host->SetVarProperty ("sample.binary", juce::var (juce::MemoryBlock (bytes, sizeof (bytes))));
    host->SetVarProperty ("sample.emptyBinary", juce::var (juce::MemoryBlock()));
}
