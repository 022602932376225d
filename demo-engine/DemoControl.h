#pragma once

#include "core/module/ModuleInterface.h"
#include "demo-engine/SoundParameters.h"

#include <atomic>
#include <limits>

class DemoEngine;

/** The module's object for one panel control: it names the control, gives
    the text of its value and takes the values the control sends. Each
    control stands for one value of the engine's sound.

    The framework calls it by table position (ModuleInterface.h): entries 5
    (value text, message thread), 6 (current value, any thread) and 8 (a new
    value: the user, automation, a restored panel; any thread, lock-free).
    Made and owned by the engine's panel, it outlives the control. */
class DemoControl final : public ModuleControl
{
public:
    DemoControl() = default;
    ~DemoControl() = default;

    /** Message thread, before the control is created: the value it stands
        for and its name and display name (written into the fields the
        framework reads). */
    void Bind (DemoEngine& engine, SoundParameters::Field field, const char* name, const char* displayName) noexcept;

    /** Entry 5: the text of the current value; the framework's arguments
        carry nothing. The text stays the control's until its next text.
        Message thread. */
    const char* GetValueText (void* reserved, double value) override;

    /** Entry 6: the current value. Any thread. */
    double GetValue() override;

    /** Entry 8: a new value for the sound, kept inside its range (the flags
        are not used). Any thread, lock-free. */
    void SetValue (double value, bool a, bool b, bool c) override;

    /** The text of the current value (entry 5 and the module's entry 4).
        Message thread. */
    const char* GetCurrentText();

    SoundParameters::Field GetField() const noexcept { return field; }

    /** The last value the control sent (entry 8) as it came, NaN before the
        first. The sound keeps a float; the control may hold more digits.
        Any thread. */
    double GetLastValueSent() const noexcept { return lastValueSent.load(); }

    /** The text a value of the field shows: "1.2 kHz", "35 ms", "-6.0 dB",
        "Saw", ... Any thread; writes at most size bytes. */
    static void FormatValue (SoundParameters::Field field, double value, char* text, int size) noexcept;

private:
    DemoEngine* engine = nullptr;
    SoundParameters::Field field = SoundParameters::Field::waveform;
    char text[32] {};
    std::atomic<double> lastValueSent { std::numeric_limits<double>::quiet_NaN() };
};
