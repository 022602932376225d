#pragma once

// The preset database's own helpers, shared by its source files
// (PresetDB*.cpp); nothing outside the database uses them.

#include "core/formats/Utf8Text.h"
#include "presets/PresetDB.h"

#include <cstring>
#include <string_view>

namespace PresetDBDetail
{
inline const juce::String collectionFileSuffix (".presetdb");
inline const juce::Identifier presetTreeType ("Collection_PresetTree");

/** The absolute path with "." and ".." steps and repeated separators removed
    (text only, links are not followed); an invalid File for a relative path
    and for text that is not valid UTF-8 (JUCE's path functions misread it). */
inline juce::File cleanFile (const juce::String& path)
{
    const auto* bytes = path.toRawUTF8();

    if (! Utf8Text::IsValid (bytes, std::strlen (bytes)) || ! path.startsWithChar ('/'))
        return {};

    juce::StringArray parts;
    parts.addTokens (path, "/", {});
    juce::StringArray kept;

    for (const auto& part : parts)
    {
        if (part.isEmpty() || part == ".")
            continue;

        if (part == "..")
            kept.remove (kept.size() - 1);
        else
            kept.add (part);
    }

    return juce::File ("/" + kept.joinIntoString ("/"));
}

/** The file lies below the folder at any depth: the cleaned paths compared
    as bytes, the folder's path followed by a separator starting the file's. */
inline bool liesInside (const juce::String& path, const juce::String& folder)
{
    const auto file = cleanFile (path);
    const auto root = cleanFile (folder);

    if (file == juce::File() || root == juce::File())
        return false;

    const std::string_view filePath (file.getFullPathName().toRawUTF8());
    std::string_view rootPath (root.getFullPathName().toRawUTF8());

    if (rootPath == "/")
        rootPath = {};

    return filePath.size() > rootPath.size() + 1 && filePath.compare (0, rootPath.size(), rootPath) == 0
           && filePath[rootPath.size()] == '/';
}

inline juce::ValueTree categoryNode (const PresetCollection& collection, int category)
{
    return collection.presetTree.isValid() ? collection.presetTree.getChild (category) : juce::ValueTree();
}

inline int findChildByType (const juce::ValueTree& parent, const juce::String& type)
{
    if (type.isEmpty())
        return -1;

    for (int i = 0; i < parent.getNumChildren(); ++i)
        if (parent.getChild (i).getType().toString() == type)
            return i;

    return -1;
}

/** The folder of a category in the user preset folder, or "" when a name is
    not usable or the path would leave the folder. */
inline juce::String categoryFolderOf (const juce::String& userFolder, const juce::String& folderName, const juce::String& category)
{
    if (! PresetDB::IsUsableName (folderName) || ! PresetDB::IsUsableName (category))
        return {};

    const auto folder = juce::File (userFolder).getChildFile (folderName).getChildFile (category);
    return liesInside (folder.getFullPathName(), userFolder) ? folder.getFullPathName() : juce::String();
}
} // namespace PresetDBDetail
