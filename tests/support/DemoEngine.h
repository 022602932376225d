#pragma once

#include "core/module/OxHost.h"
#include "demo-engine/EngineCallRecord.h"
#include "support/TempHome.h"

#include <juce_core/juce_core.h>

#include <mutex>
#include <thread>
#include <string>
#include <vector>

class OxpluginAudioProcessor;

namespace halden::test
{
/** The module file the build packs from the demo engine. */
juce::File demoModuleFile();

/** A failure variant's module file ("no-getmodule.module", ...). */
juce::File engineVariantFile (const juce::String& name);

/** Copies a module file to where the product looks for the installed module
    ("Plugin/plugindatafile" in the product folder of the given HOME). */
juce::File installModuleFile (const TempHome& home, const juce::File& moduleFile);

/** The demo engine's sound: every value its state blob carries, at the
    engine's defaults. */
struct DemoSound
{
    int waveform = 0;             // 0 saw, 1 square, 2 triangle, 3 sine
    float cutoff = 4000.0f;       // Hz
    float resonance = 0.2f;
    float attack = 0.005f;        // seconds
    float decay = 0.3f;           // seconds
    float sustain = 0.7f;
    float release = 0.3f;         // seconds
    float gain = 0.7f;
    float fineTune = 0.0f;        // cents
    float drive = 0.0f;
    int octave = 0;               // -2 to 2
    int voiceMode = 0;            // 0 poly, 1 mono
    int filterMode = 0;           // 0 low-pass, 1 band-pass, 2 high-pass
    int voiceCount = 16;          // 1 to 16
    int waveTable = 0;            // 0 the switch's waveform, 1 to 23 a shape of the wave table
};

/** The demo engine's sound blob as it writes it today (version 4, 68 bytes,
    little-endian). */
juce::MemoryBlock soundBlob (const DemoSound& sound);

/** The same with waveform and cutoff as given, the other values the
    engine's defaults. */
juce::MemoryBlock soundBlob (int waveform, float cutoff);

/** The blobs older demo engines wrote: version 3 (64 bytes), the sound
    without the wave table; version 2 (48 bytes), also without octave, voice
    mode, filter mode and voice count; version 1 (40 bytes), also without
    fine tune and drive. */
juce::MemoryBlock soundBlobVersion3 (const DemoSound& sound);
juce::MemoryBlock soundBlobVersion2 (const DemoSound& sound);
juce::MemoryBlock soundBlobVersion1 (const DemoSound& sound);

/** The sound a blob of any version holds (the values an older one lacks at
    their defaults); false for anything else. */
bool readSoundBlob (const juce::MemoryBlock& blob, DemoSound& sound);

/** The sound blob the instance's loaded module saves; empty without one. */
juce::MemoryBlock moduleSound (OxpluginAudioProcessor& processor);

/** Prepares the instance for 48 kHz blocks of 480 samples (every voice
    off), then plays middle C (note 60) from the first block on for that many
    blocks: the first output channel. */
std::vector<float> renderNote (OxpluginAudioProcessor& processor, int blocks);

/** The demo engine's record of the calls it received, found in the library
    image the processor's container loaded; null without one. */
HaldenDemoEngineCallRecord* engineCalls (OxpluginAudioProcessor& processor);

/** A binary block of a module file ("code": the engine library, "rez": the
    rez tree); empty when the file or the block is missing. */
juce::MemoryBlock moduleFileBlock (const juce::File& moduleFile, const juce::String& name);

/** Writes a module file's binary block to target (the engine library or
    the rez tree as files of their own, as the local development load reads
    them). Returns target; it does not exist when there was nothing to write. */
juce::File writeModuleFileBlock (const juce::File& moduleFile, const juce::String& name, const juce::File& target);

/** A host object that makes every panel control the demo engine asks for,
    as a host with all widgets would, and records what the engine set up:
    each create entry (knob, slider, switch, button, toggle, label, and the
    displays: LED, counter, meters, image, shapes, scrollbar, canvas) hands
    out the next id from 1000 and keeps the control's module object and
    arguments; the setters the engine uses record their values per control,
    the displays' entries as a list of calls (DisplayCalls).
    Everything else is the real host object without an instance core. Value
    calls (entry 19) and label texts (entry 76) may come from other threads:
    all records are taken under a lock. */
class PanelRecordingHost : public OxHost
{
public:
    PanelRecordingHost();

    struct Control
    {
        int id = -1;
        std::string kind;             // "knob", "slider", "switch", "button", "toggle", "label"
        ModuleControl* object = nullptr;
        double minimum = 0.0, maximum = 0.0, defaultValue = 0.0;
        bool vertical = false;
        int steps = 0;
        bool hasRange = false;        // entry 37 (knobs)
        int panlike = 0;
        double skewMidPoint = 0.0;    // entries 42 and 60; 0 without
        float rotaryStart = 0.0f, rotaryEnd = 0.0f;
        std::string skin, ringSkin;
        int x = -1, y = -1, width = -1, height = -1;
        int automationIndex = -1;
        bool autoRepeat = false;      // buttons
        bool on = false;              // toggles: as created
        int radioGroup = 0;
        std::string text;             // button or toggle text; a label's text as created
        bool overlayVisible = false;
        bool numberEditing = false;   // labels
        int numberMinimum = 0, numberMaximum = 0;
        bool editableOnDoubleClick = false;
        std::string fontName;
        juce::uint32 textColour = 0;  // buttons' and labels' text colour (ARGB)
        juce::uint32 backgroundColour = 0; // labels (ARGB)
        bool mouseForwarding = false;
        int digits = 0;               // counters
        bool isAnimation = false;     // images
        ModuleCanvasControl* canvas = nullptr; // canvases: the canvas's own object
        int scrollStart = 0, scrollMinimum = 0, scrollMaximum = 0, scrollVisible = 0; // scrollbars
    };

    /** A call of one of the displays' entries (98 to 122, 144 to 165,
        194 to 197) other than the create entries. */
    struct DisplayCall
    {
        int id;
        std::string entry;            // the entry's name in OxHost ("FlashLED", ...)
        std::vector<double> numbers;  // its number arguments, in order
        std::string text;             // its text argument, if any
    };

    struct TextCall
    {
        int id;
        std::string text;
        std::thread::id thread;
    };

    struct ValueCall
    {
        int id;
        double value;
        bool leaveAutomationAlone;
    };

    int CreateKnob (ModuleControl* control, double min, double max, double defaultValue) override;
    void SetKnobRotaryRange (int id, float startDegrees, float endDegrees) override;
    void SetKnobRange (int id, double min, double max, double defaultValue, int panlike, int steps) override;
    void SetKnobRingSkin (int id, const char* name) override;
    void SetKnobSkewFromMidPoint (int id, double mid) override;
    int CreateSlider (ModuleControl* control, bool vertical, double min, double max, double defaultValue, int steps) override;
    void SetSliderSkewFromMidPoint (int id, double mid) override;
    int CreateSwitch (ModuleControl* control, int defaultValue) override;
    void SetControlSkin (int id, const char* skinName) override;
    void SetControlPosition (int id, int x, int y) override;
    void SetControlSize (int id, int width, int height) override;
    void MakeControlAutomatable (int id, int automationIndex) override;
    void SetControlValue (int id, double value, bool leaveAutomationAlone) override;
    void SetInitialSize (int width, int height) override;
    bool PushValueUndo (const char* name, const char* label, double before, double after) override;
    int CreateButton (ModuleControl* control) override;
    void SetButtonAutoRepeat (int id, bool repeat) override;
    void SetButtonOverlayVisible (int id, bool visible) override;
    void SetButtonFont (int id, const char* typefaceName, int height, bool bold, bool italic) override;
    void SetButtonText (int id, const char* text) override;
    void SetButtonTextColour (int id, juce::uint32 argb) override;
    int CreateToggle (ModuleControl* control, bool on, int radioGroup) override;
    int CreateLabel (ModuleLabelControl* control, const char* text) override;
    void SetLabelText (int id, const char* text) override;
    void SetLabelTextColour (int id, int red, int green, int blue, int alpha) override;
    void SetLabelFont (int id, const char* fontName, int size, bool bold, bool italic) override;
    void SetLabelNumberEditing (int id, bool on) override;
    void SetLabelNumberRange (int id, int min, int max) override;
    void SetLabelEditable (int id, bool onSingleClick, bool onDoubleClick) override;
    void SetLabelBackgroundColour (int id, int red, int green, int blue, int alpha) override;
    void SetControlMouseForwarding (int id, bool on) override;

    int CreateLED (ModuleControl* control) override;
    void FlashLED (int id, int ms) override;
    int CreateAnalogVUMeter (ModuleControl* control) override;
    int CreateDigitalCounter (ModuleControl* control, int digits) override;
    int CreateEllipse (ModuleControl* control) override;
    void SetEllipseFillColour (int id, int red, int green, int blue, int alpha) override;
    void SetEllipseOutlineColour (int id, int red, int green, int blue, int alpha) override;
    void SetEllipseOutlineThickness (int id, int thickness) override;
    int CreateImage (ModuleControl* control, int isAnimation) override;
    void AddImageByName (int id, const char* name) override;
    void ClearImages (int id) override;
    int GetImageFrameCount (int id) override;
    void SetAnimationDelay (int id, int ms, bool applyNow) override;
    void ResumeAnimation (int id, bool loop) override;
    void SetAnimationMode (int id, int mode) override;
    void StartAnimation (int id, int mode, bool loop, int intervalMs, int startFrame) override;
    int CreateLine (ModuleControl* control) override;
    void SetLineColour (int id, int red, int green, int blue, int alpha) override;
    void SetLineThickness (int id, float thickness) override;
    void SetLinePoints (int id, int x1, int y1, int x2, int y2) override;
    int CreateRectangle (ModuleControl* control) override;
    void SetRectangleFillColour (int id, int red, int green, int blue, int alpha) override;
    void SetRectangleOutlineColour (int id, int red, int green, int blue, int alpha) override;
    void SetRectangleOutlineThickness (int id, int thickness) override;
    void SetRectangleCornerSize (int id, int size) override;
    int CreateScrollbar (ModuleControl* control, int vertical, int autoHide) override;
    void SetScrollbarRange (int id, int minimum, int maximum) override;
    void SetScrollbarVisibleSize (int id, int size) override;
    void SetScrollbarStep (int id, int step) override;
    void SetScrollbarStart (int id, int start) override;
    void SetScrollbarThumbColour (int id, int red, int green, int blue, int alpha) override;
    void SetScrollbarBackgroundColour (int id, int red, int green, int blue, int alpha) override;
    void SetScrollbarCornerSize (int id, double cornerSize) override;
    int CreateVUMeter (ModuleControl* control) override;
    int CreateCanvas (ModuleCanvasControl* control, int width, int height) override;
    void RepaintCanvas (int id) override;

    /** The displays' calls, in order. */
    std::vector<DisplayCall> DisplayCalls() const;

    /** How many displays' calls named that entry (and that id, unless -1). */
    int CountCalls (const char* entry, int id = -1) const;

    /** The frame count entry 116 answers (the frames the image was given
        since its last clear, unless set; a host whose images lose their
        frames answers 0). */
    int imageFrameCount = -1;

    /** Entry 2: keeps port 0's left samples (the engine's mono output). */
    void SetOutputSample (int port, double left, double right) override;

    /** The samples entry 2 wrote since the last call, taken out. */
    std::vector<double> TakeOutput();

    /** The texts entry 76 gave labels, in order, with the calling thread. */
    std::vector<TextCall> TextCalls() const;

    /** The last text entry 76 gave the label; empty when it gave none. */
    std::string LastText (int id) const;

    /** The controls in the order they were made. */
    std::vector<Control> Controls() const;

    /** The control whose module object carries that name; a copy with id -1
        when there is none. */
    Control Find (const char* name) const;

    std::vector<ValueCall> ValueCalls() const;
    void ClearValueCalls();

    /** The last value entry 19 gave the control; NaN when it gave none. */
    double LastValue (int id) const;

    int initialWidth = 0, initialHeight = 0;

    struct UndoCall
    {
        std::string name, label;
        double before, after;
    };

    std::vector<UndoCall> UndoCalls() const;

    /** Entry 232: a question the engine asked, with the calling thread.
        Nothing is shown; the test answers with message 48. */
    struct QuestionCall
    {
        std::string tag, title, message;
        std::thread::id thread;
    };

    void AskQuestion (const char* tag, const char* title, const char* message) override;
    std::vector<QuestionCall> QuestionCalls() const;

private:
    int Add (Control control);
    template <typename Function> void Change (int id, Function&& change);

    mutable std::mutex lock;
    std::vector<Control> controls;
    std::vector<ValueCall> valueCalls;
    std::vector<UndoCall> undoCalls;
    std::vector<QuestionCall> questionCalls;
    std::vector<TextCall> textCalls;
    std::vector<double> output;
    std::vector<DisplayCall> displayCalls;
    int addedImages = 0;
    int nextId = 1000;

    int AddDisplay (const char* kind, ModuleControl* control);
    void Record (int id, const char* entry, std::vector<double> numbers, const char* text = nullptr);
};

/** Keeps the engine library image the processor's container loaded mapped
    for its own lifetime, so the image's call record can still be read after
    the framework has unloaded the library (and deleted its file). */
class HeldEngineImage
{
public:
    explicit HeldEngineImage (OxpluginAudioProcessor& processor);
    ~HeldEngineImage();

    /** The image's record; null when the container had no library loaded. */
    HaldenDemoEngineCallRecord* calls() const noexcept { return record; }

private:
    void* handle = nullptr;
    HaldenDemoEngineCallRecord* record = nullptr;

    JUCE_DECLARE_NON_COPYABLE (HeldEngineImage)
};
} // namespace halden::test
