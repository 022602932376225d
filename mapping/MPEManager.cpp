/*
 * Routes MPE expression values to the controls that have an assignment and keeps that set-up as
 * preset state. ApplyNoteExpression visits the container's controls, compares each assignment's
 * dimension and passes on the value bent by ShapeExpression. WriteState and ReadState turn the
 * same assignments into a tree and back, matching controls by name, and ReadState starts with
 * ClearAll so that nothing of the earlier state remains. The lock keeps assignments from being
 * replaced or removed during an expression visit, while the pitch-bend settings are atomics that
 * need no lock.
 */
#include "mapping/MPEManager.h"

#include "core/container/OxContainer.h"
#include "core/formats/VarConversion.h"
#include "core/OxCore.h"
#include "mapping/MPEAssignment.h"
#include "widgets/OxComponent.h"

#include <cmath>

namespace
{
// The dimension that clears a channel on every assigned control.
constexpr int resetDimension = 3;
} // namespace

MPEManager::MPEManager (OxCore& c)
    : core (c)
{
}

// Chooses the input first, then bends it with a power function. With curve 1 the exponent is 1 /
// (1 + 1) = 0.5, so 0.25 becomes 0.5; with curve -1 it is 1 - (-1) = 2, so 0.25 becomes 0.0625.
// Inputs of 0, 1 and -1 keep their value whatever the curve.
double MPEManager::ShapeExpression (const MPEAssignment& assignment, double value, double bipolarValue) noexcept
{
    auto x = assignment.polarity == 1 && assignment.relativeMode == 0 ? bipolarValue : value;
    const auto curve = (double) assignment.curve;

    // A curve of 0 would give exponent 1 and change nothing, so the power call is skipped for
    // linear assignments.
    if (curve != 0.0 && x != 0.0)
    {
        // The exponent is positive in both cases, and the divisor is above 1 whenever the division
        // is used.
        const auto exponent = curve > 0.0 ? 1.0 / (curve + 1.0) : 1.0 - curve;
        // std::pow gives NaN for a negative base with a fractional exponent, so the magnitude is
        // bent and the sign put back: -0.25 with curve 1 becomes -0.5.
        x = x > 0.0 ? std::pow (x, exponent) : -std::pow (-x, exponent);
    }

    return x;
}

void MPEManager::ApplyNoteExpression (int dimension, int channel, double value, double bipolarValue, bool force)
{
    // Held for the whole visit, because the assignment pointers read below must stay valid until
    // each control has taken its value; ClearAll and ReadState change assignments under the same
    // lock.
    const juce::ScopedLock sl (lock);

    auto* container = core.GetContainer();

    if (container == nullptr)
        return;

    // The registry is read without its lock (no control is deleted while it
    // is visited), so a panel save on another thread does not hold this up.
    container->ForEachControl ([&] (OxComponent& control)
    {
        const auto* assignment = control.GetMPEAssignment();

        if (assignment == nullptr)
            return;

        // Tested before the dimension match, so the reset reaches controls of every dimension. The
        // value, bipolarValue and force arguments play no part in it.
        if (dimension == resetDimension)
            control.ApplyMPEValue (channel, 0.0, false, true);
        else if (assignment->dimension == dimension)
            control.ApplyMPEValue (channel, ShapeExpression (*assignment, value, bipolarValue), force, false);
    });
}

void MPEManager::PaintMpeOverlay (juce::Graphics&, OxComponent*)
{
    // The overlay comes with the MPE subsystem.
}

//==============================================================================
void MPEManager::WriteState (juce::ValueTree& tree)
{
    tree.setProperty ("pitchBendRange", pitchBendRange.load(), nullptr);
    tree.setProperty ("usesPitchBend", enabled.load(), nullptr);

    juce::ValueTree controls ("controls");
    // A ValueTree is a handle to shared data, so entries added to "controls" after this line still
    // land in the tree. The child exists even when there is no container.
    tree.appendChild (controls, nullptr);

    auto* container = core.GetContainer();

    if (container == nullptr)
        return;

    int index = 0;

    container->ForEachControl ([&] (OxComponent& control)
    {
        const auto* assignment = control.GetMPEAssignment();

        // ReadState finds controls by name, so an entry for a nameless control could not be
        // matched again.
        if (assignment == nullptr || control.GetName().isEmpty())
            return;

        // The index advances only for entries that are written, so the names run a_0, a_1 and so
        // on without gaps. ReadState goes by the "control" property and not by these names.
        juce::ValueTree entry ("a_" + juce::String (index++));
        entry.setProperty ("control", control.GetName(), nullptr);
        entry.setProperty ("dimension", assignment->dimension, nullptr);
        entry.setProperty ("relativeMode", assignment->relativeMode, nullptr);
        entry.setProperty ("min", assignment->minimum, nullptr);
        entry.setProperty ("max", assignment->maximum, nullptr);
        entry.setProperty ("amount", assignment->amount, nullptr);
        entry.setProperty ("polarity", assignment->polarity, nullptr);
        entry.setProperty ("curve", (double) assignment->curve, nullptr);
        controls.appendChild (entry, nullptr);
    });
}

namespace
{
/** An assignment from an entry of a file; false when a value is not a finite number. */
bool readAssignment (const juce::ValueTree& entry, MPEAssignment& assignment)
{
    // The numeric properties that WriteState stores. A new one has to be added here as well, or
    // its value is converted without the finite-number check.
    static const char* const keys[] = { "dimension", "relativeMode", "min", "max", "amount", "polarity", "curve" };

    for (auto* key : keys)
        if (entry.hasProperty (key) && ! VarConversion::IsFiniteNumber (entry.getProperty (key)))
            return false;

    const auto number = [&entry] (const char* key, double fallback)
    {
        return entry.hasProperty (key) ? (double) entry.getProperty (key) : fallback;
    };

    const auto whole = [&number] (const char* key, int fallback, int low, int high)
    {
        // Limited while still a double, because converting a double outside the int range is
        // undefined. A dimension of 20 becomes 15, and 2.7 is cut to 2.
        return (int) juce::jlimit ((double) low, (double) high, number (key, fallback));
    };

    assignment.dimension = whole ("dimension", 0, 0, 15);
    assignment.relativeMode = whole ("relativeMode", 0, 0, 1);
    assignment.minimum = number ("min", 0.0);
    assignment.maximum = number ("max", 1.0);
    assignment.amount = number ("amount", 1.0);
    assignment.polarity = whole ("polarity", 0, 0, 1);
    // The limits keep the exponent in ShapeExpression between 1/101 and 101.
    assignment.curve = (float) juce::jlimit (-100.0, 100.0, number ("curve", 0.0));
    return true;
}
} // namespace

void MPEManager::ReadState (const juce::ValueTree& tree)
{
    // Comes first so that controls the tree does not mention end up without an assignment.
    ClearAll (false);

    const auto range = tree.getProperty ("pitchBendRange", defaultPitchBendRange);
    // Limited before the cast: 200 becomes 96 and 0 becomes 1. A value that is not a finite number
    // gives the default of 48.
    pitchBendRange = VarConversion::IsFiniteNumber (range) ? (int) juce::jlimit (1.0, (double) maxPitchBendRange, (double) range)
                                            : defaultPitchBendRange;
    enabled = (bool) tree.getProperty ("usesPitchBend", true);

    auto* container = core.GetContainer();

    if (container == nullptr)
        return;

    const auto controls = tree.getChildWithName ("controls");

    // Without a "controls" child this is an invalid tree with no children, and the loop does not
    // run.
    for (const auto& entry : controls)
    {
        const auto name = entry.getProperty ("control").toString();
        auto control = name.isNotEmpty() ? container->FindControlByName (name) : nullptr;
        // Created anew for each entry, so nothing carries over from the one before.
        MPEAssignment assignment;

        if (control == nullptr || ! readAssignment (entry, assignment))
        {
            juce::Logger::writeToLog ("MPE assignment skipped: " + (name.isEmpty() ? juce::String ("(no control name)") : "'" + name + "'"));
            continue;
        }

        // The module's process call reads the controls' assignments under this lock.
        const juce::ScopedLock sl (lock);
        // The pointer is to a local of this iteration and is valid only during the call. The lock
        // is taken per entry, so an expression call can run between two entries.
        control->SetMPEAssignment (&assignment);
    }
}

void MPEManager::ClearAll (bool withUndo)
{
    juce::ignoreUnused (withUndo);

    if (auto* container = core.GetContainer())
    {
        const juce::ScopedLock sl (lock);

        container->ForEachControl ([] (OxComponent& control)
        {
            if (control.GetMPEAssignment() != nullptr)
                control.SetMPEAssignment (nullptr);
        });
    }

    // Both settings go back to their defaults even when there is no container to clear.
    pitchBendRange = defaultPitchBendRange;
    enabled = true;
}

// Counts nameless controls too, so the result can be higher than the number of entries WriteState
// makes.
int MPEManager::GetNumAssignments()
{
    int count = 0;

    if (auto* container = core.GetContainer())
        container->ForEachControl ([&count] (OxComponent& control) { count += control.GetMPEAssignment() != nullptr ? 1 : 0; });

    return count;
}
