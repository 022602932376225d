// The main of a fuzz target in builds without libFuzzer (the ordinary g++
// build): runs the target once on each input file named, and on each file of
// each folder named, in name order, as libFuzzer does when given files.
// Arguments starting with "-" (libFuzzer's options) are ignored, so CTest
// runs the same command in both builds. Exit code 0 when every input ran.
//   <target> [-option...] <file or folder>...

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerInitialize (int* argc, char*** argv);
extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, size_t size);

int main (int argc, char** argv)
{
    namespace fs = std::filesystem;
    std::vector<fs::path> inputs;

    for (int i = 1; i < argc; ++i)
    {
        const std::string argument (argv[i]);

        if (argument.empty() || argument[0] == '-')
            continue;

        if (fs::is_directory (argument))
        {
            std::vector<fs::path> files;

            for (const auto& entry : fs::directory_iterator (argument))
                if (entry.is_regular_file())
                    files.push_back (entry.path());

            std::sort (files.begin(), files.end());
            inputs.insert (inputs.end(), files.begin(), files.end());
        }
        else if (fs::is_regular_file (argument))
        {
            inputs.push_back (argument);
        }
        else
        {
            std::fprintf (stderr, "no such input: %s\n", argument.c_str());
            return 2;
        }
    }

    LLVMFuzzerInitialize (&argc, &argv);

    for (const auto& path : inputs)
    {
        std::ifstream in (path, std::ios::binary);
        const std::vector<char> bytes ((std::istreambuf_iterator<char> (in)), std::istreambuf_iterator<char>());
        std::printf ("Running: %s (%zu bytes)\n", path.c_str(), bytes.size());
        std::fflush (stdout);
        LLVMFuzzerTestOneInput (reinterpret_cast<const std::uint8_t*> (bytes.data()), bytes.size());
    }

    std::printf ("Executed %zu inputs\n", inputs.size());
    return 0;
}
