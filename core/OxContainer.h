#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

class AutoParameter;
class OxCore;

/** The component that hosts every control the module creates.

    So far it owns the pool of automation parameters published while no module
    is loaded; the control registry, state and module loading come with the
    module loader and the controls. Message thread only.
*/
class OxContainer : public juce::Component
{
public:
    static constexpr int poolSize = 512;

    explicit OxContainer (OxCore& core);
    ~OxContainer() override;

    /** Whether an installed module file exists. Until the module loader exists
        the instance behaves as with no module installed. */
    bool IsModuleFilePresent() const;

    /** Loads the installed module file; false on failure. */
    bool LoadModule();

    /** Plug-in builds, when no module is loaded at the end of start-up:
        publishes 512 unbound parameters (once). */
    void CreateAutomationParameters (juce::AudioProcessor& processor);

    int GetPoolSize() const noexcept { return pool.size(); }

private:
    OxCore& core;
    juce::Array<AutoParameter*> pool; // owned by the processor

    JUCE_DECLARE_NON_COPYABLE (OxContainer)
};
