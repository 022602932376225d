// The host object: the widget blocks (entries 46 to 228; the knob block,
// 34 to 45, is in OxHostKnob.cpp, the slider block, 58 to 70, in
// OxHostSlider.cpp, the switch block, 71 to 74, in OxHostSwitch.cpp, the
// label block, 75 to 97, in OxHostLabel.cpp, the keyboard entries, 123 to 143,
// 201 and 202, in OxHostKeyboard.cpp).
//
// The widgets arrive one block at a time. Until a block's controls exist no id
// names one of them, so each entry answers as for an unknown id: create
// entries make no control (-1), setters do nothing, getters give their stated
// default for a missing control.

#include "core/module/OxHost.h"

namespace
{
constexpr int noControl = -1;
} // namespace

// Button (46-57): OxHostButton.cpp

// LED (98-101)
int OxHost::CreateLED (ModuleControl*) { return noControl; }                                         // 98
void OxHost::FlashLED (int, int) {}                                                                  // 99
void OxHost::BlinkLED (int, int, int) {}                                                             // 100
void OxHost::StopLED (int) {}                                                                        // 101

// Needle meter (102): OxHostMeters.cpp

// Digit counter (103-106)
int OxHost::CreateDigitalCounter (ModuleControl*, int) { return noControl; }                         // 103
void OxHost::ClearCounterSegments (int, int) {}                                                      // 104
void OxHost::SetCounterSegments (int, int, int) {}                                                   // 105
void OxHost::SetCounterJustification (int, int) {}                                                   // 106

// Ellipse (107-110)
int OxHost::CreateEllipse (ModuleControl*) { return noControl; }                                     // 107
void OxHost::SetEllipseFillColour (int, int, int, int, int) {}                                       // 108
void OxHost::SetEllipseOutlineColour (int, int, int, int, int) {}                                    // 109
void OxHost::SetEllipseOutlineThickness (int, int) {}                                                // 110

// Image and animation (111-122)
int OxHost::CreateImage (ModuleControl*, int) { return noControl; }                                  // 111
void OxHost::SetImageByName (int, const char*) {}                                                    // 112
void OxHost::AddImageByName (int, const char*) {}                                                    // 113
void OxHost::AddImageFromMemory (int, const void*, int) {}                                           // 114
void OxHost::ClearImages (int) {}                                                                    // 115
int OxHost::GetImageFrameCount (int) { return 0; }                                                   // 116
void OxHost::SetImageFrame (int, int) {}                                                             // 117
int OxHost::GetImageFrame (int) { return 0; }                                                        // 118
void OxHost::SetAnimationDelay (int, int, bool) {}                                                   // 119
void OxHost::ResumeAnimation (int, bool) {}                                                          // 120
void OxHost::SetAnimationMode (int, int) {}                                                          // 121
void OxHost::StartAnimation (int, int, bool, int, int) {}                                            // 122

// On-screen keyboard (123-143): OxHostKeyboard.cpp

// Line (144-152)
int OxHost::CreateLine (ModuleControl*) { return noControl; }                                        // 144
void OxHost::SetLineColour (int, int, int, int, int) {}                                              // 145
void OxHost::SetLineThickness (int, float) {}                                                        // 146
void OxHost::SetLineStart (int, int, int) {}                                                         // 147
void OxHost::SetLineEnd (int, int, int) {}                                                           // 148
void OxHost::SetLinePoints (int, int, int, int, int) {}                                              // 149
void OxHost::SetLineArrow (int, int) {}                                                              // 150
void OxHost::SetLineArrowWidth (int, float) {}                                                       // 151
void OxHost::SetLineArrowLength (int, float) {}                                                      // 152

// Rectangle (153-157)
int OxHost::CreateRectangle (ModuleControl*) { return noControl; }                                   // 153
void OxHost::SetRectangleFillColour (int, int, int, int, int) {}                                     // 154
void OxHost::SetRectangleOutlineColour (int, int, int, int, int) {}                                  // 155
void OxHost::SetRectangleOutlineThickness (int, int) {}                                              // 156
void OxHost::SetRectangleCornerSize (int, int) {}                                                    // 157

// Scrollbar (158-165)
int OxHost::CreateScrollbar (ModuleControl*, int, int) { return noControl; }                         // 158
void OxHost::SetScrollbarRange (int, int, int) {}                                                    // 159
void OxHost::SetScrollbarVisibleSize (int, int) {}                                                   // 160
void OxHost::SetScrollbarStep (int, int) {}                                                          // 161
void OxHost::SetScrollbarStart (int, int) {}                                                         // 162
void OxHost::SetScrollbarThumbColour (int, int, int, int, int) {}                                    // 163
void OxHost::SetScrollbarBackgroundColour (int, int, int, int, int) {}                               // 164
void OxHost::SetScrollbarCornerSize (int, double) {}                                                 // 165

// Sample player (166-183)
int OxHost::CreateSound (ModuleControl*) { return noControl; }                                       // 166
bool OxHost::LoadSoundFromMemory (int, const void*, int) { return false; }                           // 167
bool OxHost::LoadSoundFromFile (int, const char*) { return false; }                                  // 168
bool OxHost::LoadSoundFromResource (int, const char*) { return false; }                              // 169
bool OxHost::SetSoundSamples (int, const float*, const float*, int, int) { return false; }           // 170
const char* OxHost::GetSoundMetadata (int, const char*) { return nullptr; }                          // 171
int OxHost::ReadSoundSamples (int, int, float*, float*) { return 0; }                                // 172
juce::uint64 OxHost::GetSoundLength (int) { return 0; }                                              // 173
double OxHost::GetSoundSampleRate (int) { return 0.0; }                                              // 174
void OxHost::SetSoundResampling (int, bool) {}                                                       // 175
bool OxHost::IsSoundStereo (int) { return false; }                                                   // 176
juce::uint64 OxHost::GetSoundPosition (int) { return 0; }                                            // 177
bool OxHost::SetSoundPosition (int, juce::uint64) { return false; }                                  // 178
bool OxHost::IsSoundLooping (int) { return false; }                                                  // 179
void OxHost::SetSoundLooping (int, bool) {}                                                          // 180
bool OxHost::IsSoundPlaying (int) { return false; }                                                  // 181
void OxHost::PlaySound (int, bool) {}                                                                // 182
void OxHost::StopSound (int) {}                                                                      // 183

// Sample player with a waveform view (184-189)
int OxHost::CreateSoundView (ModuleControl*, bool, int) { return noControl; }                        // 184
void OxHost::SetSoundViewColours (int, int, int, int, int, int, int, int, int, int, int, int, int) {} // 185
void OxHost::SetSoundViewPlayedColour (int, int, int, int, int) {}                                   // 186
void OxHost::SetSoundViewWaveformColour (int, int, int, int, int) {}                                 // 187
void OxHost::SetSoundViewBackgroundColour (int, int, int, int, int) {}                               // 188
void OxHost::SetSoundViewFourthColour (int, int, int, int, int) {}                                   // 189

// Toggle (190-192): OxHostButton.cpp

// Bar meter (193): OxHostMeters.cpp

// Canvas (194-197)
int OxHost::CreateCanvas (ModuleCanvasControl*, int, int) { return noControl; }                      // 194
void OxHost::SetCanvasHalfScale (int, bool) {}                                                       // 195
void OxHost::RepaintCanvas (int) {}                                                                  // 196
void OxHost::RepaintCanvasArea (int, int, int, int, int) {}                                          // 197

// Jacks and jack platters (198-200)
int OxHost::CreateJack (ModuleControl*, int) { return noControl; }                                   // 198
void OxHost::AddJackToMultiJack (int, int) {}                                                        // 199
int OxHost::CreateMultiJack (ModuleControl*, int) { return noControl; }                              // 200

// On-screen keyboard, continued (201-202): OxHostKeyboard.cpp

// Response curve (203-228); getters give the defaults for a missing curve
int OxHost::CreateCurveControl (ModuleControl*) { return noControl; }                                // 203
void OxHost::SetCurveRange (int, float, float) {}                                                    // 204
void OxHost::SetCurveStartValue (int, float) {}                                                      // 205
void OxHost::SetCurveEndValue (int, float) {}                                                        // 206
void OxHost::SetCurveControlPoint1 (int, float, float) {}                                            // 207
void OxHost::SetCurveControlPoint2 (int, float, float) {}                                            // 208
void OxHost::SetCurveLineThickness (int, float) {}                                                   // 209
void OxHost::SetCurveBorderThickness (int, float) {}                                                 // 210
void OxHost::SetCurveRoundedCorners (int, bool) {}                                                   // 211
void OxHost::SetCurveEditable (int, bool) {}                                                         // 212
void OxHost::SetCurveHorizontal (int, bool) {}                                                       // 213
void OxHost::SetCurveBackgroundColour (int, juce::uint32, int) {}                                    // 214
void OxHost::SetCurveLineColour (int, juce::uint32, int) {}                                          // 215
void OxHost::SetCurveBorderColour (int, juce::uint32, int) {}                                        // 216
void OxHost::SetCurveDiagonalColour (int, juce::uint32, int) {}                                      // 217
void OxHost::SetCurveKind (int, int) {}                                                              // 218
void OxHost::SetCurveMirrorMode (int, int) {}                                                        // 219
bool OxHost::IsCurveEditable (int) { return false; }                                                 // 220
bool OxHost::CurveAcceptsMouse (int) { return true; }                                                // 221
int OxHost::GetCurveMirrorMode (int) { return 0; }                                                   // 222
int OxHost::GetCurveKind (int) { return 1; }                                                         // 223
void OxHost::GetCurveControlPointPositions (int, OxHostPoint*, OxHostPoint*) {}                      // 224
void OxHost::GetCurveEndpointPositions (int, OxHostPoint*, OxHostPoint*) {}                          // 225
void OxHost::GetCurveControlPoints (int, float*, float*, float*, float*) {}                          // 226
OxHostPoint OxHost::EvaluateCurve (int, float) { return {}; }                                        // 227
OxHostPoint OxHost::GetPointOnCurve (int, float) { return {}; }                                      // 228
