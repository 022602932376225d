#pragma once

// Pieces of skins that widget tests build in memory: resources, image
// sections and the binary form the skin readers take.
#include <juce_core/juce_core.h>
#include <juce_data_structures/juce_data_structures.h>

namespace halden::test
{
/** A tree in the binary form ValueTree::readFromStream reads. */
inline juce::MemoryBlock toBinary (const juce::ValueTree& tree)
{
    juce::MemoryOutputStream out;
    tree.writeToStream (out);
    return out.getMemoryBlock();
}

/** A "resource" child of a module's resource list. */
inline juce::ValueTree resource (const juce::Uuid& id, int type, const juce::MemoryBlock& data)
{
    juce::ValueTree child ("resource");
    child.setProperty ("id", id.toString(), nullptr);
    child.setProperty ("type", type, nullptr);
    child.setProperty ("data", data, nullptr);
    return child;
}

/** A skin section of that name whose "normal" entry shows the image. */
inline juce::ValueTree imageSection (const juce::String& name, const juce::Uuid& image)
{
    juce::ValueTree entry ("normal");
    entry.setProperty ("ID", image.toDashedString(), nullptr);
    entry.setProperty ("Type", "image", nullptr);

    juce::ValueTree section (name);
    section.appendChild (entry, nullptr);
    return section;
}
} // namespace halden::test
