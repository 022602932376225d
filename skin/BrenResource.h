#pragma once

#include <juce_data_structures/juce_data_structures.h>

/** One resource of the module's panel (a picture, a skin description, a font,
    other data) or an image file read from disk, keyed by Uuid.

    Resources live in the process-wide ResourceManager, which counts the
    acquisitions of each one separately from this object's own reference
    count: the store drops its reference when the last acquisition is released,
    and the object goes once nobody else holds a Ptr. A WeakReference reads as
    null from then on. Message thread only.

    Resource child in a module's "resources" tree:
      "id"    text    the Uuid (hex digits, dashes allowed)
      "type"  int     imageType, skinType, fontType or any other value
      "data"  binary  the resource's bytes
*/
class BrenResource : public juce::ReferenceCountedObject
{
public:
    using Ptr = juce::ReferenceCountedObjectPtr<BrenResource>;

    /** Types the framework reads; all other values are kept unchanged. */
    static constexpr int unreadableType = 0;
    static constexpr int imageType = 1; // SVG text or an encoded bitmap
    static constexpr int skinType = 4;  // a "skin" ValueTree in binary form
    static constexpr int fontType = 6;  // a ValueTree holding the font file's bytes and name

    /** An empty resource of type 0 under the null Uuid. */
    BrenResource() = default;

    BrenResource (const juce::Uuid& id, int type, juce::MemoryBlock data, const juce::String& name);

    /** Empties the data, then reads the child of a "resources" tree: the id
        from "id"; when that is not null, the type from "type" and the bytes of
        the binary "data" (none when missing). Fails, leaving an empty resource
        of type 0, when the id is not usable, the type is not a whole number or
        "data" is not binary. With takeData the bytes are moved out of the
        tree (its "data" is left empty) rather than copied: for a tree read
        only to be imported. Message thread. */
    juce::Result ReadTree (const juce::ValueTree& child, bool takeData = false);

    const juce::Uuid& GetId() const noexcept { return id; }
    int GetType() const noexcept { return type; }
    const juce::MemoryBlock& GetData() const noexcept { return data; }

    /** The file path of a resource read from a file; empty for module resources. */
    const juce::String& GetName() const noexcept { return name; }

private:
    friend class ResourceManager;

    juce::Uuid id = juce::Uuid::null();
    int type = unreadableType;
    juce::MemoryBlock data;
    juce::String name;

    // Acquisitions not yet released, counted by the ResourceManager.
    int acquisitions = 1;

    JUCE_DECLARE_WEAK_REFERENCEABLE (BrenResource)
    JUCE_DECLARE_NON_COPYABLE (BrenResource)
};
