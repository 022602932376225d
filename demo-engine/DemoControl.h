#pragma once

#include "core/module/ModuleInterface.h"
#include "demo-engine/SoundParameters.h"

#include <atomic>
#include <cstddef>
#include <limits>

class DemoEngine;

namespace DemoControlRoom
{
/** Where a label writes its text into its control object, and the room the
    demo engine keeps for it there. */
constexpr std::size_t textFieldOffset = 1520;
constexpr std::size_t textFieldSize = 256;

/** The bytes right after the module control's fields up to the end of that
    room (at least one). */
constexpr std::size_t textAreaSize = sizeof (ModuleControl) < textFieldOffset + textFieldSize
                                         ? textFieldOffset + textFieldSize - sizeof (ModuleControl)
                                         : 1;
} // namespace DemoControlRoom

/** The module's object for one panel control: it names the control, gives
    the text of its value and takes the values the control sends. What a
    value does depends on the control's role: a knob, slider, switch, toggle
    or number editor stands for one value of the engine's sound, a radio
    toggle for one choice of a value, a button for an action (panic, octave
    step, the question that resets the patch); a label stands for nothing
    and only shows text.

    The framework calls it by table position (ModuleInterface.h): entries 5
    (value text, message thread), 6 (current value, any thread) and 8 (a new
    value: the user, automation, a restored panel; any thread, lock-free).
    A label writes its text into the object at textFieldOffset (on the
    message thread); the object keeps that room free for it. It is a
    label's object (ModuleLabelControl) whatever its role, so one kind of
    object serves every control of the panel. Made and owned
    by the engine's panel, it outlives the control. */
class DemoControl final : public ModuleLabelControl
{
public:
    enum class Role
    {
        value,        // one value of the sound (field)
        option,       // radio toggle: on sets field to option
        panic,        // button: every voice off at once
        octaveDown,   // buttons: one octave down or up per press
        octaveUp,
        initPatch,    // button: asks whether to reset the sound to its initial values
        text          // label: shows text, stands for no value
    };

    /** Where a label writes its text into the object, and the room kept for it. */
    static constexpr std::size_t textFieldOffset = DemoControlRoom::textFieldOffset;
    static constexpr std::size_t textFieldSize = DemoControlRoom::textFieldSize;

    DemoControl() = default;
    ~DemoControl() = default;

    /** Message thread, before the control is created: what the control
        stands for and its name and display name (written into the fields
        the framework reads). */
    void Bind (DemoEngine& engine, Role role, SoundParameters::Field field, int option,
               const char* name, const char* displayName) noexcept;

    /** Entry 5: the text of the current value; the framework's arguments
        carry nothing. The text stays the control's until its next text.
        Message thread. */
    const char* GetValueText (void* reserved, double value) override;

    /** Entry 6: the current value (a button: 1 while pressed, a radio
        toggle: 1 while its choice holds). Any thread. */
    double GetValue() override;

    /** Entry 8: a new value (the flags are not used). A value control keeps
        it inside its range; a radio toggle acts when it is switched on, a
        button at each press (0.5 or more). Any thread, lock-free. */
    void SetValue (double value, bool a, bool b, bool c) override;

    /** The text of the current value (entry 5 and the module's entry 4).
        Message thread. */
    const char* GetCurrentText();

    /** Writes the text of the current value into text (at most size bytes).
        Any thread; touches nothing of the object. */
    void FormatCurrentText (char* text, int size) const noexcept;

    Role GetRole() const noexcept { return role; }
    SoundParameters::Field GetField() const noexcept { return field; }
    int GetOption() const noexcept { return option; }
    const char* GetDisplayName() const noexcept { return fields.displayName; }

    /** The text a label last wrote into the object (empty before the
        first), at most textFieldSize - 1 bytes. Message thread. */
    void ReadTextField (char* text, int size) const noexcept;

    /** The last value the control sent (entry 8) as it came, NaN before the
        first. The sound keeps a float; the control may hold more digits.
        Any thread. */
    double GetLastValueSent() const noexcept { return lastValueSent.load(); }

    /** The text a value of the field shows: "1.2 kHz", "35 ms", "-6.0 dB",
        "Saw", "+1 oct", "Mono", "Band-Pass", ... Any thread; writes at most
        size bytes. */
    static void FormatValue (SoundParameters::Field field, double value, char* text, int size) noexcept;

private:
    // Directly after the base, so that the bytes a label writes at
    // textFieldOffset fall here and never onto the members below.
    char textArea[DemoControlRoom::textAreaSize] {};

    DemoEngine* engine = nullptr;
    Role role = Role::value;
    SoundParameters::Field field = SoundParameters::Field::waveform;
    int option = 0;
    char text[64] {};
    std::atomic<double> lastValueSent { std::numeric_limits<double>::quiet_NaN() };
    std::atomic<bool> pressed { false };
};

static_assert (sizeof (DemoControl) >= DemoControl::textFieldOffset + DemoControl::textFieldSize,
               "a label's text field lies inside the control object");
