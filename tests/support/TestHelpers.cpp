/*
 * Pumps the JUCE message loop until a condition or a time passes, and reads or writes the log and
 * settings files of a temporary home. The waiting functions dispatch messages on the calling
 * thread, so callbacks posted there run inside the wait. The recorder's waitFor applies the same
 * polling to its message list.
 */
#include "support/TestHelpers.h"

namespace halden::test
{
bool pumpMessagesUntil (const std::function<bool()>& predicate, int timeoutMs)
{
    const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) timeoutMs;

    while (! predicate())
    {
        // The predicate is asked once more after the deadline, so a time-out of 0 still gives it
        // two chances.
        if (juce::Time::getMillisecondCounter() >= end)
            return predicate();

        juce::MessageManager::getInstance()->runDispatchLoopUntil (5);
    }

    return true;
}

void pumpMessagesFor (int milliseconds)
{
    juce::MessageManager::getInstance()->runDispatchLoopUntil (milliseconds);
}

bool ActionRecorder::waitFor (const juce::String& message, int timeoutMs)
{
    return pumpMessagesUntil ([&] { return messages.contains (message); }, timeoutMs);
}
juce::StringArray logTexts (const TempHome& home)
{
    juce::StringArray texts;
    auto logs = home.getLogFolder().findChildFiles (juce::File::findFiles, false, "Log*.txt");

    if (logs.size() != 1)
        return texts;

    juce::StringArray lines;
    lines.addTokens (logs[0].loadFileAsString(), "\r\n", {});

    // In "12:34:56.789 text" the colon is at 2, the dot at 8, the space at 12 and the text starts
    // at 13. A bare stamp of 13 characters is dropped, as are the empty tokens between "\r" and
    // "\n".
    for (auto& line : lines)
        if (line.length() > 13 && line[2] == ':' && line[8] == '.' && line[12] == ' ')
            texts.add (line.substring (13));

    return texts;
}

bool writeSettings (const TempHome& home, const juce::StringPairArray& values)
{
    juce::XmlElement root ("PROPERTIES");

    for (auto& key : values.getAllKeys())
    {
        auto* value = root.createNewChildElement ("VALUE");
        value->setAttribute ("name", key);
        value->setAttribute ("val", values[key]);
    }

    return home.getSettingsFile().getParentDirectory().createDirectory()
        && root.writeTo (home.getSettingsFile());
}

juce::StringArray propertyNames (const juce::ValueTree& tree)
{
    juce::StringArray names;

    for (int i = 0; i < tree.getNumProperties(); ++i)
        names.add (tree.getPropertyName (i).toString());

    return names;
}

juce::StringArray childTypes (const juce::ValueTree& tree)
{
    juce::StringArray types;

    for (const auto& child : tree)
        types.add (child.getType().toString());

    return types;
}
} // namespace halden::test
