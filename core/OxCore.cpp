/*
 * Builds one plug-in instance's set of managers around a central object, hands them out, and takes
 * them down again in a fixed order. The managers receive the core itself and reach each other
 * through its accessors, so these answer nullptr while the GUI manager is missing. Calls into the
 * module pass through two locks, the module lock first and the audio lock second, while a
 * thread-local pointer records which core's process call the thread is in. Timer ticks reach the
 * module by the same locked route.
 */
#include "core/OxCore.h"

#include "core/container/OxContainer.h"
#include "core/module/ModuleInterface.h"
#include "core/module/OxHost.h"
#include "core/module/OxResources.h"
#include "core/OxpluginAudioProcessor.h"
#include "core/OxPrefs.h"
#include "core/ProcessKind.h"
#include "editor/GuiManager.h"
#include "editor/ModifiedTooltipWindow.h"
#include "editor/OxToolbar.h"
#include "mapping/ControlMappingManager.h"
#include "mapping/MPEManager.h"
#include "online/OxInternet.h"
#include "skin/BrenmarkGLManager.h"
#include "skin/DrawableCache.h"
#include "skin/ResourceManager.h"
#include "sound/OxSoundManager.h"

namespace
{
// The first instance's core, which owns the process's tooltip window.
OxCore* tooltipWindowOwner = nullptr;

// The core whose module process call the calling thread is inside, if any.
thread_local const OxCore* processCallOf = nullptr;
} // namespace

OxCore::OxCore (OxpluginAudioProcessor* p, InstanceServices instanceServices)
    : instanceNumber (OxPrefs::GetReferenceCount()),
      services (instanceServices.WithNativeDefaults())
{
    auto* prefs = OxPrefs::getInstance();

    ResourceManager::AddReference();
    DrawableCache::AddProcessReference();

    // Only the call that brings the count to 1 chooses the server; later instances share that
    // choice.
    if (OxInternet::AddReference() == 1)
    {
        auto* internet = OxInternet::GetInstance();
        internet->useTestServer = prefs->UseTestServer;
        juce::Logger::writeToLog ("Velmora Server -> " + internet->GetServerURL());
    }

    // Its tooltip window comes with the first editor (EnsureTooltipWindow).
    if (instanceNumber == 1)
        tooltipWindowOwner = this;

    // Set before the managers are made, because each gets this core and GetProcessor would still
    // answer nullptr.
    processor = p;

    CreateGLManager();

    soundManager = std::make_unique<OxSoundManager> (*this);

    guiManager = std::make_unique<GuiManager> (*this);
    // Runs after the pointer is stored, so GetContainer and its siblings can already reach the GUI
    // manager during Init.
    guiManager->Init();

    mappingManager = std::make_unique<ControlMappingManager> (*this);
    mpeManager = std::make_unique<MPEManager> (*this);

    if (processor != nullptr)
        juce::Logger::writeToLog ("Instance ID = (" + juce::String (instanceNumber) + ") STARTING UP Halden: wrapper type = "
                                  + describeWrapper());
}

OxCore::~OxCore()
{
    if (processor != nullptr)
        juce::Logger::writeToLog ("Instance ID = (" + juce::String (instanceNumber) + ") SHUTTING DOWN Halden: wrapper type = "
                                  + describeWrapper());

    // OnShutDown comes before the reset because the accessors still work then; reset clears the
    // pointer before the destructor runs, so during that they answer nullptr.
    guiManager->OnShutDown();
    guiManager.reset();

    mpeManager.reset();
    mappingManager.reset();
    soundManager.reset();
    glManager.reset();
    processor = nullptr;

    OxInternet::ReleaseReference();
    DrawableCache::ReleaseProcessReference();
    ResourceManager::ReleaseReference();

    moduleTimer.StopAll();
    tooltipWindow.reset();

    if (tooltipWindowOwner == this)
        tooltipWindowOwner = nullptr;
    // Released before the host, whose pointer the resources were given in CreateHost.
    resources.reset();
    host.reset();
}

void OxCore::EnsureTooltipWindow()
{
    if (tooltipWindowOwner != nullptr && tooltipWindowOwner->tooltipWindow == nullptr)
        tooltipWindowOwner->tooltipWindow = std::make_unique<ModifiedTooltipWindow>();
}

bool OxCore::CreateHost (int apiLevel)
{
    // The level is checked only while there is no host: CreateHost (-1) on a new core logs and
    // returns false, but after CreateHost (0) it returns true.
    if (host == nullptr)
    {
        if (apiLevel >= 0)
            host = std::make_unique<OxHost> (this);
        else
            juce::Logger::writeToLog ("Unable to create host with apiLevel =>" + juce::String (apiLevel));
    }

    if (host != nullptr)
    {
        host->smallInt0 = 0;
        host->smallInt1 = 1;
        host->executablePath = juce::File::getSpecialLocation (juce::File::currentExecutableFile).getFullPathName();
    }

    resources = std::make_unique<OxResources> (host.get());

    return host != nullptr;
}

juce::CriticalSection& OxCore::GetAudioLock() const noexcept
{
    if (processor != nullptr)
        return *processor;

    return ownAudioLock;
}

void OxCore::SetModule (OxModule* newModule) noexcept
{
    // Waits for a running CallModule and the current block to end, so once SetModule (nullptr)
    // returns no other thread is still inside a call made under these locks.
    const ScopedBetweenBlocks betweenBlocks (*this);

    // Stored atomically as well: the audio thread first looks at it without
    // a lock (PeekModule; a block that finds no module plays silence).
    __atomic_store_n (&module, newModule, __ATOMIC_RELEASE);
}

// The earlier pointer is kept so that scopes can nest: with core B entered inside core A, the
// thread's value goes null, A, B, A, null.
OxCore::ScopedProcessCall::ScopedProcessCall (const OxCore& core) noexcept
    : previous (processCallOf)
{
    processCallOf = &core;
}

OxCore::ScopedProcessCall::~ScopedProcessCall()
{
    processCallOf = previous;
}

bool OxCore::IsInModuleProcess() const noexcept
{
    return processCallOf == this;
}

void OxCore::SetStandaloneTempo (double tempo)
{
    // Stored in a plug-in too; only the toolbar refresh is limited to the standalone program.
    standaloneTempo = tempo;

    if (IsStandaloneProgram() && guiManager != nullptr)
        if (auto* toolbar = GetToolbar())
            toolbar->UpdateItemStates();
}

juce::String OxCore::GetInstanceDescription() const
{
    // describeWrapper dereferences the processor, so this test has to come first. A VST3 instance
    // numbered 2 gives "VST3 ID:2".
    if (processor == nullptr)
        return {};

    return describeWrapper() + " ID:" + juce::String (instanceNumber);
}

void OxCore::CreateGLManager()
{
    // The OpenGL texture manager exists only with the product's OpenGL
    // feature and the "UseOpenGL" preference; this product has the feature off.
    auto* prefs = OxPrefs::getInstance();

    if (glManager == nullptr && prefs->features.openGL && prefs->GetUseOpenGL (true))
        glManager = std::make_unique<BrenmarkGLManager>();
}

void OxCore::DeleteGLManager()
{
    glManager.reset();
}

OxContainer* OxCore::GetContainer() const noexcept
{
    return guiManager != nullptr ? guiManager->GetContainer() : nullptr;
}

PresetManager* OxCore::GetPresetManager() const noexcept
{
    return guiManager != nullptr ? guiManager->GetPresetManager() : nullptr;
}

OxToolbar* OxCore::GetToolbar() const noexcept
{
    return guiManager != nullptr ? guiManager->GetToolbar() : nullptr;
}

juce::String OxCore::describeWrapper() const
{
    return juce::String (juce::AudioProcessor::getWrapperTypeDescription (processor->wrapperType));
}

//==============================================================================
OxCore::ModalLoopScope::ModalLoopScope (OxCore& c) noexcept
    : core (c)
{
    // A count, not a flag, since loops can nest: two scopes give 1, 2, 1, 0, and only the final 0
    // releases the retired controls.
    ++core.modalLoops;
}

OxCore::ModalLoopScope::~ModalLoopScope()
{
    // The controls the module deleted during the loop go once the callback
    // that started it has returned.
    if (--core.modalLoops == 0)
        if (auto* container = core.GetContainer())
            container->DeleteRetiredControlsLater();
}

//==============================================================================
void OxCore::ModuleTimer::Start (int timerId, int intervalMs)
{
    // A set holds each id once, so restarting a running timer leaves a single entry for StopAll.
    startedIds.add (timerId);
    startTimer (timerId, intervalMs);
}

void OxCore::ModuleTimer::Stop (int timerId)
{
    stopTimer (timerId);
    startedIds.removeValue (timerId);
}

void OxCore::ModuleTimer::StopAll()
{
    // Calls stopTimer directly, as Stop would remove ids from the set while it is being walked.
    for (const int timerId : startedIds)
        stopTimer (timerId);

    startedIds.clear();
}

void OxCore::ModuleTimer::timerCallback (int timerId)
{
    // Without a module CallModule returns false, and the tick passes with no effect.
    core->CallModule ([timerId] (OxModule& module) { module.TimerTick (timerId); });
}
