#pragma once

#include "demo-engine/SoundParameters.h"
#include "demo-engine/SynthVoice.h"

#include <array>
#include <cstddef>
#include <cstdint>

/** The demo engine's polyphonic synthesizer: a fixed pool of voices, MIDI
    note handling with voice stealing inside the sound's voice count, a mono
    mode (one voice, the last key held wins), and the mono mix.

    Voices are made once with the object; nothing here allocates, locks or
    logs. Audio thread only (the owner prepares it before the first block).
*/
class DemoSynth
{
public:
    static constexpr int numVoices = 16;
    static constexpr double bendRangeSemitones = 2.0;
    static constexpr double voiceLevel = 0.25; // one full-velocity voice at sustain 1 peaks at -12 dB

    /** Takes the block's sound and sample rate (Hz of the rendered samples);
        a changed fine tune or octave shift retunes the sounding voices, a
        smaller voice count releases the voices beyond it, and mono releases
        every voice but the one playing the last key held. */
    void PrepareBlock (const SoundParameters& parameters, double sampleRate) noexcept;

    /** One MIDI message: note on and off, all notes off (controller 123, and
        the mode messages 124-127), all sound off (120), pitch bend. Other
        messages are ignored. Any channel. */
    void HandleMidi (const std::uint8_t* data, int numBytes) noexcept;

    void NoteOn (int note, float velocity) noexcept;
    void NoteOff (int note) noexcept;

    /** Releases every held note (and forgets the keys held). */
    void AllNotesOff() noexcept;

    /** Silences every voice at once and centres the pitch bend. */
    void Reset() noexcept;

    /** Sets the pitch bend from the 14-bit MIDI value (8192 is centre). */
    void SetPitchBend (int value) noexcept;

    /** The next output sample: the sum of the voices times the gain. */
    double RenderSample() noexcept;

    int GetActiveVoiceCount() const noexcept;
    const SynthVoice& GetVoice (int index) const noexcept { return voices[(std::size_t) index]; }

private:
    int FindVoiceFor (int note) const noexcept;

    void MonoNoteOn (int note, float velocity) noexcept;
    void MonoNoteOff (int note) noexcept;

    /** The keys held, oldest first: a key pressed again moves to the end. */
    void PushKey (int note) noexcept;
    void RemoveKey (int note) noexcept;

    /** Pitch bend, fine tune and octave shift together, in semitones. */
    double PitchOffset() const noexcept { return bendSemitones + tuneSemitones; }

    void UpdateAllPitches() noexcept;

    std::array<SynthVoice, numVoices> voices;
    SynthVoice::BlockSettings settings;
    double gain = 0.0;
    double bendSemitones = 0.0;
    double tuneSemitones = 0.0;
    std::uint64_t nextStartOrder = 1;

    int voiceLimit = numVoices;   // voices a new note may take
    bool mono = false;
    int monoVoice = 0;            // the one voice mono mode plays

    std::array<std::uint8_t, 128> heldKeys {};
    int numHeldKeys = 0;
};
