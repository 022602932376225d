/*
 * Translates between the values a panel control sends or shows and the engine's sound, by the role
 * and field given in Bind. SetValue turns a value into a sound change or an action and then
 * reports the touch to the engine; GetValue and the text methods read the engine's current sound
 * back instead of keeping a copy here. Before Bind the engine is null: values are dropped,
 * GetValue gives 0 and the current text is empty. GetCurrentText fills the object's own buffer,
 * FormatCurrentText the caller's.
 */
#include "demo-engine/DemoControl.h"

#include "demo-engine/DemoEngine.h"
#include "demo-engine/WaveTables.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdio>
#include <cstring>

namespace
{
// Cuts source to size - 1 bytes and sets the closing zero by hand, since strncpy adds none when
// the source fills the room. size must be at least 1, or size - 1 wraps round.
void CopyText (char* destination, std::size_t size, const char* source) noexcept
{
    std::strncpy (destination, source, size - 1);
    destination[size - 1] = 0;
}

// The choice of unit rounds first, as the printing does: 0.9996 s would print as 1000 ms, so it
// goes to seconds and shows 1.00 s.
void FormatSeconds (double seconds, char* text, int size) noexcept
{
    // Below a second in whole milliseconds ("35 ms"), then in seconds ("1.20 s").
    if (std::round (seconds * 1000.0) < 1000.0)
        std::snprintf (text, (std::size_t) size, "%.0f ms", seconds * 1000.0);
    else
        std::snprintf (text, (std::size_t) size, "%.2f s", seconds);
}

void FormatPercent (double proportion, char* text, int size) noexcept
{
    std::snprintf (text, (std::size_t) size, "%.0f %%", proportion * 100.0);
}

// The value is rounded to the nearest index, so 1.0 or 1.4 picks names[1]; an index outside the
// names gives an empty text instead of a read past the array.
void FormatChoice (const char* const* names, int count, double value, char* out, int size) noexcept
{
    const long index = std::lround (value);
    CopyText (out, (std::size_t) size, index >= 0 && index < count ? names[index] : "");
}
} // namespace

void DemoControl::Bind (DemoEngine& e, Role r, SoundParameters::Field f, int o, const char* name,
                        const char* displayName) noexcept
{
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Winvalid-offsetof"
    // A label writes into the textFieldSize bytes at textFieldOffset. If engine moved below the
    // end of that room, the text could overwrite the pointer; this stops the build instead.
    static_assert (offsetof (DemoControl, engine) >= textFieldOffset + textFieldSize,
                   "the members stay clear of a label's text field");
#pragma GCC diagnostic pop

    engine = &e;
    role = r;
    field = f;
    option = o;
    CopyText (fields.name, sizeof (fields.name), name);
    CopyText (fields.displayName, sizeof (fields.displayName), displayName);
}

const char* DemoControl::GetValueText (void*, double)
{
    return GetCurrentText();
}

double DemoControl::GetValue()
{
    if (engine == nullptr)
        return 0.0;

    switch (role)
    {
        case Role::value:
            return engine->GetSoundParameters().Get (field);

        case Role::option:
            return std::lround (engine->GetSoundParameters().Get (field)) == option ? 1.0 : 0.0;

        case Role::panic:
        case Role::octaveDown:
        case Role::octaveUp:
        case Role::initPatch:
            return pressed.load() ? 1.0 : 0.0;

        case Role::text:
        default:
            return 0.0;
    }
}

void DemoControl::SetValue (double value, bool, bool, bool)
{
    if (engine == nullptr || ! std::isfinite (value))
        return;

    // Kept before the role is looked at, so the 0 of a radio toggle switched off is recorded too,
    // though it changes no sound.
    lastValueSent.store (value);
    const bool on = value >= 0.5;

    switch (role)
    {
        case Role::value:
            engine->SetSoundValue (field, value);
            break;

        case Role::option:
            // A radio toggle switched off by its group changes nothing: the
            // one switched on says which choice holds.
            if (! on)
                return;

            engine->SetSoundValue (field, (double) option);
            break;

        case Role::panic:
        case Role::octaveDown:
        case Role::octaveUp:
            // Each press acts (an auto-repeating button sends 0 then 1 per
            // repeat, and may end a hold without a 0).
            pressed.store (on);

            if (! on)
                return;

            if (role == Role::panic)
                engine->Panic();
            else
                engine->StepOctave (role == Role::octaveUp ? 1 : -1);
            break;

        case Role::initPatch:
            // The engine asks the user first; the answer, not the press,
            // shows in the last-touched label.
            pressed.store (on);

            if (on)
                engine->AskToInitPatch();
            return;

        case Role::text:
        default:
            return;
    }

    // Reached after a value, a radio toggle switched on, or a press of panic or an octave button;
    // the other cases have returned. It follows the call that makes the change, so the engine
    // hears of the touch last.
    engine->ControlTouched (*this);
}

const char* DemoControl::GetCurrentText()
{
    // Each call overwrites the same buffer, so a pointer returned earlier shows the new text.
    FormatCurrentText (text, (int) sizeof (text));
    return text;
}

void DemoControl::FormatCurrentText (char* out, int size) const noexcept
{
    if (out == nullptr || size <= 0)
        return;

    out[0] = 0;

    if (engine == nullptr)
        return;

    const auto sound = engine->GetSoundParameters();

    switch (role)
    {
        case Role::value:
            FormatValue (field, sound.Get (field), out, size);
            break;

        case Role::option:
            CopyText (out, (std::size_t) size, std::lround (sound.Get (field)) == option ? "On" : "Off");
            break;

        case Role::panic:
            CopyText (out, (std::size_t) size, "All Voices Off");
            break;

        case Role::initPatch:
            CopyText (out, (std::size_t) size, DemoEngine::initPatchText);
            break;

        case Role::octaveDown:
        case Role::octaveUp:
            FormatValue (SoundParameters::Field::octave, sound.Get (SoundParameters::Field::octave), out, size);
            break;

        case Role::text:
        default:
            ReadTextField (out, size);
            break;
    }
}

void DemoControl::ReadTextField (char* out, int size) const noexcept
{
    if (out == nullptr || size <= 0)
        return;

    // The offset counts from the ModuleControl base. strnlen stops one byte short of the room, so
    // a text without a zero is still cut inside it, and the length is cut again to leave out its
    // own closing zero.
    const auto* written = reinterpret_cast<const char*> (static_cast<const ModuleControl*> (this)) + textFieldOffset;
    const auto length = std::min (::strnlen (written, textFieldSize - 1), (std::size_t) size - 1);
    std::memcpy (out, written, length);
    out[length] = 0;
}

void DemoControl::FormatValue (SoundParameters::Field f, double value, char* out, int size) noexcept
{
    using Field = SoundParameters::Field;

    if (out == nullptr || size <= 0)
        return;

    out[0] = 0;

    // lround has no defined result for a NaN or an infinity, so these leave the empty text.
    if (! std::isfinite (value))
        return;

    switch (f)
    {
        case Field::waveform:
        {
            static const char* const names[SoundParameters::numWaveforms] = { "Saw", "Square", "Triangle", "Sine" };
            FormatChoice (names, SoundParameters::numWaveforms, value, out, size);
            break;
        }

        case Field::voiceMode:
        {
            static const char* const names[] = { "Poly", "Mono" };
            FormatChoice (names, 2, value, out, size);
            break;
        }

        case Field::filterMode:
        {
            static const char* const names[SoundParameters::numFilterModes] = { "Low-Pass", "Band-Pass", "High-Pass" };
            FormatChoice (names, SoundParameters::numFilterModes, value, out, size);
            break;
        }

        case Field::octave:
        {
            // Whole octaves with their sign; no sign on zero.
            const long octaves = std::lround (value);
            std::snprintf (out, (std::size_t) size, octaves == 0 ? "0 oct" : "%+ld oct", octaves);
            break;
        }

        case Field::waveTable:
        {
            const long entry = std::lround (value);
            CopyText (out, (std::size_t) size, WaveTables::GetName ((int) entry));
            break;
        }

        case Field::voiceCount:
            std::snprintf (out, (std::size_t) size, "%ld", std::lround (value));
            break;

        case Field::fineTune:
        {
            // Whole cents with their sign; no sign on zero.
            const double cents = std::round (value);
            // A value such as -0.3 rounds to minus zero, which equals 0.0 and so shows no sign.
            std::snprintf (out, (std::size_t) size, cents == 0.0 ? "0 ct" : "%+.0f ct", cents);
            break;
        }

        case Field::cutoff:
            // The rounded value chooses the unit: 999.4 shows 999 Hz, while 999.6 shows 1.0 kHz
            // and not 1000 Hz.
            if (std::round (value) < 1000.0)
                std::snprintf (out, (std::size_t) size, "%.0f Hz", value);
            else
                std::snprintf (out, (std::size_t) size, "%.1f kHz", value / 1000.0);
            break;

        case Field::attack:
        case Field::decay:
        case Field::release:
            FormatSeconds (value, out, size);
            break;

        case Field::gain:
            if (value <= 0.0)
                CopyText (out, (std::size_t) size, "-inf dB");
            else
            {
                const double decibels = 20.0 * std::log10 (value);
                // A gain of 0.5 gives -6.0 dB. Within 0.05 of zero the number is replaced by 0.0,
                // since a tiny negative one would print as -0.0.
                std::snprintf (out, (std::size_t) size, "%.1f dB", std::abs (decibels) < 0.05 ? 0.0 : decibels);
            }
            break;

        case Field::resonance:
        case Field::sustain:
        case Field::drive:
        default:
            FormatPercent (value, out, size);
            break;
    }
}
