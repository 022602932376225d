#pragma once

#include <juce_data_structures/juce_data_structures.h>

/** Writes module files: the form in which an engine library is installed.

    A module file is a ValueTree in JUCE's binary stream form (root type
    "module") with the properties
      "BuildNum"  int     build number of the module
      "code"      binary  the engine library image, byte for byte
      "rez"       binary  the rez tree, itself a binary ValueTree:
                            "apiVersion" int (8), children "resources",
                            "resourceLookup" and "info" (with "themeNames"
                            and "controlThemes", the latter holding "_MODULE_").
    The options below also make the broken files the failure tests load, and
    the demo engine's panel resources (--demo-resources).
*/
namespace ModulePacker
{
constexpr int currentApiVersion = 8;

struct Options
{
    juce::File codeFile;          // the engine library to pack
    juce::File outputFile;
    int buildNumber = 0;
    int apiVersion = currentApiVersion;
    bool includeCode = true;      // false: no "code" property
    bool rezIsTree = true;        // false: "rez" holds bytes that are not a tree
    bool corrupt = false;         // true: the file is cut short half-way
    bool demoResources = false;   // true: the demo engine's panel resources
    juce::File fontFile;          // the font embedded with the demo resources
};

/** The rez tree with the given API level and empty resources. */
juce::ValueTree MakeRezTree (int apiVersion);

/** The rez tree for the options: with demoResources, holding the demo
    engine's panel resources, lookup tables and themes (DemoResources.h);
    otherwise MakeRezTree. Fails when a demo resource cannot be made. */
juce::Result MakeRezTree (const Options& options, juce::ValueTree& rez);

/** The module tree for the options, with the library bytes and the rez tree given. */
juce::ValueTree MakeModuleTree (const Options& options, const juce::MemoryBlock& code,
                                const juce::ValueTree& rez);

/** Reads the library, builds the file and writes it to a temporary file
    that is then renamed into place. */
juce::Result WriteModuleFile (const Options& options);

/** Parses the command line (without the program name). */
juce::Result ParseArguments (const juce::StringArray& args, Options& options);

/** The usage text printed for bad arguments. */
juce::String GetUsage();
} // namespace ModulePacker
