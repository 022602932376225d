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
// <output folder>/preset_file: preset files an instance with the demo engine
// writes (fresh, with other sounds, with an MPE assignment and mappings),
// and the same trees without "pd" and under another root.
// <output folder>/svg, image, bmp: the picture readers' seeds (PictureSeeds.h).
// <output folder>/gif_frames: animated GIFs made with the tests' GIF writer:
// global and local colour tables, transparency, interlace, frames smaller
// than the screen and partly outside it, and the still-image GIF seeds.
// <output folder>/plugin_properties: key/value store files with values of
// every kind, as the store writes them.
// <output folder>/skin: the demo module's skin resources, and skins made
// here that use every way of giving a default size and every entry type.
// <output folder>/settings: a settings file with every kind of value (a
// device set-up element among them) in each of the three forms JUCE's
// PropertiesFile reads, and one nested 200,000 elements deep.
// <output folder>/pe_image: 64-bit Windows library images made with the
// tests' image builder: code, data, exports, imports, relocations, TLS.

#include "FuzzProcess.h"
#include "PictureSeeds.h"

#include "core/formats/SafeValueTreeReader.h"
#include "core/formats/Vst3StateTrailer.h"
#include "core/module/ModuleInterface.h"
#include "core/module/PeImage.h"
#include "core/OxCore.h"
#include "core/container/OxContainer.h"
#include "mapping/ControlMappingManager.h"
#include "mapping/MPEAssignment.h"
#include "presets/PresetManager.h"
#include "widgets/OxComponent.h"
#include "support/GifWriter.h"
#include "support/PeImageBuilder.h"
#include "support/ProcessorFactory.h"
#include "presets/ZipTestSupport.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdio>
#include <map>

namespace
{
// Builds each seed in memory, from the demo module, from live processors or by hand, and sends it
// through write(), which stores the file and counts it here. A failed write ends the process with
// status 1, so the total main prints belongs to a run in which none failed. Module, store and skin
// seeds are juce::ValueTrees turned to bytes by bytesOf; modules are read back under the
// module-file budgets. The order of the steps matters: the state seeds install the demo engine
// into the private home, and the preset seeds then rely on finding it there.
int numWritten = 0;

// The folder is created on first use, so callers need no set-up of their own. An empty block
// leaves no file behind, because replaceWithData deletes the target for zero bytes, but it is
// still counted.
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

// A file that cannot be opened gives an invalid tree instead of an error, so callers have to test
// isValid() themselves.
juce::ValueTree readTree (const juce::File& file)
{
    juce::FileInputStream in (file);
    return in.openedOk() ? SafeValueTreeReader::ReadFromStream (in, SafeValueTreeReader::Budgets::moduleFile) : juce::ValueTree();
}

//==============================================================================
// Module files

/** The module tree with a stand-in for "code" and the given rez tree. */
juce::MemoryBlock moduleWith (const juce::ValueTree& module, const juce::ValueTree& rez)
{
    // A ValueTree is a handle to shared data, so the properties are set on a deep copy; otherwise
    // the first call would change the module that all later seeds are made from.
    auto copy = module.createCopy();
    // The literal is split because a hex escape takes every hex digit that follows: in "\x7fELF"
    // the E would join the escape. The stub is 14 bytes long, as sizeof minus one leaves out the
    // terminating zero.
    const char stub[] = "\x7f" "ELF code stub";

    // A module without "code" stays without it, which keeps the no-code variant what it is.
    if (copy.hasProperty ("code"))
        copy.setProperty ("code", juce::MemoryBlock (stub, sizeof (stub) - 1), nullptr);

    // An invalid tree means "keep the module's own rez". The failure variants use this, so that
    // the unreadable rez of bad-rez.module goes into the seed unchanged.
    if (rez.isValid())
        copy.setProperty ("rez", bytesOf (rez), nullptr);

    return bytesOf (copy);
}

// The rez is a second serialised tree held as a binary property of the module. A missing or
// non-binary property, or an invalid module, gives an invalid tree, so one check in the caller
// covers all of these.
juce::ValueTree rezOf (const juce::ValueTree& module)
{
    if (const auto* bytes = module["rez"].getBinaryData())
        return SafeValueTreeReader::ReadFromData (bytes->getData(), bytes->getSize(), SafeValueTreeReader::Budgets::moduleFile);

    return {};
}

void writeModuleSeeds (const juce::File& folder, const juce::File& demoModule, const juce::File& variants)
{
    const auto module = readTree (demoModule);
    const auto rez = rezOf (module);

    // Everything below is cut from these two trees, so an unreadable demo module stops the run
    // here instead of giving seeds that hold nothing.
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
        // The new root keeps the type and properties of the real rez, so a reader that checks them
        // accepts the part and goes on to the child under test.
        juce::ValueTree part (rez.getType());
        part.copyPropertiesFrom (rez, nullptr);

        // Parts the demo module lacks are left out. The others are copied, because a node can have
        // only one parent and these still belong to rez.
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

    // emplace does nothing when the key exists, so the first resource of a type wins: types 4, 1,
    // 4 give two entries, 1 and the first 4. The map also makes the files come out in ascending
    // order of type.
    std::map<int, juce::ValueTree> firstOfType;

    for (const auto& resource : resources)
        firstOfType.emplace ((int) resource["type"], resource);

    for (const auto& [type, resource] : firstOfType)
    {
        // The wrapper takes the type name of the original list, so that a lookup by "resources"
        // finds it.
        juce::ValueTree single (resources.getType());
        single.appendChild (resource.createCopy(), nullptr);
        write (folder, "resource-type-" + juce::String (type) + ".module",
               moduleWith (module, withChildren ({ single, lookup, info })));
    }

    // The failure variants: other API level, a rez that is no tree, no code.
    for (const auto* name : { "api7.module", "bad-rez.module", "no-code.module" })
    {
        const auto variant = readTree (variants.getChildFile (name));

        // A variant that is missing or does not parse is skipped without a message, so a lower
        // seed count is the only sign of it.
        if (variant.isValid())
            write (folder, name, moduleWith (variant, {}));
    }

    // A file cut short: its first kilobyte.
    juce::MemoryBlock cut;
    // This variant is copied as raw bytes, not through readTree, since a damaged file may give no
    // tree to write back.
    variants.getChildFile ("corrupt.module").loadFileAsData (cut);
    // setSize would also enlarge a shorter file with bytes that were never in it; jmin makes this
    // a cut only.
    cut.setSize (juce::jmin ((size_t) 1024, cut.getSize()));
    write (folder, "corrupt-start.module", cut);
}

//==============================================================================
// Pictures

template <typename Write>
void writeGifFrameSeeds (const Write& write)
{
    using namespace halden::test;

    // The step of 7 shares no factor with the colour counts used here (2, 3, 4 and 200), so each
    // index comes up once before the pattern repeats: four colours give 0, 3, 2, 1, 0 and so on. A
    // new count should keep this property and must not exceed the palette's size.
    const auto pattern = [] (int left, int top, int width, int height, int colours)
    {
        auto frame = gifSolidFrame (left, top, width, height, 0);

        for (size_t i = 0; i < frame.indices.size(); ++i)
            frame.indices[i] = (int) (i * 7 % (size_t) colours);

        return frame;
    };

    GifSpec animated;
    animated.width = 12;
    animated.height = 9;
    animated.palette = { 0xff0000, 0x00ff00, 0x0000ff, 0xffffff };
    // The second frame covers columns 2 to 6 and rows 3 to 6 of the 12 by 9 screen, so earlier
    // pixels stay visible around it. The third uses three colours because its own palette below
    // has only three entries.
    animated.frames = { pattern (0, 0, 12, 9, 4), pattern (2, 3, 5, 4, 4), pattern (0, 0, 12, 9, 3) };
    animated.frames[1].transparent = 1;
    animated.frames[2].interlaced = true;
    animated.frames[2].palette = { 0x102030, 0x405060, 0x708090 };
    write ("three-frames.gif", writeGif (animated));

    // The copy keeps the screen size and global palette. Replacing the frames also drops the
    // transparency, interlace and local palette set on the old ones.
    GifSpec smallFirst = animated;
    // The first frame leaves most of the screen unpainted. The last starts at column 10, row 7 and
    // is 5 by 5, so only 2 by 2 of its pixels lie on the screen and a decoder has to clip the
    // rest.
    smallFirst.frames = { pattern (4, 4, 3, 3, 4), pattern (0, 0, 12, 9, 4), pattern (10, 7, 5, 5, 2) };
    smallFirst.frames[2].transparent = 0;
    write ("small-first-frame-overhanging-last.gif", writeGif (smallFirst));

    GifSpec wide = animated;
    wide.signature = "GIF87a";
    // With no global table the frame depends on its local one. Its 108 pixels use 108 different
    // indices below 200, all within the 256 entries.
    wide.palette.clear();
    wide.frames = { pattern (0, 0, 12, 9, 200) };
    wide.frames[0].palette.assign (256, 0x336699);
    write ("local-table-256-colours.gif", writeGif (wide));

    GifSpec many;
    many.width = 3;
    many.height = 2;
    many.palette = { 0x000000, 0xffffff };

    // Position and size change together so that each frame ends exactly at the screen's edge: i =
    // 0 gives 3 by 2 at (0, 0), and i = 5 gives a single pixel at (2, 1).
    for (int i = 0; i < 40; ++i)
        many.frames.push_back (pattern (i % 3, i % 2, 3 - i % 3, 2 - i % 2, 2));

    write ("forty-small-frames.gif", writeGif (many));

    write ("still-plain.gif", halden::fuzz::seeds::gifSeed (7, 5, false, false, false, false));
    write ("still-two-frames.gif", halden::fuzz::seeds::gifSeed (5, 4, true, true, true, true));
}

void writePictureSeeds (const juce::File& output, const juce::File& demoModule)
{
    const auto into = [] (const juce::File& folder)
    {
        // The folder is captured by value, because the returned function outlives the reference
        // passed to into().
        return [folder] (const juce::String& name, const juce::MemoryBlock& data) { write (folder, name, data); };
    };

    // These two are named because they are used twice: the pictures from the demo module go into
    // the same folders as the made ones, so file names must differ between the two writers.
    const auto svg = into (output.getChildFile ("svg"));
    const auto image = into (output.getChildFile ("image"));

    halden::fuzz::seeds::writeSvgSeeds (svg);
    halden::fuzz::seeds::writeImageSeeds (image);
    halden::fuzz::seeds::writeBmpSeeds (into (output.getChildFile ("bmp")));
    halden::fuzz::seeds::writeModulePictureSeeds (rezOf (readTree (demoModule)), svg, image);
    writeGifFrameSeeds (into (output.getChildFile ("gif_frames")));
}

//==============================================================================
// States

/** The demo engine's sound blob (its state, version 1). */
juce::MemoryBlock soundBlob (int waveform, float cutoff, float resonance, float release)
{
    // The order of the writes is the format. The 32 equals the number of bytes after it, one int
    // and seven floats (4 + 28), so adding or removing a field means changing it too. The whole
    // blob is 40 bytes.
    juce::MemoryOutputStream out;
    out.write ("HDSE", 4);
    out.writeShort (1);
    out.writeShort (32);
    out.writeInt (waveform);

    // Only cutoff, resonance and release come from the caller; the other four values are fixed and
    // keep their places in the sequence.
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

    // Each call therefore leaves three files: the bare state, one with the private tree in the
    // trailer, and one without it. An invalid tree is how makeTrailer is asked for the latter.
    for (const bool withPrivateTree : { true, false })
    {
        // Each pass starts from a new copy of the state, so the second trailer does not end up
        // behind the first.
        juce::MemoryBlock host (state);
        const auto trailer = Vst3StateTrailer::makeTrailer (withPrivateTree ? privateData : juce::ValueTree());
        host.append (trailer.getData(), trailer.getSize());
        write (folder, name + (withPrivateTree ? ".vst3state" : ".vst3state-nobypass"), host);
    }
}

void writeStateSeeds (const juce::File& folder, const juce::File& home, const juce::File& demoModule)
{
    {
        // This instance has to be made before installModule below, or it could find the engine.
        // The scope ends it before the module is put in place.
        auto processor = halden::test::makeProcessor();
        writeState (folder, "no-engine", stateOf (*processor));
    }

    halden::fuzz::installModule (home, demoModule);

    auto processor = halden::test::makeProcessor();
    auto* module = processor->GetCore()->module;

    // Without an engine the remaining files would only repeat the "no-engine" state under other
    // names, so this is an error and not a case to skip.
    if (module == nullptr)
    {
        std::fprintf (stderr, "halden_fuzz_seeds: the demo engine did not load\n");
        std::exit (1);
    }

    // Must be saved before the loop, since the same processor is reused and RestoreState replaces
    // its sound.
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
        // The blob goes straight to the engine, and the state is then taken from the processor, so
        // the seed has the plug-in's own wrapping around the new sound.
        module->RestoreState (blob.getData(), (int) blob.getSize());
        writeState (folder, sound.name, stateOf (*processor));
    }
}

//==============================================================================
// Preset files

void writePresetSeeds (const juce::File& folder)
{
    // The demo engine is installed in the private HOME by now (writeStateSeeds).
    auto processor = halden::test::makeProcessor();
    auto* core = processor->GetCore();
    auto* presets = core->GetPresetManager();

    if (core->module == nullptr || presets == nullptr)
    {
        std::fprintf (stderr, "halden_fuzz_seeds: no instance with the demo engine for the preset seeds\n");
        std::exit (1);
    }

    // The file reflects what the instance holds at the time of the call, and the edits below add
    // up. Moving a call changes the content of its seed: "Expressive" holds the square sound, the
    // MPE assignment and both mappings.
    const auto presetBytes = [presets] (const juce::String& name, int type, const juce::String& keywords)
    {
        PresetInfo info;
        info.name = name;
        info.presetType = type;
        info.keywords = keywords;
        juce::MemoryOutputStream out;
        presets->WritePresetFile (out, info);
        return out.getMemoryBlock();
    };

    write (folder, "fresh.haldenpreset", presetBytes ("Fresh", 2, ""));

    // The same values as the "engine-square" state, so the two corpora hold the same sound in two
    // containers.
    const auto blob = soundBlob (1, 800.0f, 0.6f, 1.5f);
    core->module->RestoreState (blob.getData(), (int) blob.getSize());
    write (folder, "square.haldenpreset", presetBytes ("Square", 2, "bass dark"));

    // If the engine has no control of this name the assignment is left out and the seeds are still
    // written.
    if (auto cutoff = core->GetContainer()->FindControlByName ("cutoff"))
    {
        MPEAssignment assignment;
        assignment.dimension = 2;
        assignment.polarity = 1;
        assignment.curve = 0.5f;
        cutoff->SetMPEAssignment (&assignment);
    }

    // One global and one non-global mapping, with different controls and numbers but the same
    // channel, so the preset has both kinds to store.
    for (const bool global : { true, false })
    {
        ControlMapping mapping;
        mapping.controlName = global ? "resonance" : "cutoff";
        mapping.global = global;
        mapping.channel = 1;
        mapping.number = global ? 71 : 74;
        core->GetControlMappingManager()->AddMapping (mapping);
    }

    const auto full = presetBytes ("Expressive", 1, "mpe mapped");
    write (folder, "mpe-mappings.haldenpreset", full);

    // The preset just written is read back under the preset budgets, so the variants below differ
    // from a real file only in the one point changed.
    auto tree = SafeValueTreeReader::ReadFromData (full.getData(), full.getSize(), SafeValueTreeReader::Budgets::preset);
    // "pd" is removed from a copy because the seed after this one still needs the full tree. If
    // there is no such child, removeChild does nothing.
    auto other = tree.createCopy();
    other.removeChild (other.getChildWithName ("pd"), nullptr);
    write (folder, "no-pd.haldenpreset", bytesOf (other));

    // The type of a ValueTree is fixed when it is made, so another root name takes a new tree with
    // the properties and copies of the children moved over.
    juce::ValueTree patch ("pt");
    patch.copyPropertiesAndChildrenFrom (tree, nullptr);
    write (folder, "pt-root.haldenpreset", bytesOf (patch));
}

//==============================================================================
// Key/value store files

void writeStoreSeeds (const juce::File& folder)
{
    juce::ValueTree store ("plugin_properties");
    write (folder, "empty.store", bytesOf (store));

    store.setProperty ("DemoEngine.starts", 3, nullptr);
    store.setProperty ("DemoEngine.lastBank", "Factory/Leads", nullptr);
    // The cast applies before the shift; a plain int shifted by 40 would be undefined. The result,
    // 1099511627776, does not fit in 32 bits and so is stored as a 64-bit value.
    store.setProperty ("big", (juce::int64) 1 << 40, nullptr);
    store.setProperty ("ratio", 0.125, nullptr);
    store.setProperty ("on", true, nullptr);
    store.setProperty ("off", false, nullptr);
    // Wrapped in CharPointer_UTF8 because a juce::String made from a plain char pointer expects
    // ASCII.
    store.setProperty ("unicode", juce::String (juce::CharPointer_UTF8 ("gr\xc3\xbc\xc3\x9f \xe2\x99\xaa")), nullptr);
    store.setProperty ("empty", juce::String(), nullptr);
    // An array within an array, so that reading a value has to call itself.
    store.setProperty ("list", juce::Array<juce::var> { 1, "two", juce::Array<juce::var> { 3.0 } }, nullptr);
    // Includes a zero and bytes above 127, which would not survive being handled as text.
    const unsigned char samples[] = { 0, 1, 2, 254, 255 };
    store.setProperty ("samples", juce::MemoryBlock (samples, sizeof (samples)), nullptr);
    store.setProperty ("nothing", juce::MemoryBlock(), nullptr);
    write (folder, "every-kind.store", bytesOf (store));
}

//==============================================================================
// Skins

juce::ValueTree skinEntry (const juce::String& name, const juce::String& id, const juce::String& type, const juce::var& value)
{
    juce::ValueTree entry (name);
    entry.setProperty ("ID", id, nullptr);
    entry.setProperty ("Type", type, nullptr);
    entry.setProperty ("Data", value, nullptr);
    return entry;
}

void writeSkinSeeds (const juce::File& folder, const juce::File& demoModule)
{
    // The demo module's own skins.
    int numDemoSkins = 0;

    // The loop holds its own handle to the "resources" node, which keeps it alive after the
    // temporary rez tree is gone. The block is written as it is, not parsed, and only resources
    // with binary data take a number.
    for (const auto& resource : rezOf (readTree (demoModule)).getChildWithName ("resources"))
        if ((int) resource["type"] == 4)
            if (const auto* bytes = resource["data"].getBinaryData())
                write (folder, "demo-skin-" + juce::String (++numDemoSkins) + ".skin", *bytes);

    // Skins of every shape the description allows.
    const juce::String imageId ("0a000000-0000-0000-0000-000000000001");
    int numMade = 0;

    // Property names are case-sensitive, so the three spellings are three different properties.
    // The empty entry selects the other form, with width and height apart.
    for (const auto* size : { "defaultSize", "DefaultSize", "defaultsize", "" })
    {
        juce::ValueTree skin ("skin");
        skin.setProperty ("ID", "5a000000-0000-0000-0000-000000000001", nullptr);
        skin.setProperty ("Name", "Knob", nullptr);

        // The single-property form has one number in quotes and one without, so a reader has to
        // accept both in the same value.
        if (*size != 0)
            skin.setProperty (size, "\"64\",48", nullptr);
        else
        {
            skin.setProperty ("defaultWidth", "64", nullptr);
            skin.setProperty ("defaultHeight", "48", nullptr);
        }

        skin.setProperty ("ringColour", "ff112233", nullptr);

        juce::ValueTree knob ("knob");
        // The four states differ in how they name their image: a word or a number as text for the
        // type, the same id twice, no id with a name that differs only in case, and lastly a
        // malformed id with no data.
        knob.appendChild (skinEntry ("normal", imageId, "image", "knob.png"), nullptr);
        knob.appendChild (skinEntry ("hover", imageId, "1", "art/knob hover.svg"), nullptr);
        knob.appendChild (skinEntry ("pushed", {}, "image", "knob.PNG"), nullptr);
        knob.appendChild (skinEntry ("disabled", "not a uuid", "7", {}), nullptr);

        juce::ValueTree shapes ("Shapes");
        // This entry carries two different numbers, 24 in "Data" and 23 in "wkwidth", so it shows
        // which of them a reader takes.
        auto width = skinEntry ("whiteKeyWidth", {}, "data", 24);
        width.setProperty ("wkwidth", 23, nullptr);
        shapes.appendChild (width, nullptr);
        shapes.appendChild (skinEntry ("outline", {}, "color", "ff000000"), nullptr);
        shapes.appendChild (skinEntry ("click", {}, "audio", juce::MemoryBlock ("RIFF", 4)), nullptr);

        juce::ValueTree sections ("Sections");
        sections.appendChild (knob, nullptr);
        sections.appendChild (shapes, nullptr);
        skin.appendChild (sections, nullptr);
        write (folder, "made-skin-" + juce::String (++numMade) + ".skin", bytesOf (skin));
    }
}

//==============================================================================
// Settings files

void writeSettingsSeeds (const juce::File& folder, const juce::File& home)
{
    const juce::StringPairArray values = []
    {
        juce::StringPairArray v;
        v.set ("bShowingTab", "1");
        v.set ("LastStandaloneTempo", "98.5");
        v.set ("CableColor", "fff0eb26");
        v.set ("LoggingOn", "0");
        v.set ("tooltipDelayMils", "700");
        // The ampersand and angle brackets have to be escaped in the XML form, while the binary
        // forms store them as they are.
        v.set ("LastPresetLoadedForStandalone", "Bank/Lead & Pad <1>.haldenpreset");
        v.set ("last-preset-name", juce::String (juce::CharPointer_UTF8 ("Gl\xc3\xa4s")));
        v.set ("KnobStyle", "2");
        // This value is itself XML. PropertiesFile stores such a value as a child element in its
        // XML form and as plain text in the others, so it takes a different path on reading.
        v.set ("audioDeviceSettings", "<DEVICESETUP deviceType=\"ALSA\" audioOutputDeviceName=\"Dummy\" audioDeviceRate=\"48000.0\">"
                                      "<MIDIINPUT name=\"Keys\"/></DEVICESETUP>");
        v.set ("UserPresetFolder", "/home/user/Presets/");
        return v;
    }();

    const std::pair<const char*, juce::PropertiesFile::StorageFormat> forms[] = {
        { "xml.settings", juce::PropertiesFile::storeAsXML },
        { "binary.settings", juce::PropertiesFile::storeAsBinary },
        { "compressed.settings", juce::PropertiesFile::storeAsCompressedBinary },
    };

    // PropertiesFile works on a file of its own in the private home, so only the finished bytes
    // reach the corpus folder.
    const auto scratch = home.getChildFile ("seed.settings");

    for (const auto& [name, format] : forms)
    {
        // PropertiesFile loads an existing file when it is made. Without the deletion, the second
        // and third forms would start from the one before.
        scratch.deleteFile();

        {
            juce::PropertiesFile::Options options;
            options.storageFormat = format;
            // A negative delay turns off the timed save, so the file is written by the explicit
            // save() below.
            options.millisecondsBeforeSaving = -1;
            juce::PropertiesFile file (scratch, options);
            file.getAllProperties().addArray (values);
            // addArray changes the underlying array directly and does not mark the file as
            // changed, so that is done by hand.
            file.setNeedsToBeSaved (true);
            file.save();
        }

        // Read only after the block above has ended, when the PropertiesFile is destroyed and can
        // no longer write to the file.
        juce::MemoryBlock bytes;
        scratch.loadFileAsData (bytes);
        write (folder, name, bytes);
    }

    // 200,000 nested elements (1.4 MB), which once overflowed the stack.
    juce::MemoryOutputStream deep;
    deep << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<PROPERTIES><VALUE name=\"deep\">";

    // Opening and closing tags must match in number: the seed stays well-formed, and its depth is
    // the only unusual thing about it.
    for (int i = 0; i < 200000; ++i)
        deep << "<a>";

    for (int i = 0; i < 200000; ++i)
        deep << "</a>";

    deep << "</VALUE></PROPERTIES>\n";
    write (folder, "nested-200000.settings", deep.getMemoryBlock());
}

//==============================================================================
// Windows library images

juce::MemoryBlock blockOf (const std::vector<uint8_t>& bytes)
{
    return juce::MemoryBlock (bytes.data(), bytes.size());
}

void writePeImageSeeds (const juce::File& folder)
{
    using halden::test::CodeWriter;
    using halden::test::PeImageBuilder;

    {
        PeImageBuilder builder;
        // The writer is told the address its code will have, so the .text section must be the next
        // one added to the builder.
        CodeWriter code (builder.nextSectionRva());
        code.movEax (1).ret().fill (64, 0xcc);
        const auto codeRva = builder.addSection (".text", PeImage::sectionCode | PeImage::sectionExecute | PeImage::sectionRead,
                                                 code.getBytes());
        builder.setEntryPoint (codeRva);
        // Both exported names lead to the same address as the entry point, so one short routine
        // that returns 1 serves for all three. It comes after the code section because it needs
        // codeRva.
        builder.addExportSection ("seed.dll", 1, { { "GetModule", codeRva }, { "DllMain", codeRva } });
        write (folder, "code-and-exports.dll", blockOf (builder.build()));
    }

    {
        PeImageBuilder builder;
        CodeWriter code (builder.nextSectionRva());
        code.xorEaxEax().ret().fill (64, 0xcc);
        const auto codeRva = builder.addSection (".text", PeImage::sectionCode | PeImage::sectionExecute | PeImage::sectionRead,
                                                 code.getBytes());
        const auto dataRva = builder.addSection (".data", PeImage::sectionInitialisedData | PeImage::sectionRead | PeImage::sectionWrite,
                                                 std::vector<uint8_t> (64, 0));
        builder.putAbsoluteAddress (dataRva, codeRva);
        // Placed 8 bytes on so that it does not overlap the address written at the start of .data.
        // Both lie within the section's 64 bytes.
        builder.addRelocation (dataRva + 8, PeImage::relocationHighLow);
        builder.addUninitialisedSection (".bss", PeImage::sectionUninitialisedData | PeImage::sectionRead | PeImage::sectionWrite, 256);
        builder.addImportSection ({ { "kernel32.dll", { { "GetTickCount", 0 }, { "", 12 } }, true },
                                    { "user32.dll", { { "MessageBoxA", 0 } }, false } });
        builder.addTlsSection ({ codeRva });
        builder.setEntryPoint (codeRva);
        builder.addExportSection ("seed2.dll", 5, { { "GetModule", codeRva } });
        write (folder, "relocations-imports-tls.dll", blockOf (builder.build()));
    }

    {
        // This builder gets its own base address, is not marked as a library, and has neither code
        // nor entry point, the opposite of the two images above.
        PeImageBuilder builder (0x20000000);
        builder.setLibrary (false);
        builder.addSection (".rdata", PeImage::sectionInitialisedData | PeImage::sectionRead, std::vector<uint8_t> (32, 7));
        write (folder, "executable-data-only.exe", blockOf (builder.build()));
    }
}

/** Preset collection archives: good ones in both layouts (the framework's
    writer and a hand-made one with folder entries), and the hostile kinds
    an import refuses, small enough to mutate. */
void writeCollectionZipSeeds (const juce::File& folder)
{
    using namespace halden::test::zip;

    const auto zipOf = [] (const std::vector<RawEntry>& entries)
    {
        juce::MemoryOutputStream out;
        writeRawZip (out, entries);
        return out.getMemoryBlock();
    };

    // The defaults describe a plain stored entry, so the calls below name only what is special
    // about theirs.
    const auto entry = [] (const juce::String& name, const juce::String& text, bool deflate = false, juce::uint32 attributes = 0)
    {
        RawEntry e;
        e.name = name;
        e.data = halden::test::zip::bytesOf (text);
        e.deflate = deflate;
        e.externalAttributes = attributes;
        return e;
    };

    {
        juce::ZipFile::Builder builder;
        // The builder takes ownership of the stream and reads it only in writeToStream. The "true"
        // makes the stream keep its own copy of the block, which is a temporary and gone by then.
        // Levels 9 and 0 give one compressed and one stored entry, and the fixed time keeps the
        // bytes the same from run to run.
        builder.addEntry (new juce::MemoryInputStream (halden::test::zip::bytesOf ("warm preset"), true), 9, "Pads/Warm.haldenpreset", juce::Time (2020, 1, 2, 3, 4));
        builder.addEntry (new juce::MemoryInputStream (halden::test::zip::bytesOf ("cold preset"), true), 0, "Pads/Cold.haldenpreset", juce::Time (2020, 1, 2, 3, 4));
        juce::MemoryOutputStream out;
        builder.writeToStream (out, nullptr);
        write (folder, "builder-two-presets.zip", out.getMemoryBlock());
    }

    // Folder entries end in a slash, have no data and come before what they contain.
    write (folder, "collection-folder.zip", zipOf ({ entry ("Strings/", {}, false, 0x41ED0000u), entry ("Strings/Pads/", {}, false, 0x41ED0000u),
                                                     entry ("Strings/Pads/Warm.haldenpreset", "warm warm warm warm", true, 0x81A40000u) }));
    write (folder, "parent-steps.zip", zipOf ({ entry ("../../escape.haldenpreset", "x") }));
    // One step down and two up, which ends one level above the target, but only for a reader that
    // treats backslashes as separators.
    write (folder, "backslashes.zip", zipOf ({ entry ("Pads\\..\\..\\escape.haldenpreset", "x") }));
    write (folder, "absolute.zip", zipOf ({ entry ("/tmp/absolute.haldenpreset", "x") }));
    // The order matters: the link "Pads", whose data is its target, comes first, so the second
    // entry's path would lead through it.
    write (folder, "symlink-then-file.zip", zipOf ({ entry ("Pads", "/tmp", false, symlinkAttributes), entry ("Pads/Warm.haldenpreset", "x") }));
    write (folder, "device.zip", zipOf ({ entry ("Pads/Dev", {}, false, charDeviceAttributes) }));

    auto bomb = zeroBomb ("Pads/Bomb.haldenpreset", (juce::int64) 8 << 20);
    // The entry is made for 8,388,608 bytes but claims 100, so a limit that looks only at the
    // stated size would let it pass. The next seed, with 2,097,152, keeps the size it was given.
    bomb.statedSize = 100;
    write (folder, "size-lies.zip", zipOf ({ bomb }));
    write (folder, "small-bomb.zip", zipOf ({ zeroBomb ("Pads/Bomb.haldenpreset", (juce::int64) 2 << 20) }));

    const auto whole = zipOf ({ entry ("Pads/Warm.haldenpreset", "warm", true), entry ("Pads/Cold.haldenpreset", "cold") });
    // A ZIP file closes with a directory end record of at least 22 bytes. Dropping the last 10
    // cuts into that record, where a reader starts, and leaves the entries themselves whole.
    write (folder, "truncated.zip", juce::MemoryBlock (whole.getData(), whole.getSize() - 10));
}
} // namespace

int main (int argc, char** argv)
{
    if (argc != 4)
    {
        std::fprintf (stderr, "usage: halden_fuzz_seeds <output folder> <demo-engine.module> <engine-variants folder>\n");
        return 2;
    }

    // getChildFile returns an absolute path as it is, so each argument may be absolute or relative
    // to the working directory.
    const auto cwd = juce::File::getCurrentWorkingDirectory();
    const auto output = cwd.getChildFile (juce::String::fromUTF8 (argv[1]));
    const auto demoModule = cwd.getChildFile (juce::String::fromUTF8 (argv[2]));
    const auto variants = cwd.getChildFile (juce::String::fromUTF8 (argv[3]));

    // Done before JUCE starts and before any processor is made, so that what they read and save
    // stays out of the user's real home.
    const auto home = halden::fuzz::installPrivateHome();

    {
        const juce::ScopedJuceInitialiser_GUI juce;
        // Removes the whole folder, so that seeds from an earlier run do not linger. Neither the
        // demo module nor the variants may lie inside it, as they are read only afterwards.
        output.deleteRecursively();
        writeModuleSeeds (output.getChildFile ("module_file"), demoModule, variants);
        // Must run while the home has no engine yet, and before the preset seeds.
        writeStateSeeds (output.getChildFile ("state"), home, demoModule);
        writePresetSeeds (output.getChildFile ("preset_file"));
        writePictureSeeds (output, demoModule);
        writeStoreSeeds (output.getChildFile ("plugin_properties"));
        writeSkinSeeds (output.getChildFile ("skin"), demoModule);
        writeSettingsSeeds (output.getChildFile ("settings"), home);
        writePeImageSeeds (output.getChildFile ("pe_image"));
        writeCollectionZipSeeds (output.getChildFile ("collection_zip"));
        // Gives messages still queued by the deleted processors a chance to be delivered before
        // the scope shuts JUCE down.
        juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
    }

    // Comes after the scope, so that nothing JUCE does while shutting down still needs the folder.
    home.deleteRecursively();
    std::printf ("halden_fuzz_seeds: %d seeds in %s\n", numWritten, output.getFullPathName().toRawUTF8());
    return 0;
}
