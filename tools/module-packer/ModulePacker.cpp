/*
 * Turns command line options into a module file. ParseArguments checks the words and fills
 * Options; WriteModuleFile then loads the library, has MakeRezTree build the rez tree and
 * MakeModuleTree join the two, and puts the bytes on disk. The rez tree is serialised on its own
 * and stored as a binary property, so a reader has to parse twice. Failures travel back as a
 * juce::Result with a message, and nothing here prints or exits. The output file is replaced only
 * after the whole content has reached a temporary one.
 */
#include "ModulePacker.h"

#include "DemoResources.h"

namespace ModulePacker
{
namespace
{
// Bytes that no ValueTree reader accepts: a tree starts with its type name,
// and an empty name (the leading zero byte) means "no tree".
const char notATree[] = "\0not a rez tree";

juce::MemoryBlock ToBytes (const juce::ValueTree& tree)
{
    juce::MemoryOutputStream out;
    tree.writeToStream (out);
    return out.getMemoryBlock();
}

// Accepts a number only if printing the parsed value gives the trimmed text back, a check
// getIntValue does not make. "12abc" parses as 12 and fails the comparison, as do "007", "+5" and
// values too large for an int; "-3" and " 8 " pass. On failure value keeps what it had.
juce::Result ParseInt (const juce::String& option, const juce::String& text, int& value)
{
    const auto trimmed = text.trim();
    const int parsed = trimmed.getIntValue();

    if (trimmed.isEmpty() || juce::String (parsed) != trimmed)
        return juce::Result::fail (option + " needs a whole number, not \"" + text + "\"");

    value = parsed;
    return juce::Result::ok();
}
} // namespace

juce::ValueTree MakeRezTree (int apiVersion)
{
    juce::ValueTree rez ("rez");
    rez.setProperty ("apiVersion", apiVersion, nullptr);

    rez.appendChild (juce::ValueTree ("resources"), nullptr);
    rez.appendChild (juce::ValueTree ("resourceLookup"), nullptr);

    juce::ValueTree themeNames ("themeNames");
    themeNames.setProperty ("name0", "Default", nullptr);
    themeNames.setProperty ("default_theme", "Default", nullptr);

    juce::ValueTree controlThemes ("controlThemes");
    controlThemes.appendChild (juce::ValueTree ("_MODULE_"), nullptr);

    juce::ValueTree info ("info");
    info.appendChild (themeNames, nullptr);
    info.appendChild (controlThemes, nullptr);
    rez.appendChild (info, nullptr);

    return rez;
}

juce::Result MakeRezTree (const Options& options, juce::ValueTree& rez)
{
    if (! options.demoResources)
    {
        rez = MakeRezTree (options.apiVersion);
        return juce::Result::ok();
    }

    juce::ValueTree tree ("rez");
    tree.setProperty ("apiVersion", options.apiVersion, nullptr);

    juce::ValueTree resources ("resources"), lookup ("resourceLookup"), info ("info");
    auto result = DemoResources::Build (options.fontFile, resources, lookup, info);

    if (result.failed())
        return result;

    tree.appendChild (resources, nullptr);
    tree.appendChild (lookup, nullptr);
    tree.appendChild (info, nullptr);
    // Assigned last, so that a failed Build leaves the caller's tree as it was.
    rez = tree;
    return juce::Result::ok();
}

juce::ValueTree MakeModuleTree (const Options& options, const juce::MemoryBlock& code,
                                const juce::ValueTree& rez)
{
    juce::ValueTree module ("module");
    module.setProperty ("BuildNum", options.buildNumber, nullptr);

    if (options.includeCode)
        module.setProperty ("code", code, nullptr);

    // Both cases set the property, so a reader finds "rez" and fails, if at all, while parsing it.
    // sizeof counts the terminating zero of notATree, hence the minus one: 15 bytes remain, the
    // leading zero and 14 characters.
    if (options.rezIsTree)
        module.setProperty ("rez", ToBytes (rez), nullptr);
    else
        module.setProperty ("rez", juce::MemoryBlock (notATree, sizeof (notATree) - 1), nullptr);

    return module;
}

juce::Result WriteModuleFile (const Options& options)
{
    juce::MemoryBlock code;

    if (options.includeCode && ! options.codeFile.loadFileAsData (code))
        return juce::Result::fail ("Cannot read the engine library " + options.codeFile.getFullPathName());

    juce::ValueTree rez;

    if (options.rezIsTree)
    {
        auto result = MakeRezTree (options, rez);

        if (result.failed())
            return result;
    }

    // Properties are written in the order they were set, so "code" sits between "BuildNum" and
    // "rez". Half the length therefore falls inside "code" when the library is larger than the rez
    // bytes.
    auto bytes = ToBytes (MakeModuleTree (options, code, rez));

    // A download cut short: the reader runs out of bytes inside "code".
    if (options.corrupt)
        bytes.setSize (bytes.getSize() / 2);

    const auto folder = options.outputFile.getParentDirectory();

    if (! folder.createDirectory())
        return juce::Result::fail ("Cannot create the folder " + folder.getFullPathName());

    // The temporary file is made beside the target, so the folder has to exist by now and the
    // final move stays on one volume. Its destructor deletes the file on the early returns below.
    juce::TemporaryFile temp (options.outputFile);

    {
        // The inner block closes this stream before the move; Windows does not move a file that is
        // still open for writing.
        juce::FileOutputStream out (temp.getFile());

        if (! out.openedOk())
            return juce::Result::fail ("Cannot write " + temp.getFile().getFullPathName());

        out.write (bytes.getData(), bytes.getSize());
        // Bytes may still sit in the stream's buffer, so the status is read after the flush, when
        // an error such as a full disk has surfaced.
        out.flush();

        if (out.getStatus().failed())
            return juce::Result::fail ("Writing " + temp.getFile().getFullPathName() + " failed: "
                                       + out.getStatus().getErrorMessage());
    }

    if (! temp.overwriteTargetFileWithTemporary())
        return juce::Result::fail ("Cannot move the new file to " + options.outputFile.getFullPathName());

    return juce::Result::ok();
}

juce::Result ParseArguments (const juce::StringArray& args, Options& options)
{
    bool haveCode = false, haveOutput = false;

    for (int i = 0; i < args.size(); ++i)
    {
        const auto& arg = args[i];
        const bool hasValue = i + 1 < args.size();

        if (arg == "--code" || arg == "--output" || arg == "--build-num" || arg == "--api-version"
             || arg == "--font")
        {
            if (! hasValue)
                return juce::Result::fail (arg + " needs a value");

            // The next word is taken as it stands, so "--build-num -3" works, and advancing i
            // keeps the loop from reading the value as an option.
            const auto value = args[++i];

            if (arg == "--code")
            {
                options.codeFile = juce::File::getCurrentWorkingDirectory().getChildFile (value);
                haveCode = true;
            }
            else if (arg == "--font")
            {
                options.fontFile = juce::File::getCurrentWorkingDirectory().getChildFile (value);
            }
            else if (arg == "--output")
            {
                options.outputFile = juce::File::getCurrentWorkingDirectory().getChildFile (value);
                haveOutput = true;
            }
            else
            {
                auto result = ParseInt (arg, value, arg == "--build-num" ? options.buildNumber
                                                                         : options.apiVersion);
                if (result.failed())
                    return result;
            }
        }
        else if (arg == "--no-code")
        {
            options.includeCode = false;
        }
        else if (arg == "--rez-not-a-tree")
        {
            options.rezIsTree = false;
        }
        else if (arg == "--demo-resources")
        {
            options.demoResources = true;
        }
        else if (arg == "--corrupt")
        {
            options.corrupt = true;
        }
        else
        {
            return juce::Result::fail ("Unknown argument \"" + arg + "\"");
        }
    }

    // Required options are checked after the loop because they may come in any order: --no-code
    // counts even as the last word.
    if (! haveOutput)
        return juce::Result::fail ("--output is required");

    if (options.includeCode && ! haveCode)
        return juce::Result::fail ("--code is required (or --no-code)");

    if (options.demoResources && options.fontFile == juce::File())
        return juce::Result::fail ("--demo-resources needs --font <font file>");

    return juce::Result::ok();
}

juce::String GetUsage()
{
    // The defaults in this text are typed in, so the 8 has to follow currentApiVersion and the 0
    // has to follow Options::buildNumber.
    return "usage: halden_module_packer --code <engine library> --output <module file>\n"
           "                            [--build-num N] [--api-version N]\n"
           "                            [--no-code] [--rez-not-a-tree] [--corrupt]\n"
           "                            [--demo-resources --font <font file>]\n"
           "  --build-num N       the file's \"BuildNum\" (default 0)\n"
           "  --api-version N     \"apiVersion\" of the rez tree (default 8)\n"
           "  --no-code           leave out \"code\"\n"
           "  --rez-not-a-tree    \"rez\" holds bytes that are not a tree\n"
           "  --corrupt           write the file cut short half-way\n"
           "  --demo-resources    add the demo engine's pictures, skins, font, lookup\n"
           "                      tables and themes to the rez tree\n"
           "  --font <file>       the font file embedded with --demo-resources\n";
}
} // namespace ModulePacker
