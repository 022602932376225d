#pragma once

#include "skin/BrenResource.h"

#include <juce_graphics/juce_graphics.h>

#include <vector>

/** The process-wide store of the panel resources that modules bring, and of
    image files read from disk, shared by every instance in the process.

    Resources are kept sorted by their Uuid's 16 bytes (the first byte most
    significant), so a lookup is a binary search and the order in which a
    module lists them does not matter.

    Reference rule: every acquisition of a resource (its creation by an import
    or a file read, a repeated import, FindResource with addReference, a file
    resource found again) is balanced by exactly one ReleaseResource. The last
    release removes the resource from the store.

    Font resources become typefaces when imported; the resource itself goes at
    once and only the typeface stays, found by the font's file name.

    The manager is created on first use and deleted by the last
    ReleaseReference. It has no lock: message thread only.
*/
class ResourceManager
{
public:
    /** The manager, created empty on first use. Message thread. */
    static ResourceManager* GetInstance();

    /** The manager when it exists, without creating it. Message thread. */
    static ResourceManager* GetInstanceWithoutCreating() noexcept;

    /** Creates the manager if needed and counts one more user (an instance
        core). Message thread. */
    static void AddReference();

    /** Counts one user less; the last one deletes the manager with every
        resource and typeface it holds. Message thread. */
    static void ReleaseReference();

    static int GetReferenceCount() noexcept;

    virtual ~ResourceManager();

    //==============================================================================
    /** Imports every child of a module's "resources" tree. Each distinct Uuid
        in the tree is acquired exactly once: created when new, otherwise one
        more acquisition of the existing resource. The importer releases each
        distinct Uuid once when its module goes. Font resources are turned into
        typefaces and removed again at once. Children without a usable id or
        with data that is not binary, and fonts that are not fonts, are logged.
        With takeData each new resource's bytes are moved out of the tree
        (BrenResource::ReadTree). Message thread. */
    void ImportResources (const juce::ValueTree& resources, bool takeData = false);

    /** Binary search by Uuid. With addReference the caller owns one
        acquisition and must call ReleaseResource for the same Uuid later;
        without it the pointer is only good for immediate use. Null when
        absent. Message thread. */
    BrenResource* FindResource (const juce::Uuid& id, bool addReference);

    /** Releases one acquisition; the last one removes the resource from the
        store (it is deleted unless someone still holds a Ptr). A Uuid that
        names no resource is ignored. Message thread. */
    void ReleaseResource (const juce::Uuid& id);

    /** An image file as a type-1 resource under the caller's Uuid, for names
        whose extension is accepted (IsImageFileName); null for other names.
        See AddFileResource. Message thread. */
    BrenResource* FindImageFile (const juce::String& fileName, const juce::Uuid& id);

    /** When a resource with this Uuid exists: that resource, with one more
        acquisition (the file system is not touched). Otherwise reads the whole
        file (a relative path is looked for in the image search folders, then
        in the process's current folder) and stores it under the Uuid with the
        type and the path as its name; the store's reference is the caller's
        acquisition. Null, with nothing stored, when the file is missing, empty,
        larger than maxFileSize or not read completely. Message thread. */
    BrenResource* AddFileResource (const juce::Uuid& id, int type, const juce::String& path);

    //==============================================================================
    /** Folders searched, in order, for relative image file names before the
        process's current folder. Empty unless set. Message thread. */
    void SetImageSearchFolders (const juce::Array<juce::File>& folders);
    const juce::Array<juce::File>& GetImageSearchFolders() const noexcept { return imageSearchFolders; }

    /** True when the name's extension, compared in lower case, is ".svg",
        ".png", ".jpg", ".gif" or ".bmp". The extension is the text from the
        last "." when no path separator ("\" or "/") follows it. Any thread. */
    static bool IsImageFileName (const juce::String& fileName);

    /** The extension as IsImageFileName reads it ("" when there is none). Any thread. */
    static juce::String GetFileNameExtension (const juce::String& fileName);

    //==============================================================================
    /** Reads a font resource (a ValueTree with the binary "extra font.windowsBuffer"
        and the text "extra font.fileName") and registers its typeface under
        the file name. Nothing is registered, with a log line, when the data is
        not such a tree, holds no bytes, or the bytes are not a usable font. A
        font of the same resource and file name registered before is not
        registered again. Returns whether a typeface is registered for it.
        The typeface itself is made when it is first looked up. Message
        thread. */
    bool LoadFont (const BrenResource& resource);

    /** The first registered typeface whose font file name equals the text
        exactly (case-sensitive); null when none. Message thread. */
    juce::Typeface::Ptr FindTypeface (const juce::String& fontFileName) const;

    /** As FindTypeface (file name), with the name compared ignoring case.
        Message thread. */
    juce::Typeface::Ptr FindTypefaceIgnoringCase (const juce::String& fontFileName) const;

    /** For the look and feel's getTypefaceForFont: the registered typeface
        whose family name (or font file name) equals fontName exactly, with the
        matching bold and italic style when registered, otherwise the first of
        that name; null when none. Keeps an embedded font drawn after a Font's
        style was changed (JUCE then forgets a typeface made from memory).
        Message thread. */
    juce::Typeface::Ptr FindTypeface (const juce::String& fontName, bool bold, bool italic) const;

    /** FindTypeface (font name, bold, italic) for a Font. Message thread. */
    juce::Typeface::Ptr FindTypefaceForFont (const juce::Font& font) const;

    /** True when the bytes are a font that can be drawn: FreeType opens it,
        it has outlines, a character map and a positive height. Any thread. */
    static bool IsUsableFontData (const void* data, size_t size);

    //==============================================================================
    int GetNumResources() const noexcept { return resources.size(); }

    /** The resource at a position of the sorted store; null outside the range. */
    BrenResource* GetResource (int index) const noexcept { return resources[index].get(); }

    /** Acquisitions not yet released of the resource; 0 when absent. */
    int GetAcquisitionCount (const juce::Uuid& id) const noexcept;

    int GetNumTypefaces() const noexcept { return (int) fonts.size(); }

    /** Files larger than this are not read as resources. */
    static constexpr juce::int64 maxFileSize = 128 * 1024 * 1024;

private:
    ResourceManager() = default;

    /** Position of the resource with this Uuid, or -1. */
    int indexOf (const juce::Uuid& id) const noexcept;

    /** Position after every resource whose Uuid is not greater. */
    int insertionIndex (const juce::Uuid& id) const noexcept;

    void insert (BrenResource* resource);

    juce::File resolveFile (const juce::String& path) const;

    // A registered font: its bytes and names read when it is imported, the
    // JUCE typeface made when it is first looked up (JUCE lists every font
    // of the system when it makes its first FreeType typeface).
    struct FontEntry
    {
        mutable juce::Typeface::Ptr typeface;
        juce::String fileName;
        juce::Uuid resourceId;
        juce::MemoryBlock bytes;
        juce::String family, style;
    };

    juce::Typeface::Ptr typefaceOf (const FontEntry& entry) const;

    /** IsUsableFontData, also giving the face's family and style names. */
    static bool readUsableFont (const void* data, size_t size, juce::String& family, juce::String& style);

    juce::ReferenceCountedArray<BrenResource> resources;
    std::vector<FontEntry> fonts;
    juce::Array<juce::File> imageSearchFolders;

    JUCE_DECLARE_NON_COPYABLE (ResourceManager)
};
