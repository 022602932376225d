// Fuzz target: the module's key/value store file "plugin_properties", read
// the way an instance reads it (OxContainer::LoadPluginProperties from the
// file in the settings folder), then used the way the module uses it: every
// key through the host entries 233 to 237, every value converted as a module
// would convert it. The store is then written back (SavePluginProperties)
// and must read back as a valid tree with the same number of keys.
// One processor instance (no engine) provides the container for the run.

#include "FuzzProcess.h"

#include "core/container/OxContainer.h"
#include "core/formats/SafeValueTreeReader.h"
#include "core/module/OxHost.h"
#include "core/OxCore.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace
{
/** Log lines of damaged files would fill the log: they go nowhere here. */
class QuietLogger : public juce::Logger
{
    void logMessage (const juce::String&) override {}
};

OxCore& core()
{
    return *halden::fuzz::FuzzProcess::start().getProcessor().GetCore();
}

// (What the module makes of a value is the module's: its conversions to
// int, for one, happen in its own code.)
void useValue (const juce::var& value)
{
    (void) value.toString().trim().toLowerCase();
    (void) (bool) value;
    (void) (double) value;

    if (const auto* items = value.getArray())
        for (const auto& item : *items)
            (void) item.toString();
}
} // namespace

extern "C" int LLVMFuzzerInitialize (int*, char***)
{
    static QuietLogger quiet;
    auto& instance = core();

    if (instance.GetHost() == nullptr && ! instance.CreateHost (OxContainer::hostApiLevel))
    {
        std::fprintf (stderr, "halden fuzz: no host object\n");
        std::abort();
    }

    if (instance.GetContainer()->GetPluginPropertiesPath().isEmpty())
    {
        std::fprintf (stderr, "halden fuzz: the store has no file path\n");
        std::abort();
    }

    juce::Logger::setCurrentLogger (&quiet);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, size_t size)
{
    auto& instance = core();
    auto& container = *instance.GetContainer();
    auto& host = *instance.GetHost();

    const juce::File file (container.GetPluginPropertiesPath());
    file.getParentDirectory().createDirectory();
    file.getSiblingFile ("plugin_properties.bad").deleteFile();

    // (An empty file cannot be written: JUCE deletes it instead.)
    if (size == 0 || ! file.replaceWithData (data, size))
        return 0;

    container.LoadPluginProperties();
    const auto store = container.GetPluginProperties();

    for (int i = 0; i < store.getNumProperties(); ++i)
    {
        const auto key = store.getPropertyName (i).toString();
        const auto* keyText = key.toRawUTF8();

        (void) host.HasProperty (keyText);
        useValue (host.GetVarProperty (keyText));

        if (const auto binarySize = host.GetBinaryPropertySize (keyText); binarySize > 0)
        {
            juce::HeapBlock<char> bytes ((size_t) binarySize);
            (void) host.GetBinaryProperty (keyText, bytes.get());
        }
    }

    // What was read is written back, and reads back.
    if (store.isValid() && store.getNumProperties() > 0)
    {
        container.SavePluginProperties();

        juce::FileInputStream input (file);
        const auto again = input.openedOk() ? SafeValueTreeReader::ReadFromStream (input, SafeValueTreeReader::Budgets::store) : juce::ValueTree();

        if (! again.isValid() || again.getNumProperties() != store.getNumProperties())
        {
            std::fprintf (stderr, "halden fuzz: the store read from this file does not read back after saving\n");
            std::abort();
        }
    }

    return 0;
}
