#include "core/OxpluginAudioProcessor.h"

#include "core/AutoParameter.h"
#include "core/container/OxContainer.h"
#include "core/formats/SafeValueTreeReader.h"
#include "core/formats/VarConversion.h"
#include "core/module/LocalModuleLoader.h"
#include "core/module/ModuleInterface.h"
#include "core/module/OutputStage.h"
#include "core/module/OxHost.h"
#include "core/OxCore.h"
#include "core/OxpluginAudioProcessorEditor.h"
#include "core/OxPrefs.h"
#include "core/ProcessKind.h"
#include "editor/GuiManager.h"
#include "editor/OxToolbar.h"
#include "mapping/ControlMappingManager.h"
#include "online/OxInternet.h"
#include "presets/PresetDB.h"
#include "presets/PresetDropList.h"
#include "presets/PresetManager.h"
#include "presets/SavePresetWindow.h"

#include <optional>

namespace
{
// The product's configuration.
constexpr const char* productName = "Halden";
constexpr const char* productVersion = "1.0.13";
constexpr const char* moduleProductId = "5211";
constexpr const char* windowsInstallerProductId = "5212";
constexpr const char* macInstallerProductId = "5213";
constexpr const char* serviceIdentifier1 = "5214";
constexpr const char* serviceIdentifier2 = "33";
constexpr const char* presetFileExtension = "haldenpreset";
constexpr const char* appProductId = "5210";

OxPrefs::ProductFeatures productFeatures()
{
    OxPrefs::ProductFeatures f;
    f.cables = false;
    f.mpe = false;
    f.midiPanic = true;
    f.openGL = false;
    f.qwertyKeyboard = true;
    f.presets = true;
    f.undo = true;
    f.zoom = true;
    f.tempo = true;
    f.midiLearn = true;
    f.oversampling = true;
    return f;
}

// Room for the MIDI a block usually carries, so merging and filtering do not
// allocate on the audio thread.
constexpr int midiScratchBytes = 8192;
} // namespace

//==============================================================================
juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return OxpluginAudioProcessor::Create ({});
}

OxpluginAudioProcessor* OxpluginAudioProcessor::Create (InstanceServices services)
{
    auto* processor = new OxpluginAudioProcessor (std::move (services));

    // The start-up builds the instance's components and starts their timers,
    // whose callbacks run on JUCE's message thread. A host may create the
    // instance on another thread (on Linux the VST3 wrapper runs a message
    // thread of its own until an editor is attached): that thread is held
    // meanwhile. On the message thread itself this does nothing.
    const juce::MessageManagerLock messageThreadHeld;
    processor->Init();
    return processor;
}

//==============================================================================
OxpluginAudioProcessor::OxpluginAudioProcessor (InstanceServices instanceServices)
    : AudioProcessor (BusesProperties().withOutput ("Output 1", juce::AudioChannelSet::stereo(), true)),
      outputStage (std::make_unique<OutputStage> (filterBankL, filterBankR)),
      services (instanceServices.WithNativeDefaults())
{
    pendingGuiMidi.ensureSize (midiScratchBytes);
    filteredMidi.ensureSize (midiScratchBytes);
}

OxpluginAudioProcessor::~OxpluginAudioProcessor()
{
    if (! holdsPrefsReference)
        return;

    // The components and timers go while JUCE's message thread is held (see
    // createPluginFilter): no timer callback of theirs is running meanwhile.
    const juce::MessageManagerLock messageThreadHeld;

    juce::Logger::writeToLog ("~OxpluginAudioProcessor Enter");

    if (core != nullptr)
        if (auto* gui = core->GetGuiManager())
            gui->SaveLastSessionPreset();

    OxPrefs::getInstance()->Save();

    // The host runs no blocks while it deletes the instance.
    if (core != nullptr)
        core->CallModuleBetweenBlocks ([] (OxModule& module) { module.ShutDown(); });

    if (OxPrefs::getInstance()->features.localModule && core != nullptr && core->module != nullptr)
        FreeModule();

    core.reset();

    juce::Logger::writeToLog ("~OxpluginAudioProcessor EXIT");
    OxPrefs::ReleaseReference();
}

//==============================================================================
bool OxpluginAudioProcessor::Init()
{
    OxPrefs::AddReference();
    holdsPrefsReference = true;
    auto* prefs = OxPrefs::getInstance();
    const bool firstInstance = OxPrefs::GetReferenceCount() == 1;

    // The web-service secrets are settings, not part of the build: empty here.
    prefs->SetIdentity (productName, productName, productVersion, {}, {}, {},
                        moduleProductId, windowsInstallerProductId, macInstallerProductId);
    prefs->SetServiceIdentifiers (serviceIdentifier1, serviceIdentifier2);
    // The same texts and flags for every instance: other threads of the
    // earlier instances read them meanwhile (the flags are atomic).
    if (prefs->presetFileExtension != presetFileExtension)
        prefs->presetFileExtension = presetFileExtension;

    if (prefs->appProductId != appProductId)
        prefs->appProductId = appProductId;

    const bool localModule = prefs->features.localModule;
    prefs->features = productFeatures();
    prefs->features.localModule = localModule;

    if (firstInstance)
    {
        prefs->SetSettingsFileOptions();

        if (! prefs->IsOpen())
            prefs->OpenPropertiesFiles();

        prefs->SetLoggingOn (prefs->ReadLoggingOn(), true);
    }

    juce::Logger::writeToLog ("Instance type = " + juce::String (getWrapperTypeDescription (wrapperType)));

    const juce::PluginHostType hostType;
    if (hostType.type != juce::PluginHostType::UnknownHost)
        juce::Logger::writeToLog ("Host = " + juce::String (hostType.getHostDescription()));

    juce::Logger::writeToLog ("Host Path =" + juce::File::getSpecialLocation (juce::File::hostApplicationPath).getFullPathName());
    juce::Logger::writeToLog ("Executable Path = " + juce::File::getSpecialLocation (juce::File::currentExecutableFile).getFullPathName());

    core = std::make_unique<OxCore> (this, services);
    auto* gui = core->GetGuiManager();

    if (firstInstance)
    {
        prefs->Load();

        if (auto presetDB = PresetDB::GetInstance())
        {
            // An empty setting keeps the default folder.
            if (const auto stored = prefs->GetUserPresetFolder(); stored.isNotEmpty())
                presetDB->SetUserPresetFolder (stored);

            presetDB->Start();
        }

        auto* internet = OxInternet::GetInstance();
        internet->GetCatalog().Initialise();
        internet->useTestServer = prefs->UseTestServer;
        internet->Start (core.get(), juce::WeakReference<juce::Component> (gui), true);
    }

    hidePresetTypeChoice();

    bool result = true;
    auto* container = core->GetContainer();

    if (prefs->features.localModule)
    {
        result = LoadModuleLocally();
    }
    else if (container->IsModuleFilePresent())
    {
        if (container->LoadModule())
        {
            gui->OnPluginLoaded();
        }
        else
        {
            juce::Logger::writeToLog ("Failed to load module. Deleting and attempting redownload.");
            OxInternet::GetInstance()->GetCatalog().RedownloadModule (true);
        }
    }

    const bool standalone = IsStandaloneProgram();

    if (! standalone && core->module == nullptr)
        container->CreateAutomationParameters (*this);

    if (standalone && firstInstance)
    {
        gui->QueueStandaloneStartupJobs();

        if (! gui->loadLastSessionPreset)
        {
            gui->justLoaded = false;

            if (gui->dirty.exchange (false))
                core->GetToolbar()->UpdateItemStates();
        }
    }

    if (result && ! standalone)
    {
        gui->showingTab = false;
        gui->currentTab = 0;
        gui->zoom = prefs->lastPluginZoom;
    }

    core->filterBankL = filterBankL;
    core->filterBankR = filterBankR;
    core->outputStage = outputStage.get();

    // The standalone program starts at the tempo it last ran at (a last
    // session preset with its own tempo, loaded later, replaces it).
    if (standalone)
        core->SetStandaloneTempo (prefs->LastStandaloneTempo);

    if (standalone && prefs->LastStandaloneQuality > 0)
    {
        SetQualityFactor (prefs->LastStandaloneQuality);
        core->qualityFactor = (int) qualityFactor;
        core->GetToolbar()->UpdateItemStates();
    }

    return result;
}

void OxpluginAudioProcessor::hidePresetTypeChoice()
{
    auto* presets = core->GetPresetManager();

    if (presets == nullptr)
        return;

    auto& saveWindow = presets->GetSaveWindow();

    for (auto* name : { "typeLabel", "Effect", "Instrument" })
        for (auto* child : saveWindow.getChildren())
            if (child->getName() == name)
                child->setVisible (false);

    auto& header = presets->GetSearchHeader();
    auto find = [&header] (const juce::String& name) -> juce::Component*
    {
        for (auto* child : header.getChildren())
            if (child->getName() == name)
                return child;

        return nullptr;
    };

    auto* allButton = find ("All Button");

    if (allButton == nullptr || ! allButton->isVisible())
        return;

    for (auto* name : { "All Button", "FX Button", "Inst Button" })
        if (auto* c = find (name))
            c->setVisible (false);

    const int rowY = allButton->getY();
    auto* textSearch = find ("Text Search");

    if (textSearch == nullptr)
        return;

    // The button to the right of the search box moves up with it.
    juce::Component* rightNeighbour = nullptr;

    for (auto* child : header.getChildren())
        if (child != textSearch && child->isVisible() && child->getX() >= textSearch->getRight()
            && child->getY() == textSearch->getY())
            if (rightNeighbour == nullptr || child->getX() < rightNeighbour->getX())
                rightNeighbour = child;

    textSearch->setTopLeftPosition (textSearch->getX(), rowY);

    if (rightNeighbour != nullptr)
        rightNeighbour->setTopLeftPosition (rightNeighbour->getX(), rowY);

    header.setSize (header.getWidth(), textSearch->getBottom() + 1);
    header.resized();
}

//==============================================================================
void OxpluginAudioProcessor::prepareToPlay (double sampleRate, int samplesPerBlock)
{
    juce::Logger::writeToLog ("Reset: Sample rate = " + juce::String (sampleRate));
    juce::Logger::writeToLog ("Reset: Samples per block = " + juce::String (samplesPerBlock));

    {
        // No call into the module and no block is under way meanwhile: the
        // module lock first, then the audio lock (the processor lock).
        std::optional<OxCore::ScopedBetweenBlocks> betweenBlocks;
        std::optional<juce::ScopedLock> blocks;

        if (core != nullptr)
            betweenBlocks.emplace (*core);
        else
            blocks.emplace (*this);

        auto* host = core != nullptr ? core->GetHost() : nullptr;

        if (core != nullptr && core->module != nullptr && host != nullptr
            && (sampleRate != deviceSampleRate || appliedIntegerFactor != effectiveFactor))
        {
            host->sampleRate = sampleRate * effectiveFactor;

            if (core->moduleApiLevel > 0)
                core->module->SetSampleRate (sampleRate * effectiveFactor);

            appliedIntegerFactor = VarConversion::TruncateToInt (effectiveFactor);
        }

        if (core != nullptr)
        {
            core->deviceSampleRate = sampleRate;
            core->beatPosition = 0.0;

            if (host != nullptr)
            {
                host->prepareCounter = 0;
                host->prepared = true;
            }
        }

        deviceSampleRate = sampleRate;

        if (core != nullptr && core->module != nullptr)
            core->module->Message (nullptr, ModuleMessage::prepareToPlay, 0.0, 0, 0, 0, nullptr);

        for (int port = 0; port < numPorts; ++port)
        {
            filterBankL[port].ResetState();
            filterBankR[port].ResetState();
        }

        filteredMidi.ensureSize (midiScratchBytes);
    }

    juce::Logger::writeToLog ("Reset: Number of input channels = " + juce::String (getTotalNumInputChannels()));
    juce::Logger::writeToLog ("Reset: Number of output channels = " + juce::String (getTotalNumOutputChannels()));
    UpdateChannelCounts();
}

bool OxpluginAudioProcessor::isBusesLayoutSupported (const BusesLayout& layouts) const
{
    const auto& out = layouts.getMainOutputChannelSet();
    return out == juce::AudioChannelSet::mono() || out == juce::AudioChannelSet::stereo() || out.isDisabled();
}

void OxpluginAudioProcessor::UpdateChannelCounts()
{
    if (core == nullptr)
        return;

    PortTable table;

    for (const bool isInput : { true, false })
    {
        int first = 0;

        for (int port = 0; port < numPorts; ++port)
        {
            const int channels = port < getBusCount (isInput) ? getChannelCountOfBus (isInput, port) : 0;
            (isInput ? table.inputChannels : table.outputChannels)[port] = channels;
            (isInput ? table.firstInputChannel : table.firstOutputChannel)[port] = first;
            first += channels;
        }
    }

    table.totalInputChannels = getTotalNumInputChannels();
    table.totalOutputChannels = getTotalNumOutputChannels();
    core->ports = table;
}

//==============================================================================
int OxpluginAudioProcessor::getModuleOversamplingArgument() const noexcept
{
    return effectiveFactor <= 1.0 ? 1 : VarConversion::TruncateToInt (effectiveFactor);
}

void OxpluginAudioProcessor::updateTransport (int numSamples, bool floatBlock)
{
    auto& host = *core->GetHost();
    juce::AudioPlayHead::PositionInfo position;
    juce::Optional<juce::AudioPlayHead::PositionInfo> fromHost;

    if (auto* hostPlayHead = getPlayHead())
        fromHost = hostPlayHead->getPosition();

    // A play head that reports no tempo (the standalone program's) counts as none.
    if (fromHost.hasValue() && fromHost->getBpm().hasValue())
    {
        position = *fromHost;
        const double bpm = *position.getBpm();

        if (bpm != host.tempo)
        {
            host.tempo = bpm;

            if (floatBlock)
            {
                core->standaloneTempo = bpm;

                if (IsStandaloneProgram())
                    if (auto* gui = core->GetGuiManager())
                        gui->RequestToolbarRefresh();
            }
        }

        if (auto sig = position.getTimeSignature())
        {
            if (sig->numerator != host.timeSigNumerator || sig->denominator != host.timeSigDenominator)
            {
                host.timeSigNumerator = sig->numerator;
                host.timeSigDenominator = sig->denominator;
            }
        }

        host.timeInSeconds = position.getTimeInSeconds().orFallback (0.0);
        host.ppqPosition = position.getPpqPosition().orFallback (0.0);
        host.isPlaying = position.getIsPlaying();
        return;
    }

    host.isPlaying = true;
    host.tempo = core->standaloneTempo;

    if (! floatBlock)
        return;

    host.timeInSeconds = core->elapsedMilliseconds * 0.001;
    host.ppqPosition = core->beatPosition;
    AdvanceInternalClock (core->elapsedMilliseconds, core->beatPosition, numSamples, host.sampleRate, host.tempo);
}

void OxpluginAudioProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi)
{
    processSamples (buffer, midi);
}

// The double-precision block differs only in its transport handling (a host
// tempo goes only into the host object; no internal clock). Hosts use the
// single-precision block: the processor does not ask for double precision.
void OxpluginAudioProcessor::processBlock (juce::AudioBuffer<double>& buffer, juce::MidiBuffer& midi)
{
    processSamples (buffer, midi);
}

template <typename Sample>
void OxpluginAudioProcessor::processSamples (juce::AudioBuffer<Sample>& buffer, juce::MidiBuffer& midi)
{
    constexpr bool floatBlock = std::is_same_v<Sample, float>;
    auto* host = core != nullptr ? core->GetHost() : nullptr;
    const OxComponent::ScopedAudioBlock audioBlock;

    // Without a module nothing writes the output: silence. Notes the user
    // interface queued for a module that has gone are not kept for the next.
    // A first look without a lock (the loader stores the module atomically);
    // the process call looks again under the audio lock.
    if (host == nullptr || core->PeekModule() == nullptr)
    {
        buffer.clear();

        const juce::ScopedLock sl (pendingMidiLock);
        pendingGuiMidi.clear();
        return;
    }

    const juce::ScopedLock transport (host->transportLock);

    if (host->reloading)
        return;

    const bool hadMidiInput = ! midi.isEmpty();
    const juce::ScopedNoDenormals noDenormals;

    if (getTotalNumOutputChannels() <= 0)
        return;

    host->numInputChannels = getTotalNumInputChannels();
    host->numOutputChannels = getTotalNumOutputChannels();
    core->ports.totalInputChannels = host->numInputChannels;
    core->ports.totalOutputChannels = host->numOutputChannels;
    const int channels = juce::jmax (host->numInputChannels, host->numOutputChannels);

    updateTransport (buffer.getNumSamples(), floatBlock);

    {
        const juce::ScopedLock sl (pendingMidiLock);

        if (! pendingGuiMidi.isEmpty())
        {
            midi.addEvents (pendingGuiMidi, 0, -1, 0);
            pendingGuiMidi.clear();
        }
    }

    FilterIncomingMidi (midi);

    {
        // The audio lock: only the loader (setting or clearing the module)
        // and the calls that must fall between two blocks take it elsewhere,
        // each for a moment. Calls into the module from other threads hold
        // the module lock instead and may run while the module processes.
        const juce::ScopedLock sl (core->GetAudioLock());
        core->channelCount = channels;

        if (core->module != nullptr)
        {
            // Host entries 1 and 2 reach the block's buffer only inside the
            // process call: before and after it they find none.
            if constexpr (floatBlock)
                core->currentFloatBuffer = &buffer;
            else
                core->currentDoubleBuffer = &buffer;

            // Oversampled writes are filtered in one pass per port when the
            // call returns, rather than one host call at a time.
            outputStage->Open (core->ports, buffer);

            {
                const OxCore::ScopedProcessCall processCall (*core);
                core->module->Process (buffer.getNumSamples(), &midi, getModuleOversamplingArgument());
            }

            outputStage->Close();

            core->currentFloatBuffer = nullptr;
            core->currentDoubleBuffer = nullptr;
            midi.clear();

            // The block now carries the module's MIDI output and the host
            // object's buffer is empty again. Copied rather than swapped, so
            // the host object's buffer keeps the room it was made with and
            // the module's next output needs no heap on this thread.
            if (! host->midiOutput->isEmpty())
            {
                midi.addEvents (*host->midiOutput, 0, -1, 0);
                host->midiOutput->clear();
            }
        }
    }

    if (hadMidiInput)
        if (auto* gui = core->GetGuiManager())
            gui->NotifyMidiActivity();
}

void OxpluginAudioProcessor::FilterIncomingMidi (juce::MidiBuffer& midi)
{
    auto* mappings = core->GetControlMappingManager();
    auto* gui = core->GetGuiManager();
    auto* presets = core->GetPresetManager();
    const bool programChangesChangePresets = OxPrefs::getInstance()->bProgramChangesChangePresets;

    filteredMidi.clear();
    bool anyRemoved = false;

    // The raw bytes of each event: a juce::MidiMessage of a long SysEx
    // message would take heap memory.
    for (const auto metadata : midi)
    {
        const auto* data = metadata.data;
        const int size = metadata.numBytes;

        if (mappings != nullptr && mappings->HandleIncomingMidi (data, size))
        {
            anyRemoved = true;
            continue;
        }

        filteredMidi.addEvent (data, size, metadata.samplePosition);

        const bool isProgramChange = size >= 2 && (data[0] & 0xf0) == 0xc0;

        if (isProgramChange && programChangesChangePresets
            && presets != nullptr && presets->GetNumPresetsInCategory() > 0 && gui != nullptr)
            gui->RequestProgramChange (data[1] & 0x7f);
    }

    // Only when something was removed does the block's MIDI change. Copied
    // back rather than swapped: the block's buffer already held these events,
    // so it has room for them, and the scratch buffer keeps its own storage;
    // nothing is allocated per block.
    if (anyRemoved)
    {
        midi.clear();
        midi.addEvents (filteredMidi, 0, -1, 0);
    }
}

//==============================================================================
void OxpluginAudioProcessor::SetQualityFactor (int factor)
{
    // The factor comes from settings and host states as well as the toolbar:
    // the module runs at most four times the device rate.
    qualityFactor = juce::jlimit (minQualityFactor, maxQualityFactor, factor);
    applyEffectiveFactor (qualityFactor * moduleFactor);
}

void OxpluginAudioProcessor::SetModuleOversampling (int factor)
{
    moduleFactor = factor;
    applyEffectiveFactor (qualityFactor * moduleFactor);
}

void OxpluginAudioProcessor::applyEffectiveFactor (double newFactor)
{
    if (newFactor == effectiveFactor)
        return;

    effectiveFactor = newFactor;

    // The module's rate changes between two blocks: off the audio thread the
    // module lock first, then the audio lock. Inside the module's process
    // call (host entry 231) this thread holds the audio lock already and
    // takes no other, so the block never waits for another thread's call
    // into the module.
    std::optional<OxCore::ScopedBetweenBlocks> betweenBlocks;
    std::optional<juce::ScopedLock> blocks;

    if (core == nullptr)
        blocks.emplace (*this);
    else if (! core->IsInModuleProcess())
        betweenBlocks.emplace (*core);

    if (core != nullptr)
    {
        auto* host = core->GetHost();

        if (core->module != nullptr && host != nullptr)
        {
            host->sampleRate = effectiveFactor * deviceSampleRate;

            if (core->moduleApiLevel > 0)
                core->module->SetSampleRate (deviceSampleRate * effectiveFactor);

            appliedIntegerFactor = VarConversion::TruncateToInt (effectiveFactor);
        }

        core->oversamplingInteger = VarConversion::TruncateToInt (effectiveFactor);
    }

    // Inside the module's process call (host entry 231) the writes kept so
    // far go through the filters as they were designed when written.
    outputStage->Flush();

    for (int port = 0; port < numPorts; ++port)
    {
        filterBankL[port].DesignForOversampling (effectiveFactor);
        filterBankR[port].DesignForOversampling (effectiveFactor);
    }
}

//==============================================================================
void OxpluginAudioProcessor::HandleMidiMessage (const juce::MidiMessage& message)
{
    // Without a module nothing plays it: kept, it would pile up and sound
    // all at once when a module loads.
    if (core == nullptr || ! core->HasModule())
        return;

    const juce::ScopedLock sl (pendingMidiLock);
    pendingGuiMidi.addEvent (message, 0);
}

//==============================================================================
int OxpluginAudioProcessor::getNumPrograms()
{
    auto* presets = core != nullptr ? core->GetPresetManager() : nullptr;
    return juce::jmax (1, presets != nullptr ? presets->GetNumPresetsInCategory() : 0);
}

int OxpluginAudioProcessor::getCurrentProgram()
{
    auto* presets = core != nullptr ? core->GetPresetManager() : nullptr;
    return juce::jmax (0, presets != nullptr ? presets->GetCurrentPresetIndex() : 0);
}

const juce::String OxpluginAudioProcessor::getProgramName (int index)
{
    auto* presets = core != nullptr ? core->GetPresetManager() : nullptr;
    return presets != nullptr ? presets->GetPresetDisplayNameAtIndex (index) : juce::String();
}

//==============================================================================
void OxpluginAudioProcessor::getStateInformation (juce::MemoryBlock& destData)
{
    juce::ValueTree state ("savedState");

    if (core != nullptr)
        if (auto* gui = core->GetGuiManager())
            gui->SavePluginStateToValueTree (state);

    destData.reset();
    juce::MemoryOutputStream out (destData, false);
    state.writeToStream (out);
}

void OxpluginAudioProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    // The chunk comes from the host: read it with the bounded reader. Only
    // the trees this processor writes ("savedState", or the "failedState"
    // copy it hands back while no module is loaded) are states; any other
    // tree counts as unreadable, so it cannot replace the sound, and so does
    // a chunk larger than any state this processor writes.
    juce::ValueTree state;

    if (sizeInBytes > maxStateBytes)
        juce::Logger::writeToLog ("Host state refused: " + juce::String (sizeInBytes) + " bytes, more than the "
                                  + juce::String (maxStateBytes) + " a state may have");
    else
        state = SafeValueTreeReader::ReadFromData (data, sizeInBytes > 0 ? (size_t) sizeInBytes : 0,
                                                   SafeValueTreeReader::Budgets::hostState);

    if (state.isValid() && ! state.hasType ("savedState") && ! state.hasType ("failedState"))
        state = {};

    // A host reads the parameters back as soon as this returns, while a state
    // handed over off the message thread is applied there later: the bound
    // parameters take the state's values first (a restore applied at once
    // then leaves them on the controls' final values).
    if (core != nullptr && core->HasModule() && state.hasType ("savedState"))
        if (auto* container = core->GetContainer())
            if (auto panel = state.getChildWithName ("pt").getChildWithName ("pd"); panel.isValid())
                container->StoreParameterValuesFrom (panel);

    if (core != nullptr)
        if (auto* gui = core->GetGuiManager())
            gui->LoadPluginStateFromValueTree (state);

    // Parameters bound to no control carry nothing the state keeps: after a
    // restore they are at their default, so every parameter value a host
    // reads back follows from the state it restored.
    for (auto* parameter : getParameters())
        if (auto* automation = dynamic_cast<AutoParameter*> (parameter))
            if (automation->GetControl() == nullptr)
                automation->StoreValue (automation->getDefaultValue());
}

juce::AudioProcessorEditor* OxpluginAudioProcessor::createEditor()
{
    return new OxpluginAudioProcessorEditor (*this);
}

//==============================================================================
bool OxpluginAudioProcessor::LoadModuleLocally()
{
    return LocalModuleLoader::Load (*this);
}

void OxpluginAudioProcessor::FreeModule()
{
    if (core != nullptr)
        if (auto* container = core->GetContainer())
            container->FreeModuleInstance();
}
