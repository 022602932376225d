#pragma once

#include "core/module/ModuleInterface.h"
#include "demo-engine/DemoSynth.h"

#include <array>
#include <atomic>
#include <cstdint>

class OxHost;

/** The demo panel's on-screen keyboard: the control object behind it, the
    keys played on screen on their way to the synthesizer, and the notes the
    engine receives shown on the keys.

    Keys played on screen arrive as module messages on the message thread;
    they wait in a fixed ring (single writer, single reader, no locks and no
    heap work) until the next block plays them. Made and owned by the engine,
    it outlives the control.
*/
class DemoKeyboard final : public ModuleControl
{
public:
    DemoKeyboard() noexcept;

    /** Message thread (the engine's initialise): creates the keyboard under
        the panel's sections. False when the host made none. */
    bool Build (OxHost& host) noexcept;

    /** Message thread (the engine's shut-down): forgets the control id. */
    void Forget() noexcept { id.store (-1); }

    /** Message thread: the keyboard's skin for the theme ("Light", else dark). */
    void ApplyTheme (OxHost& host, const char* themeName) const noexcept;

    /** Message thread: a key played (on) or released on screen; a key that
        does not fit the ring is dropped. */
    void KeyFromScreen (int note, bool on) noexcept;

    /** Audio thread: plays the keys waiting from the screen. */
    void PlayKeysFromScreen (DemoSynth& synth) noexcept;

    /** Audio thread: the block's notes shown on the keys. */
    void ShowNotes (OxHost& host, juce::MidiBuffer* midi) const noexcept;

    int GetId() const noexcept { return id.load(); }

    /** The velocity of a key played on screen (the message carries none). */
    static constexpr std::uint8_t screenVelocity = 100;

private:
    static constexpr int ringSize = 256;
    std::array<std::array<std::uint8_t, 3>, ringSize> ring {};
    std::atomic<int> writeIndex { 0 }, readIndex { 0 };
    std::atomic<int> id { -1 };
};
