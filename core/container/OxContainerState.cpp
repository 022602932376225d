// OxContainer: saving and restoring the panel state.
//
// Panel state tree (type chosen by the caller: "pd" in presets and in the
// host state, "default" for the default state):
//   one property per stateful control, named after the control (a response
//   curve writes four: the name followed by ".ctrl1.x", ".ctrl1.y", ".ctrl2.x", ".ctrl2.y")
//   "ModuleStateData"  binary  the module's own state blob (module entries 5 and 6)

#include "core/container/OxContainer.h"


#include "core/module/ModuleInterface.h"
#include "core/OxCore.h"
#include "core/OxpluginAudioProcessor.h"

#include <limits>

namespace
{
// Module messages around a state restore.
constexpr int messageRestoreBegins = 23;
constexpr int messageRestoreEnds = 24;

const juce::Identifier moduleStateData ("ModuleStateData");

// The module's state calls go through the core's module lock: none overlaps
// another call into the module from another thread. The audio thread's
// blocks run on meanwhile: the module hands a restored sound to its process
// call itself.
void sendMessage (OxCore& core, int code)
{
    core.CallModule ([code] (OxModule& module) { module.Message (nullptr, code, 0.0, 0, 0, 0, nullptr); });
}
} // namespace

void OxContainer::SaveState (juce::ValueTree& tree)
{
    {
        // Held while the controls write, so none is removed meanwhile. Only
        // changes to the registry wait for it: host calls from the module's
        // threads read the registry without this lock.
        const juce::ScopedLock sl (*this);

        for (auto* control : registry.Current())
            if (control->SavesState())
                control->SaveState (tree);
    }

    juce::MemoryBlock blob;

    // The module keeps its blob in its own memory: copied before the lock goes.
    core.CallModule ([&blob] (OxModule& module)
    {
        int size = 0;
        const void* data = module.SaveState (&size);

        if (data != nullptr && size > 0)
            blob.append (data, (size_t) size);
    });

    if (blob.getSize() > 0)
        tree.setProperty (moduleStateData, juce::var (blob), nullptr);
}

void OxContainer::RestoreState (const juce::ValueTree& tree)
{
    // Changes queued before the restore would otherwise land on top of it.
    ForEachControl ([] (OxComponent& control) { control.CancelPendingValueChanges(); });

    ++restoringState;
    restoreControlsAndModule (tree);
    --restoringState;

    // The host hears a bound parameter's final value once, when it differs
    // from what the parameter held (never the values the controls passed
    // through on the way, which a host may record and play back into the
    // sound). A host's own state has given the parameters its values already.
    for (int i = 0;; ++i)
    {
        auto control = GetControlAt (i);

        if (control == nullptr)
            break;

        control->PushValueToParameter (false);
    }
}

void OxContainer::restoreControlsAndModule (const juce::ValueTree& tree)
{
    const bool hasModule = core.module != nullptr;

    if (hasModule)
        sendMessage (core, messageRestoreBegins);

    // A control whose state the tree lacks takes it from the default state.
    const bool isDefaultTree = tree == defaultState;

    for (int i = 0;; ++i)
    {
        auto control = GetControlAt (i);

        if (control == nullptr)
            break;

        if (! control->SavesState())
            continue;

        if (isDefaultTree || control->HasSavedState (tree))
        {
            control->RestoreState (tree);
        }
        else
        {
            juce::Logger::writeToLog ("Loading default state for control '" + control->GetName() + "' missing in preset.");
            control->RestoreState (defaultState);
        }
    }

    if (! hasModule)
        return;

    if (const auto* blob = tree[moduleStateData].getBinaryData())
    {
        if (blob->getSize() <= (size_t) std::numeric_limits<int>::max())
        {
            core.CallModule ([blob] (OxModule& module)
            {
                module.RestoreState (blob->getData(), (int) blob->getSize());
            });
        }
    }

    sendMessage (core, messageRestoreEnds);
}

void OxContainer::RestoreDefaultState()
{
    RestoreState (defaultState);
}

void OxContainer::ResetToDefaultState()
{
    // A fresh tree: nothing of a module loaded earlier stays in the defaults.
    defaultState = juce::ValueTree ("default");
    SaveState (defaultState);
    RestoreState (defaultState);
    RefreshControlTexts();
}
