#include "presets/PresetDB.h"

// Interim bodies: the scanner proper replaces them.

void PresetDB::run()
{
    juce::Logger::writeToLog ("Scanning presets from folder : " + GetUserPresetFolder());
}

void PresetDB::Rescan() {}
void PresetDB::ScanAll() {}
bool PresetDB::ScanFolder (const juce::File&, PresetCollection&, bool) { return false; }
bool PresetDB::PruneCollection (PresetCollection&) { return false; }
juce::String PresetDB::ReadPresetDisplayName (const juce::File& file) const { return file.getFileNameWithoutExtension(); }
void PresetDB::AddFolderToScan (const juce::String&) {}

bool PresetDB::StopScanner (int timeoutMs)
{
    signalThreadShouldExit();
    return waitForThreadToExit (timeoutMs);
}

void PresetDB::StartScanner()
{
    if (! isThreadRunning())
        startThread();
}
