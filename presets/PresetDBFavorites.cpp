// The preset database's favourites and recently used presets, and their file
// "Favorites-And-Recents.xml".
#include "presets/PresetDB.h"

#include "core/SafeFileIO.h"
#include "core/formats/Utf8Text.h"
#include "core/formats/XmlTextCheck.h"
#include "presets/PresetDBDetail.h"

#include <cstring>
#include <map>
#include <set>

// "Favorites-And-Recents.xml" (UTF-8 XML as XmlElement writes it by default,
// followed by one zero byte):
//   <Stuff>
//     <Favorites> <f<i> id name category collection location/> ... </Favorites>
//     <RecentPresets> <r<i> presetID timeUsed/> ... </RecentPresets>
//   </Stuff>

using namespace PresetDBDetail;

namespace
{
const juce::String favoritesFileName ("Favorites-And-Recents.xml");

/** The part of the bytes before the first zero byte. */
size_t textLength (const juce::MemoryBlock& bytes)
{
    const auto* data = static_cast<const char*> (bytes.getData());
    const auto* zero = data != nullptr ? static_cast<const char*> (std::memchr (data, 0, bytes.getSize())) : nullptr;
    return zero != nullptr ? (size_t) (zero - data) : bytes.getSize();
}
} // namespace

//==============================================================================
bool PresetDB::IsFavorite (const juce::String& id) const
{
    const juce::ScopedLock sl (dbLock);
    return favorites.contains (id);
}

void PresetDB::SetFavorite (const juce::String& id, bool on)
{
    {
        const juce::ScopedLock sl (dbLock);

        if (on)
            favorites.addIfNotAlreadyThere (id);
        else
            favorites.removeString (id);
    }

    Save (false);
    sendActionMessage ("pdb_update_everything");
}

int PresetDB::GetNumFavorites() const
{
    const juce::ScopedLock sl (dbLock);
    return favorites.size();
}

bool PresetDB::GetFavoriteInfo (int index, PresetInfo& info) const
{
    juce::String id;
    {
        const juce::ScopedLock sl (dbLock);

        if (! juce::isPositiveAndBelow (index, favorites.size()))
            return false;

        id = favorites[index];
    }

    return FindPresetByID (id, info);
}

void PresetDB::AddToRecents (const juce::String& id, bool notify)
{
    const auto now = juce::Time::currentTimeMillis();
    {
        const juce::ScopedLock sl (dbLock);

        for (int i = 0; i < recentPresets.size(); ++i)
        {
            if (recentPresets.getReference (i).presetID == id)
            {
                recentPresets.remove (i);
                recentPresets.insert (0, { id, now });
                return;
            }
        }

        recentPresets.insert (0, { id, now });

        if (recentPresets.size() > maxRecents)
            recentPresets.removeRange (maxRecents, recentPresets.size() - maxRecents);
    }

    Save (false);

    if (notify)
        sendActionMessage ("pdb_update_recent");
}

int PresetDB::GetNumRecents() const
{
    const juce::ScopedLock sl (dbLock);
    return recentPresets.size();
}

bool PresetDB::GetRecentInfo (int index, PresetInfo& info) const
{
    juce::String id;
    {
        const juce::ScopedLock sl (dbLock);

        if (! juce::isPositiveAndBelow (index, recentPresets.size()))
            return false;

        id = recentPresets.getReference (index).presetID;
    }

    return FindPresetByID (id, info);
}

juce::StringArray PresetDB::GetFavorites() const
{
    const juce::ScopedLock sl (dbLock);
    return favorites;
}

juce::Array<RecentPresetEntry> PresetDB::GetRecents() const
{
    const juce::ScopedLock sl (dbLock);
    return recentPresets;
}

juce::File PresetDB::favoritesFile() const
{
    return juce::File (GetUserPresetFolder()).getChildFile (favoritesFileName);
}

void PresetDB::removeLeftovers()
{
    // What a process that ended while writing (a kill during a save) or
    // importing left behind: only the names this program gives its own
    // temporary files and folders, only in its preset folders, and only
    // what no running process still uses (SafeFileIO's locks).
    const juce::File user (GetUserPresetFolder());

    SafeFileIO::RemoveLeftoverTemporaryFiles (user, [] (const juce::String& target)
    {
        return target == favoritesFileName || (target.endsWith (collectionFileSuffix) && target.length() > collectionFileSuffix.length());
    });

    for (const auto& collectionFolder : user.findChildFiles (juce::File::findDirectories | juce::File::ignoreHiddenFiles, false, "*",
                                                             juce::File::FollowSymlinks::no))
        SafeFileIO::RemoveLeftoverTemporaryFolders (collectionFolder, { ".import-" });

    SafeFileIO::RemoveLeftoverTemporaryFolders (juce::File (GetFactoryPresetFolder()), { ".import-", ".replaced-" });
}

int PresetDB::findCollectionByFolderName (const juce::String& name) const
{
    const auto legal = juce::File::createLegalFileName (name);

    if (! IsUsableName (name) || ! IsUsableName (legal))
        return -1;

    const juce::ScopedLock sl (dbLock);

    for (int i = 0; i < collections.size(); ++i)
        if (collections.getReference (i).folderName == legal)
            return i;

    return -1;
}

juce::String PresetDB::findIdByPlace (const PresetPlace& place) const
{
    const juce::ScopedLock sl (dbLock);
    const int collection = findCollectionByFolderName (place.collection);

    if (collection < 0 || place.name.isEmpty())
        return {};

    const auto& record = collections.getReference (collection);
    const auto category = record.presetTree.getChild (findChildByType (record.presetTree, place.category));

    if (! category.isValid())
        return {};

    // The node's type is its file name: the name, else the file name the
    // location ends in; then a node that shows the name.
    auto fileStem = place.location.fromLastOccurrenceOf ("/", false, false);

    if (fileStem.containsChar ('.'))
        fileStem = fileStem.upToLastOccurrenceOf (".", false, false);

    auto node = category.getChild (findChildByType (category, place.name));

    if (! node.isValid())
        node = category.getChild (findChildByType (category, fileStem));

    for (int p = 0; p < category.getNumChildren() && ! node.isValid(); ++p)
        if (category.getChild (p)["displayName"].toString() == place.name)
            node = category.getChild (p);

    if (! node.isValid() || (bool) node["bFakeDeleted"])
        return {};

    return node["id"].toString();
}

bool PresetDB::placeCanComeBack (const PresetPlace& place) const
{
    // Before a full pass the trees may lack what is on disk; after one, only
    // a collection that was not found may still come back.
    const juce::ScopedLock sl (dbLock);
    return ! fullPassEnded || findCollectionByFolderName (place.collection) < 0;
}

namespace
{
/** Every preset node's id with its indices, the first node of an id kept
    (the order FindPresetByID searches in). Under the lock. */
struct IndexedNode
{
    int collection = -1, category = -1, preset = -1;
    bool fakeDeleted = false;
};

std::map<juce::String, IndexedNode> indexNodes (const juce::Array<PresetCollection>& collections)
{
    std::map<juce::String, IndexedNode> nodes;

    for (int c = collections.size(); --c >= 0;)
    {
        const auto& tree = collections.getReference (c).presetTree;

        for (int k = tree.getNumChildren(); --k >= 0;)
        {
            const auto category = tree.getChild (k);

            for (int p = category.getNumChildren(); --p >= 0;)
            {
                const auto node = category.getChild (p);
                // Walking backwards leaves the first match in the map.
                nodes[node["id"].toString()] = { c, k, p, (bool) node["bFakeDeleted"] };
            }
        }
    }

    return nodes;
}
} // namespace

bool PresetDB::readFavoritesAndRecents()
{
    const auto file = favoritesFile();

    const auto setState = [this] (FavoritesFileState state)
    {
        const juce::ScopedLock sl (dbLock);
        favoritesFileState = state;
    };

    if (! file.existsAsFile())
    {
        setState (FavoritesFileState::read);
        return false;
    }

    juce::MemoryBlock bytes;
    auto result = SafeFileIO::ReadFile (file, maxFavoritesFileBytes, bytes);
    const auto length = textLength (bytes);

    if (result.wasOk())
        result = XmlTextCheck::Check (static_cast<const char*> (bytes.getData()), length);

    juce::ValueTree root;

    if (result.wasOk())
    {
        if (auto xml = juce::parseXML (Utf8Text::FromBytes (bytes.getData(), length)))
            root = juce::ValueTree::fromXml (*xml);

        if (! root.isValid())
            result = juce::Result::fail ("no tree");
    }

    if (result.failed())
    {
        // Moved aside before anything is written: the next save writes a new
        // file instead of replacing this one with empty lists.
        const auto keptAs = file.getSiblingFile (file.getFileName() + ".bad");
        const bool moved = file.moveFileTo (keptAs);

        juce::Logger::writeToLog ("PresetDB: favourites and recents not read from " + file.getFullPathName() + " ("
                                  + result.getErrorMessage() + "); "
                                  + (moved ? "the file is kept as " + keptAs.getFileName()
                                           : juce::String ("it cannot be moved aside, so it is not written either")));
        setState (moved ? FavoritesFileState::read : FavoritesFileState::refused);
        return false;
    }

    std::map<juce::String, IndexedNode> known;
    {
        const juce::ScopedLock sl (dbLock);
        known = indexNodes (collections);
    }

    const auto placeOfNode = [this] (const IndexedNode& node)
    {
        PresetInfo info;
        FillPresetInfo (node.collection, node.category, node.preset, info);
        return PresetPlace { info.name, info.category, info.collection, info.location };
    };

    // Reading looks presets up only, and takes at most a list's worth. An
    // entry whose preset is not in the trees yet is kept with what is known
    // of its place; the scan passes decide about it.
    std::map<juce::String, PresetPlace> places;
    juce::Array<RecentPresetEntry> recents;
    juce::StringArray recentIds;

    for (const auto& child : root.getChildWithName ("RecentPresets"))
    {
        if (recents.size() >= maxRecents)
            break;

        const auto id = child["presetID"].toString();
        const auto time = child["timeUsed"].toString();

        if (id.isEmpty() || time.isEmpty() || recentIds.contains (id))
            continue;

        if (const auto found = known.find (id); found != known.end())
        {
            if (found->second.fakeDeleted)
                continue;

            places[id] = placeOfNode (found->second);
        }

        recentIds.add (id);
        recents.add ({ id, TextToTime (time).toMilliseconds() });
    }

    juce::StringArray favs;
    std::set<juce::String> favIds;
    const auto addFavorite = [&] (const juce::String& id)
    {
        if (! favIds.insert (id).second)
            return false;

        favs.add (id);
        return true;
    };

    for (const auto& child : root.getChildWithName ("Favorites"))
    {
        if (favs.size() >= maxFavorites)
            break;

        const auto id = child["id"].toString();
        const PresetPlace filePlace { child["name"].toString(), child["category"].toString(), child["collection"].toString(),
                                      child["location"].toString() };

        if (const auto found = known.find (id); id.isNotEmpty() && found != known.end())
        {
            if (addFavorite (id))
                places[id] = placeOfNode (found->second);

            continue;
        }

        // The preset may have a new id: found by collection, category and name.
        if (const auto resolved = findIdByPlace (filePlace); resolved.isNotEmpty())
        {
            if (addFavorite (resolved))
                places[resolved] = filePlace;

            continue;
        }

        if (id.isNotEmpty() && filePlace.collection.isNotEmpty() && filePlace.name.isNotEmpty() && addFavorite (id))
            places[id] = filePlace;
    }

    const juce::ScopedLock sl (dbLock);
    favorites.addArray (favs);
    recentPresets.addArray (recents);

    for (const auto& [id, place] : places)
        lastKnownPlaces[id] = place;

    favoritesFileState = FavoritesFileState::read;
    return true;
}

void PresetDB::resolveUnknownEntries (bool afterFullPass)
{
    const juce::ScopedLock sl (dbLock);

    if (afterFullPass)
        fullPassEnded = true;

    const auto known = indexNodes (collections);
    const auto isKnown = [&known] (const juce::String& id) { return known.find (id) != known.end(); };

    std::set<juce::String> favoriteIds (favorites.begin(), favorites.end());

    for (int i = 0; i < favorites.size(); ++i)
    {
        const auto id = favorites[i];
        const auto place = lastKnownPlaces.find (id);

        if (isKnown (id) || place == lastKnownPlaces.end())
            continue;

        if (const auto found = findIdByPlace (place->second); found.isNotEmpty())
        {
            // Found again under a new id (its collection file was rebuilt).
            const auto foundPlace = place->second;
            lastKnownPlaces[found] = foundPlace;

            if (favoriteIds.insert (found).second)
                favorites.set (i, found);
            else
                favorites.remove (i--);
        }
        else if (! placeCanComeBack (place->second))
        {
            // Its collection was scanned without it: gone from the file (the
            // id stays in memory, as for any favourite whose preset goes).
            lastKnownPlaces.erase (place);
        }
    }

    for (int i = 0; i < recentPresets.size(); ++i)
    {
        auto& entry = recentPresets.getReference (i);

        if (isKnown (entry.presetID))
            continue;

        const auto place = lastKnownPlaces.find (entry.presetID);
        const auto found = place != lastKnownPlaces.end() ? findIdByPlace (place->second) : juce::String();

        if (found.isNotEmpty())
        {
            lastKnownPlaces[found] = place->second;
            bool twice = false;

            for (const auto& other : recentPresets)
                twice = twice || other.presetID == found;

            if (twice)
                recentPresets.remove (i--);
            else
                entry.presetID = found;
        }
        else if (afterFullPass && (place == lastKnownPlaces.end() || ! placeCanComeBack (place->second)))
        {
            recentPresets.remove (i--);
        }
    }

    // Places only of the entries still listed.
    std::set<juce::String> listed (favorites.begin(), favorites.end());

    for (const auto& entry : recentPresets)
        listed.insert (entry.presetID);

    for (auto it = lastKnownPlaces.begin(); it != lastKnownPlaces.end();)
        it = listed.count (it->first) != 0 ? std::next (it) : lastKnownPlaces.erase (it);
}

bool PresetDB::writeFavoritesAndRecents()
{
    const auto file = favoritesFile();
    juce::StringArray favs;
    juce::Array<RecentPresetEntry> recents;
    std::map<juce::String, PresetPlace> places;
    std::map<juce::String, IndexedNode> known;
    bool passEnded = false;
    {
        const juce::ScopedLock sl (dbLock);

        // A file that was not read (yet) is never replaced.
        if (favoritesFileState == FavoritesFileState::refused
            || (favoritesFileState == FavoritesFileState::notRead && file.exists()))
            return false;

        favs = favorites;
        recents = recentPresets;
        places = lastKnownPlaces;
        known = indexNodes (collections);
        passEnded = fullPassEnded;
    }

    // The record of a known id (the indices checked, as the trees may have
    // changed since they were taken).
    const auto findPreset = [&] (const juce::String& id, PresetInfo& info)
    {
        const auto node = known.find (id);

        if (node == known.end())
            return false;

        if (FillPresetInfo (node->second.collection, node->second.category, node->second.preset, info) && info.presetID == id)
            return true;

        return FindPresetByID (id, info);
    };

    std::map<juce::String, PresetPlace> seen;
    juce::ValueTree root ("Stuff");

    if (! favs.isEmpty())
    {
        juce::ValueTree list ("Favorites");

        for (int i = 0; i < favs.size(); ++i)
        {
            PresetInfo info;
            PresetPlace place;

            if (findPreset (favs[i], info))
            {
                place = { info.name, info.category, info.collection, info.location };
                seen[favs[i]] = place;
            }
            else if (const auto last = places.find (favs[i]); last != places.end() && placeCanComeBack (last->second))
            {
                // Not in the trees for now: kept as it was last seen.
                place = last->second;
            }
            else
            {
                continue;
            }

            juce::ValueTree entry ("f" + juce::String (i));
            entry.setProperty ("id", favs[i], nullptr);
            entry.setProperty ("name", place.name, nullptr);
            entry.setProperty ("category", place.category, nullptr);
            entry.setProperty ("collection", place.collection, nullptr);
            entry.setProperty ("location", place.location, nullptr);
            list.appendChild (entry, nullptr);
        }

        root.appendChild (list, nullptr);
    }

    if (! recents.isEmpty())
    {
        juce::ValueTree list ("RecentPresets");
        int written = 0;

        for (const auto& recent : recents)
        {
            PresetInfo info;

            if (findPreset (recent.presetID, info))
            {
                seen[recent.presetID] = { info.name, info.category, info.collection, info.location };
            }
            else
            {
                const auto last = places.find (recent.presetID);
                const bool keep = last != places.end() ? placeCanComeBack (last->second) : ! passEnded;

                if (! keep)
                    continue;
            }

            juce::ValueTree entry ("r" + juce::String (written++));
            entry.setProperty ("presetID", recent.presetID, nullptr);
            entry.setProperty ("timeUsed", TimeToText (juce::Time (recent.timeUsed)), nullptr);
            list.appendChild (entry, nullptr);
        }

        root.appendChild (list, nullptr);
    }

    {
        // Where the listed presets are now, for when their ids go.
        const juce::ScopedLock sl (dbLock);

        for (const auto& [id, place] : seen)
            lastKnownPlaces[id] = place;
    }

    const auto xml = root.createXml();
    const auto text = xml != nullptr ? xml->toString() : juce::String();

    // The text and its terminating zero byte, written only when they differ
    // from the file's.
    const auto numBytes = text.getNumBytesAsUTF8() + 1;
    juce::MemoryBlock current;

    if (SafeFileIO::ReadFile (file, (juce::int64) numBytes, current).wasOk() && current.getSize() == numBytes
        && std::memcmp (current.getData(), text.toRawUTF8(), numBytes) == 0)
        return true;

    file.getParentDirectory().createDirectory();
    const auto result = SafeFileIO::ReplaceFile (file, text.toRawUTF8(), numBytes);

    if (result.failed())
        juce::Logger::writeToLog ("PresetDB: cannot write " + file.getFullPathName() + ": " + result.getErrorMessage());

    return result.wasOk();
}
