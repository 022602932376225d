// OxContainer: the automation parameters published to the host.
//
// The processor's parameter n always belongs to automation index n. A module
// loaded at start-up publishes its automatable controls' own parameters in
// index order, with unnamed placeholders in the gaps; without a module at
// start-up a pool of 512 unbound parameters is published instead. Once
// parameters are published, every later load binds them again by index to
// the new controls (the pool the first time, the same parameters after a
// reload), so host automation keeps reaching the module.

#include "core/container/OxContainer.h"

#include "core/AutoParameter.h"
#include "core/ProcessKind.h"

#include <algorithm>
#include <cmath>

namespace
{
struct IndexedControl
{
    int index;
    OxComponent* control;
};

// Hands the published parameter over to the control: it takes the names of
// the control's own parameter, which is deleted, and the control's value.
void bindPublishedParameter (AutoParameter& published, OxComponent& control)
{
    auto* own = control.GetParameter();

    if (own == &published)
    {
        published.BindTo (&control);
        return;
    }

    // A control bound to this parameter by an earlier load gives it up.
    if (auto* previous = published.GetControl())
        if (previous != &control && previous->GetParameter() == &published)
            previous->ReleaseParameter();

    published.SetName (own != nullptr ? own->GetStoredName() : control.GetDisplayName());
    published.SetDisplayName (own != nullptr ? own->GetDisplayName() : control.GetDisplayName());
    published.StoreValue ((float) control.GetNormalizedValue());
    published.BindTo (&control);

    // The parameter the control held no longer refers to it (SetParameter
    // deletes it when it was the control's own).
    if (own != nullptr && own->GetControl() == &control)
        own->BindTo (nullptr);

    control.SetParameter (&published);
}
} // namespace

void OxContainer::CreateAutomationParameters (juce::AudioProcessor& processor)
{
    if (! pool.isEmpty())
        return;

    for (int i = 0; i < poolSize; ++i)
    {
        auto* parameter = new AutoParameter ({}, {});
        pool.add (parameter);
        processor.addParameter (parameter);
    }
}

void OxContainer::BindAutomationParameters (juce::AudioProcessor& processor)
{
    if (IsStandaloneProgram())
        return;

    // The automatable controls by index, below the pool size only; of
    // controls sharing an index (registry order) the later one wins, the
    // others keep their own parameters, which the host never sees.
    juce::Array<IndexedControl> bound;

    {
        const juce::ScopedLock sl (*this);

        for (auto* control : registry.Current())
        {
            const int index = control->GetAutomationIndex();

            if (juce::isPositiveAndBelow (index, poolSize))
                bound.add ({ index, control });
        }
    }

    std::stable_sort (bound.begin(), bound.end(),
                      [] (const IndexedControl& a, const IndexedControl& b) { return a.index < b.index; });

    juce::Array<IndexedControl> winners;

    for (const auto& entry : bound)
    {
        if (! winners.isEmpty() && winners.getReference (winners.size() - 1).index == entry.index)
            winners.getReference (winners.size() - 1) = entry;
        else
            winners.add (entry);
    }

    const auto& published = processor.getParameters();

    if (published.isEmpty())
    {
        // First publication: the controls' own parameters, numbered by index.
        int previous = -1;

        for (const auto& entry : winners)
        {
            for (int missing = previous + 1; missing < entry.index; ++missing)
                processor.addParameter (new AutoParameter ({}, {}));

            auto* control = entry.control;
            auto* parameter = control->GetParameter();

            if (parameter == nullptr)
                parameter = new AutoParameter (control->GetDisplayName(), control->GetDisplayName(), control);

            parameter->StoreValue ((float) control->GetNormalizedValue());
            control->SetParameter (parameter); // the processor owns it now
            processor.addParameter (parameter);
            previous = entry.index;
        }

        return;
    }

    // Parameters are published already (the pool, or an earlier load's):
    // bind them again by index and tell the host their names changed.
    for (const auto& entry : winners)
        if (entry.index < published.size())
            if (auto* parameter = dynamic_cast<AutoParameter*> (published[entry.index]))
                bindPublishedParameter (*parameter, *entry.control);

    pool.clearQuick();

    processor.updateHostDisplay (juce::AudioProcessorListener::ChangeDetails()
                                     .withLatencyChanged (true)
                                     .withParameterInfoChanged (true)
                                     .withProgramChanged (true));
}

//==============================================================================
void OxContainer::StoreParameterValuesFrom (const juce::ValueTree& panelState)
{
    ForEachControl ([&panelState] (OxComponent& control)
    {
        auto* parameter = control.GetParameter();

        if (parameter == nullptr || ! control.SavesState() || control.GetName().isEmpty())
            return;

        const auto& stored = panelState[juce::Identifier (control.GetName())];
        double value = control.defaultValue;

        if (stored.isDouble() || stored.isInt() || stored.isInt64() || stored.isBool())
            value = (double) stored;
        else if (! control.hasDefault)
            return;

        if (! std::isfinite (value))
            return;

        const auto proportion = control.ValueToProportion (value);

        if (std::isfinite (proportion))
            parameter->StoreValueKnownToHost ((float) juce::jlimit (0.0, 1.0, proportion));
    });
}
