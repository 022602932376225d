// The preset database's folders and names: the user, default and factory
// preset folders, where a preset file lies and its factory twin, and the
// names a collection, category or preset may take.
#include "presets/PresetDB.h"

#include "core/OxPrefs.h"
#include "core/formats/Utf8Text.h"
#include "presets/PresetDBDetail.h"

#include <cstring>
#include <mutex>

using namespace PresetDBDetail;

namespace
{
// The slash keeps prefix tests at folder borders: "/a/Factory" is a prefix of "/a/Factory2/x",
// "/a/Factory/" is not.
juce::String withTrailingSlash (const juce::String& path)
{
    return path.endsWithChar ('/') ? path : path + "/";
}

/** The existing child of folder named exactly name (names differing in
    letter case are other files, as the file system has it); an invalid File
    when there is none of the wanted kind. */
juce::File existingChild (const juce::File& folder, const juce::String& name, int whatToLookFor)
{
    // An invalid folder gives an invalid result, so MapToFactory can chain its lookups without
    // testing each step. IsUsableName keeps ".." and names with a slash from leading out of the
    // folder.
    if (folder == juce::File() || ! PresetDB::IsUsableName (name))
        return {};

    const bool wantFiles = (whatToLookFor & juce::File::findFiles) != 0;
    const bool wantFolders = (whatToLookFor & juce::File::findDirectories) != 0;
    const auto child = folder.getChildFile (name);

    return (wantFiles && child.existsAsFile()) || (wantFolders && child.isDirectory()) ? child : juce::File();
}

/** The collection, category and file names of a preset path, when all three are usable. */
struct PresetPathParts
{
    juce::String collection, category, file;
    bool valid = false;
};

// Takes the names from the end of the path: "/u/Presets/Bank/Bass/Deep.x" gives file "Deep.x",
// category "Bass" and collection "Bank". The file name keeps its extension.
PresetPathParts splitPresetPath (const juce::String& path)
{
    PresetPathParts parts;
    const auto file = cleanFile (path);

    if (file == juce::File())
        return parts;

    parts.file = file.getFileName();
    parts.category = file.getParentDirectory().getFileName();
    parts.collection = file.getParentDirectory().getParentDirectory().getFileName();
    // A path with too few levels fails here: above the root JUCE gives the root again, whose name
    // is empty, so "/Bass/Deep.x" has no collection.
    parts.valid = PresetDB::IsUsableName (parts.file) && PresetDB::IsUsableName (parts.category)
                  && PresetDB::IsUsableName (parts.collection);
    return parts;
}
} // namespace

//==============================================================================
bool PresetDB::SetUserPresetFolder (juce::String path)
{
    if (path.isEmpty())
        return false;

    const auto target = cleanFile (path);

    if (target == juce::File())
    {
        juce::Logger::writeToLog ("Error: The user preset folder must be an absolute path: " + path);
        return false;
    }

    // Case ignored, as on the systems whose file systems ignore it; the
    // real path (links followed) is compared too.
    const auto factory = cleanFile (GetFactoryPresetFolder());
    // Gives one or two texts per folder: the path as written and, when realpath can resolve it,
    // the real one. A folder that does not exist has only the first. realpath allocates its
    // result, so it is freed here.
    const auto forms = [] (const juce::File& file)
    {
        juce::StringArray texts { file.getFullPathName().toLowerCase() };

        if (char* real = ::realpath (file.getFullPathName().toRawUTF8(), nullptr))
        {
            texts.addIfNotAlreadyThere (Utf8Text::FromBytes (real, std::strlen (real)).toLowerCase());
            ::free (real);
        }

        return texts;
    };

    const auto targetForms = forms (target);
    const auto factoryForms = forms (factory);

    for (const auto& t : targetForms)
    {
        for (const auto& f : factoryForms)
        {
            if (t == f)
            {
                juce::Logger::writeToLog ("Error: Cannot set user preset path to the factory preset folder!");
                return false;
            }

            if (t.startsWith (withTrailingSlash (f)))
            {
                juce::Logger::writeToLog ("Error: Cannot set user preset folder to be inside of the factory preset folder!");
                return false;
            }
        }
    }

    if (target.existsAsFile())
    {
        juce::Logger::writeToLog ("Error: The user preset folder must be a folder: " + path);
        return false;
    }

    // A folder that does not exist is not refused: the default folder is stored in its place and
    // the method still returns true.
    const auto folder = target.isDirectory() ? withTrailingSlash (target.getFullPathName()) : GetDefaultPresetFolder();

    {
        // Held only for the assignment, which comes before Rescan so that a scan started there
        // finds the new folder.
        const juce::ScopedLock sl (dbLock);
        userPresetFolder = folder;
    }

    OxPrefs::getInstance()->SetUserPresetFolder (folder);
    Rescan();
    return true;
}

juce::String PresetDB::GetDefaultPresetFolder() const
{
    return withTrailingSlash (OxPrefs::getInstance()->GetProductDataFolder ("Presets", false));
}

juce::String PresetDB::GetFactoryPresetFolder() const
{
    auto* prefs = OxPrefs::getInstance();
    return withTrailingSlash (prefs->GetProductDataFolder ("Factory Presets", prefs->IsSharedMachineMode()));
}

juce::String PresetDB::GetUserPresetFolder() const
{
    const juce::ScopedLock sl (dbLock);
    // An empty field means that no folder was set. SetUserPresetFolder and the default both end
    // the path in a slash, which MapToUserFolder needs when it joins names to it.
    return userPresetFolder.isNotEmpty() ? userPresetFolder : GetDefaultPresetFolder();
}

bool PresetDB::IsFactoryPresetFile (const juce::String& path) const
{
    const auto file = cleanFile (path);

    if (file == juce::File())
        return false;

    // Three levels up from the file: category, collection, top folder. The test goes by the top
    // folder's name and existence; the preset file itself need not exist.
    const auto top = file.getParentDirectory().getParentDirectory().getParentDirectory();
    return top.getFileName() == "Factory Presets" && top.isDirectory();
}

bool PresetDB::HasFactoryOriginal (const juce::String& path) const
{
    return MapToFactory (path).isNotEmpty();
}

juce::String PresetDB::MapToFactory (const juce::String& path) const
{
    // Only the last three names count, so the path may lie in any folder, the factory one
    // included. A missing level gives an invalid File, which the next lookups hand on until the
    // result is an empty string.
    const auto parts = splitPresetPath (path);

    if (! parts.valid)
        return {};

    const juce::File factory (GetFactoryPresetFolder());
    const auto collection = existingChild (factory, parts.collection, juce::File::findDirectories);
    const auto category = existingChild (collection, parts.category, juce::File::findDirectories);
    const auto file = existingChild (category, parts.file, juce::File::findFiles);

    return file.existsAsFile() ? file.getFullPathName() : juce::String();
}

juce::String PresetDB::MapToUserFolder (const juce::String& path) const
{
    const auto parts = splitPresetPath (path);

    if (! parts.valid)
        return {};

    // Read once, so the twin is built from and checked against the same folder even if another
    // thread changes it meanwhile. The twin need not exist.
    const auto userFolder = GetUserPresetFolder();
    const auto twin = userFolder + parts.collection + "/" + parts.category + "/" + parts.file;
    return liesInside (twin, userFolder) ? twin : juce::String();
}

bool PresetDB::FactoryCollectionExists (const juce::String& collectionFolderName) const
{
    return existingChild (juce::File (GetFactoryPresetFolder()), collectionFolderName,
                          juce::File::findFilesAndDirectories)
        .exists();
}

bool PresetDB::IsInUserFolder (const juce::String& path) const
{
    return liesInside (path, GetUserPresetFolder());
}

juce::String PresetDB::GetCategoryFolder (int collection, int category) const
{
    // Held to the end because record refers into collections. GetUserPresetFolder takes dbLock
    // again, which works because a JUCE critical section is re-entrant.
    const juce::ScopedLock sl (dbLock);

    if (! juce::isPositiveAndBelow (collection, collections.size()))
        return {};

    const auto& record = collections.getReference (collection);
    const auto node = categoryNode (record, category);

    if (! node.isValid())
        return {};

    return categoryFolderOf (GetUserPresetFolder(), record.folderName, node.getType().toString());
}

bool PresetDB::IsUsableName (const juce::String& name)
{
    if (name.isEmpty() || name.containsAnyOf ("/\\"))
        return false;

    // One character other than a dot or white space is enough: ".a" passes, while "." and ".." do
    // not, so a usable name cannot stand for the current or the parent folder.
    for (auto p = name.getCharPointer(); ! p.isEmpty(); ++p)
        if (*p != '.' && ! juce::CharacterFunctions::isWhitespace (*p))
            return true;

    return false;
}

juce::String PresetDB::LegalName (const juce::String& name)
{
    auto legal = juce::File::createLegalFileName (name);

    // The result can be empty, as "..." loses all its dots, so it needs its own IsUsableName test
    // before it becomes part of a path.
    while (legal.startsWithChar ('.'))
        legal = legal.substring (1);

    return legal;
}

void PresetDB::reportUnreadableName (const juce::String& shownPath)
{
    {
        // Test and add share one lock, so two threads with the same path log it once. The log is
        // written after the lock is released.
        const std::lock_guard<std::mutex> lock (unreadableLock);

        if (unreadableNames.contains (shownPath))
            return;

        unreadableNames.add (shownPath);
    }

    juce::Logger::writeToLog ("Preset folder entry skipped, its name is not valid UTF-8: " + shownPath);
}
