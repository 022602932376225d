#pragma once

#include "core/module/ModuleInterface.h"
#include "widgets/OxComponent.h"

#include <atomic>
#include <functional>
#include <vector>

namespace halden::test
{
/** A module control object made in the test, recording what the framework
    calls on it. It serves controls of every kind but the canvas (a label's
    object has the most entries). Calls may come from any thread. */
class RecordingModuleControl : public ModuleLabelControl
{
public:
    explicit RecordingModuleControl (const char* controlName = "ctl", const char* shownName = "Control");
    ~RecordingModuleControl();

    struct Call
    {
        int entry;
        int x, y, modifiers;
        double value;
        bool flags[3] {}; // entry 8: its three bool arguments, in order
        int code = 0;               // entry 50: the event code (x, y, modifiers hold a, b, c)
        const void* data = nullptr; // entry 50: the pointer
    };

    const char* GetValueText (void*, double value) override;
    double GetValue() override { return moduleValue; }
    void SetValue (double value, bool, bool, bool) override;
    void MouseMove (int x, int y, int modifiers) override      { record ({ 35, x, y, modifiers, 0.0 }); }
    void MouseExit (int modifiers) override                    { record ({ 36, 0, 0, modifiers, 0.0 }); }
    void MouseDown (int x, int y, int modifiers) override      { record ({ 37, x, y, modifiers, 0.0 }); }
    void MouseUp (int x, int y, int modifiers) override        { record ({ 38, x, y, modifiers, 0.0 }); }
    void PopupDown (int x, int y, int modifiers) override      { record ({ 39, x, y, modifiers, 0.0 }); }
    void PopupUp (int x, int y, int modifiers) override        { record ({ 40, x, y, modifiers, 0.0 }); }
    void MouseDoubleClick (int x, int y, int modifiers) override { record ({ 41, x, y, modifiers, 0.0 }); }
    void MpeAssigned (bool assigned) override                  { record ({ 46, 0, 0, 0, assigned ? 1.0 : 0.0 }); }
    void ControlEvent (int code, double value, int a, int b, int c, void* data) override
    {
        record ({ 50, a, b, c, value, {}, code, data });
    }

    /** The entries called, in order. */
    std::vector<int> Entries() const;
    std::vector<Call> Calls() const;
    void Clear();

    std::atomic<int> setValueCount { 0 };
    std::atomic<double> lastSetValue { 0.0 };
    double moduleValue = 0.0;
    double mpeValues[16] {};

private:
    void record (Call call);

    mutable juce::CriticalSection lock;
    std::vector<Call> calls;
    juce::String valueText;
};

//==============================================================================
/** A control with a plain value, as the value widgets have: it saves its
    value under its name, and counts how SetValue reached it. */
class TestControl : public juce::Component,
                    public OxComponent
{
public:
    explicit TestControl (OxCore* owner, bool savesState = true);
    ~TestControl() override;

    bool SavesState() override { return savesState; }
    void SaveState (juce::ValueTree& state) override;
    void RestoreState (const juce::ValueTree& state) override;
    void SetValue (double value, bool updateDisplay, bool notifyModule, bool notifyListeners) override;
    double GetValue() override { return value.load(); }
    double GetNormalizedValue() override { return value.load(); }
    void SetDoubleProperty (double v, const juce::String& propertyName, bool updateDisplay, bool flag) override;
    juce::String GetSkinType() override { return "knob"; }
    void paint (juce::Graphics&) override { ++paintCount; }

    /** Runs inside RestoreState (to observe what happened around it). */
    std::function<void (const juce::ValueTree&)> onRestore;

    std::atomic<double> value { 0.0 };
    std::atomic<double> displayedValue { 0.0 };  // last value set with updateDisplay
    std::atomic<int> displayUpdates { 0 };        // SetValue calls with updateDisplay
    std::atomic<int> moduleNotifications { 0 };   // SetValue calls with notifyModule
    std::atomic<int> messageThreadCalls { 0 };
    std::atomic<bool> lastValueFromModule { false }; // the module mark seen by the last SetValue
    std::atomic<double> lastProperty { 0.0 };
    juce::String lastPropertyName;
    int paintCount = 0;
    bool savesState = true;

    /** Set by the destructor of every TestControl (in a process-wide list). */
    static bool WasDeleted (const void* control);
};
} // namespace halden::test
