// OxContainer: the module's key/value store.
//
// File "plugin_properties" (no extension) in the per-user "Settings" folder,
// shared by every instance of the product for the same user. Content: JUCE's
// binary ValueTree stream form of one tree of type "plugin_properties"
// without children; its properties are the module's keys (texts used as
// Identifiers) with their values (numbers, texts, booleans, binary blocks).
// The file is replaced as a whole on every change (a temporary file renamed
// into place); instances notice each other's changes by the file's
// modification time and identity. It is read with the bounded tree reader,
// at most 64 MB of it; a damaged file is renamed to "plugin_properties.bad".

#include "core/container/OxContainer.h"

#include "core/formats/SafeValueTreeReader.h"
#include "core/module/ModuleInterface.h"
#include "core/OxCore.h"
#include "core/SafeFileIO.h"
#include "online/OxInternet.h"

#include <sys/stat.h>

#include <limits>
#include <utility>

namespace
{
const juce::Identifier storeType ("plugin_properties");
constexpr const char* storeFileName = "plugin_properties";
constexpr int storeWriteBufferSize = 16384;

// A larger file is not read at all: the module keeps settings here, not data.
constexpr juce::int64 maxStoreFileBytes = (juce::int64) 64 << 20;

// Nesting deeper than this is cut off (a DynamicObject may even hold itself).
constexpr int maxCopyDepth = 64;

/** The file's modification time in milliseconds since 1970 (JUCE's own
    reading on Linux has whole seconds only, so two saves within a second
    would look alike) and its inode, which every save renews; zeros when the
    file cannot be read. */
struct FileStamp
{
    juce::int64 timeMs = 0;
    juce::uint64 id = 0;
};

FileStamp readFileStamp (const juce::File& file)
{
    struct stat info {};

    if (::stat (file.getFullPathName().toRawUTF8(), &info) != 0)
        return {};

    return { (juce::int64) info.st_mtim.tv_sec * 1000 + (juce::int64) info.st_mtim.tv_nsec / 1000000,
             (juce::uint64) info.st_ino };
}

juce::var copyByValue (const juce::var& value, int depth)
{
    if (depth > maxCopyDepth || value.isVoid() || value.isMethod())
        return {};

    if (value.isUndefined())
        return juce::var::undefined();

    // Arrays (whose type also counts as an object) element by element.
    if (value.isArray())
    {
        juce::Array<juce::var> copy;

        if (const auto* elements = value.getArray())
        {
            copy.ensureStorageAllocated (elements->size());

            for (const auto& element : *elements)
                copy.add (copyByValue (element, depth + 1));
        }

        return copy;
    }

    if (value.isObject())
    {
        // Only a DynamicObject's properties can be copied; any other class
        // lives in the code that made it and is left behind.
        auto* object = value.getDynamicObject();

        if (object == nullptr)
            return {};

        juce::DynamicObject::Ptr copy (new juce::DynamicObject());

        for (const auto& property : object->getProperties())
        {
            // The name is read through its characters only.
            const juce::String name (property.name.getCharPointer());

            if (name.isNotEmpty())
                copy->setProperty (name, copyByValue (property.value, depth + 1));
        }

        return juce::var (copy.get());
    }

    // Numbers, booleans, texts and binary blocks: the value's own code writes
    // its stream form, and this side's reader makes a new value of it.
    juce::MemoryOutputStream stream;
    value.writeToStream (stream);
    juce::MemoryInputStream input (stream.getData(), stream.getDataSize(), false);
    return juce::var::readFromStream (input);
}
} // namespace

//==============================================================================
juce::File OxContainer::getPluginPropertiesFile() const
{
    const auto folder = OxInternet::GetInstance()->GetCatalog().GetFolder ("Settings", 0);

    if (folder.isEmpty() || ! juce::File::isAbsolutePath (folder))
        return {};

    return juce::File (folder).getChildFile (storeFileName);
}

void OxContainer::recordPluginPropertiesFileStamp (const juce::File& file)
{
    const auto stamp = readFileStamp (file);
    pluginPropertiesFileTime = stamp.timeMs;
    pluginPropertiesFileId = stamp.id;
}

void OxContainer::readOutsideChangeBeforeChanging()
{
    const auto file = getPluginPropertiesFile();

    if (file == juce::File() || ! file.existsAsFile() || ! pluginPropertiesFileChanged (file))
        return;

    LoadPluginProperties();
    pluginPropertiesOutsideChangeUntold = true;
}

bool OxContainer::pluginPropertiesFileChanged (const juce::File& file) const
{
    const auto stamp = readFileStamp (file);
    return stamp.timeMs != pluginPropertiesFileTime || stamp.id != pluginPropertiesFileId;
}

void OxContainer::LoadPluginProperties()
{
    const auto file = getPluginPropertiesFile();
    const bool firstLoad = pluginPropertiesPath != file.getFullPathName();
    pluginPropertiesPath = file.getFullPathName();

    if (pluginPropertiesPath.isEmpty())
        return;

    // What a write cut short by a kill or a crash left beside the file (only
    // when no process is writing it).
    if (firstLoad)
        SafeFileIO::RemoveLeftoverTemporaryFiles (file.getParentDirectory(), [] (const juce::String& target)
        {
            return target == storeFileName;
        });

    // Without a file the store stays as it is (invalid on the first load).
    if (! file.existsAsFile())
        return;

    // The stamp is taken before the read: a file replaced meanwhile then
    // looks changed at the next check and is read again.
    recordPluginPropertiesFileStamp (file);
    pluginProperties = juce::ValueTree (storeType);

    juce::ValueTree read;

    if (file.getSize() <= maxStoreFileBytes)
    {
        juce::FileInputStream input (file);

        if (input.openedOk())
            read = SafeValueTreeReader::ReadFromStream (input, SafeValueTreeReader::Budgets::store);
    }

    if (read.isValid())
    {
        pluginProperties = read;
        return;
    }

    juce::Logger::writeToLog ("Invalid plugin_properties file.  Resetting.");
    pluginProperties = juce::ValueTree (storeType);

    // Kept for a look, out of the way of every later start; the next change
    // writes a new file.
    const auto keptAs = file.getSiblingFile (juce::String (storeFileName) + ".bad");

    if (file.moveFileTo (keptAs))
        juce::Logger::writeToLog ("The damaged file is kept as " + keptAs.getFullPathName());
}

void OxContainer::SavePluginProperties()
{
    const auto file = getPluginPropertiesFile();
    pluginPropertiesPath = file.getFullPathName();

    if (pluginPropertiesPath.isEmpty() || ! pluginProperties.isValid())
        return;

    file.getParentDirectory().createDirectory();

    // Written beside the file, flushed to disk and renamed over it, so
    // another instance reads either the old file or the new one, and a failed
    // write, a crash or a power loss keeps the old.
    juce::MemoryOutputStream bytes (storeWriteBufferSize);
    pluginProperties.writeToStream (bytes);

    // The stamp of our own file, taken before the rename (which keeps the
    // inode and the time): a file another process renames into place just
    // after ours then still looks changed.
    SafeFileIO::WrittenFile ownStamp;
    const auto result = SafeFileIO::ReplaceFile (file, bytes.getData(), bytes.getDataSize(), SafeFileIO::FileAccess::keepOrShared,
                                                 &ownStamp);

    if (result.wasOk() && ownStamp.inode != 0)
    {
        pluginPropertiesFileTime = ownStamp.modifiedMs;
        pluginPropertiesFileId = ownStamp.inode;

        if (afterPluginPropertiesRenamed != nullptr)
            afterPluginPropertiesRenamed();
    }
    else
    {
        juce::Logger::writeToLog ("Unable to write " + pluginPropertiesPath + ": " + result.getErrorMessage());
        recordPluginPropertiesFileStamp (file);
    }
}

void OxContainer::CheckPluginPropertiesFile()
{
    if (pluginPropertiesPath.isEmpty())
        return;

    const juce::File file (pluginPropertiesPath);
    const bool changed = file.existsAsFile() && pluginPropertiesFileChanged (file);

    if (changed)
        LoadPluginProperties();

    // Also an outside change that one of this instance's changes read first.
    const bool untold = std::exchange (pluginPropertiesOutsideChangeUntold, false);

    if (changed || untold)
        core.CallModule ([] (OxModule& module)
        {
            module.Message (nullptr, messagePluginPropertiesReloaded, 0.0, 0, 0, 0, nullptr);
        });
}

//==============================================================================
bool OxContainer::HasPluginProperty (const juce::String& key) const
{
    return pluginProperties.isValid() && key.isNotEmpty() && pluginProperties.hasProperty (juce::Identifier (key));
}

bool OxContainer::RemovePluginProperty (const juce::String& key)
{
    if (key.isEmpty())
        return false;

    readOutsideChangeBeforeChanging();

    if (! HasPluginProperty (key))
        return false;

    pluginProperties.removeProperty (juce::Identifier (key), nullptr);
    SavePluginProperties();
    return true;
}

juce::var OxContainer::GetPluginProperty (const juce::String& key) const
{
    if (! HasPluginProperty (key))
        return {};

    // A clone, so that changing an array or object handed out leaves the store alone.
    return pluginProperties[juce::Identifier (key)].clone();
}

int OxContainer::GetPluginPropertyBinarySize (const juce::String& key) const
{
    if (! HasPluginProperty (key))
        return 0;

    if (const auto* block = pluginProperties[juce::Identifier (key)].getBinaryData())
        return (int) juce::jmin (block->getSize(), (size_t) std::numeric_limits<int>::max());

    return 0;
}

void OxContainer::SetPluginPropertyBinary (const juce::String& key, const void* data, int size)
{
    if (key.isEmpty() || size < 0 || (data == nullptr && size > 0))
        return;

    readOutsideChangeBeforeChanging();

    if (! pluginProperties.isValid())
        pluginProperties = juce::ValueTree (storeType);

    pluginProperties.setProperty (juce::Identifier (key), juce::var (juce::MemoryBlock (data, (size_t) size)), nullptr);
    SavePluginProperties();
}

void OxContainer::SetPluginProperty (const juce::String& key, const juce::var& value)
{
    if (key.isEmpty())
        return;

    readOutsideChangeBeforeChanging();

    if (! pluginProperties.isValid())
        pluginProperties = juce::ValueTree (storeType);

    pluginProperties.setProperty (juce::Identifier (key), CopyVarByValue (value), nullptr);
    SavePluginProperties();
}

juce::var OxContainer::CopyVarByValue (const juce::var& value)
{
    return copyByValue (value, 0);
}
