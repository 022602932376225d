#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

class OxComponent;
class OxCore;
struct MPEAssignment;

/** Per instance: the MPE state (assignments of MPE dimensions to controls and
    the pitch-bend range). So far it holds the defaults and hands the module's
    expression values to the controls, each of which keeps its own copy of its
    assignment; the assignment list and the module messages come with the MPE
    subsystem. */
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

    int GetPitchBendRange() const noexcept { return pitchBendRange; }
    bool IsEnabled() const noexcept { return enabled; }

private:
    OxCore& core;
    juce::CriticalSection lock;
    int pitchBendRange = defaultPitchBendRange;
    bool enabled = true;

    JUCE_DECLARE_NON_COPYABLE (MPEManager)
};
