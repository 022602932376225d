#include "support/DemoEngine.h"

#include "core/container/OxContainer.h"
#include "core/module/ModuleInterface.h"
#include "core/OxCore.h"
#include "core/OxpluginAudioProcessor.h"
#include "core/formats/SafeValueTreeReader.h"

#include <dlfcn.h>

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
