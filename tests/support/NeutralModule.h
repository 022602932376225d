/*
 * Gives tests a concrete OxModule to derive from, so that a test class spells out just the entries
 * it cares about. The object holds no state of its own, and entries that return a pointer return
 * null.
 */
#pragma once

#include "core/module/ModuleInterface.h"

namespace halden::test
{
/** A module object made in the test whose every entry does nothing; tests
    override the entries they watch. */
class NeutralModule : public OxModule
{
public:
    void Reserved0() override {}
    void Initialise() override {}
    void ShutDown() override {}
    void* Message (ModuleControl*, int, double, int, int, int, void*) override { return nullptr; }
    const char* GetControlText (ModuleControl*) override { return nullptr; }
    // Reports a length of zero along with the null pointer, so that a caller reading size
    // afterwards does not see an unset value. size itself may be null.
    const void* SaveState (int* size) override { if (size != nullptr) *size = 0; return nullptr; }
    void RestoreState (const void*, int) override {}
    void Reserved7() override {}
    void Reserved8() override {}
    void ApplyUndo (const char*, double, const void*) override {}
    void ControlValueText (ModuleControl*, double, const char*) override {}
    void Process (int, juce::MidiBuffer*, int) override {}
    void Reserved12() override {}
    void* CreateCable (int) override { return nullptr; }
    void DestroyCable (void*) override {}
    void SetSampleRate (double) override {}
    void JacksConnected (ModuleControl*, ModuleControl*) override {}
    void JackDisconnected (ModuleControl*) override {}
    void TimerTick (int) override {}
    void SetHostFeatureLevel (int) override {}
};
} // namespace halden::test
