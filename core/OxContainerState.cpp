// OxContainer: saving and restoring the panel state.
//
// Panel state tree (type chosen by the caller: "pd" in presets and in the
// host state, "default" for the default state):
//   one property per stateful control, named after the control (with the widgets)
//   "ModuleStateData"  binary  the module's own state blob (module entries 5 and 6)

#include "core/OxContainer.h"

#include "core/ModuleInterface.h"
#include "core/OxCore.h"
#include "core/OxpluginAudioProcessor.h"

#include <limits>

namespace
{
// Module messages around a state restore.
constexpr int messageRestoreBegins = 23;
constexpr int messageRestoreEnds = 24;

const juce::Identifier moduleStateData ("ModuleStateData");

// The module's state calls must not run while the audio thread is inside its
// process call: both hold the processor lock. Nothing here takes the host
// object's transport lock (that lock comes first where both are held).
template <typename Function>
void withProcessorLock (OxCore& core, Function&& function)
{
    if (auto* processor = core.GetProcessor())
    {
        const juce::ScopedLock sl (*processor);
        function();
    }
    else
    {
        function();
    }
}

void sendMessage (OxCore& core, int code)
{
    withProcessorLock (core, [&core, code]
    {
        if (core.module != nullptr)
            core.module->Message (nullptr, code, 0.0, 0, 0, 0, nullptr);
    });
}
} // namespace

void OxContainer::SaveState (juce::ValueTree& tree)
{
    // The stateful controls write their values here once they exist.

    juce::MemoryBlock blob;

    // The module keeps its blob in its own memory: copied before the lock goes.
    withProcessorLock (core, [this, &blob]
    {
        if (core.module == nullptr)
            return;

        int size = 0;
        const void* data = core.module->SaveState (&size);

        if (data != nullptr && size > 0)
            blob.append (data, (size_t) size);
    });

    if (blob.getSize() > 0)
        tree.setProperty (moduleStateData, juce::var (blob), nullptr);
}

void OxContainer::RestoreState (const juce::ValueTree& tree)
{
    if (core.module == nullptr)
        return; // the controls are restored without telling a module

    sendMessage (core, messageRestoreBegins);

    // The stateful controls restore their values here once they exist; a
    // control missing from the tree takes its value from the default state.

    if (const auto* blob = tree[moduleStateData].getBinaryData())
    {
        if (blob->getSize() <= (size_t) std::numeric_limits<int>::max())
        {
            withProcessorLock (core, [this, blob]
            {
                if (core.module != nullptr)
                    core.module->RestoreState (blob->getData(), (int) blob->getSize());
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

    // Refreshing the controls' module texts comes with the controls.
}
