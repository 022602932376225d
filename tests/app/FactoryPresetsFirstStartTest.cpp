// A new user's first start: the run command's install step puts the module
// and the demo engine's factory presets in place, the standalone program
// starts, and its preset database lists every factory preset in the
// collection file it keeps in the user preset folder.
#include "ChildProgram.h"
#include "DemoPanelOnScreen.h"
#include "PrivateXServer.h"

#include "core/formats/SafeValueTreeReader.h"
#include "support/TempHome.h"
#include "support/TestHelpers.h"

#include <gtest/gtest.h>
#include <juce_data_structures/juce_data_structures.h>

#include <csignal>
#include <set>

using halden::test::ChildProgram;
using halden::test::PrivateXServer;
using halden::test::TempHome;

namespace
{
// "<category>/<file name>" of every preset file below a collection folder.
std::set<juce::String> presetFilesIn (const juce::File& collection)
{
    std::set<juce::String> names;

    for (const auto& entry : juce::RangedDirectoryIterator (collection, true, "*.haldenpreset"))
        names.insert (entry.getFile().getParentDirectory().getFileName() + "/" + entry.getFile().getFileName());

    return names;
}

// The same from a collection file: category node type + "/" + the file name of each preset's "location".
std::set<juce::String> presetsInCollectionFile (const juce::File& file, juce::String& collectionName)
{
    std::set<juce::String> names;
    juce::MemoryBlock bytes;

    if (! file.loadFileAsData (bytes))
        return names;

    const auto root = SafeValueTreeReader::ReadFromData (bytes.getData(), bytes.getSize(), SafeValueTreeReader::Budgets::presetDatabase);

    if (! root.hasType ("Collection"))
        return names;

    collectionName = root["Collection_Name"].toString();

    for (const auto& category : root.getChildWithName ("Collection_PresetTree"))
        for (const auto& preset : category)
            names.insert (category.getType().toString() + "/" + juce::File (preset["location"].toString()).getFileName());

    return names;
}
} // namespace

TEST (FactoryPresetsFirstStart, ANewUsersStandaloneListsTheDemoFactoryPresets)
{
    PrivateXServer xServer;
    ASSERT_TRUE (xServer.IsRunning()) << "Xvfb did not start (install xvfb: tools/setup-debian.sh)";

    TempHome home;
    const auto config = home.getHome().getChildFile (".config");

    // What the README's run command does before it starts the program.
    const auto installed = ChildProgram::Run ({ "/bin/bash", HALDEN_INSTALL_DEMO_CONTENT, HALDEN_BINARY_DIR, config.getFullPathName() },
                                              { { "HOME", home.getHome().getFullPathName().toStdString() } }, 60000);
    ASSERT_EQ (installed, 0);

    const auto product = home.getProductFolder();
    const auto factoryCollection = product.getChildFile ("Factory Presets").getChildFile ("Halden Factory");
    const auto expected = presetFilesIn (factoryCollection);
    ASSERT_GE (expected.size(), 12u);

    ChildProgram program;
    ASSERT_TRUE (program.Start ({ HALDEN_STANDALONE_PROGRAM },
                                { { "HOME", home.getHome().getFullPathName().toStdString() },
                                  { "DISPLAY", xServer.GetDisplayName().toStdString() },
                                  { "XDG_RUNTIME_DIR", std::nullopt },
                                  { "XDG_CONFIG_HOME", std::nullopt },
                                  { "JACK_NO_START_SERVER", "1" } },
                                home.getHome().getChildFile ("program-output.txt")));

    // The scanner writes the collection file at the end of its first pass.
    const auto collectionFile = product.getChildFile ("Presets").getChildFile ("Halden Factory.presetdb");
    juce::String collectionName;
    std::set<juce::String> listed;

    const bool complete = halden::test::WaitUntil ([&]
    {
        listed = presetsInCollectionFile (collectionFile, collectionName);
        return listed == expected || ! program.IsRunning();
    }, 30000);

    EXPECT_TRUE (complete && listed == expected)
        << "listed " << listed.size() << " of " << expected.size() << " presets\nlog:\n"
        << halden::test::logTexts (home).joinIntoString ("\n");
    EXPECT_EQ (collectionName, "Halden Factory");

    // The default user collection exists beside it.
    EXPECT_TRUE (product.getChildFile ("Presets").getChildFile ("User Presets.presetdb").existsAsFile());

    program.Signal (SIGTERM);
    EXPECT_EQ (program.WaitForExit (15000), 0);

    // Shutting down keeps the database: the file still lists every preset.
    EXPECT_EQ (presetsInCollectionFile (collectionFile, collectionName), expected);
}
