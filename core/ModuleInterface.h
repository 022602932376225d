#pragma once

// The binary interface between the framework and a sound-engine module.
//
// Both sides are built from this header by the same compiler. Objects are
// called through their virtual tables by position, so the order of the
// virtual operations below must never change. No interface here has a
// virtual destructor: g++ would give it two table slots where the module
// contract expects one.

#include <juce_audio_basics/juce_audio_basics.h>

/** The module's own object for one control (made and owned by the module). */
struct ModuleControl;

/** The module object returned by the engine library's "GetModule". */
class OxModule
{
public:
    virtual void Reserved0() = 0;                                         // 0: not called
    virtual void Initialise() = 0;                                        // 1
    virtual void ShutDown() = 0;                                          // 2
    virtual void* Message (ModuleControl* control, int code, double value,
                           int a, int b, int c, void* data) = 0;          // 3
    virtual const char* GetControlText (ModuleControl* control) = 0;      // 4
    virtual const void* SaveState (int* size) = 0;                        // 5
    virtual void RestoreState (const void* data, int size) = 0;           // 6
    virtual void Reserved7() = 0;                                         // 7: not called
    virtual void Reserved8() = 0;                                         // 8: not called
    virtual void ApplyUndo (const char* name, double value, const void* data) = 0; // 9
    virtual void ControlValueText (ModuleControl* control, double value, const char* text) = 0; // 10
    virtual void Process (int numSamples, juce::MidiBuffer* midi, int oversampling) = 0; // 11
    virtual void Reserved12() = 0;                                        // 12: not called
    virtual void* CreateCable (int cableType) = 0;                        // 13
    virtual void DestroyCable (void* cable) = 0;                          // 14
    virtual void SetSampleRate (double sampleRate) = 0;                   // 15
    virtual void JacksConnected (ModuleControl* jack, ModuleControl* otherJack) = 0; // 16
    virtual void JackDisconnected (ModuleControl* jack) = 0;              // 17
    virtual void TimerTick (int timerId) = 0;                             // 18
    virtual void SetHostFeatureLevel (int level) = 0;                     // 19

protected:
    ~OxModule() = default;
};

/** Message codes of OxModule::Message used by the core. */
namespace ModuleMessage
{
    constexpr int prepareToPlay = 43; // also the MIDI panic
}
