#include "demo-engine/DemoControl.h"

#include "demo-engine/DemoEngine.h"

#include <cmath>
#include <cstdio>
#include <cstring>

namespace
{
void CopyText (char* destination, std::size_t size, const char* source) noexcept
{
    std::strncpy (destination, source, size - 1);
    destination[size - 1] = 0;
}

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
} // namespace

void DemoControl::Bind (DemoEngine& e, SoundParameters::Field f, const char* name, const char* displayName) noexcept
{
    engine = &e;
    field = f;
    CopyText (fields.name, sizeof (fields.name), name);
    CopyText (fields.displayName, sizeof (fields.displayName), displayName);
}

const char* DemoControl::GetValueText (void*, double)
{
    return GetCurrentText();
}

double DemoControl::GetValue()
{
    return engine != nullptr ? engine->GetSoundParameters().Get (field) : 0.0;
}

void DemoControl::SetValue (double value, bool, bool, bool)
{
    lastValueSent.store (value);

    if (engine != nullptr)
        engine->SetSoundValue (field, value);
}

const char* DemoControl::GetCurrentText()
{
    FormatValue (field, GetValue(), text, (int) sizeof (text));
    return text;
}

void DemoControl::FormatValue (SoundParameters::Field f, double value, char* out, int size) noexcept
{
    using Field = SoundParameters::Field;

    if (out == nullptr || size <= 0)
        return;

    out[0] = 0;

    if (! std::isfinite (value))
        return;

    switch (f)
    {
        case Field::waveform:
        {
            static const char* const names[SoundParameters::numWaveforms] = { "Saw", "Square", "Triangle", "Sine" };
            const long index = std::lround (value);
            CopyText (out, (std::size_t) size, index >= 0 && index < SoundParameters::numWaveforms ? names[index] : "");
            break;
        }

        case Field::fineTune:
        {
            // Whole cents with their sign; no sign on zero.
            const double cents = std::round (value);
            std::snprintf (out, (std::size_t) size, cents == 0.0 ? "0 ct" : "%+.0f ct", cents);
            break;
        }

        case Field::cutoff:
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
