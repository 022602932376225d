#pragma once

#include <juce_data_structures/juce_data_structures.h>
#include <juce_gui_basics/juce_gui_basics.h>

class OxComponent;
class OxCore;
struct MPEAssignment;

/** Per instance: the MPE state (assignments of MPE dimensions to controls and
    the pitch-bend range). Each control keeps its own copy of its assignment;
    this manager hands the module's expression values to them and writes and
    reads the whole state as a preset's "mpe" child. The module messages and
    the assignment editor come with the MPE subsystem. */
class MPEManager
{
public:
    static constexpr int defaultPitchBendRange = 48;

    explicit MPEManager (OxCore& core);

    /** Any thread (the module's process call included): one channel's MPE
        expression value from the module, given to every control whose MPE
        assignment has that dimension; dimension 3 sets the channel of every
        assigned control back to 0. Takes the manager's lock (only calls of
        this function take it) and reads the container's registry without
        waiting. */
    void ApplyNoteExpression (int dimension, int channel, double value, double bipolarValue, bool force);

    /** The value an assignment takes from an expression: the bipolar value
        for a bipolar absolute assignment, then bent by its curve. */
    static double ShapeExpression (const MPEAssignment& assignment, double value, double bipolarValue) noexcept;

    /** Message thread, while a control with an MPE assignment paints itself:
        the MPE overlay over the control. So far nothing is drawn. */
    void PaintMpeOverlay (juce::Graphics& g, OxComponent* control);

    /** Message thread: writes the state into a preset's empty "mpe" child:
        "pitchBendRange" (int), "usesPitchBend" (bool) and a child "controls"
        with one child "a_" + index per assigned control, holding "control"
        (the control's name), "dimension", "relativeMode", "min", "max",
        "amount", "polarity" and "curve". */
    void WriteState (juce::ValueTree& tree);

    /** Message thread: replaces the assignments and the pitch-bend settings
        from an "mpe" tree. The tree may come from a file: an entry naming no
        control of the panel, or with a value that is not a finite number, is
        logged and skipped; the range is limited to 1..96. */
    void ReadState (const juce::ValueTree& tree);

    /** Message thread: removes every assignment and sets the pitch-bend range
        back to 48 and its use on. The preset code passes withUndo false;
        assignments are not undoable yet, so no undo step is ever made. */
    void ClearAll (bool withUndo);

    /** Number of controls with an assignment. Message thread. */
    int GetNumAssignments();

    int GetPitchBendRange() const noexcept { return pitchBendRange; }
    bool IsEnabled() const noexcept { return enabled; }

    static constexpr int maxPitchBendRange = 96;

private:
    OxCore& core;
    juce::CriticalSection lock;
    std::atomic<int> pitchBendRange { defaultPitchBendRange };
    std::atomic<bool> enabled { true };   // "usesPitchBend"

    JUCE_DECLARE_NON_COPYABLE (MPEManager)
};
