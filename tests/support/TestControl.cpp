/*
 * Two recording doubles for the two sides of a control. RecordingModuleControl logs module calls
 * as numbered entries under a lock, while TestControl acts as the widget, keeps its counts in
 * atomics and passes values on to its module control. A locked process-wide set remembers the
 * addresses of destroyed TestControls.
 */
#include "support/TestControl.h"

#include <set>

namespace halden::test
{
RecordingModuleControl::RecordingModuleControl (const char* controlName, const char* shownName)
{
    juce::String (controlName).copyToUTF8 (fields.name, sizeof (fields.name));
    juce::String (shownName).copyToUTF8 (fields.displayName, sizeof (fields.displayName));
    fields.mpeValues = mpeValues;
}

RecordingModuleControl::~RecordingModuleControl() = default;

// Formats with two decimals, so 1.5 gives "1.50 units". The pointer refers to valueText, so the
// next call replaces the text.
const char* RecordingModuleControl::GetValueText (void*, double value)
{
    const juce::ScopedLock sl (lock);
    valueText = juce::String (value, 2) + " units";
    return valueText.toRawUTF8();
}

void RecordingModuleControl::SetValue (double value, bool second, bool third, bool fourth)
{
    lastSetValue = value;
    ++setValueCount;
    record ({ 8, 0, 0, 0, value, { second, third, fourth } });
}

void RecordingModuleControl::record (Call call)
{
    const juce::ScopedLock sl (lock);
    calls.push_back (call);
}

std::vector<int> RecordingModuleControl::Entries() const
{
    const juce::ScopedLock sl (lock);
    std::vector<int> entries;

    for (auto& c : calls)
        entries.push_back (c.entry);

    return entries;
}

std::vector<RecordingModuleControl::Call> RecordingModuleControl::Calls() const
{
    const juce::ScopedLock sl (lock);
    return calls;
}

// Empties the call list only; setValueCount and lastSetValue carry on, so compare counts with an
// earlier reading.
void RecordingModuleControl::Clear()
{
    const juce::ScopedLock sl (lock);
    calls.clear();
}

//==============================================================================
namespace
{
juce::CriticalSection deletedLock;

std::set<const void*>& deletedControls()
{
    static std::set<const void*> set;
    return set;
}
} // namespace

TestControl::TestControl (OxCore* owner, bool saves)
    : OxComponent (owner, this), savesState (saves)
{
    // A new control can be allocated at a destroyed one's address; without this erase WasDeleted
    // would report the live object as deleted.
    const juce::ScopedLock sl (deletedLock);
    deletedControls().erase (this);
}

TestControl::~TestControl()
{
    const juce::ScopedLock sl (deletedLock);
    deletedControls().insert (this);
}

bool TestControl::WasDeleted (const void* control)
{
    const juce::ScopedLock sl (deletedLock);
    return deletedControls().count (control) > 0;
}

void TestControl::SaveState (juce::ValueTree& state)
{
    state.setProperty (juce::Identifier (GetName()), value.load(), nullptr);
}

void TestControl::RestoreState (const juce::ValueTree& state)
{
    // Runs before the value is applied, so the callback still sees the old one.
    if (onRestore)
        onRestore (state);

    const juce::Identifier key (GetName());

    if (state.hasProperty (key))
        SetValue ((double) state[key], true, true, false);
}

void TestControl::SetValue (double v, bool updateDisplay, bool notifyModule, bool)
{
    if (IsMessageThread())
        ++messageThreadCalls;

    value = v;
    lastValueFromModule = valueFromModule.load();

    if (updateDisplay)
    {
        displayedValue = v;
        ++displayUpdates;
    }

    if (notifyModule)
    {
        ++moduleNotifications;

        // With a RecordingModuleControl attached, SetValue (0.5, true, true, false) logs entry 8
        // with value 0.5 and flags false, true, false.
        if (auto* control = GetModuleControl())
            control->SetValue (v, false, true, false);
    }
}

void TestControl::SetDoubleProperty (double v, const juce::String& propertyName, bool, bool)
{
    lastProperty = v;

    // A juce::String can't be written from several threads at once, so calls from other threads
    // update only the atomic lastProperty.
    if (IsMessageThread())
        lastPropertyName = propertyName;
}
} // namespace halden::test
