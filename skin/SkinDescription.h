#pragma once

#include "skin/BrenResource.h"

/** One control's skin: which resource holds each picture per state, and the
    control's other look parameters. While loaded it holds one acquisition on
    every resource it names that is in the ResourceManager, and releases
    exactly those again when cleared, reloaded or destroyed.

    Skin tree (a resource of type 4, binary ValueTree form):
      root "skin"
        "ID"                 text  the skin's own Uuid
        "Name"               text
        "defaultSize"        text  "width,height" (also "DefaultSize", "defaultsize"),
                                   or "defaultWidth" and "defaultHeight" (digits only)
        further properties read by the widgets (GetSkinProperty)
        child "Sections"
          one child per section, its type the section's name ("background", "Shapes")
            one child per entry, its type the entry's name ("normal", "hover", "back")
              "ID"    text  Uuid of the resource holding the entry's picture or data
              "Type"  text  "image", "color", "data", "audio", or a number 0..4
              "Data"        the entry's value (an image file path for a picture
                            that is not in the store)
              further properties read by the widgets (GetProperty)

    Message thread only.
*/
class SkinDescription
{
public:
    enum EntryType
    {
        noEntry = 0,
        imageEntry = 1,
        colorEntry = 2,
        dataEntry = 3,
        audioEntry = 4
    };

    /** An empty skin: a "skin" tree whose "ID" is the null Uuid (32 zeros) with
        an empty "Sections" child. */
    SkinDescription();

    /** Releases every acquisition the skin holds. */
    ~SkinDescription();

    /** Loads the skin resource with this Uuid (looked up without taking an
        acquisition). A Uuid that names no skin resource (type 4) leaves the
        skin empty and answers true. A skin resource whose data does not parse
        is logged, answers false and leaves the current skin in place. */
    bool LoadById (const juce::Uuid& skinId);

    /** Loads a skin tree (shared, not copied): id, name, default size,
        sections, and one acquisition on each resource it names that is in the
        store; then releases what the previous skin held. Answers IsValid().
        An invalid tree answers false and leaves the current skin in place. A
        tree whose "ID" is null is loaded for lookups but takes no acquisitions
        and counts as empty. */
    bool LoadTree (const juce::ValueTree& skinTree);

    /** Releases every acquisition the skin holds; when a skin is loaded, forgets
        its id and continues with a bare "skin" tree (the name and the default
        size stay). The loaded tree itself is not changed. */
    void Clear();

    /** True while a skin with a non-null id is loaded. */
    bool IsValid() const noexcept { return ! id.isNull(); }

    const juce::Uuid& GetId() const noexcept { return id; }
    const juce::String& GetName() const noexcept { return name; }
    const juce::ValueTree& GetTree() const noexcept { return tree; }

    /** The default size; 0 until a skin names one, kept by skins that do not. */
    int GetDefaultWidth() const noexcept { return defaultWidth; }
    int GetDefaultHeight() const noexcept { return defaultHeight; }

    //==============================================================================
    int GetSectionCount() const;

    /** Empty for a bad index. */
    juce::String GetSectionName (int index) const;

    /** 0 for a bad index. */
    int GetEntryCount (int sectionIndex) const;

    /** Index of the first section with that name (exact), or -1. */
    int FindImage (const juce::String& sectionName) const;

    /** The first entry of that name in the first section of that name; an
        invalid tree when either is missing. */
    juce::ValueTree GetEntry (const juce::String& section, const juce::String& entry) const;

    /** The Uuid of the entry's "ID"; null when missing. */
    juce::Uuid GetEntryId (int sectionIndex, int entryIndex) const;
    juce::Uuid GetResourceId (const juce::String& section, const juce::String& entry) const;

    /** The entry's "Type" as an EntryType value; 0 when the entry is missing. */
    int GetType (const juce::String& section, const juce::String& entry) const;

    /** The entry's "Data"; void when missing. This and the two getters
        below hand out a number outside the int range clamped into it (not
        a number: 0), so that converting it to int is defined. */
    juce::var GetData (const juce::String& section, const juce::String& entry) const;

    /** A property of an entry; void when the section, entry or property is missing. */
    juce::var GetProperty (const juce::String& section, const juce::String& entry, const juce::String& property) const;

    /** A property of the skin tree's root; void when missing. */
    juce::var GetSkinProperty (const juce::String& propertyName) const;

    //==============================================================================
    /** Adds to the list, each once and without taking acquisitions, the skin's
        own resource and every resource an entry names, when they are in the store. */
    void ApplyResources (juce::Array<BrenResource*>& used) const;

    /** Takes one acquisition on the skin's own resource and on every entry's
        resource that is in the store (an entry naming one resource twice takes
        two). Nothing while the skin's id is null. Called by LoadTree; Clear
        releases exactly what was taken. */
    void AcquireResources();

    //==============================================================================
    /** "image" 1, "color" 2, "data" 3, "audio" 4 (exact case); other text read
        as a number, used when it lies in 0..4, otherwise 0. Any thread. */
    static int ParseEntryType (const juce::String& typeText);

    /** Reads the default size of a skin root: "defaultSize", else "DefaultSize",
        else "defaultsize" as "width,height" (exactly two comma-separated
        tokens, double quotes grouping); or, when none holds text, "defaultWidth"
        and "defaultHeight" when both are digits only. Returns false, leaving
        width and height unchanged, when the tree names no usable size. Any thread. */
    static bool ParseDefaultSize (const juce::ValueTree& skinTree, int& width, int& height);

private:
    void releaseAcquired (juce::Array<juce::Uuid>& acquiredIds);

    juce::ValueTree tree, sections;
    juce::Uuid id = juce::Uuid::null();
    juce::String name;
    int defaultWidth = 0, defaultHeight = 0;

    // Every acquisition this skin holds, one element each.
    juce::Array<juce::Uuid> acquired;

    JUCE_DECLARE_NON_COPYABLE (SkinDescription)
};
