#include "support/DemoEngine.h"

#include "core/container/OxContainer.h"
#include "core/module/ModuleInterface.h"
#include "core/OxCore.h"
#include "core/OxpluginAudioProcessor.h"
#include "core/formats/SafeValueTreeReader.h"

#include <dlfcn.h>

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
juce::MemoryBlock soundBlob (int waveform, float cutoff)
{
    juce::MemoryOutputStream out;
    out.write ("HDSE", 4);
    out.writeShort (1);
    out.writeShort (32);
    out.writeInt (waveform);

    for (const float value : { cutoff, 0.2f, 0.005f, 0.3f, 0.7f, 0.3f, 0.7f })
        out.writeFloat (value);

    return out.getMemoryBlock();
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
