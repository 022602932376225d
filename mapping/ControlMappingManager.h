#pragma once

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_data_structures/juce_data_structures.h>
#include <juce_gui_basics/juce_gui_basics.h>

class OxComponent;
class OxCore;

/** One binding of a control (by name) to a MIDI message or a computer key,
    copied by value. Global mappings belong to the instance and stay across
    presets; the others belong to the preset. */
struct ControlMapping
{
    enum Type { controller = 0, note = 1, key = 2 };

    juce::String controlName;
    bool global = false;
    int type = controller;
    int channel = 0;            // 0 any, else 1 to 16
    int number = 0;             // controller or note number 0 to 127, or the key code
    double minimum = 0.0;       // the control's normalised range the message spans
    double maximum = 1.0;

    bool operator== (const ControlMapping& other) const;
};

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

    /** Appends a mapping to the list. Message thread. */
    void AddMapping (const ControlMapping& mapping);

    /** A copy of the list. Message thread. */
    juce::Array<ControlMapping> GetMappings() const;

    enum MappingFilter { presetMappingsOnly = 0, globalMappingsOnly = 1, allMappings = 2 };

    /** Appends to a preset's empty "mappings" child one child "c_" + index
        (the mapping's position in the list, so preset files may show gaps)
        per mapping that passes the filter, with "control", "global", "type",
        "channel", "number", "min" and "max". Message thread. */
    void WriteMappings (juce::ValueTree& tree, int filter);

    /** With removePresetMappings first removes the preset mappings in force;
        then adds a mapping for every "c_" child. The tree may come from a
        file: a child without a control name, with a value out of range or
        not a number is logged and skipped, and at most maxMappings are kept.
        Message thread. */
    void ReadMappings (const juce::ValueTree& tree, bool removePresetMappings);

    /** Deletes every mapping that is not global (the preset code passes
        true). Message thread. */
    void RemovePresetMappings (bool flag);

    static constexpr int maxMappings = 4096;

    /** The listener for computer-key mappings, which the plug-in editor adds
        to itself while it is open. So far it lets every key pass. Message thread. */
    juce::KeyListener* GetKeyListener() noexcept { return this; }

    /** On while MIDI learn is active. */
    std::atomic<bool> learning { false };

    /** Switches MIDI learn on or off. */
    void SetLearning (bool on) noexcept { learning = on; }
    bool IsLearning() const noexcept { return learning.load(); }

    /** Message thread: makes the control the one the next MIDI message or
        key is learned for. True when the control took part (the press that
        armed it is then not used otherwise). So far no control takes part:
        false. */
    bool ArmLearnForControl (OxComponent* control, bool learnOnce);

    /** Message thread, while a learnable control paints itself during MIDI
        learn: the learn overlay over the control. So far nothing is drawn. */
    void PaintLearnOverlay (juce::Graphics& g, OxComponent* control);

    /** Message thread: a control asked for its control menu at a position in
        screen coordinates. So far the request only reaches onControlMenuRequest
        (when set); the menu comes with the MIDI-learn subsystem. */
    void ShowControlMenu (OxComponent& control, juce::Point<int> screenPosition);
    std::function<void (OxComponent& control, juce::Point<int> screenPosition)> onControlMenuRequest;

private:
    bool keyPressed (const juce::KeyPress& key, juce::Component* origin) override;

    OxCore& core;
    mutable juce::CriticalSection mappingLock;
    juce::Array<ControlMapping> mappings;   // under mappingLock

    JUCE_DECLARE_NON_COPYABLE (ControlMappingManager)
};
