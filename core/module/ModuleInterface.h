#pragma once

// The binary interface between the framework and a sound-engine module.
//
// Both sides are built from this header by the same compiler. Objects are
// called through their virtual tables by position, so the order of the
// virtual operations below must never change. No interface here has a
// virtual destructor: g++ would give it two table slots where the module
// contract expects one.

#include <juce_audio_basics/juce_audio_basics.h>

#include <cstddef>
#include <cstdint>
#include <cstring>

class ModuleControl;

/** The module object returned by the engine library's "GetModule".

    Threads, and which calls may overlap:
    - Process (11) runs on the audio thread, once per block, never two at a
      time.
    - Every other entry is called from the message thread, or, for the state
      calls (5, 6 and messages 23 and 24 around a restore), from the thread
      on which the host saves or restores the instance's state. No two of
      these calls ever overlap: the framework makes each one under the
      instance's module lock.
    - They may run while Process runs on the audio thread, except Initialise
      (1), SetHostFeatureLevel (19), SetSampleRate (15), message 43 when it
      comes from the host's prepare-to-play, and ShutDown (2) when the
      instance goes or its module is replaced: none of these ever overlaps
      Process. Everything else a module shares between them (its sound's
      values, notes played on screen, what its displays show) is handed over
      by the module itself without making Process wait: atomics, lock-free
      queues. The MIDI panic (message 43 from the toolbar or Ctrl+M) may come
      while Process runs.
    - One exception to the above: when Process asks for another oversampling
      factor (host entry 231), SetSampleRate is called back at once on the
      audio thread, inside that Process call; it may then overlap a call on
      the message thread.
    - The entries of the module's control objects (ModuleControl and its
      kinds: mouse events, values, painting) are called without the module
      lock; they too may overlap Process.
*/
class OxModule
{
public:
    virtual void Reserved0() = 0;                                         // 0: not called
    virtual void Initialise() = 0;                                        // 1
    virtual void ShutDown() = 0;                                          // 2
    virtual void* Message (ModuleControl* control, int code, double value,
                           int a, int b, int c, void* data) = 0;          // 3
    virtual const char* GetControlText (ModuleControl* control) = 0;      // 4
    virtual const void* SaveState (int* size) = 0;                        // 5
    virtual void RestoreState (const void* data, int size) = 0;           // 6
    virtual void Reserved7() = 0;                                         // 7: not called
    virtual void Reserved8() = 0;                                         // 8: not called
    virtual void ApplyUndo (const char* name, double value, const void* data) = 0; // 9
    virtual void ControlValueText (ModuleControl* control, double value, const char* text) = 0; // 10
    virtual void Process (int numSamples, juce::MidiBuffer* midi, int oversampling) = 0; // 11
    virtual void Reserved12() = 0;                                        // 12: not called
    virtual void* CreateCable (int cableType) = 0;                        // 13
    virtual void DestroyCable (void* cable) = 0;                          // 14
    virtual void SetSampleRate (double sampleRate) = 0;                   // 15
    virtual void JacksConnected (ModuleControl* jack, ModuleControl* otherJack) = 0; // 16
    virtual void JackDisconnected (ModuleControl* jack) = 0;              // 17
    virtual void TimerTick (int timerId) = 0;                             // 18
    virtual void SetHostFeatureLevel (int level) = 0;                     // 19

protected:
    ~OxModule() = default;
};

//==============================================================================
/** Bytes of a module control object's text field (offset 1520), the
    terminating zero included. The framework never writes more: a longer text
    is cut at the last whole UTF-8 character that fits. */
constexpr size_t moduleControlTextCapacity = 1024;

/** The fields of a module control object that the framework reads or writes,
    at fixed byte offsets from the start of the object (the table pointer
    takes the first 8 bytes, so these start at offset 8).
*/
struct ModuleControlFields
{
    char name[512] {};              // offset 8: written by the module
    char displayName[912] {};       // offset 520: written by the module
    bool mpeActive = false;         // offset 1432: module; a new assignment marks every channel
    bool mpeRelative = false;       // offset 1433: framework; the assignment's relative mode is 1
    bool acceptsMpe = false;        // offset 1434: module; the control takes an MPE assignment
    uint16_t mpeMarks[16] {};       // offset 1436: framework; 0 none, 1 changed, 2 changed with a note
    double mpeMinimum = 0.0;        // offset 1472: framework
    double mpeMaximum = 0.0;        // offset 1480: framework
    double mpeAmount = 0.0;         // offset 1488: framework
    double* mpeValues = nullptr;    // offset 1496: 16 values in -1..1, array owned by the module
    char reserved1504[16] {};       // offset 1504: not used by the framework
    union
    {
        char text[moduleControlTextCapacity] {}; // offset 1520: framework; a label's text, zero-terminated
        int32_t scrollbarPosition;               // offset 1520: framework; a scrollbar's start after the user moved it
    };
};

static_assert (offsetof (ModuleControlFields, displayName) == 520 - 8);
static_assert (offsetof (ModuleControlFields, mpeActive) == 1432 - 8);
static_assert (offsetof (ModuleControlFields, mpeRelative) == 1433 - 8);
static_assert (offsetof (ModuleControlFields, acceptsMpe) == 1434 - 8);
static_assert (offsetof (ModuleControlFields, mpeMarks) == 1436 - 8);
static_assert (offsetof (ModuleControlFields, mpeMinimum) == 1472 - 8);
static_assert (offsetof (ModuleControlFields, mpeMaximum) == 1480 - 8);
static_assert (offsetof (ModuleControlFields, mpeAmount) == 1488 - 8);
static_assert (offsetof (ModuleControlFields, mpeValues) == 1496 - 8);
static_assert (offsetof (ModuleControlFields, text) == 1520 - 8);
static_assert (sizeof (ModuleControlFields::text) == moduleControlTextCapacity);
static_assert (offsetof (ModuleControlFields, scrollbarPosition) == 1520 - 8);

/** The module's own object for one control, made and owned by the module and
    handed to the host's create operations: what every kind of control has in
    common, entries 0 to 51 and the fields. The host keeps this view of every
    control.

    The framework calls it by table position (the comments give them) and
    reads or writes the fields above. Entries the framework does not call yet
    have neutral bodies, so a module overrides only what it needs. Entries
    from 52 on mean different things for different kinds: a label's object is
    a ModuleLabelControl, a canvas's a ModuleCanvasControl, and the host
    calls them only on a control of that kind.
*/
class ModuleControl
{
public:
    virtual void Reserved0() {}                                                  // 0
    virtual void Reserved1() {}                                                  // 1
    virtual void Reserved2() {}                                                  // 2
    virtual void Reserved3() {}                                                  // 3
    virtual void Reserved4() {}                                                  // 4
    virtual const char* GetValueText (void* reserved, double value) { juce::ignoreUnused (reserved, value); return nullptr; } // 5
    virtual double GetValue() { return 0.0; }                                    // 6: the module's current value
    virtual void Reserved7() {}                                                  // 7
    virtual void SetValue (double value, bool a, bool b, bool c) { juce::ignoreUnused (value, a, b, c); } // 8
    virtual void Reserved9() {}                                                  // 9
    virtual void Reserved10() {}                                                 // 10
    virtual void Reserved11() {}                                                 // 11
    virtual void Reserved12() {}                                                 // 12
    virtual void Reserved13() {}                                                 // 13
    virtual void Reserved14() {}                                                 // 14
    virtual void Reserved15() {}                                                 // 15
    virtual void Reserved16() {}                                                 // 16
    virtual void Reserved17() {}                                                 // 17
    virtual void Reserved18() {}                                                 // 18
    virtual void Reserved19() {}                                                 // 19
    virtual void Reserved20() {}                                                 // 20
    virtual void Reserved21() {}                                                 // 21
    virtual void Reserved22() {}                                                 // 22
    virtual void Reserved23() {}                                                 // 23
    virtual void Reserved24() {}                                                 // 24
    virtual void Reserved25() {}                                                 // 25
    virtual void Reserved26() {}                                                 // 26
    virtual void Reserved27() {}                                                 // 27
    virtual void Reserved28() {}                                                 // 28
    virtual void Reserved29() {}                                                 // 29
    virtual void Reserved30() {}                                                 // 30
    virtual void Reserved31() {}                                                 // 31
    virtual void Reserved32() {}                                                 // 32
    virtual void Reserved33() {}                                                 // 33
    virtual void Reserved34() {}                                                 // 34
    virtual void MouseMove (int x, int y, int modifiers) { juce::ignoreUnused (x, y, modifiers); }        // 35
    virtual void MouseExit (int modifiers) { juce::ignoreUnused (modifiers); }                            // 36
    virtual void MouseDown (int x, int y, int modifiers) { juce::ignoreUnused (x, y, modifiers); }        // 37
    virtual void MouseUp (int x, int y, int modifiers) { juce::ignoreUnused (x, y, modifiers); }          // 38
    virtual void PopupDown (int x, int y, int modifiers) { juce::ignoreUnused (x, y, modifiers); }        // 39
    virtual void PopupUp (int x, int y, int modifiers) { juce::ignoreUnused (x, y, modifiers); }          // 40
    virtual void MouseDoubleClick (int x, int y, int modifiers) { juce::ignoreUnused (x, y, modifiers); } // 41
    virtual void Reserved42() {}                                                 // 42
    virtual void Reserved43() {}                                                 // 43
    virtual void Reserved44() {}                                                 // 44
    virtual void Reserved45() {}                                                 // 45
    virtual void MpeAssigned (bool assigned) { juce::ignoreUnused (assigned); }  // 46
    virtual void Reserved47() {}                                                 // 47
    virtual void Reserved48() {}                                                 // 48
    virtual void Reserved49() {}                                                 // 49
    /** 50: an event of the control: the event code, a number and three
        integers whose meaning the code gives, and a pointer (another control's
        object, a text field, or null). Button codes: 13 pressed, 14 swept
        onto, 15 swept off, 16 released; 14 and 15 carry the pressing button's
        object; a label's text change is 17 with its text field. */
    virtual void ControlEvent (int code, double value, int a, int b, int c, void* data) // 50
    {
        juce::ignoreUnused (code, value, a, b, c, data);
    }
    virtual void Reserved51() {}                                                 // 51

    ModuleControlFields fields;

protected:
    ~ModuleControl() = default;
};

/** The module control object of a label (and of a number editor, which is a
    label): entry 52 takes the label's new text. */
class ModuleLabelControl : public ModuleControl
{
public:
    virtual void LabelTextChanged (const char* text) { juce::ignoreUnused (text); } // 52: a label's text (its text field)
    virtual void Reserved53() {}                                                 // 53
    virtual void Reserved54() {}                                                 // 54
    virtual void Reserved55() {}                                                 // 55

protected:
    ~ModuleLabelControl() = default;
};

/** A picture the module paints for a canvas: premultiplied ARGB pixels
    (JUCE's PixelARGB layout, 32 bits each), rows lineStride bytes apart,
    owned by the module. No pixels, or a width or height of 0, means
    nothing to draw. */
struct ModuleImage
{
    int32_t width = 0;
    int32_t height = 0;
    int32_t lineStride = 0;
    const uint8_t* pixels = nullptr;
};

/** The module control object of a canvas: entry 52 paints instead of taking
    a label's text, so the two kinds never share one compromise signature. */
class ModuleCanvasControl : public ModuleControl
{
public:
    /** 52: paint the region (left, top, right, bottom) of the canvas, in its
        own coordinates, and answer the picture of exactly that region. The
        picture must stay valid until the next call. Called on the message
        thread. */
    virtual const ModuleImage* PaintCanvas (int left, int top, int right, int bottom)
    {
        juce::ignoreUnused (left, top, right, bottom);
        return nullptr;
    }
    virtual void Reserved53() {}                                                 // 53
    virtual void Reserved54() {}                                                 // 54
    virtual void Reserved55() {}                                                 // 55

protected:
    ~ModuleCanvasControl() = default;
};

// The kinds add table entries only: the fields stay where the common view
// has them.
static_assert (sizeof (ModuleLabelControl) == sizeof (ModuleControl));
static_assert (sizeof (ModuleCanvasControl) == sizeof (ModuleControl));
static_assert (sizeof (ModuleControl) == 8 + sizeof (ModuleControlFields));

/** The framework's view of a module control's fields. */
inline ModuleControlFields& GetModuleControlFields (ModuleControl& control) noexcept
{
    return control.fields;
}

/** Message codes of OxModule::Message used by the core. */
namespace ModuleMessage
{
    constexpr int prepareToPlay = 43; // also the MIDI panic
}

/** Where a line lies: x, y, width and height in its parent's coordinates.
    The framework writes them into a line's module control object at byte
    offset 1216 after every layout of the line, so that the module can read
    them. The bytes lie inside the display-name field, which the framework
    reads only when it creates the control: a line's display name must stay
    shorter than 1216 - 520 = 696 bytes. */
struct ModuleLineBounds
{
    int32_t x = 0;
    int32_t y = 0;
    int32_t width = 0;
    int32_t height = 0;
};

constexpr size_t moduleLineBoundsOffset = 1216;

static_assert (sizeof (ModuleLineBounds) == 16);
static_assert (moduleLineBoundsOffset >= 8 + offsetof (ModuleControlFields, displayName));
static_assert (moduleLineBoundsOffset + sizeof (ModuleLineBounds) <= 8 + offsetof (ModuleControlFields, mpeActive));

inline void WriteLineBounds (ModuleControl& control, const ModuleLineBounds& bounds) noexcept
{
    std::memcpy (reinterpret_cast<char*> (&control) + moduleLineBoundsOffset, &bounds, sizeof (bounds));
}

inline ModuleLineBounds ReadLineBounds (const ModuleControl& control) noexcept
{
    ModuleLineBounds bounds;
    std::memcpy (&bounds, reinterpret_cast<const char*> (&control) + moduleLineBoundsOffset, sizeof (bounds));
    return bounds;
}
