// halden_fuzz_seeds: writes the fuzz targets' seed corpora from what the build
// made and what the processor saves.
//   halden_fuzz_seeds <output folder> <demo-engine.module> <engine-variants folder>
// <output folder>/module_file: the demo module and its failure variants with
// the "code" block cut to a few bytes (the target never runs it), and modules
// whose rez holds one part each (one resource of each type, the lookup tables,
// the info tree), so that small inputs reach every importer.
// <output folder>/state: states saved by an instance without an engine and by
// one with the demo engine (fresh, and with other sounds set through the
// engine), each as the plug-in's own bytes and as a VST3 host stores them
// (with JUCE's trailer, with and without its private tree).
// <output folder>/svg, image, bmp: the picture readers' seeds (PictureSeeds.h).

#include "FuzzProcess.h"
#include "PictureSeeds.h"

#include "core/formats/SafeValueTreeReader.h"
#include "core/formats/Vst3StateTrailer.h"
#include "core/module/ModuleInterface.h"
#include "core/OxCore.h"
#include "support/ProcessorFactory.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdio>
#include <map>

namespace
{
int numWritten = 0;

void write (const juce::File& folder, const juce::String& name, const juce::MemoryBlock& data)
{
    folder.createDirectory();

    if (! folder.getChildFile (name).replaceWithData (data.getData(), data.getSize()))
    {
        std::fprintf (stderr, "halden_fuzz_seeds: cannot write %s\n", folder.getChildFile (name).getFullPathName().toRawUTF8());
        std::exit (1);
    }

    ++numWritten;
}

juce::MemoryBlock bytesOf (const juce::ValueTree& tree)
{
    juce::MemoryOutputStream out;
    tree.writeToStream (out);
    return out.getMemoryBlock();
}

juce::ValueTree readTree (const juce::File& file)
{
    juce::FileInputStream in (file);
    return in.openedOk() ? SafeValueTreeReader::ReadFromStream (in) : juce::ValueTree();
}

//==============================================================================
// Module files

/** The module tree with a stand-in for "code" and the given rez tree. */
juce::MemoryBlock moduleWith (const juce::ValueTree& module, const juce::ValueTree& rez)
{
    auto copy = module.createCopy();
    const char stub[] = "\x7f" "ELF code stub";

    if (copy.hasProperty ("code"))
        copy.setProperty ("code", juce::MemoryBlock (stub, sizeof (stub) - 1), nullptr);

    if (rez.isValid())
        copy.setProperty ("rez", bytesOf (rez), nullptr);

    return bytesOf (copy);
}

juce::ValueTree rezOf (const juce::ValueTree& module)
{
    if (const auto* bytes = module["rez"].getBinaryData())
        return SafeValueTreeReader::ReadFromData (bytes->getData(), bytes->getSize());

    return {};
}

void writeModuleSeeds (const juce::File& folder, const juce::File& demoModule, const juce::File& variants)
{
    const auto module = readTree (demoModule);
    const auto rez = rezOf (module);

    if (! module.isValid() || ! rez.isValid())
    {
        std::fprintf (stderr, "halden_fuzz_seeds: cannot read %s\n", demoModule.getFullPathName().toRawUTF8());
        std::exit (1);
    }

    write (folder, "demo-engine.module", moduleWith (module, rez));

    // One rez per part: the lookup tables, the info tree, and the first
    // resource of each type with the tables and info.
    const auto withChildren = [&rez] (std::initializer_list<juce::ValueTree> children)
    {
        juce::ValueTree part (rez.getType());
        part.copyPropertiesFrom (rez, nullptr);

        for (const auto& child : children)
            if (child.isValid())
                part.appendChild (child.createCopy(), nullptr);

        return part;
    };

    const auto resources = rez.getChildWithName ("resources");
    const auto lookup = rez.getChildWithName ("resourceLookup");
    const auto info = rez.getChildWithName ("info");

    write (folder, "lookup-only.module", moduleWith (module, withChildren ({ lookup })));
    write (folder, "info-only.module", moduleWith (module, withChildren ({ info })));

    std::map<int, juce::ValueTree> firstOfType;

    for (const auto& resource : resources)
        firstOfType.emplace ((int) resource["type"], resource);

    for (const auto& [type, resource] : firstOfType)
    {
        juce::ValueTree single (resources.getType());
        single.appendChild (resource.createCopy(), nullptr);
        write (folder, "resource-type-" + juce::String (type) + ".module",
               moduleWith (module, withChildren ({ single, lookup, info })));
    }

    // The failure variants: other API level, a rez that is no tree, no code.
    for (const auto* name : { "api7.module", "bad-rez.module", "no-code.module" })
    {
        const auto variant = readTree (variants.getChildFile (name));

        if (variant.isValid())
            write (folder, name, moduleWith (variant, {}));
    }

    // A file cut short: its first kilobyte.
    juce::MemoryBlock cut;
    variants.getChildFile ("corrupt.module").loadFileAsData (cut);
    cut.setSize (juce::jmin ((size_t) 1024, cut.getSize()));
    write (folder, "corrupt-start.module", cut);
}

//==============================================================================
// Pictures

void writePictureSeeds (const juce::File& output, const juce::File& demoModule)
{
    const auto into = [] (const juce::File& folder)
    {
        return [folder] (const juce::String& name, const juce::MemoryBlock& data) { write (folder, name, data); };
    };

    const auto svg = into (output.getChildFile ("svg"));
    const auto image = into (output.getChildFile ("image"));

    halden::fuzz::seeds::writeSvgSeeds (svg);
    halden::fuzz::seeds::writeImageSeeds (image);
    halden::fuzz::seeds::writeBmpSeeds (into (output.getChildFile ("bmp")));
    halden::fuzz::seeds::writeModulePictureSeeds (rezOf (readTree (demoModule)), svg, image);
}

//==============================================================================
// States

/** The demo engine's sound blob (its state, version 1). */
juce::MemoryBlock soundBlob (int waveform, float cutoff, float resonance, float release)
{
    juce::MemoryOutputStream out;
    out.write ("HDSE", 4);
    out.writeShort (1);
    out.writeShort (32);
    out.writeInt (waveform);

    for (const float value : { cutoff, resonance, 0.01f, 0.5f, 0.6f, release, 0.8f })
        out.writeFloat (value);

    return out.getMemoryBlock();
}

juce::MemoryBlock stateOf (OxpluginAudioProcessor& processor)
{
    juce::MemoryBlock state;
    processor.getStateInformation (state);
    return state;
}

/** A state as the plug-in writes it, and as a VST3 host stores it. */
void writeState (const juce::File& folder, const juce::String& name, const juce::MemoryBlock& state)
{
    write (folder, name + ".state", state);

    juce::ValueTree privateData (Vst3StateTrailer::identifier);
    privateData.setProperty ("Bypass", false, nullptr);

    for (const bool withPrivateTree : { true, false })
    {
        juce::MemoryBlock host (state);
        const auto trailer = Vst3StateTrailer::makeTrailer (withPrivateTree ? privateData : juce::ValueTree());
        host.append (trailer.getData(), trailer.getSize());
        write (folder, name + (withPrivateTree ? ".vst3state" : ".vst3state-nobypass"), host);
    }
}

void writeStateSeeds (const juce::File& folder, const juce::File& home, const juce::File& demoModule)
{
    {
        auto processor = halden::test::makeProcessor();
        writeState (folder, "no-engine", stateOf (*processor));
    }

    halden::fuzz::installModule (home, demoModule);

    auto processor = halden::test::makeProcessor();
    auto* module = processor->GetCore()->module;

    if (module == nullptr)
    {
        std::fprintf (stderr, "halden_fuzz_seeds: the demo engine did not load\n");
        std::exit (1);
    }

    writeState (folder, "engine-fresh", stateOf (*processor));

    struct Sound
    {
        const char* name;
        int waveform;
        float cutoff, resonance, release;
    };

    for (const auto& sound : { Sound { "engine-square", 1, 800.0f, 0.6f, 1.5f },
                               Sound { "engine-sine", 3, 12000.0f, 0.1f, 0.05f } })
    {
        const auto blob = soundBlob (sound.waveform, sound.cutoff, sound.resonance, sound.release);
        module->RestoreState (blob.getData(), (int) blob.getSize());
        writeState (folder, sound.name, stateOf (*processor));
    }
}
} // namespace

int main (int argc, char** argv)
{
    if (argc != 4)
    {
        std::fprintf (stderr, "usage: halden_fuzz_seeds <output folder> <demo-engine.module> <engine-variants folder>\n");
        return 2;
    }

    const auto cwd = juce::File::getCurrentWorkingDirectory();
    const auto output = cwd.getChildFile (juce::String::fromUTF8 (argv[1]));
    const auto demoModule = cwd.getChildFile (juce::String::fromUTF8 (argv[2]));
    const auto variants = cwd.getChildFile (juce::String::fromUTF8 (argv[3]));

    const auto home = halden::fuzz::installPrivateHome();

    {
        const juce::ScopedJuceInitialiser_GUI juce;
        output.deleteRecursively();
        writeModuleSeeds (output.getChildFile ("module_file"), demoModule, variants);
        writeStateSeeds (output.getChildFile ("state"), home, demoModule);
        writePictureSeeds (output, demoModule);
        juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
    }

    home.deleteRecursively();
    std::printf ("halden_fuzz_seeds: %d seeds in %s\n", numWritten, output.getFullPathName().toRawUTF8());
    return 0;
}
