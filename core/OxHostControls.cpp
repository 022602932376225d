// The host object: operations on any control by id (entries 19 to 33 and 240).
//
// Until the control base and the container's registry arrive, no id names a
// control, so every entry here does what it does for an unknown id: nothing,
// and false where it answers.

#include "core/OxHost.h"

void OxHost::SetControlValue (int, double, bool) {}                     // 19
bool OxHost::AddChildControl (int, int) { return false; }               // 20
bool OxHost::RemoveChildControl (int, int) { return false; }            // 21

void OxHost::NoOperation()                                              // 22
{
}

void OxHost::SetControlStackIndex (int, int) {}                         // 23
void OxHost::SetControlTransparency (int, double) {}                    // 24
void OxHost::SetControlSkin (int, const char*) {}                       // 25
void OxHost::SetControlEnabled (int, bool) {}                           // 26
void OxHost::SetControlVisible (int, bool) {}                           // 27
void OxHost::SetControlPosition (int, int, int) {}                      // 28
void OxHost::SetControlSize (int, int, int) {}                          // 29
void OxHost::SetControlMouseForwarding (int, bool) {}                   // 30
void OxHost::DeleteControl (int) {}                                     // 31
void OxHost::ClearControlFlag (int) {}                                  // 33
void OxHost::SetForwardMouseWhenDisabled (int, int) {}                  // 240
