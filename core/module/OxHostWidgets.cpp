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

// LED (98-101): OxHostLed.cpp

// Needle meter (102): OxHostMeters.cpp

// Digit counter (103-106): OxHostCounter.cpp

// Ellipse (107-110): OxHostShapes.cpp

// Image and animation (111-122): OxHostImage.cpp

// On-screen keyboard (123-143): OxHostKeyboard.cpp

// Line (144-152) and rectangle (153-157): OxHostShapes.cpp

// Scrollbar (158-165): OxHostScrollbar.cpp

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

// Canvas (194-197): OxHostCanvas.cpp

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
