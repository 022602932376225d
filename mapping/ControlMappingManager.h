#pragma once

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_gui_basics/juce_gui_basics.h>

class OxComponent;
class OxCore;

/** Per instance: binds controls to MIDI messages and computer keys.

    So far it passes every event through; learning and mappings come with the
    MIDI-learn subsystem.
*/
class ControlMappingManager : private juce::KeyListener
{
public:
    explicit ControlMappingManager (OxCore& core);

    /** Audio thread, for every incoming event of a block, as its raw bytes
        (no juce::MidiMessage is made, which a long SysEx message would put on
        the heap). True when the event must be removed from the block
        (learned events and mapped notes). Lock-free. */
    bool HandleIncomingMidi (const juce::uint8* data, int numBytes);

    /** The same for a whole message. */
    bool HandleIncomingMidi (const juce::MidiMessage& message);

    /** Empties the mapping list under the mapping lock (the audio thread
        reads the list). Message thread. */
    void ClearMappings();

    /** The listener for computer-key mappings, which the plug-in editor adds
        to itself while it is open. So far it lets every key pass. Message thread. */
    juce::KeyListener* GetKeyListener() noexcept { return this; }

    /** On while MIDI learn is active. */
    std::atomic<bool> learning { false };

    /** Message thread: makes the control the one the next MIDI message or
        key is learned for. True when the control took part (the press that
        armed it is then not used otherwise). So far no control takes part:
        false. */
    bool ArmLearnForControl (OxComponent* control, bool learnOnce);

    /** Message thread, while a learnable control paints itself during MIDI
        learn: the learn overlay over the control. So far nothing is drawn. */
    void PaintLearnOverlay (juce::Graphics& g, OxComponent* control);

    /** Message thread: a control asked for its control menu at a position in
        screen coordinates. So far the request is only counted and the control
        remembered by id; the menu comes with the MIDI-learn subsystem. */
    void ShowControlMenu (OxComponent& control, juce::Point<int> screenPosition);
    int GetControlMenuRequestCount() const noexcept { return controlMenuRequests; }
    int GetLastControlMenuControlId() const noexcept { return lastControlMenuControlId; }

private:
    bool keyPressed (const juce::KeyPress& key, juce::Component* origin) override;

    OxCore& core;
    juce::CriticalSection mappingLock;
    int controlMenuRequests = 0;
    int lastControlMenuControlId = -1;

    JUCE_DECLARE_NON_COPYABLE (ControlMappingManager)
};
