// halden_factory_preset_writer: writes the demo engine's factory presets from
// their parameter tables.
//   halden_factory_preset_writer --output <folder>
// The folder then holds the collection's folder and nothing else.
#include "FactoryPresetWriter.h"

#include <iostream>

int main (int argc, char** argv)
{
    if (argc != 3 || juce::String (argv[1]) != "--output" || juce::String (argv[2]).isEmpty())
    {
        std::cerr << "usage: halden_factory_preset_writer --output <folder>\n";
        return 2;
    }

    const auto output = juce::File::getCurrentWorkingDirectory().getChildFile (juce::String::fromUTF8 (argv[2]));
    int written = 0;
    const auto result = FactoryPresets::WriteCollection (output, written);

    if (result.failed())
    {
        std::cerr << "halden_factory_preset_writer: " << result.getErrorMessage() << "\n";
        return 1;
    }

    std::cout << "Wrote " << written << " factory presets to "
              << output.getChildFile (FactoryPresets::collectionName).getFullPathName() << "\n";
    return 0;
}
