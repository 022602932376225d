// The host object: the module's key/value store (entries 233 to 239).

#include "core/OxHost.h"

// Lookups answer as for an absent key and both setters discard their value, so nothing set here
// can be read back.
bool OxHost::HasProperty (const char*) { return false; }                // 233
bool OxHost::RemoveProperty (const char*) { return false; }             // 234
juce::var OxHost::GetVarProperty (const char*) { return {}; }           // 235
int OxHost::GetBinaryPropertySize (const char*) { return 0; }           // 236
// The caller's buffer stays unwritten, which agrees with the size of 0 reported above.
bool OxHost::GetBinaryProperty (const char*, void*) { return false; }   // 237
void OxHost::SetBinaryProperty (const char*, const void*, int) {}       // 238
void OxHost::SetVarProperty (const char*, const juce::var&) {}          // 239
