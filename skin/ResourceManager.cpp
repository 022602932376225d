/*
 * Keeps shared resources in one array sorted by Uuid and registers fonts in a separate list.
 * ImportResources and AddFileResource both ask FindResource first, so a Uuid already stored gains
 * an acquisition instead of being read again; otherwise insert puts the new resource at its sorted
 * place. Fonts pass through the array only briefly: LoadFont copies their bytes into a FontEntry,
 * and typefaceOf makes the typeface at the first lookup. A static pointer and a user count control
 * the life of the whole store.
 */
#include "skin/ResourceManager.h"

#include "core/formats/SafeValueTreeReader.h"
#include "core/formats/Utf8Text.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <cstring>
#include <limits>
#include <set>

namespace
{
ResourceManager* instance = nullptr;
int referenceCount = 0;

const juce::Identifier fontBufferProperty ("extra font.windowsBuffer");
const juce::Identifier fontFileNameProperty ("extra font.fileName");

// Uuids in the store's order: their 16 bytes as unsigned numbers, the first
// byte most significant.
int compareUuids (const juce::Uuid& a, const juce::Uuid& b) noexcept
{
    return std::memcmp (a.getRawData(), b.getRawData(), 16);
}

bool styleIsBold (const juce::String& style)
{
    // Whole words only: "Bold Italic" counts as bold here and as italic below, while "Semibold" is
    // not bold.
    return style.containsWholeWordIgnoreCase ("Bold");
}

bool styleIsItalic (const juce::String& style)
{
    return style.containsWholeWordIgnoreCase ("Italic") || style.containsWholeWordIgnoreCase ("Oblique");
}
} // namespace

//==============================================================================
ResourceManager* ResourceManager::GetInstance()
{
    if (instance == nullptr)
        instance = new ResourceManager();

    return instance;
}

ResourceManager* ResourceManager::GetInstanceWithoutCreating() noexcept
{
    return instance;
}

void ResourceManager::AddReference()
{
    GetInstance();
    ++referenceCount;
}

void ResourceManager::ReleaseReference()
{
    if (--referenceCount < 1)
    {
        // The count restarts at zero even after one release too many, so the next AddReference
        // brings it to 1.
        referenceCount = 0;
        delete instance;
        instance = nullptr;
    }
}

int ResourceManager::GetReferenceCount() noexcept
{
    return referenceCount;
}

ResourceManager::~ResourceManager()
{
    const bool hadFonts = ! fonts.empty();
    fonts.clear();
    resources.clear();

    // JUCE's typeface cache may still answer with a typeface found here.
    if (hadFonts)
        juce::Typeface::clearTypefaceCache();
}

//==============================================================================
int ResourceManager::indexOf (const juce::Uuid& id) const noexcept
{
    int lo = 0, hi = resources.size();

    // A match, if present, lies in [lo, hi). With 5 resources the first probe is mid = 2; a
    // smaller Uuid there moves lo to 3, a greater one moves hi to 2, so the range shrinks each
    // round and ends empty when the Uuid is absent.
    while (lo < hi)
    {
        const int mid = lo + (hi - lo) / 2;
        const int order = compareUuids (resources.getObjectPointerUnchecked (mid)->id, id);

        if (order == 0)
            return mid;

        if (order < 0)
            lo = mid + 1;
        else
            hi = mid;
    }

    return -1;
}

int ResourceManager::insertionIndex (const juce::Uuid& id) const noexcept
{
    int lo = 0, hi = resources.size();

    while (lo < hi)
    {
        const int mid = lo + (hi - lo) / 2;

        // An equal Uuid moves lo on as well, so the result lies after it; an empty store gives 0.
        if (compareUuids (resources.getObjectPointerUnchecked (mid)->id, id) <= 0)
            lo = mid + 1;
        else
            hi = mid;
    }

    return lo;
}

void ResourceManager::insert (BrenResource* resource)
{
    // The binary search in indexOf holds only while additions go through this sorted position;
    // appending instead could make stored Uuids impossible to find.
    resources.insert (insertionIndex (resource->id), resource);
}

int ResourceManager::GetAcquisitionCount (const juce::Uuid& id) const noexcept
{
    const int index = indexOf (id);
    return index >= 0 ? resources.getObjectPointerUnchecked (index)->acquisitions : 0;
}

BrenResource* ResourceManager::FindResource (const juce::Uuid& id, bool addReference)
{
    const int index = indexOf (id);

    if (index < 0)
        return nullptr;

    auto* resource = resources.getObjectPointerUnchecked (index);

    if (addReference)
        ++resource->acquisitions;

    return resource;
}

void ResourceManager::ReleaseResource (const juce::Uuid& id)
{
    const int index = indexOf (id);

    if (index < 0)
        return;

    auto* resource = resources.getObjectPointerUnchecked (index);

    // Removing drops the array's own reference, so a raw pointer from FindResource must not be
    // used after the last release unless a Ptr also holds the resource.
    if (resource->acquisitions <= 1)
        resources.remove (index);
    else
        --resource->acquisitions;
}

//==============================================================================
void ResourceManager::ImportResources (const juce::ValueTree& tree, bool takeData)
{
    // The importer releases each distinct Uuid once, so a Uuid listed twice
    // in one tree is acquired once.
    std::set<juce::Uuid> seen;
    bool fontsAdded = false;

    for (int i = 0; i < tree.getNumChildren(); ++i)
    {
        const auto child = tree.getChild (i);
        const juce::Uuid id (child.getProperty ("id").toString());

        if (! seen.insert (id).second)
            continue;

        // A resource already stored is kept as it is: the child's data is neither read nor
        // compared.
        if (FindResource (id, true) != nullptr)
            continue;

        BrenResource::Ptr resource = new BrenResource();

        const auto result = resource->ReadTree (child, takeData);

        if (result.failed())
            juce::Logger::writeToLog ("ResourceManager: resource " + juce::String (i) + " (" + id.toDashedString() + ") "
                                      + result.getErrorMessage() + "; stored empty");

        insert (resource.get());

        if (resource->type == BrenResource::fontType)
        {
            // LoadFont stands on the left so that it runs for every new font resource; the other
            // way round, || would skip it once fontsAdded is true.
            fontsAdded = LoadFont (*resource) || fontsAdded;
            // A later release of this Uuid by the importer finds nothing and is ignored. Importing
            // the font again reads it again, and LoadFont stops at the existing entry.
            ReleaseResource (id);
        }
    }

    // Fonts looked up before under a name that now has a typeface here.
    if (fontsAdded)
        juce::Typeface::clearTypefaceCache();
}

//==============================================================================
juce::String ResourceManager::GetFileNameExtension (const juce::String& fileName)
{
    // Names come from skins and files: read as well-formed text.
    const auto name = Utf8Text::Repair (fileName);
    const int dot = name.lastIndexOfChar ('.');

    if (dot < 0)
        return {};

    // The dot is kept. "skin.v2/knob" gives ".v2/knob", whose separator shows that the dot belongs
    // to a folder, so the result is empty.
    const auto extension = name.substring (dot);

    if (extension.containsChar ('\\') || extension.containsChar ('/'))
        return {};

    return extension;
}

bool ResourceManager::IsImageFileName (const juce::String& fileName)
{
    const auto extension = GetFileNameExtension (fileName).toLowerCase();

    for (auto* accepted : { ".svg", ".png", ".jpg", ".gif", ".bmp" })
        if (extension == accepted)
            return true;

    return false;
}

BrenResource* ResourceManager::FindImageFile (const juce::String& fileName, const juce::Uuid& id)
{
    if (! IsImageFileName (fileName))
        return nullptr;

    return AddFileResource (id, BrenResource::imageType, fileName);
}

juce::File ResourceManager::resolveFile (const juce::String& path) const
{
    if (juce::File::isAbsolutePath (path))
        return juce::File (path);

    for (const auto& folder : imageSearchFolders)
    {
        const auto candidate = folder.getChildFile (path);

        if (candidate.existsAsFile())
            return candidate;
    }

    // Returned without checking that it exists; AddFileResource does that for whichever path comes
    // back.
    return juce::File::getCurrentWorkingDirectory().getChildFile (path);
}

BrenResource* ResourceManager::AddFileResource (const juce::Uuid& id, int type, const juce::String& pathText)
{
    if (auto* existing = FindResource (id, true))
        return existing;

    const auto path = Utf8Text::Repair (pathText);

    if (path.isEmpty())
        return nullptr;

    const auto file = resolveFile (path);

    if (! file.existsAsFile())
        return nullptr;

    const auto size = file.getSize();

    if (size <= 0)
        return nullptr;

    // The limit also keeps the int casts below exact: 128 * 1024 * 1024 is 134217728, well under
    // the 32-bit int maximum of 2147483647.
    if (size > maxFileSize)
    {
        juce::Logger::writeToLog ("ResourceManager: " + file.getFullPathName() + " is too large to read");
        return nullptr;
    }

    juce::FileInputStream in (file);

    if (! in.openedOk())
        return nullptr;

    juce::MemoryBlock bytes ((size_t) size);

    if (in.read (bytes.getData(), (int) size) != (int) size)
        return nullptr;

    auto* resource = new BrenResource (id, type, std::move (bytes), path);
    insert (resource);
    return resource;
}

void ResourceManager::SetImageSearchFolders (const juce::Array<juce::File>& folders)
{
    imageSearchFolders = folders;
}

//==============================================================================
bool ResourceManager::IsUsableFontData (const void* data, size_t size)
{
    juce::String family, style;
    return readUsableFont (data, size, family, style);
}

bool ResourceManager::readUsableFont (const void* data, size_t size, juce::String& family, juce::String& style)
{
    // FreeType takes the length as a signed FT_Long, so a larger size would not survive the cast
    // below.
    if (data == nullptr || size == 0 || size > (size_t) std::numeric_limits<FT_Long>::max())
        return false;

    FT_Library library = nullptr;

    if (FT_Init_FreeType (&library) != 0)
        return false;

    bool usable = false;
    FT_Face face = nullptr;

    // Face index 0 opens the first face of a collection, so only that one is judged. The face
    // reads straight from data, which must stay in place until FT_Done_Face.
    if (FT_New_Memory_Face (library, static_cast<const FT_Byte*> (data), (FT_Long) size, 0, &face) == 0)
    {
        // JUCE reads charmaps[0] when there is no Unicode map, draws outlines
        // only and divides by the face's height.
        usable = face->num_charmaps > 0
              && face->charmaps != nullptr
              && FT_IS_SCALABLE (face)
              && face->ascender - face->descender > 0;

        // The names JUCE's FreeType typeface takes for its name and style.
        family = juce::String (face->family_name);
        style = juce::String (face->style_name);

        // The names were copied into juce::Strings first, because family_name and style_name
        // belong to the face and go with it. The face must also go before its library.
        FT_Done_Face (face);
    }

    FT_Done_FreeType (library);
    return usable;
}

bool ResourceManager::LoadFont (const BrenResource& resource)
{
    const auto& bytes = resource.GetData();
    const auto tree = SafeValueTreeReader::ReadFromData (bytes.getData(), bytes.getSize(), SafeValueTreeReader::Budgets::moduleFile);
    // Read before the validity check so that describe can name the file in the log lines; an
    // invalid tree gives an empty name.
    const auto fileName = tree.getProperty (fontFileNameProperty).toString();
    const auto describe = [&] { return resource.GetId().toDashedString() + " (" + fileName + ")"; };

    if (! tree.isValid())
    {
        juce::Logger::writeToLog ("ResourceManager: font resource " + describe() + " is not readable; ignored");
        return false;
    }

    const auto* fontBytes = tree.getProperty (fontBufferProperty).getBinaryData();

    if (fontBytes == nullptr || fontBytes->isEmpty())
    {
        juce::Logger::writeToLog ("ResourceManager: font resource " + describe() + " holds no font; ignored");
        return false;
    }

    // A repeated font counts as success, so ImportResources clears the typeface cache for it too.
    for (const auto& entry : fonts)
        if (entry.resourceId == resource.GetId() && entry.fileName == fileName)
            return true;

    // JUCE's FreeType typeface dereferences a face that failed to open, so
    // the bytes are checked first.
    juce::String family, style;

    if (! readUsableFont (fontBytes->getData(), fontBytes->getSize(), family, style))
    {
        juce::Logger::writeToLog ("ResourceManager: font resource " + describe() + " is not a usable font; ignored");
        return false;
    }

    FontEntry entry;
    entry.fileName = fileName;
    entry.resourceId = resource.GetId();
    // A deep copy, because the tree is local to this call and ImportResources releases the
    // resource right afterwards.
    entry.bytes = *fontBytes;
    entry.family = family;
    entry.style = style;
    fonts.push_back (std::move (entry));
    return true;
}

juce::Typeface::Ptr ResourceManager::typefaceOf (const FontEntry& entry) const
{
    // The bytes were found usable when the font was registered.
    if (entry.typeface == nullptr)
        entry.typeface = juce::Typeface::createSystemTypefaceFor (entry.bytes.getData(), entry.bytes.getSize());

    // The typeface member is mutable, so this const method can keep the result and later lookups
    // share it. A null result is not remembered as a failure; the next lookup tries again.
    return entry.typeface;
}

juce::Typeface::Ptr ResourceManager::FindTypeface (const juce::String& fontFileName) const
{
    // Entries stand in order of registration, so when two resources bring the same file name the
    // earlier one answers.
    for (const auto& entry : fonts)
        if (entry.fileName == fontFileName)
            return typefaceOf (entry);

    return nullptr;
}

juce::Typeface::Ptr ResourceManager::FindTypefaceIgnoringCase (const juce::String& fontFileName) const
{
    for (const auto& entry : fonts)
        if (entry.fileName.equalsIgnoreCase (fontFileName))
            return typefaceOf (entry);

    return nullptr;
}

juce::Typeface::Ptr ResourceManager::FindTypeface (const juce::String& fontName, bool bold, bool italic) const
{
    if (fontName.isEmpty())
        return nullptr;

    const FontEntry* firstOfName = nullptr;

    for (const auto& entry : fonts)
    {
        if (entry.family != fontName && entry.fileName != fontName)
            continue;

        if (styleIsBold (entry.style) == bold && styleIsItalic (entry.style) == italic)
            return typefaceOf (entry);

        // With "Regular" and then "Italic" registered, a request for bold upright matches neither
        // on both flags, so "Regular", the first, is kept here and returned after the loop.
        if (firstOfName == nullptr)
            firstOfName = &entry;
    }

    return firstOfName != nullptr ? typefaceOf (*firstOfName) : nullptr;
}

juce::Typeface::Ptr ResourceManager::FindTypefaceForFont (const juce::Font& font) const
{
    return FindTypeface (font.getTypefaceName(), font.isBold(), font.isItalic());
}
