// halden_module_packer: packs an engine library into a module file.
#include "ModulePacker.h"

#include <iostream>

// Exit status 2 means the arguments were rejected before any file was written, and the usage
// follows the message; 1 means reading, building or writing failed; 0 means the module file is in
// place.
int main (int argc, char** argv)
{
    juce::StringArray args;

    for (int i = 1; i < argc; ++i)
        args.add (juce::String::fromUTF8 (argv[i]));

    ModulePacker::Options options;
    auto result = ModulePacker::ParseArguments (args, options);

    if (result.failed())
    {
        std::cerr << result.getErrorMessage() << "\n" << ModulePacker::GetUsage();
        return 2;
    }

    result = ModulePacker::WriteModuleFile (options);

    if (result.failed())
    {
        std::cerr << "halden_module_packer: " << result.getErrorMessage() << "\n";
        return 1;
    }

    return 0;
}
