// The host object: module undo steps and automatable controls (entries 8, 9 and 32).

#include "core/OxHost.h"

bool OxHost::PushModuleUndo (const char*, const char*, const void*, int, const void*, int) { return false; } // 8
bool OxHost::PushValueUndo (const char*, const char*, double, double) { return false; }                     // 9
void OxHost::MakeControlAutomatable (int, int) {}                                                            // 32
