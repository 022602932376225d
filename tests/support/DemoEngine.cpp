/*
 * Gives tests a way to install a demo engine module, reach the loaded engine's call record, build
 * and parse its sound blobs, and render audio through a processor. PanelRecordingHost stands in
 * for a real panel host: creation calls add a Control and return its id, later calls either edit
 * that Control or append to a list of calls, and the query methods return copies. The recorded
 * lists are guarded by one non-recursive mutex, so a method that holds it must not call another
 * that takes it. HeldEngineImage keeps the engine's library mapped so that its record can still be
 * read later.
 */
#include "support/DemoEngine.h"

#include "core/container/OxContainer.h"
#include "core/module/ModuleInterface.h"
#include "core/OxCore.h"
#include "core/OxpluginAudioProcessor.h"
#include "core/formats/SafeValueTreeReader.h"

#include <dlfcn.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <utility>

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

// Puts the module at Plugin/plugindatafile under the product folder of the temporary home. Call it
// before building the processor that should load it. The target path is returned without regard to
// the result of the copy.
juce::File installModuleFile (const TempHome& home, const juce::File& moduleFile)
{
    auto target = home.getProductFolder().getChildFile ("Plugin").getChildFile ("plugindatafile");
    target.getParentDirectory().createDirectory();
    moduleFile.copyFileTo (target);
    return target;
}

// Returns null if the container reports no loaded library, if the image cannot be found, or if it
// does not export the record function. Use the pointer only while the processor keeps that image
// loaded.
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
    // This gives back only the reference taken by dlopen above. The framework's own reference
    // keeps the image mapped, so the record outlives this call.
    dlclose (handle);
    return record;
}
namespace
{
// The size of the values of each blob version (1 to 4).
constexpr int valuesSizes[] = { 0, 32, 40, 56, 60 };

// Each version appends to the one before. Version 1 has one int and seven floats (4 + 28 = 32
// bytes), version 2 adds two floats (40), version 3 four ints (56) and version 4 one int (60). The
// version indexes valuesSizes, so it has to be 1 to 4, and a change of layout has to be made here,
// in that table and in readSoundBlob together.
juce::MemoryBlock writeSoundBlob (const DemoSound& sound, int version)
{
    // Little-endian throughout (MemoryOutputStream writes little-endian).
    juce::MemoryOutputStream out;
    out.write ("HDSE", 4);
    out.writeShort ((short) version);
    // This size covers the values only. With the 8 header bytes (tag, version, size) a version 4
    // blob is 68 bytes long.
    out.writeShort ((short) valuesSizes[version]);
    out.writeInt (sound.waveform);

    for (const float value : { sound.cutoff, sound.resonance, sound.attack, sound.decay, sound.sustain, sound.release,
                               sound.gain })
        out.writeFloat (value);

    if (version >= 2)
    {
        out.writeFloat (sound.fineTune);
        out.writeFloat (sound.drive);
    }

    if (version >= 3)
        for (const int value : { sound.octave, sound.voiceMode, sound.filterMode, sound.voiceCount })
            out.writeInt (value);

    if (version >= 4)
        out.writeInt (sound.waveTable);

    return out.getMemoryBlock();
}
} // namespace

juce::MemoryBlock soundBlob (const DemoSound& sound)
{
    return writeSoundBlob (sound, 4);
}

// Leaves out waveTable, so a reader has to supply its own value for it.
juce::MemoryBlock soundBlobVersion3 (const DemoSound& sound)
{
    return writeSoundBlob (sound, 3);
}

// The values not passed in keep DemoSound's defaults, and the blob is written in version 4.
juce::MemoryBlock soundBlob (int waveform, float cutoff)
{
    DemoSound sound;
    sound.waveform = waveform;
    sound.cutoff = cutoff;
    return soundBlob (sound);
}

// Carries fineTune and drive but none of the later integers: octave, voiceMode, filterMode,
// voiceCount and waveTable.
juce::MemoryBlock soundBlobVersion2 (const DemoSound& sound)
{
    return writeSoundBlob (sound, 2);
}

// The shortest form, 40 bytes in all, which ends after gain.
juce::MemoryBlock soundBlobVersion1 (const DemoSound& sound)
{
    return writeSoundBlob (sound, 1);
}

// Accepts versions 1 to 4 and changes sound only when the whole blob has been accepted. On false
// the caller's values are as they were.
bool readSoundBlob (const juce::MemoryBlock& blob, DemoSound& sound)
{
    const auto size = blob.getSize();

    // The length is tested first, so that neither the tag comparison nor the header reads below go
    // past the end of a short blob.
    if (size < 8 || std::memcmp (blob.getData(), "HDSE", 4) != 0)
        return false;

    // The stream reads the blob's own memory without copying it, which is fine because the blob
    // outlives the stream.
    juce::MemoryInputStream in (blob, false);
    in.skipNextBytes (4);
    const int version = in.readShort();
    const int valuesSize = in.readShort();

    // The version range has to be tested before it is used as an index. The total length must
    // match exactly: a version 3 blob is 8 + 56 = 64 bytes, and one byte more or less is refused.
    if (version < 1 || version > 4 || valuesSize != valuesSizes[version] || (int) size != 8 + valuesSize)
        return false;

    // Reading into a fresh DemoSound gives fields that an older version lacks their defaults, not
    // whatever the caller's sound held before.
    DemoSound read;
    read.waveform = in.readInt();

    for (auto* value : { &read.cutoff, &read.resonance, &read.attack, &read.decay, &read.sustain, &read.release, &read.gain })
        *value = in.readFloat();

    if (version >= 2)
    {
        read.fineTune = in.readFloat();
        read.drive = in.readFloat();
    }

    if (version >= 3)
        for (auto* value : { &read.octave, &read.voiceMode, &read.filterMode, &read.voiceCount })
            *value = in.readInt();

    if (version >= 4)
        read.waveTable = in.readInt();

    sound = read;
    return true;
}

// Asks the module for its state and copies the bytes, so the result does not depend on the buffer
// the module returned. An absent module, a null pointer or a size of zero or less gives an empty
// block.
juce::MemoryBlock moduleSound (OxpluginAudioProcessor& processor)
{
    auto* module = processor.GetCore()->module;

    if (module == nullptr)
        return {};

    int size = 0;
    const void* data = module->SaveState (&size);
    return data != nullptr && size > 0 ? juce::MemoryBlock (data, (size_t) size) : juce::MemoryBlock();
}

// Returns the first channel only, 480 samples for each block. At 48 kHz a block lasts 10 ms, so
// 100 blocks give 48000 samples, or one second. The processor is prepared again on each call.
std::vector<float> renderNote (OxpluginAudioProcessor& processor, int blocks)
{
    constexpr int blockSize = 480;
    processor.prepareToPlay (48000.0, blockSize);
    std::vector<float> out;
    // At least two channels are allocated, even for a processor that reports fewer outputs.
    juce::AudioBuffer<float> buffer (juce::jmax (2, processor.getTotalNumOutputChannels()), blockSize);

    for (int b = 0; b < blocks; ++b)
    {
        juce::MidiBuffer midi;

        // The note starts on the first sample of the first block. No note-off is sent, so the key
        // is still held when rendering ends.
        if (b == 0)
            midi.addEvent (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100), 0);

        // The same buffer is passed in each time. Without the clear, one block's output would be
        // the next block's input.
        buffer.clear();
        processor.processBlock (buffer, midi);
        out.insert (out.end(), buffer.getReadPointer (0), buffer.getReadPointer (0) + blockSize);
    }

    return out;
}

// Parses the file as a value tree within the reader's module file budgets and copies out one
// binary property of the root. A file that cannot be opened gives an empty block.
juce::MemoryBlock moduleFileBlock (const juce::File& moduleFile, const juce::String& name)
{
    juce::FileInputStream in (moduleFile);

    if (! in.openedOk())
        return {};

    const auto tree = SafeValueTreeReader::ReadFromStream (in, SafeValueTreeReader::Budgets::moduleFile);

    // The pointer is null when the property is missing or holds something other than binary data,
    // and the result is then empty.
    if (const auto* block = tree[juce::Identifier (name)].getBinaryData())
        return *block;

    return {};
}

// The old target is deleted first, so when the block is missing or empty the returned file does
// not exist, and an earlier test's data cannot be mistaken for a result.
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

// Ids are handed out in creation order under the lock. The id is written to the copy before it is
// stored, so the stored Control and the returned number agree.
int PanelRecordingHost::Add (Control control)
{
    const std::lock_guard<std::mutex> sl (lock);
    control.id = nextId++;
    controls.push_back (control);
    return control.id;
}

// Runs the given function on the Control with this id while the lock is held, so the function must
// not call a method that locks again. An unknown id is ignored silently, and a mistyped id
// therefore shows up only as a value that did not change.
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

// Overwrites the range given at creation and sets hasRange, which lets a test tell a later range
// call from the numbers passed to CreateKnob.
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

// A null name is stored as an empty string, because building a string from a null pointer is not
// allowed. The other text setters do the same.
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

// Values go to a list and do not touch the Control, so its defaultValue stays as created and
// repeated calls for one id are all kept in order.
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

// Reports success each time, so the caller sees an undo step that was accepted.
bool PanelRecordingHost::PushValueUndo (const char* name, const char* label, double before, double after)
{
    const std::lock_guard<std::mutex> sl (lock);
    undoCalls.push_back ({ name != nullptr ? name : "", label != nullptr ? label : "", before, after });
    return true;
}

// Returns a copy made under the lock, so a test can walk through it while another thread goes on
// adding controls.
std::vector<PanelRecordingHost::Control> PanelRecordingHost::Controls() const
{
    const std::lock_guard<std::mutex> sl (lock);
    return controls;
}

// Compares the name held in the module's own control object, so that object must still exist.
// Controls recorded without an object are skipped, the first match in creation order wins, and no
// match gives a default Control.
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

// Lets a test drop what was sent during set-up and look only at the calls that follow.
void PanelRecordingHost::ClearValueCalls()
{
    const std::lock_guard<std::mutex> sl (lock);
    valueCalls.clear();
}

// Searches from the newest call back. If the id has had no value the result is NaN, which compares
// unequal to every number, so an equality check fails instead of passing by chance.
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

// The calling thread's id is stored with the texts, so a test can check which thread asked.
void PanelRecordingHost::AskQuestion (const char* tag, const char* title, const char* message)
{
    const std::lock_guard<std::mutex> sl (lock);
    questionCalls.push_back ({ tag != nullptr ? tag : "", title != nullptr ? title : "",
                               message != nullptr ? message : "", std::this_thread::get_id() });
}

std::vector<PanelRecordingHost::QuestionCall> PanelRecordingHost::QuestionCalls() const
{
    const std::lock_guard<std::mutex> sl (lock);
    return questionCalls;
}

int PanelRecordingHost::CreateButton (ModuleControl* control)
{
    Control c;
    c.kind = "button";
    c.object = control;
    return Add (c);
}

void PanelRecordingHost::SetButtonAutoRepeat (int id, bool repeat)
{
    Change (id, [&] (Control& c) { c.autoRepeat = repeat; });
}

void PanelRecordingHost::SetButtonOverlayVisible (int id, bool visible)
{
    Change (id, [&] (Control& c) { c.overlayVisible = visible; });
}

// Only the typeface name is kept. The size and the two flags are dropped.
void PanelRecordingHost::SetButtonFont (int id, const char* typefaceName, int, bool, bool)
{
    Change (id, [&] (Control& c) { c.fontName = typefaceName != nullptr ? typefaceName : ""; });
}

void PanelRecordingHost::SetButtonText (int id, const char* text)
{
    Change (id, [&] (Control& c) { c.text = text != nullptr ? text : ""; });
}

void PanelRecordingHost::SetButtonTextColour (int id, juce::uint32 argb)
{
    Change (id, [&] (Control& c) { c.textColour = argb; });
}

int PanelRecordingHost::CreateToggle (ModuleControl* control, bool on, int radioGroup)
{
    Control c;
    c.kind = "toggle";
    c.object = control;
    c.on = on;
    c.radioGroup = radioGroup;
    return Add (c);
}

int PanelRecordingHost::CreateLabel (ModuleLabelControl* control, const char* text)
{
    Control c;
    c.kind = "label";
    c.object = control;
    c.text = text != nullptr ? text : "";
    return Add (c);
}

// Appends to the text calls with the calling thread's id. The Control's own text stays as
// CreateLabel set it, so the current text has to be read with LastText.
void PanelRecordingHost::SetLabelText (int id, const char* text)
{
    const std::lock_guard<std::mutex> sl (lock);
    textCalls.push_back ({ id, text != nullptr ? text : "", std::this_thread::get_id() });
}

// Packs the four parts as ARGB with alpha in the top byte: red 255, green 128, blue 0, alpha 255
// becomes 0xffff8000. Each part is cut to its low eight bits, so 256 would be stored as 0.
void PanelRecordingHost::SetLabelTextColour (int id, int red, int green, int blue, int alpha)
{
    Change (id, [&] (Control& c)
    {
        c.textColour = (juce::uint32) (alpha & 0xff) << 24 | (juce::uint32) (red & 0xff) << 16
                     | (juce::uint32) (green & 0xff) << 8 | (juce::uint32) (blue & 0xff);
    });
}

void PanelRecordingHost::SetLabelFont (int id, const char* fontName, int, bool, bool)
{
    Change (id, [&] (Control& c) { c.fontName = fontName != nullptr ? fontName : ""; });
}

void PanelRecordingHost::SetLabelNumberEditing (int id, bool on)
{
    Change (id, [&] (Control& c) { c.numberEditing = on; });
}

void PanelRecordingHost::SetLabelNumberRange (int id, int min, int max)
{
    Change (id, [&] (Control& c) { c.numberMinimum = min; c.numberMaximum = max; });
}

// Records only whether a double click starts editing. The other flag is ignored.
void PanelRecordingHost::SetLabelEditable (int id, bool, bool onDoubleClick)
{
    Change (id, [&] (Control& c) { c.editableOnDoubleClick = onDoubleClick; });
}

// Uses the same ARGB packing as the text colour but a separate field, so the two can be checked
// independently.
void PanelRecordingHost::SetLabelBackgroundColour (int id, int red, int green, int blue, int alpha)
{
    Change (id, [&] (Control& c)
    {
        c.backgroundColour = (juce::uint32) (alpha & 0xff) << 24 | (juce::uint32) (red & 0xff) << 16
                           | (juce::uint32) (green & 0xff) << 8 | (juce::uint32) (blue & 0xff);
    });
}

void PanelRecordingHost::SetControlMouseForwarding (int id, bool on)
{
    Change (id, [&] (Control& c) { c.mouseForwarding = on; });
}

// Shared by the display-like controls, whose Create methods differ mainly in the kind string that
// a test can look for.
int PanelRecordingHost::AddDisplay (const char* kind, ModuleControl* control)
{
    Control c;
    c.kind = kind;
    c.object = control;
    return Add (c);
}

// Stores the call under its entry name with its arguments turned into doubles, in the order they
// were passed. Flags are passed in as 1.0 or 0.0 and a null text becomes an empty string.
void PanelRecordingHost::Record (int id, const char* entry, std::vector<double> numbers, const char* text)
{
    const std::lock_guard<std::mutex> sl (lock);
    displayCalls.push_back ({ id, entry, std::move (numbers), text != nullptr ? text : "" });
}

std::vector<PanelRecordingHost::DisplayCall> PanelRecordingHost::DisplayCalls() const
{
    const std::lock_guard<std::mutex> sl (lock);
    return displayCalls;
}

// A negative id counts the entry across all controls. With calls for ids 1, 1 and 2, passing 1
// gives 2 and passing -1 gives 3.
int PanelRecordingHost::CountCalls (const char* entry, int id) const
{
    const std::lock_guard<std::mutex> sl (lock);
    int count = 0;

    for (const auto& call : displayCalls)
        if (call.entry == entry && (id < 0 || call.id == id))
            ++count;

    return count;
}

int PanelRecordingHost::CreateLED (ModuleControl* control) { return AddDisplay ("led", control); }
void PanelRecordingHost::FlashLED (int id, int ms) { Record (id, "FlashLED", { (double) ms }); }
int PanelRecordingHost::CreateAnalogVUMeter (ModuleControl* control) { return AddDisplay ("needleMeter", control); }

int PanelRecordingHost::CreateDigitalCounter (ModuleControl* control, int digits)
{
    // AddDisplay has released the lock by the time it returns, so Change can take it again. The
    // control is briefly visible without its digits.
    const int id = AddDisplay ("counter", control);
    Change (id, [&] (Control& c) { c.digits = digits; });
    return id;
}

int PanelRecordingHost::CreateEllipse (ModuleControl* control) { return AddDisplay ("ellipse", control); }

void PanelRecordingHost::SetEllipseFillColour (int id, int r, int g, int b, int a)
{
    Record (id, "SetEllipseFillColour", { (double) r, (double) g, (double) b, (double) a });
}

void PanelRecordingHost::SetEllipseOutlineColour (int id, int r, int g, int b, int a)
{
    Record (id, "SetEllipseOutlineColour", { (double) r, (double) g, (double) b, (double) a });
}

void PanelRecordingHost::SetEllipseOutlineThickness (int id, int thickness)
{
    Record (id, "SetEllipseOutlineThickness", { (double) thickness });
}

int PanelRecordingHost::CreateImage (ModuleControl* control, int isAnimation)
{
    const int id = AddDisplay ("image", control);
    Change (id, [&] (Control& c) { c.isAnimation = isAnimation != 0; });
    return id;
}

// The inner scope releases the lock before Record takes it. Holding it across both would deadlock,
// as the mutex is not recursive.
void PanelRecordingHost::AddImageByName (int id, const char* name)
{
    {
        const std::lock_guard<std::mutex> sl (lock);
        ++addedImages;
    }

    Record (id, "AddImageByName", {}, name);
}

void PanelRecordingHost::ClearImages (int id)
{
    {
        const std::lock_guard<std::mutex> sl (lock);
        // The image count belongs to the host and not to one control, so clearing any image
        // control resets it for all of them.
        addedImages = 0;
    }

    Record (id, "ClearImages", {});
}

// A non-negative imageFrameCount is returned as it is, which lets a test fix the answer, zero
// included. Otherwise each added image counts as 8 frames, so three images give 24. The call is
// recorded before the lock is taken here.
int PanelRecordingHost::GetImageFrameCount (int id)
{
    Record (id, "GetImageFrameCount", {});
    const std::lock_guard<std::mutex> sl (lock);
    return imageFrameCount >= 0 ? imageFrameCount : 8 * addedImages;
}

void PanelRecordingHost::SetAnimationDelay (int id, int ms, bool applyNow)
{
    Record (id, "SetAnimationDelay", { (double) ms, applyNow ? 1.0 : 0.0 });
}

void PanelRecordingHost::ResumeAnimation (int id, bool loop) { Record (id, "ResumeAnimation", { loop ? 1.0 : 0.0 }); }
void PanelRecordingHost::SetAnimationMode (int id, int mode) { Record (id, "SetAnimationMode", { (double) mode }); }

void PanelRecordingHost::StartAnimation (int id, int mode, bool loop, int intervalMs, int startFrame)
{
    Record (id, "StartAnimation", { (double) mode, loop ? 1.0 : 0.0, (double) intervalMs, (double) startFrame });
}

int PanelRecordingHost::CreateLine (ModuleControl* control) { return AddDisplay ("line", control); }

void PanelRecordingHost::SetLineColour (int id, int r, int g, int b, int a)
{
    Record (id, "SetLineColour", { (double) r, (double) g, (double) b, (double) a });
}

void PanelRecordingHost::SetLineThickness (int id, float thickness) { Record (id, "SetLineThickness", { (double) thickness }); }

// Records the raw points and also derives the bounds. From (10, 40) to (30, 20) gives x 10, y 20,
// width 20 and height 20, whichever end comes first.
void PanelRecordingHost::SetLinePoints (int id, int x1, int y1, int x2, int y2)
{
    Record (id, "SetLinePoints", { (double) x1, (double) y1, (double) x2, (double) y2 });
    // A line's bounds follow its points.
    Change (id, [&] (Control& c)
    {
        c.x = std::min (x1, x2);
        c.y = std::min (y1, y2);
        c.width = std::abs (x1 - x2);
        c.height = std::abs (y1 - y2);
    });
}

int PanelRecordingHost::CreateRectangle (ModuleControl* control) { return AddDisplay ("rectangle", control); }

void PanelRecordingHost::SetRectangleFillColour (int id, int r, int g, int b, int a)
{
    Record (id, "SetRectangleFillColour", { (double) r, (double) g, (double) b, (double) a });
}

void PanelRecordingHost::SetRectangleOutlineColour (int id, int r, int g, int b, int a)
{
    Record (id, "SetRectangleOutlineColour", { (double) r, (double) g, (double) b, (double) a });
}

void PanelRecordingHost::SetRectangleOutlineThickness (int id, int thickness)
{
    Record (id, "SetRectangleOutlineThickness", { (double) thickness });
}

void PanelRecordingHost::SetRectangleCornerSize (int id, int size) { Record (id, "SetRectangleCornerSize", { (double) size }); }

// The int flag becomes a bool, and the last argument is not recorded.
int PanelRecordingHost::CreateScrollbar (ModuleControl* control, int vertical, int)
{
    const int id = AddDisplay ("scrollbar", control);
    Change (id, [&] (Control& c) { c.vertical = vertical != 0; });
    return id;
}

// The range is kept on the Control and not in the display calls, so only the latest one can be
// seen and CountCalls does not find it.
void PanelRecordingHost::SetScrollbarRange (int id, int minimum, int maximum)
{
    Change (id, [&] (Control& c) { c.scrollMinimum = minimum; c.scrollMaximum = maximum; });
}

void PanelRecordingHost::SetScrollbarVisibleSize (int id, int size)
{
    Change (id, [&] (Control& c) { c.scrollVisible = size; });
}

void PanelRecordingHost::SetScrollbarStep (int id, int step) { Record (id, "SetScrollbarStep", { (double) step }); }

// Kept in both places: the call list shows how often the start was set, the Control shows where it
// is now.
void PanelRecordingHost::SetScrollbarStart (int id, int start)
{
    Record (id, "SetScrollbarStart", { (double) start });
    Change (id, [&] (Control& c) { c.scrollStart = start; });
}

void PanelRecordingHost::SetScrollbarThumbColour (int id, int r, int g, int b, int a)
{
    Record (id, "SetScrollbarThumbColour", { (double) r, (double) g, (double) b, (double) a });
}

void PanelRecordingHost::SetScrollbarBackgroundColour (int id, int r, int g, int b, int a)
{
    Record (id, "SetScrollbarBackgroundColour", { (double) r, (double) g, (double) b, (double) a });
}

void PanelRecordingHost::SetScrollbarCornerSize (int id, double cornerSize)
{
    Record (id, "SetScrollbarCornerSize", { cornerSize });
}

int PanelRecordingHost::CreateVUMeter (ModuleControl* control) { return AddDisplay ("barMeter", control); }

int PanelRecordingHost::CreateCanvas (ModuleCanvasControl* control, int width, int height)
{
    const int id = AddDisplay ("canvas", control);
    Change (id, [&] (Control& c)
    {
        // The canvas pointer is stored under its own type as well as in object, so a test can use
        // it as a canvas without a cast.
        c.canvas = control;
        c.width = width;
        c.height = height;
    });
    return id;
}

void PanelRecordingHost::RepaintCanvas (int id) { Record (id, "RepaintCanvas", {}); }

// Keeps only the left value of port 0. Other ports and the right value are dropped.
void PanelRecordingHost::SetOutputSample (int port, double left, double)
{
    if (port != 0)
        return;

    const std::lock_guard<std::mutex> sl (lock);
    output.push_back (left);
}

// Hands over the samples gathered so far and leaves the list empty in one locked step, so no
// sample is lost or returned twice between calls.
std::vector<double> PanelRecordingHost::TakeOutput()
{
    const std::lock_guard<std::mutex> sl (lock);
    return std::exchange (output, {});
}

std::vector<PanelRecordingHost::TextCall> PanelRecordingHost::TextCalls() const
{
    const std::lock_guard<std::mutex> sl (lock);
    return textCalls;
}

// Returns the newest text for the id. An empty result means either that no text was set or that
// the last one was empty.
std::string PanelRecordingHost::LastText (int id) const
{
    const std::lock_guard<std::mutex> sl (lock);

    for (auto call = textCalls.rbegin(); call != textCalls.rend(); ++call)
        if (call->id == id)
            return call->text;

    return {};
}

//==============================================================================
HeldEngineImage::HeldEngineImage (OxpluginAudioProcessor& processor)
{
    // Without a loaded library the constructor returns early and takes no reference, so the
    // destructor has nothing to release.
    const auto path = processor.GetCore()->GetContainer()->GetLoadedLibraryFile();

    if (path.isEmpty())
        return;

    // Another reference on the image the framework loaded (RTLD_NOLOAD never
    // loads one of its own): the image stays mapped until this one goes.
    handle = dlopen (path.toRawUTF8(), RTLD_NOW | RTLD_NOLOAD);

    if (handle == nullptr)
        return;

    // If the symbol is missing, the handle is still kept and the image stays mapped, but record is
    // not set here.
    if (auto function = reinterpret_cast<HaldenDemoEngineCallsFunction> (dlsym (handle, "HaldenDemoEngineCalls")))
        record = function();
}

// Gives up the extra reference. If it was the last one the image may be unmapped, so record must
// not be used after this object is gone.
HeldEngineImage::~HeldEngineImage()
{
    if (handle != nullptr)
        dlclose (handle);
}
} // namespace halden::test
