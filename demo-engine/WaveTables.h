#pragma once

#include "demo-engine/SoundParameters.h"

/** The oscillator's wave table: named single-cycle shapes beyond the four
    waveforms of the switch (entry 0 of the table plays the switch's choice).

    Each shape is a sum of harmonics, stored as one cycle per band limit
    (1, 2, 4, ... 256 harmonics), so a note reads the table that holds only
    the harmonics below half its sample rate and the shapes do not alias.
    The tables are static storage, computed once per library image by Build
    (message thread, before any engine plays); reading them allocates
    nothing and takes no lock. */
namespace WaveTables
{
constexpr int numEntries = SoundParameters::numWaveTableEntries;
constexpr int tableSize = 1024;      // samples per cycle
constexpr int numBandLimits = 9;     // 1 to 256 harmonics

/** Fills the tables the first time it is called. Any thread but the audio
    thread; later calls return at once. */
void Build() noexcept;

/** The entry's name as the panel's list shows it ("Switch", "Pulse 25%",
    ...); empty for an index outside the table. Any thread. */
const char* GetName (int entry) noexcept;

/** One sample of a shape (entry 1 to numEntries - 1) at phase 0..1 for a
    phase advance of increment cycles per sample: linearly interpolated from
    the widest table whose harmonics stay below half the sample rate.
    Output about -1..1. Audio thread, lock-free. */
double Sample (int entry, double phase, double increment) noexcept;
} // namespace WaveTables
