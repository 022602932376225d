#pragma once

// The host object: the module's only way into the framework.
//
// The module is a separately built library. It calls the operations below by
// their position in the object's virtual table and reads and writes the data
// members at fixed byte offsets, so both the order of the virtual operations
// and the data layout are a binary interface: never reorder, insert or remove
// an operation, and never move a data member (every offset is checked at the
// end of this file).
//
// The engine includes this header with its own copy of juce_core and
// juce_audio_basics, so it names nothing else of the framework: OxCore is only
// declared.
//
// Calling conventions: ids are control ids from a create entry; values are
// doubles; texts are zero-terminated UTF-8 and stay owned by the caller
// (texts handed back stay owned by the framework); colours are red, green,
// blue, alpha integers (each cut to 8 bits) unless a single packed ARGB value
// is named. An id that names no control of the entry's kind makes the entry do
// nothing; getters then give their stated default (0, false or -1).
//
// There is no virtual destructor: g++ gives one two table slots where the
// module expects one. Slot 0 is an explicit operation instead; only the
// instance core deletes the object, never through a base. The class is not
// final: the compiler would then call its operations directly instead of
// through the table, which a separately built module cannot link.

#include <juce_audio_basics/juce_audio_basics.h>

#include <cstddef>
#include <cstdint>

class OxCore;

/** The module's own object for one control (made and owned by the module). */
class ModuleControl;
class ModuleCanvasControl;
class ModuleLabelControl;

/** A point handed to and from the module as two floats (the layout of a
    juce::Point<float>, which this header cannot name). */
struct OxHostPoint
{
    float x = 0.0f;
    float y = 0.0f;
};

/** The host object handed to the sound-engine module.

    One exists per instance, created and owned by the instance core and kept
    across module reloads. The module calls entries 1, 2, 230, 231 and the
    control setters from its process operation on the audio thread, everything
    else from the message thread (initialisation, timers, messages, mouse
    events). The per-block transport members are written by the processor under
    the transport lock, for the whole audio block.
*/
class OxHost
{
public:
    /** Message thread (the instance core). */
    explicit OxHost (OxCore* owner);

    /** Not virtual and never called by the module: the instance core deletes
        the host object. */
    ~OxHost();

    //==============================================================================
    // General services (0-18)

    /** Slot 0: the destructor's slot in the module's table; never called by
        the module. Does nothing. */
    virtual void Reserved0();                                                               // 0

    /** Audio thread, inside the module's process call: the current input
        sample of port (input bus) 0-7, scaled by 5; 0.0 on both for a port
        without channels. Outside the process call (no block): 0.0 on both,
        and no buffer is touched. */
    virtual void GetInputSample (int port, double* left, double* right);                    // 1

    /** Audio thread, inside the module's process call: writes the current
        output sample of port (output bus) 0-7, scaled by 0.2 and, while the
        module runs oversampled, through the port's low-pass. Outside the
        process call (no block): does nothing, the filters included. */
    virtual void SetOutputSample (int port, double left, double right);                     // 2

    /** A value kept for the module; the framework never sets it: null. */
    virtual void* GetHostObject();                                                          // 3

    /** Any thread; carried out on the message thread: the panel's design
        size, shrunk to the screen when needed. */
    virtual void SetInitialSize (int width, int height);                                    // 4

    /** Any thread: applies the panel skin the name gives in the lookup table
        "module"; an unknown name does nothing. Neither waits nor allocates
        off the message thread (the skin change is queued). */
    virtual void ApplyLookupString (const char* name);                                      // 5

    /** Any thread; carried out on the message thread: shows the About box. */
    virtual void ShowAboutBox();                                                            // 6

    /** Reserved: does nothing. */
    virtual void Reserved7();                                                               // 7

    /** Message thread: record an undo step the module has already applied,
        as a new undo transaction named by the label; undo and redo hand the
        name with the before or after data (8) or value (9) back to module
        entry 9. Entry 8 copies the blocks (a null pointer stays null). False
        off the message thread or while an undo or redo runs. */
    virtual bool PushModuleUndo (const char* name, const char* label,
                                 const void* beforeData, int beforeLength,
                                 const void* afterData, int afterLength);                   // 8
    virtual bool PushValueUndo (const char* name, const char* label,
                                double before, double after);                               // 9

    /** Any thread (the module's process call included): one channel's MPE
        expression value for the controls assigned to that dimension. Reads
        the registry without a lock (MPEManager). */
    virtual void ApplyNoteExpression (int dimension, int channel, double value,
                                      double bipolarValue, bool force);                     // 10

    /** Message thread only; shows nothing when called from another thread. */
    virtual void ShowMessage (int iconType, const char* title, const char* message);        // 11

    /** Any thread; carried out on the message thread. Zooms the panel to the
        scale with the control centred in the view; an id of 0 or a scale of
        1.0 (or of 0 or less) resets the zoom. */
    virtual void ZoomToControl (int id, double scale);                                      // 12

    /** Any thread; carried out on the message thread: moves the control's
        component into a new toolbar item after the module's earlier ones. */
    virtual void PlaceControlInToolbar (int id);                                            // 13

    /** Any thread: "Halden", owned by the framework. */
    virtual const char* GetProductName();                                                   // 14

    /** Message thread: module timers. Each tick calls the module's timer
        operation with the id on the message thread. Without an instance core
        they do nothing and answer false. */
    virtual void StartTimer (int timerId, int intervalMs);                                  // 15
    virtual void StopTimer (int timerId);                                                   // 16
    virtual bool IsTimerRunning (int timerId);                                              // 17

    /** Any thread. Kind 2: whether the editor suspends the recording of
        control undo steps. Kind 3: writes text to the log as one line (line
        breaks and control characters removed) and answers false. Other kinds:
        false. The six middle arguments are not used. */
    virtual bool Query (int kind, juce::pointer_sized_int unused1, juce::pointer_sized_int unused2,
                        juce::pointer_sized_int unused3, juce::pointer_sized_int unused4,
                        juce::pointer_sized_int unused5, juce::pointer_sized_int unused6,
                        const char* text);                                                  // 18

    //==============================================================================
    // Operations on any control by id (19-33; 240 is at the end of the table).
    // All may be called from any thread. Value, visibility, enablement,
    // position and skin (19, 25-28) act at once through the control's
    // thread-safe setters (queued off the message thread); on the module's
    // audio thread they neither wait nor allocate: they find the control
    // without a lock, and a control is deleted only once no such call holds
    // it. A skin name is read in place (ModuleName). The others are
    // carried out on the message thread: at once there, otherwise posted, and
    // then skipped when the control was deleted meanwhile. Entries 20 and 21
    // answer from the registry as it is when they are called.

    virtual void SetControlValue (int id, double value, bool leaveAutomationAlone);         // 19
    virtual bool AddChildControl (int parentId, int childId);                               // 20
    virtual bool RemoveChildControl (int parentId, int childId);                            // 21

    /** Does nothing. */
    virtual void NoOperation();                                                             // 22
    virtual void SetControlStackIndex (int id, int index);                                  // 23
    virtual void SetControlTransparency (int id, double amount);                            // 24
    virtual void SetControlSkin (int id, const char* skinName);                             // 25
    virtual void SetControlEnabled (int id, bool enabled);                                  // 26
    virtual void SetControlVisible (int id, bool visible);                                  // 27
    virtual void SetControlPosition (int id, int x, int y);                                 // 28
    virtual void SetControlSize (int id, int width, int height);                            // 29
    virtual void SetControlMouseForwarding (int id, bool on);                               // 30

    /** The control leaves the panel at once (no entry finds its id any more,
        and nothing reaches its module control object from then on, so the
        module may free that object as soon as the call returns); the
        framework deletes it once the callback the module may be answering
        has returned, and not while a menu the module opened (229) is up. */
    virtual void DeleteControl (int id);                                                    // 31

    /** Message thread: stores the automation index; in a plug-in the first
        call gives the control its parameter (published by the next load). */
    virtual void MakeControlAutomatable (int id, int automationIndex);                      // 32
    virtual void ClearControlFlag (int id);                                                 // 33

    //==============================================================================
    // Widget blocks (34-228). Every create entry takes the module's control
    // object, registers the new control with the container and returns its id;
    // every other entry names its control by that id. Message thread unless the
    // widget says otherwise.

    // Knob (34-45). A range or default that is not finite, or a range whose
    // width (max - min) is not, is refused by 34 and 37: the knob keeps the
    // range and default it had (for 34, a fresh knob's).
    virtual int CreateKnob (ModuleControl* control, double min, double max, double defaultValue); // 34
    virtual void SetKnobRotaryRange (int id, float startDegrees, float endDegrees);         // 35
    virtual void SetKnobSensitivity (int id, double sensitivity);                           // 36
    virtual void SetKnobRange (int id, double min, double max, double defaultValue,
                               int panlike, int steps);                                     // 37
    virtual void SetKnobRingSkin (int id, const char* name);                                // 38
    virtual void SetKnobRingFollowsValue (int id, int follows);                             // 39
    virtual void SetKnobRingValue (int id, double value);                                   // 40
    virtual void SetKnobSkew (int id, double skew, int symmetric);                          // 41
    virtual void SetKnobSkewFromMidPoint (int id, double mid);                              // 42
    virtual double KnobValueToProportion (int id, double value);                            // 43
    virtual double GetKnobProportion (int id);                                              // 44
    virtual double KnobProportionToValue (int id, double proportion);                       // 45

    // Button (46-57; the toggle is 190-192)
    virtual int CreateButton (ModuleControl* control);                                      // 46
    virtual void SetButtonOverlay (int id, const char* name);                               // 47
    virtual void SetButtonStateOverlay (int id, const char* name, int state);               // 48
    virtual void SetButtonAutoRepeat (int id, bool repeat);                                 // 49
    virtual void SetButtonOverlayVisible (int id, bool visible);                            // 50

    /** bounds: four ints, x, y, width, height (width 0 clears them). */
    virtual void SetButtonOverlayBounds (int id, const int* bounds);                        // 51
    virtual void SetButtonFont (int id, const char* typefaceName, int height,
                                bool bold, bool italic);                                    // 52
    virtual void SetButtonText (int id, const char* text);                                  // 53
    virtual void SetButtonJustification (int id, int moduleJustificationCode);              // 54
    virtual void SetButtonSweepMode (int id, bool on);                                      // 55
    virtual void SetButtonTextColour (int id, juce::uint32 argb);                           // 56
    virtual void SetButtonStateTextColour (int id, juce::uint32 argb, int state);           // 57

    // Slider (58-70). Ranges and defaults as for the knob: 58 and 61 refuse
    // those that are not finite, and the slider keeps the ones it had.
    virtual int CreateSlider (ModuleControl* control, bool vertical, double min, double max,
                              double defaultValue, int steps);                              // 58
    virtual void SetSliderSkew (int id, double skew, int symmetric);                        // 59
    virtual void SetSliderSkewFromMidPoint (int id, double mid);                            // 60
    virtual void SetSliderRange (int id, double min, double max, double defaultValue,
                                 int steps);                                                // 61
    virtual void SetSliderSensitivity (int id, double fraction);                            // 62
    virtual void SetSliderHandleSize (int id, int width, int height);                       // 63
    virtual void SetSliderTrackThickness (int id, int thickness);                           // 64
    /** relative: a byte whose lowest bit turns relative drag on (1) or off
        (0); the other bits are not read. */
    virtual void SetSliderRelativeDrag (int id, juce::uint8 relative);                      // 65
    virtual void SetSliderMinEndInset (int id, int pixels);                                 // 66
    virtual void SetSliderMaxEndInset (int id, int pixels);                                 // 67
    virtual double SliderValueToProportion (int id, double value);                          // 68
    virtual double GetSliderProportion (int id);                                            // 69
    virtual double SliderProportionToValue (int id, double proportion);                     // 70

    // Switch (71-74)
    virtual int CreateSwitch (ModuleControl* control, int defaultValue);                    // 71
    virtual int GetSwitchPositionCount (int id);                                            // 72
    virtual void SetSwitchSensitivity (int id, double speed);                               // 73
    virtual void SetSwitchDefault (int id, int defaultValue);                               // 74

    // Label and number editor (75-97)
    virtual int CreateLabel (ModuleLabelControl* control, const char* text);                // 75
    virtual void SetLabelText (int id, const char* text);                                   // 76
    virtual void SetLabelTextColour (int id, int red, int green, int blue, int alpha);      // 77
    virtual void SetLabelBackgroundColour (int id, int red, int green, int blue, int alpha); // 78
    virtual void SetLabelOutlineColour (int id, int red, int green, int blue, int alpha);   // 79
    virtual void SetLabelEditingBackgroundColour (int id, int red, int green, int blue,
                                                  int alpha);                               // 80
    virtual void SetLabelFont (int id, const char* fontName, int size, bool bold, bool italic); // 81

    /** flags: juce::Justification flags, not a module justification code. */
    virtual void SetLabelJustification (int id, int flags);                                 // 82
    virtual void SetLabelHoverTextColour (int id, int red, int green, int blue, int alpha); // 83
    virtual void SetLabelHoverHighlight (int id, bool on);                                  // 84
    virtual void SetLabelNumberEditing (int id, bool on);                                   // 85
    virtual void SetLabelNumberRange (int id, int min, int max);                            // 86
    virtual void SetLabelNumberStep (int id, int step);                                     // 87
    virtual void SetLabelNumberWheel (int id, bool on);                                     // 88
    virtual void SetLabelEditingTextColour (int id, int red, int green, int blue, int alpha); // 89
    virtual void SetLabelEditingOutlineColour (int id, int red, int green, int blue,
                                               int alpha);                                  // 90
    virtual void SetLabelBorder (int id, int size);                                         // 91
    virtual void SetLabelEditable (int id, bool onSingleClick, bool onDoubleClick);         // 92
    virtual void SetLabelMultiLine (int id, bool on);                                       // 93
    virtual void SetLabelHorizontalScale (int id, double scale);                            // 94
    virtual void SetLabelKerning (int id, float kerning);                                   // 95
    virtual void SetLabelLineSpacing (int id, float spacing);                               // 96
    virtual void SetLabelMaxLines (int id, int lines);                                      // 97

    // LED (98-101)
    virtual int CreateLED (ModuleControl* control);                                         // 98
    virtual void FlashLED (int id, int ms);                                                 // 99
    virtual void BlinkLED (int id, int periodMs, int onMs);                                 // 100
    virtual void StopLED (int id);                                                          // 101

    // Needle meter (102; the bar meter is 193)
    virtual int CreateAnalogVUMeter (ModuleControl* control);                               // 102

    // Digit counter (103-106)
    virtual int CreateDigitalCounter (ModuleControl* control, int digits);                  // 103
    virtual void ClearCounterSegments (int id, int cell);                                   // 104
    virtual void SetCounterSegments (int id, int cell, int mask);                           // 105
    virtual void SetCounterJustification (int id, int moduleJustificationCode);             // 106

    // Ellipse (107-110)
    virtual int CreateEllipse (ModuleControl* control);                                     // 107
    virtual void SetEllipseFillColour (int id, int red, int green, int blue, int alpha);    // 108
    virtual void SetEllipseOutlineColour (int id, int red, int green, int blue, int alpha); // 109
    virtual void SetEllipseOutlineThickness (int id, int thickness);                        // 110

    // Image and animation (111-122)
    virtual int CreateImage (ModuleControl* control, int isAnimation);                      // 111
    virtual void SetImageByName (int id, const char* name);                                 // 112
    virtual void AddImageByName (int id, const char* name);                                 // 113
    virtual void AddImageFromMemory (int id, const void* data, int length);                 // 114
    virtual void ClearImages (int id);                                                      // 115
    virtual int GetImageFrameCount (int id);                                                // 116
    virtual void SetImageFrame (int id, int index);                                         // 117
    virtual int GetImageFrame (int id);                                                     // 118
    virtual void SetAnimationDelay (int id, int ms, bool applyNow);                         // 119
    virtual void ResumeAnimation (int id, bool loop);                                       // 120
    virtual void SetAnimationMode (int id, int mode);                                       // 121
    virtual void StartAnimation (int id, int mode, bool loop, int intervalMs, int startFrame); // 122

    // On-screen keyboard (123-143; also 201-202). Note entries are safe from
    // any thread (they queue for display) and neither wait nor allocate.
    // Channels are 1..16 and notes 0..127: notes outside them are ignored, as
    // is a note-on whose velocity is not a number; other velocities are kept
    // within 0..1 (a note-off's that is not a number counts as 0). When the
    // queue is full (1024 notes) a note-on is dropped, never a note-off or an
    // all-notes-off.
    virtual int CreateKeyboard (ModuleControl* control, int orientation);                   // 123
    virtual void SetKeyboardColours (int id, juce::uint32 whiteKeys, juce::uint32 blackKeys,
                                     juce::uint32 separators, juce::uint32 mouseOver,
                                     juce::uint32 keyDown, juce::uint32 textLabels,
                                     juce::uint32 blackKeyText, juce::uint32 scrollButtonBackground,
                                     juce::uint32 scrollButtonArrow, juce::uint32 shadow);  // 124
    virtual void SetKeyboardKeySizes (int id, float keyWidth, float blackKeyWidthRatio,
                                      float blackKeyLengthRatio);                           // 125
    virtual void SetKeyboardNoteRange (int id, int lowest, int highest);                    // 126
    virtual void SetKeyboardScrollButtonsVisible (int id, bool visible);                    // 127
    virtual void SetKeyboardScrollButtonWidth (int id, int pixels);                         // 128
    virtual void SetKeyboardVelocity (int id, float velocity, bool fromMousePosition);      // 129
    virtual void SetKeyboardMidiChannel (int id, int channel);                              // 130
    virtual bool IsKeyboardNoteOn (int id, int channel, int note);                          // 131
    virtual void KeyboardNoteOn (int id, int channel, int note, float velocity);            // 132
    virtual void KeyboardNoteOff (int id, int channel, int note, float velocity);           // 133
    /** Channel 1..16, or every channel for 0 or less; above 16 nothing. On
        the message thread at once when no note waits to be applied, otherwise
        queued behind the notes before it. */
    virtual void KeyboardAllNotesOff (int id, int channel);                                 // 134
    virtual void SetKeyboardKeyLabel (int id, int note, const char* text);                  // 135
    virtual void RemoveKeyboardKeyLabel (int id, int note);                                 // 136
    virtual void ClearKeyboardKeyLabels (int id);                                           // 137
    virtual void SetKeyboardKeyMapping (int id, int keyCode, int noteOffset);               // 138
    virtual void RemoveKeyboardKeyMapping (int id, int noteOffset);                         // 139
    virtual void SetKeyboardKeyMapOctave (int id, int octave);                              // 140
    virtual void SetKeyboardShowKeyLetters (int id, bool show);                             // 141
    virtual void SetKeyboardMiddleCOctave (int id, int octave);                             // 142
    virtual int GetKeyboardMiddleCOctave (int id);                                          // 143

    // Line (144-152)
    virtual int CreateLine (ModuleControl* control);                                        // 144
    virtual void SetLineColour (int id, int red, int green, int blue, int alpha);           // 145
    virtual void SetLineThickness (int id, float thickness);                                // 146
    virtual void SetLineStart (int id, int x1, int y1);                                     // 147
    virtual void SetLineEnd (int id, int x2, int y2);                                       // 148
    virtual void SetLinePoints (int id, int x1, int y1, int x2, int y2);                    // 149
    virtual void SetLineArrow (int id, int arrow);                                          // 150
    virtual void SetLineArrowWidth (int id, float width);                                   // 151
    virtual void SetLineArrowLength (int id, float length);                                 // 152

    // Rectangle (153-157)
    virtual int CreateRectangle (ModuleControl* control);                                   // 153
    virtual void SetRectangleFillColour (int id, int red, int green, int blue, int alpha);  // 154
    virtual void SetRectangleOutlineColour (int id, int red, int green, int blue, int alpha); // 155
    virtual void SetRectangleOutlineThickness (int id, int thickness);                      // 156
    virtual void SetRectangleCornerSize (int id, int size);                                 // 157

    // Scrollbar (158-165)
    virtual int CreateScrollbar (ModuleControl* control, int vertical, int autoHide);       // 158
    virtual void SetScrollbarRange (int id, int minimum, int maximum);                      // 159
    virtual void SetScrollbarVisibleSize (int id, int size);                                // 160
    virtual void SetScrollbarStep (int id, int step);                                       // 161
    virtual void SetScrollbarStart (int id, int start);                                     // 162
    virtual void SetScrollbarThumbColour (int id, int red, int green, int blue, int alpha); // 163
    virtual void SetScrollbarBackgroundColour (int id, int red, int green, int blue,
                                               int alpha);                                  // 164
    virtual void SetScrollbarCornerSize (int id, double cornerSize);                        // 165

    // Sample player (166-183); the same entries act on a sample player with a
    // waveform view.
    virtual int CreateSound (ModuleControl* control);                                       // 166
    virtual bool LoadSoundFromMemory (int id, const void* data, int length);                // 167
    virtual bool LoadSoundFromFile (int id, const char* path);                              // 168
    virtual bool LoadSoundFromResource (int id, const char* resourceName);                  // 169
    virtual bool SetSoundSamples (int id, const float* left, const float* right,
                                  int frames, int sampleRate);                              // 170

    /** The text stays valid until the next metadata query on that sound, its
        next load or unload, or its deletion; null when empty. */
    virtual const char* GetSoundMetadata (int id, const char* key);                         // 171
    virtual int ReadSoundSamples (int id, int framesWanted, float* left, float* right);     // 172
    virtual juce::uint64 GetSoundLength (int id);                                           // 173
    virtual double GetSoundSampleRate (int id);                                             // 174
    virtual void SetSoundResampling (int id, bool on);                                      // 175
    virtual bool IsSoundStereo (int id);                                                    // 176
    virtual juce::uint64 GetSoundPosition (int id);                                         // 177
    virtual bool SetSoundPosition (int id, juce::uint64 frames);                            // 178
    virtual bool IsSoundLooping (int id);                                                   // 179
    virtual void SetSoundLooping (int id, bool on);                                         // 180
    virtual bool IsSoundPlaying (int id);                                                   // 181
    virtual void PlaySound (int id, bool deleteWhenStopped);                                // 182
    virtual void StopSound (int id);                                                        // 183

    // Sample player with a waveform view (184-189)
    virtual int CreateSoundView (ModuleControl* control, bool interactive, int thumbnailMs); // 184

    /** Played, waveform, background and fourth colour as red, green, blue
        triples (alpha 255). */
    virtual void SetSoundViewColours (int id, int red1, int green1, int blue1,
                                      int red2, int green2, int blue2,
                                      int red3, int green3, int blue3,
                                      int red4, int green4, int blue4);                     // 185
    virtual void SetSoundViewPlayedColour (int id, int red, int green, int blue, int alpha); // 186
    virtual void SetSoundViewWaveformColour (int id, int red, int green, int blue, int alpha); // 187
    virtual void SetSoundViewBackgroundColour (int id, int red, int green, int blue,
                                               int alpha);                                  // 188
    virtual void SetSoundViewFourthColour (int id, int red, int green, int blue, int alpha); // 189

    // Toggle (190-192)
    virtual int CreateToggle (ModuleControl* control, bool on, int radioGroup);             // 190
    virtual void SetToggleOnOverlay (int id, const char* name, int state);                  // 191
    virtual void SetToggleOnTextColour (int id, int red, int green, int blue, int alpha,
                                        int state);                                         // 192

    // Bar meter (193)
    virtual int CreateVUMeter (ModuleControl* control);                                     // 193

    // Canvas (194-197); repaints are safe from any thread.
    virtual int CreateCanvas (ModuleCanvasControl* control, int width, int height);         // 194
    virtual void SetCanvasHalfScale (int id, bool half);                                    // 195
    virtual void RepaintCanvas (int id);                                                    // 196
    virtual void RepaintCanvasArea (int id, int x, int y, int width, int height);           // 197

    // Jacks and jack platters (198-200)
    virtual int CreateJack (ModuleControl* control, int jackType);                          // 198
    virtual void AddJackToMultiJack (int jackId, int platterId);                            // 199
    virtual int CreateMultiJack (ModuleControl* control, int jackType);                     // 200

    // On-screen keyboard, continued (201-202)
    virtual void SetKeyboardOrientation (int id, int orientation);                          // 201

    /** Any thread: queues the notes of the buffer (may be null) for display. */
    virtual void FeedKeyboardMidi (int id, const juce::MidiBuffer* midi);                   // 202

    // Response curve (203-228). Colours are packed ARGB with a mouse-state
    // index 0-3, or 5 for all four. Getters leave out-arguments unchanged for
    // an unknown id.
    virtual int CreateCurveControl (ModuleControl* control);                                // 203
    virtual void SetCurveRange (int id, float a, float b);                                  // 204
    virtual void SetCurveStartValue (int id, float value);                                  // 205
    virtual void SetCurveEndValue (int id, float value);                                    // 206
    virtual void SetCurveControlPoint1 (int id, float x, float y);                          // 207
    virtual void SetCurveControlPoint2 (int id, float x, float y);                          // 208
    virtual void SetCurveLineThickness (int id, float thickness);                           // 209
    virtual void SetCurveBorderThickness (int id, float thickness);                         // 210
    virtual void SetCurveRoundedCorners (int id, bool on);                                  // 211
    virtual void SetCurveEditable (int id, bool on);                                        // 212
    virtual void SetCurveHorizontal (int id, bool on);                                      // 213
    virtual void SetCurveBackgroundColour (int id, juce::uint32 argb, int index);           // 214
    virtual void SetCurveLineColour (int id, juce::uint32 argb, int index);                 // 215
    virtual void SetCurveBorderColour (int id, juce::uint32 argb, int index);               // 216
    virtual void SetCurveDiagonalColour (int id, juce::uint32 argb, int index);             // 217
    virtual void SetCurveKind (int id, int kind);                                           // 218
    virtual void SetCurveMirrorMode (int id, int mode);                                     // 219

    /** False for an unknown id. */
    virtual bool IsCurveEditable (int id);                                                  // 220

    /** True for an unknown id. */
    virtual bool CurveAcceptsMouse (int id);                                                // 221

    /** 0 for an unknown id. */
    virtual int GetCurveMirrorMode (int id);                                                // 222

    /** 1 for an unknown id. */
    virtual int GetCurveKind (int id);                                                      // 223
    virtual void GetCurveControlPointPositions (int id, OxHostPoint* control1,
                                                OxHostPoint* control2);                     // 224
    virtual void GetCurveEndpointPositions (int id, OxHostPoint* start, OxHostPoint* end);  // 225
    virtual void GetCurveControlPoints (int id, float* control1X, float* control1Y,
                                        float* control2X, float* control2Y);                // 226

    /** (0, 0) for an unknown id. */
    virtual OxHostPoint EvaluateCurve (int id, float t);                                    // 227
    virtual OxHostPoint GetPointOnCurve (int id, float t);                                  // 228

    //==============================================================================
    // Popup menu, MIDI output, oversampling, question, key/value store (229-239)

    /** Message thread: shows a menu of the texts and waits for the choice
        (0-based index, -1 when dismissed). Off the message thread: -1 at once.
        While the menu is up the framework frees nothing the module's code on
        the stack may still use: controls it deleted (31) and a reload of the
        module after an update wait until the menu has closed. */
    virtual int ShowPopupMenu (const char* const* texts, int count, int tickedIndex,
                               int controlId);                                              // 229

    /** Audio thread, inside the module's process call: appends the message to
        the module's MIDI output at the current sample index. */
    virtual void SendMidiOut (const juce::MidiMessage& message);                            // 230

    /** Audio thread, inside the module's process call (or message thread):
        the module's own oversampling factor. */
    virtual void SetModuleOversampling (int factor);                                        // 231

    /** Message thread only: a yes/no question; the answer reaches the module
        as a message carrying the tag. */
    virtual void AskQuestion (const char* tag, const char* title, const char* message);     // 232

    // The module's key/value store. Message thread.
    virtual bool HasProperty (const char* key);                                             // 233
    virtual bool RemoveProperty (const char* key);                                          // 234
    virtual juce::var GetVarProperty (const char* key);                                     // 235
    virtual int GetBinaryPropertySize (const char* key);                                    // 236
    virtual bool GetBinaryProperty (const char* key, void* destination);                    // 237
    virtual void SetBinaryProperty (const char* key, const void* data, int length);         // 238
    virtual void SetVarProperty (const char* key, const juce::var& value);                  // 239

    //==============================================================================
    // Operations on any control by id, continued (240)

    /** Any thread; carried out on the message thread: stores the low byte of
        value as the control's forward-mouse-while-disabled flag. */
    virtual void SetForwardMouseWhenDisabled (int id, int value);                           // 240

    //==============================================================================
    // The data block the module reads and writes directly (byte offsets).

    OxCore* core;                                               // 8: the owning instance core
    std::int64_t prepareCounter = 0;                            // 16: reset at every prepare-to-play
    bool prepared = true;                                       // 24: set at every prepare-to-play
    double tempo = 120.0;                                       // 32
    std::int32_t timeSigNumerator = 4;                          // 40
    std::int32_t timeSigDenominator = 4;                        // 44
    double sampleRate = 48000.0;                                // 48: device rate x oversampling
    std::int32_t smallInt0 = 0;                                 // 56
    std::int32_t smallInt1 = 1;                                 // 60
    std::int32_t numInputChannels = 0;                          // 64
    std::int32_t numOutputChannels = 0;                         // 68
    std::int32_t hostApiLevel = 8;                              // 72
    std::int32_t reserved76 = -1;                               // 76
    double timeInSeconds = 0.0;                                 // 80
    double ppqPosition = 0.0;                                   // 88
    std::int64_t currentSample = 0;                             // 96: set by the module
    juce::MidiBuffer* midiOutput;                               // 104: the module's MIDI output
    bool isPlaying = false;                                     // 112
    bool reloading = false;                                     // 113: blocks are skipped while set
    alignas (8) juce::CriticalSection transportLock;            // 120
    static_assert (sizeof (juce::CriticalSection) <= 48, "the transport lock has 48 bytes of room");
    std::byte transportLockRoom[48 - sizeof (juce::CriticalSection)];
    juce::String executablePath;                                // 168
    bool suppressFilteredOutput = false;                        // 176: entry 2 writes nothing while oversampled

private:
    // Framework state after the fixed block; the module never reads it.
    juce::MidiBuffer ownedMidiOutput;

    JUCE_DECLARE_NON_COPYABLE (OxHost)
};

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Winvalid-offsetof"
static_assert (offsetof (OxHost, core) == 8);
static_assert (offsetof (OxHost, prepareCounter) == 16);
static_assert (offsetof (OxHost, prepared) == 24);
static_assert (offsetof (OxHost, tempo) == 32);
static_assert (offsetof (OxHost, timeSigNumerator) == 40);
static_assert (offsetof (OxHost, timeSigDenominator) == 44);
static_assert (offsetof (OxHost, sampleRate) == 48);
static_assert (offsetof (OxHost, smallInt0) == 56);
static_assert (offsetof (OxHost, smallInt1) == 60);
static_assert (offsetof (OxHost, numInputChannels) == 64);
static_assert (offsetof (OxHost, numOutputChannels) == 68);
static_assert (offsetof (OxHost, hostApiLevel) == 72);
static_assert (offsetof (OxHost, reserved76) == 76);
static_assert (offsetof (OxHost, timeInSeconds) == 80);
static_assert (offsetof (OxHost, ppqPosition) == 88);
static_assert (offsetof (OxHost, currentSample) == 96);
static_assert (offsetof (OxHost, midiOutput) == 104);
static_assert (offsetof (OxHost, isPlaying) == 112);
static_assert (offsetof (OxHost, reloading) == 113);
static_assert (offsetof (OxHost, transportLock) == 120);
static_assert (offsetof (OxHost, executablePath) == 168);
static_assert (offsetof (OxHost, suppressFilteredOutput) == 176);
#pragma GCC diagnostic pop

static_assert (sizeof (OxHostPoint) == 2 * sizeof (float));
static_assert (sizeof (juce::String) == sizeof (void*));
