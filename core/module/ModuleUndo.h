#pragma once

#include <juce_data_structures/juce_data_structures.h>

class OxCore;

/** An undo step the module recorded (host entries 8 and 9).

    It keeps the module's own before and after data, a value or a copy of a
    data block each, and hands them back to the module's undo operation
    (module entry 9) with the step's name when the user undoes or redoes. The
    step is already in effect when it is recorded, so the first perform does
    nothing. The framework does not know the blocks' sizes beyond the copies
    it makes: the module must know the size of its own blocks.

    Message thread: made by the host entries, performed and undone by the
    editor's undo manager.
*/
class ModuleUndo : public juce::UndoableAction
{
public:
    /** A null data pointer records a null block; otherwise length bytes are
        copied (a negative length counts as 0). */
    ModuleUndo (OxCore* core, const juce::String& name,
                double beforeValue, const void* beforeData, int beforeLength,
                double afterValue, const void* afterData, int afterLength);

    /** The first call only clears the skip flag; later calls, with a module
        loaded, give the module the name, the after value and the after data.
        True in every case. */
    bool perform() override;

    /** With a module loaded, gives the module the name, the before value and
        the before data. True in every case. */
    bool undo() override;

    int getSizeInUnits() override { return sizeInUnits; }

    /** Steps never merge. */
    juce::UndoableAction* createCoalescedAction (juce::UndoableAction*) override { return nullptr; }

    static constexpr int sizeInUnits = 416;

    const juce::String& GetName() const noexcept { return name; }

private:
    static juce::HeapBlock<char> copyBlock (const void* data, int length);
    void applyToModule (double value, const juce::HeapBlock<char>& data) const;

    OxCore* core;
    double beforeValue;
    juce::HeapBlock<char> beforeData; // null when the module gave none
    double afterValue;
    juce::HeapBlock<char> afterData;
    juce::String name;
    bool skipNextPerform = true;

    JUCE_DECLARE_NON_COPYABLE (ModuleUndo)
};
