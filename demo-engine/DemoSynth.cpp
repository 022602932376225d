/*
 * Turns MIDI bytes and the block's sound values into one mono sample at a time from a fixed pool
 * of voices. PrepareBlock has to run before the first note or sample, since it fills the settings
 * that rendering and pitch updates read. Note messages update a list of held keys, then either
 * pick a voice through FindVoiceFor or, in mono, drive the voice at monoVoice. Start orders from
 * one rising counter tell older voices from newer ones, both for stealing and for the switch to
 * mono.
 */
#include "demo-engine/DemoSynth.h"

#include <algorithm>
#include <cmath>

void DemoSynth::PrepareBlock (const SoundParameters& p, double sampleRate) noexcept
{
    // Both comparisons need the previous block's values, so they come before the members are
    // overwritten.
    const bool rateChanged = sampleRate != settings.sampleRate;
    // In semitones: a fine tune of 50 cents with octave -1 gives 0.5 - 12 = -11.5.
    const double tune = p.fineTune / 100.0 + 12.0 * p.octave;
    const bool tuneChanged = tune != tuneSemitones;

    settings.sampleRate = sampleRate;
    settings.waveform = p.waveform;
    settings.waveTable = std::clamp ((int) p.waveTable, 0, SoundParameters::numWaveTableEntries - 1);
    settings.filter = StateVariableFilter::Make (p.cutoff, p.resonance, sampleRate,
                                                 (StateVariableFilter::Mode) (int) p.filterMode);
    settings.envelope = AdsrEnvelope::MakeRates (p.attack, p.decay, p.sustain, p.release, sampleRate);
    // One-pole coefficient per sample: at 48000 Hz the exponent is -1/144, which gives about
    // 0.0069.
    settings.velocitySmoothing = 1.0 - std::exp (-1.0 / (0.003 * sampleRate)); // about 3 ms
    SynthVoice::SetDrive (settings, p.drive);
    gain = p.gain;
    tuneSemitones = tune;

    if (rateChanged || tuneChanged)
        UpdateAllPitches();

    const int limit = std::clamp ((int) p.voiceCount, 1, numVoices);

    if (limit != voiceLimit)
    {
        voiceLimit = limit;

        // New notes no longer reach these voices, but RenderSample still sums them, so their
        // releases fade out instead of being cut.
        for (int i = limit; i < numVoices; ++i)
            if (voices[(std::size_t) i].IsKeyDown())
                voices[(std::size_t) i].Release();
    }

    const bool wantsMono = p.voiceMode == SoundParameters::VoiceMode::mono;

    if (wantsMono != mono)
    {
        mono = wantsMono;

        if (mono)
        {
            // The voice of the newest key held plays on; the others release.
            int newest = -1;

            for (int i = 0; i < numVoices; ++i)
                if (voices[(std::size_t) i].IsKeyDown()
                    && (newest < 0 || voices[(std::size_t) i].GetStartOrder() > voices[(std::size_t) newest].GetStartOrder()))
                    newest = i;

            // With no key down, newest is still -1 and voice 0 becomes the mono voice.
            monoVoice = std::max (0, newest);

            for (int i = 0; i < numVoices; ++i)
                if (i != monoVoice && voices[(std::size_t) i].IsKeyDown())
                    voices[(std::size_t) i].Release();
        }
    }
}

void DemoSynth::UpdateAllPitches() noexcept
{
    for (auto& v : voices)
        v.UpdatePitch (settings.sampleRate, PitchOffset());
}

void DemoSynth::HandleMidi (const std::uint8_t* data, int numBytes) noexcept
{
    if (data == nullptr || numBytes < 1)
        return;

    const int status = data[0] & 0xf0;
    const int d1 = numBytes > 1 ? (data[1] & 0x7f) : 0;
    const int d2 = numBytes > 2 ? (data[2] & 0x7f) : 0;

    switch (status)
    {
        case 0x90:
            if (numBytes < 3)
                break;

            // MIDI lets a note-on with velocity 0 stand for a note-off.
            if (d2 > 0)
                NoteOn (d1, (float) d2 / 127.0f);
            else
                NoteOff (d1);
            break;

        case 0x80:
            if (numBytes >= 2)
                NoteOff (d1);
            break;

        case 0xb0:
            if (numBytes < 3)
                break;

            if (d1 == 120)
                Reset();
            else if (d1 >= 123)
                AllNotesOff();
            break;

        case 0xe0:
            // The low seven bits come first: data bytes 0 and 64 give 64 << 7 = 8192, the centre.
            if (numBytes >= 3)
                SetPitchBend (d1 | (d2 << 7));
            break;

        default:
            break;
    }
}

int DemoSynth::FindVoiceFor (int note) const noexcept
{
    // Only the first voiceLimit voices take new notes. The same note again
    // takes its own voice (while it still sounds).
    for (int i = 0; i < voiceLimit; ++i)
        if (voices[(std::size_t) i].IsActive() && voices[(std::size_t) i].GetNote() == note)
            return i;

    for (int i = 0; i < voiceLimit; ++i)
        if (! voices[(std::size_t) i].IsActive())
            return i;

    // Steal: the oldest releasing voice, otherwise the oldest voice.
    int oldestReleasing = -1, oldest = 0;

    // Every voice in the limit is active by now, so one whose key is up must be releasing. With
    // start orders 5 (held), 7 and 9 (both releasing), the voice with 7 is taken. The limit is at
    // least 1, so index 0 is a valid fallback.
    for (int i = 0; i < voiceLimit; ++i)
    {
        const auto& v = voices[(std::size_t) i];

        if (! v.IsKeyDown()
            && (oldestReleasing < 0 || v.GetStartOrder() < voices[(std::size_t) oldestReleasing].GetStartOrder()))
            oldestReleasing = i;

        if (v.GetStartOrder() < voices[(std::size_t) oldest].GetStartOrder())
            oldest = i;
    }

    return oldestReleasing >= 0 ? oldestReleasing : oldest;
}

void DemoSynth::PushKey (int note) noexcept
{
    // Removing the note first keeps the list free of duplicates, so the 128 possible notes always
    // fit.
    RemoveKey (note);

    if (note >= 0 && note < 128 && numHeldKeys < (int) heldKeys.size())
        heldKeys[(std::size_t) numHeldKeys++] = (std::uint8_t) note;
}

void DemoSynth::RemoveKey (int note) noexcept
{
    for (int i = 0; i < numHeldKeys; ++i)
    {
        if (heldKeys[(std::size_t) i] != note)
            continue;

        // Closing the gap keeps the keys in order of age: 60, 64, 67 without 64 becomes 60, 67.
        for (int j = i + 1; j < numHeldKeys; ++j)
            heldKeys[(std::size_t) (j - 1)] = heldKeys[(std::size_t) j];

        --numHeldKeys;
        return;
    }
}

void DemoSynth::NoteOn (int note, float velocity) noexcept
{
    // Keys are tracked in poly mode too, so that after a switch to mono a released key can fall
    // back to one pressed earlier.
    PushKey (note);

    if (mono)
    {
        MonoNoteOn (note, velocity);
        return;
    }

    auto& v = voices[(std::size_t) FindVoiceFor (note)];
    v.Start (note, velocity, nextStartOrder++);
    v.UpdatePitch (settings.sampleRate, PitchOffset());
}

void DemoSynth::NoteOff (int note) noexcept
{
    RemoveKey (note);

    if (mono)
    {
        MonoNoteOff (note);
        return;
    }

    for (auto& v : voices)
        if (v.IsKeyDown() && v.GetNote() == note)
            v.Release();
}

void DemoSynth::MonoNoteOn (int note, float velocity) noexcept
{
    // The one voice takes the new key at once (from its current level).
    auto& v = voices[(std::size_t) monoVoice];
    v.Start (note, velocity, nextStartOrder++);
    v.UpdatePitch (settings.sampleRate, PitchOffset());
}

void DemoSynth::MonoNoteOff (int note) noexcept
{
    auto& v = voices[(std::size_t) monoVoice];

    // Voices left from poly play release as usual.
    for (int i = 0; i < numVoices; ++i)
        if (i != monoVoice && voices[(std::size_t) i].IsKeyDown() && voices[(std::size_t) i].GetNote() == note)
            voices[(std::size_t) i].Release();

    // Letting go of a key that is not the one sounding only takes it off the list. With 60 then 64
    // held, releasing 60 changes nothing audible, while releasing 64 goes back to 60.
    if (! v.IsKeyDown() || v.GetNote() != note)
        return;

    // Last-note priority: back to the newest key still held, else release.
    if (numHeldKeys > 0)
    {
        // NoteOff has already removed the released key, so the last entry is the newest one still
        // down.
        v.Glide (heldKeys[(std::size_t) (numHeldKeys - 1)], nextStartOrder++);
        v.UpdatePitch (settings.sampleRate, PitchOffset());
    }
    else
    {
        v.Release();
    }
}

void DemoSynth::AllNotesOff() noexcept
{
    // Without this, a later mono note-off could glide to a key from before the message.
    numHeldKeys = 0;

    for (auto& v : voices)
        if (v.IsKeyDown())
            v.Release();
}

void DemoSynth::Reset() noexcept
{
    numHeldKeys = 0;

    for (auto& v : voices)
        v.Kill();

    // No retuning is needed here, because each note start works out its pitch from the current
    // offset.
    bendSemitones = 0.0;
}

void DemoSynth::SetPitchBend (int value) noexcept
{
    // The range is slightly uneven: 0 gives -2 semitones, 16383 gives 2 * 8191 / 8192, just under
    // +2.
    bendSemitones = bendRangeSemitones * (std::clamp (value, 0, 16383) - 8192) / 8192.0;
    UpdateAllPitches();
}

double DemoSynth::RenderSample() noexcept
{
    double sum = 0.0;

    // Runs over the whole pool, not just voiceLimit. Four voices at 1.0 together reach 1.0 before
    // the gain.
    for (auto& v : voices)
        sum += v.Render (settings);

    return sum * voiceLevel * gain;
}

int DemoSynth::GetActiveVoiceCount() const noexcept
{
    int count = 0;

    for (const auto& v : voices)
        if (v.IsActive())
            ++count;

    return count;
}
