#include "support/DemoEngine.h"

#include "core/container/OxContainer.h"
#include "core/module/ModuleInterface.h"
#include "core/OxCore.h"
#include "core/OxpluginAudioProcessor.h"
#include "core/formats/SafeValueTreeReader.h"

#include <dlfcn.h>

#include <cmath>
#include <cstring>

namespace halden::test
{
juce::File demoModuleFile()
{
    return juce::File (HALDEN_BINARY_DIR).getChildFile ("demo-engine.module");
}

juce::File engineVariantFile (const juce::String& name)
{
    return juce::File (HALDEN_BINARY_DIR).getChildFile ("engine-variants").getChildFile (name);
}

juce::File installModuleFile (const TempHome& home, const juce::File& moduleFile)
{
    auto target = home.getProductFolder().getChildFile ("Plugin").getChildFile ("plugindatafile");
    target.getParentDirectory().createDirectory();
    moduleFile.copyFileTo (target);
    return target;
}

HaldenDemoEngineCallRecord* engineCalls (OxpluginAudioProcessor& processor)
{
    auto* container = processor.GetCore()->GetContainer();
    const auto path = container->GetLoadedLibraryFile();

    if (path.isEmpty())
        return nullptr;

    // The image is already loaded: RTLD_NOLOAD only finds it.
    void* handle = dlopen (path.toRawUTF8(), RTLD_NOW | RTLD_NOLOAD);

    if (handle == nullptr)
        return nullptr;

    auto function = reinterpret_cast<HaldenDemoEngineCallsFunction> (dlsym (handle, "HaldenDemoEngineCalls"));
    auto* record = function != nullptr ? function() : nullptr;
    dlclose (handle);
    return record;
}
namespace
{
juce::MemoryBlock writeSoundBlob (const DemoSound& sound, bool version1)
{
    // Little-endian throughout (MemoryOutputStream writes little-endian).
    juce::MemoryOutputStream out;
    out.write ("HDSE", 4);
    out.writeShort (version1 ? 1 : 2);
    out.writeShort (version1 ? 32 : 40);
    out.writeInt (sound.waveform);

    for (const float value : { sound.cutoff, sound.resonance, sound.attack, sound.decay, sound.sustain, sound.release,
                               sound.gain })
        out.writeFloat (value);

    if (! version1)
    {
        out.writeFloat (sound.fineTune);
        out.writeFloat (sound.drive);
    }

    return out.getMemoryBlock();
}
} // namespace

juce::MemoryBlock soundBlob (const DemoSound& sound)
{
    return writeSoundBlob (sound, false);
}

juce::MemoryBlock soundBlob (int waveform, float cutoff)
{
    DemoSound sound;
    sound.waveform = waveform;
    sound.cutoff = cutoff;
    return soundBlob (sound);
}

juce::MemoryBlock soundBlobVersion1 (const DemoSound& sound)
{
    return writeSoundBlob (sound, true);
}

bool readSoundBlob (const juce::MemoryBlock& blob, DemoSound& sound)
{
    const auto size = blob.getSize();

    if ((size != 40 && size != 48) || std::memcmp (blob.getData(), "HDSE", 4) != 0)
        return false;

    juce::MemoryInputStream in (blob, false);
    in.skipNextBytes (4);
    const int version = in.readShort();
    const int valuesSize = in.readShort();

    if (! ((version == 1 && valuesSize == 32 && size == 40) || (version == 2 && valuesSize == 40 && size == 48)))
        return false;

    DemoSound read;
    read.waveform = in.readInt();

    for (auto* value : { &read.cutoff, &read.resonance, &read.attack, &read.decay, &read.sustain, &read.release, &read.gain })
        *value = in.readFloat();

    if (version == 2)
    {
        read.fineTune = in.readFloat();
        read.drive = in.readFloat();
    }

    sound = read;
    return true;
}

juce::MemoryBlock moduleSound (OxpluginAudioProcessor& processor)
{
    auto* module = processor.GetCore()->module;

    if (module == nullptr)
        return {};

    int size = 0;
    const void* data = module->SaveState (&size);
    return data != nullptr && size > 0 ? juce::MemoryBlock (data, (size_t) size) : juce::MemoryBlock();
}

juce::MemoryBlock moduleFileBlock (const juce::File& moduleFile, const juce::String& name)
{
    juce::FileInputStream in (moduleFile);

    if (! in.openedOk())
        return {};

    const auto tree = SafeValueTreeReader::ReadFromStream (in);

    if (const auto* block = tree[juce::Identifier (name)].getBinaryData())
        return *block;

    return {};
}

juce::File writeModuleFileBlock (const juce::File& moduleFile, const juce::String& name, const juce::File& target)
{
    target.deleteFile();
    const auto block = moduleFileBlock (moduleFile, name);

    if (block.getSize() > 0)
        target.replaceWithData (block.getData(), block.getSize());

    return target;
}

//==============================================================================
PanelRecordingHost::PanelRecordingHost()
    : OxHost (nullptr)
{
}

int PanelRecordingHost::Add (Control control)
{
    const std::lock_guard<std::mutex> sl (lock);
    control.id = nextId++;
    controls.push_back (control);
    return control.id;
}

template <typename Function>
void PanelRecordingHost::Change (int id, Function&& change)
{
    const std::lock_guard<std::mutex> sl (lock);

    for (auto& c : controls)
        if (c.id == id)
            change (c);
}

int PanelRecordingHost::CreateKnob (ModuleControl* control, double min, double max, double defaultValue)
{
    Control c;
    c.kind = "knob";
    c.object = control;
    c.minimum = min;
    c.maximum = max;
    c.defaultValue = defaultValue;
    return Add (c);
}

void PanelRecordingHost::SetKnobRotaryRange (int id, float startDegrees, float endDegrees)
{
    Change (id, [&] (Control& c) { c.rotaryStart = startDegrees; c.rotaryEnd = endDegrees; });
}

void PanelRecordingHost::SetKnobRange (int id, double min, double max, double defaultValue, int panlike, int steps)
{
    Change (id, [&] (Control& c)
    {
        c.hasRange = true;
        c.minimum = min;
        c.maximum = max;
        c.defaultValue = defaultValue;
        c.panlike = panlike;
        c.steps = steps;
    });
}

void PanelRecordingHost::SetKnobRingSkin (int id, const char* name)
{
    Change (id, [&] (Control& c) { c.ringSkin = name != nullptr ? name : ""; });
}

void PanelRecordingHost::SetKnobSkewFromMidPoint (int id, double mid)
{
    Change (id, [&] (Control& c) { c.skewMidPoint = mid; });
}

int PanelRecordingHost::CreateSlider (ModuleControl* control, bool vertical, double min, double max,
                                      double defaultValue, int steps)
{
    Control c;
    c.kind = "slider";
    c.object = control;
    c.vertical = vertical;
    c.minimum = min;
    c.maximum = max;
    c.defaultValue = defaultValue;
    c.steps = steps;
    return Add (c);
}

void PanelRecordingHost::SetSliderSkewFromMidPoint (int id, double mid)
{
    Change (id, [&] (Control& c) { c.skewMidPoint = mid; });
}

int PanelRecordingHost::CreateSwitch (ModuleControl* control, int defaultValue)
{
    Control c;
    c.kind = "switch";
    c.object = control;
    c.defaultValue = defaultValue;
    return Add (c);
}

void PanelRecordingHost::SetControlSkin (int id, const char* skinName)
{
    Change (id, [&] (Control& c) { c.skin = skinName != nullptr ? skinName : ""; });
}

void PanelRecordingHost::SetControlPosition (int id, int x, int y)
{
    Change (id, [&] (Control& c) { c.x = x; c.y = y; });
}

void PanelRecordingHost::SetControlSize (int id, int width, int height)
{
    Change (id, [&] (Control& c) { c.width = width; c.height = height; });
}

void PanelRecordingHost::MakeControlAutomatable (int id, int automationIndex)
{
    Change (id, [&] (Control& c) { c.automationIndex = automationIndex; });
}

void PanelRecordingHost::SetControlValue (int id, double value, bool leaveAutomationAlone)
{
    const std::lock_guard<std::mutex> sl (lock);
    valueCalls.push_back ({ id, value, leaveAutomationAlone });
}

void PanelRecordingHost::SetInitialSize (int width, int height)
{
    initialWidth = width;
    initialHeight = height;
}

bool PanelRecordingHost::PushValueUndo (const char* name, const char* label, double before, double after)
{
    const std::lock_guard<std::mutex> sl (lock);
    undoCalls.push_back ({ name != nullptr ? name : "", label != nullptr ? label : "", before, after });
    return true;
}

std::vector<PanelRecordingHost::Control> PanelRecordingHost::Controls() const
{
    const std::lock_guard<std::mutex> sl (lock);
    return controls;
}

PanelRecordingHost::Control PanelRecordingHost::Find (const char* name) const
{
    const std::lock_guard<std::mutex> sl (lock);

    for (const auto& c : controls)
        if (c.object != nullptr && std::strcmp (GetModuleControlFields (*c.object).name, name) == 0)
            return c;

    return {};
}

std::vector<PanelRecordingHost::ValueCall> PanelRecordingHost::ValueCalls() const
{
    const std::lock_guard<std::mutex> sl (lock);
    return valueCalls;
}

void PanelRecordingHost::ClearValueCalls()
{
    const std::lock_guard<std::mutex> sl (lock);
    valueCalls.clear();
}

double PanelRecordingHost::LastValue (int id) const
{
    const std::lock_guard<std::mutex> sl (lock);

    for (auto call = valueCalls.rbegin(); call != valueCalls.rend(); ++call)
        if (call->id == id)
            return call->value;

    return std::nan ("");
}

std::vector<PanelRecordingHost::UndoCall> PanelRecordingHost::UndoCalls() const
{
    const std::lock_guard<std::mutex> sl (lock);
    return undoCalls;
}

//==============================================================================
HeldEngineImage::HeldEngineImage (OxpluginAudioProcessor& processor)
{
    const auto path = processor.GetCore()->GetContainer()->GetLoadedLibraryFile();

    if (path.isEmpty())
        return;

    // Another reference on the image the framework loaded (RTLD_NOLOAD never
    // loads one of its own): the image stays mapped until this one goes.
    handle = dlopen (path.toRawUTF8(), RTLD_NOW | RTLD_NOLOAD);

    if (handle == nullptr)
        return;

    if (auto function = reinterpret_cast<HaldenDemoEngineCallsFunction> (dlsym (handle, "HaldenDemoEngineCalls")))
        record = function();
}

HeldEngineImage::~HeldEngineImage()
{
    if (handle != nullptr)
        dlclose (handle);
}
} // namespace halden::test
