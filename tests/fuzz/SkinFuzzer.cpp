// Fuzz target: a skin description, as a module file carries it (a type-4
// resource whose bytes are a binary tree). It is imported into the resource
// store, loaded with SkinDescription::LoadById, asked every question the
// widgets ask (sections, entries, their ids, types, data and properties, the
// skin's own properties and default size, the resources it uses), and each
// section is loaded as an image set the way the panel loads it. One
// processor instance (no engine) provides the running JUCE for the run.

#include "FuzzProcess.h"

#include "skin/ResourceManager.h"
#include "skin/SkinDescription.h"
#include "skin/StateImageSet.h"

#include <cstdint>

namespace
{
const juce::Uuid skinResourceId ("5f000000000000000000000000000001");

void useValue (const juce::var& value)
{
    (void) value.toString().trim().toLowerCase();
    (void) (int) value;
}
} // namespace

extern "C" int LLVMFuzzerInitialize (int*, char***)
{
    halden::fuzz::FuzzProcess::start();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, size_t size)
{
    halden::fuzz::FuzzProcess::start();
    auto* store = ResourceManager::GetInstance();

    juce::ValueTree resource ("resource");
    resource.setProperty ("id", skinResourceId.toString(), nullptr);
    resource.setProperty ("type", BrenResource::skinType, nullptr);
    resource.setProperty ("data", juce::MemoryBlock (data, size), nullptr);
    juce::ValueTree resources ("resources");
    resources.appendChild (resource, nullptr);
    store->ImportResources (resources);

    {
        SkinDescription skin;
        skin.LoadById (skinResourceId);

        const auto& tree = skin.GetTree();

        for (int i = 0; i < tree.getNumProperties(); ++i)
            useValue (skin.GetSkinProperty (tree.getPropertyName (i).toString()));

        int width = 0, height = 0;
        SkinDescription::ParseDefaultSize (tree, width, height);

        juce::Array<BrenResource*> used;
        skin.ApplyResources (used);

        for (int s = 0; s < skin.GetSectionCount(); ++s)
        {
            const auto section = skin.GetSectionName (s);
            (void) skin.FindImage (section);

            for (int e = 0; e < skin.GetEntryCount (s); ++e)
            {
                (void) skin.GetEntryId (s, e);
                const auto entry = tree.getChildWithName ("Sections").getChild (s).getChild (e);
                const auto entryName = entry.getType().toString();

                (void) skin.GetResourceId (section, entryName);
                (void) skin.GetType (section, entryName);
                useValue (skin.GetData (section, entryName));

                for (int p = 0; p < entry.getNumProperties(); ++p)
                    useValue (skin.GetProperty (section, entryName, entry.getPropertyName (p).toString()));
            }

            StateImageSet images;
            images.LoadFromSkin (skin, section);
        }
    }

    store->ReleaseResource (skinResourceId);
    return 0;
}
