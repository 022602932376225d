/*
 * Creates the on-screen keyboard, passes keys played on it to the synthesizer and shows received
 * notes on it. Keys cross from the message thread to the audio thread through a ring, where
 * KeyFromScreen moves only the write index and PlayKeysFromScreen only the read index. While the
 * shared control id is negative, theme changes and note display do nothing.
 */
#include "demo-engine/DemoKeyboard.h"

#include "core/module/OxHost.h"
#include "demo-engine/PanelLayout.h"

#include <cstring>

DemoKeyboard::DemoKeyboard() noexcept
{
    std::strncpy (fields.name, PanelLayout::keyboardName, sizeof (fields.name) - 1);
    std::strncpy (fields.displayName, "Keyboard", sizeof (fields.displayName) - 1);
}

bool DemoKeyboard::Build (OxHost& host) noexcept
{
    const int made = host.CreateKeyboard (this, 0);

    if (made < 0)
        return false;

    const auto& box = PanelLayout::keyboardBox;
    host.SetControlSkin (made, PanelLayout::keyboardDarkSkin);
    host.SetControlSize (made, box.width, box.height);
    host.SetControlPosition (made, box.x, box.y);
    host.SetKeyboardNoteRange (made, PanelLayout::keyboardLowestNote, PanelLayout::keyboardHighestNote);
    host.SetKeyboardKeySizes (made, PanelLayout::keyboardKeyWidth, 0.66f, 0.62f);
    host.SetKeyboardVelocity (made, (float) screenVelocity / 127.0f, false);
    // Stored last, so ShowNotes on the audio thread feeds the keyboard only once it is set up.
    id.store (made);
    return true;
}

void DemoKeyboard::ApplyTheme (OxHost& host, const char* themeName) const noexcept
{
    const int made = id.load();

    if (made < 0)
        return;

    const bool light = themeName != nullptr && std::strcmp (themeName, "Light") == 0;
    host.SetControlSkin (made, light ? PanelLayout::keyboardLightSkin : PanelLayout::keyboardDarkSkin);
}

void DemoKeyboard::KeyFromScreen (int note, bool on) noexcept
{
    if (note < 0 || note > 127)
        return;

    const int write = writeIndex.load (std::memory_order_relaxed);
    const int next = (write + 1) % ringSize;

    // One slot stays empty so that equal indices mean an empty ring: at most 255 keys wait, and
    // from write 255 next wraps to 0.
    if (next == readIndex.load (std::memory_order_acquire))
        return;

    ring[(size_t) write] = { (std::uint8_t) (on ? 0x90 : 0x80), (std::uint8_t) note, on ? screenVelocity : (std::uint8_t) 0 };
    // Released after the slot is filled, so the reader's acquire sees the whole message.
    writeIndex.store (next, std::memory_order_release);
}

void DemoKeyboard::PlayKeysFromScreen (DemoSynth& synth) noexcept
{
    int read = readIndex.load (std::memory_order_relaxed);

    while (read != writeIndex.load (std::memory_order_acquire))
    {
        synth.HandleMidi (ring[(size_t) read].data(), 3);
        read = (read + 1) % ringSize;
        // Frees the slot only after the synth has taken its bytes.
        readIndex.store (read, std::memory_order_release);
    }
}

void DemoKeyboard::ShowNotes (OxHost& host, juce::MidiBuffer* midi) const noexcept
{
    const int made = id.load();

    if (made >= 0 && midi != nullptr && ! midi->isEmpty())
        host.FeedKeyboardMidi (made, midi);
}
