/*
 * Points HOME at new folders under /tmp, for one object's lifetime or for the whole process. The
 * path getters build on the object's own folder and don't read HOME again. They create nothing on
 * disk.
 */
#include "support/TempHome.h"

#include <cstdlib>

namespace halden::test
{
static juce::File makeTempFolder()
{
    // mkdtemp writes the final name over the X's, so this must be a writable array, not a pointer
    // to a literal.
    char pattern[] = "/tmp/halden-home-XXXXXX";
    const char* made = ::mkdtemp (pattern);
    jassert (made != nullptr);
    return juce::File (juce::String (made != nullptr ? made : "/tmp"));
}

TempHome::TempHome()
    : home (makeTempFolder()),
      previousHome (juce::String::fromUTF8 (std::getenv ("HOME") != nullptr ? std::getenv ("HOME") : ""))
{
    ::setenv ("HOME", home.getFullPathName().toRawUTF8(), 1);
}

TempHome::~TempHome()
{
    ::setenv ("HOME", previousHome.toRawUTF8(), 1);
    home.deleteRecursively();
}

juce::File TempHome::getProductFolder() const
{
    return home.getChildFile (".config").getChildFile ("Velmora").getChildFile ("Halden");
}

juce::File TempHome::getSettingsFile() const
{
    return getProductFolder().getChildFile ("Settings").getChildFile ("Halden.settings");
}

juce::File TempHome::getLogFolder() const
{
    return getProductFolder().getChildFile ("Logs");
}

void TempHome::installProcessHome()
{
    ::unsetenv ("XDG_CONFIG_HOME");
    ::unsetenv ("XDG_DATA_HOME");
    // Static so that the captureless exit handler can reach it; registered after construction, the
    // handler runs before this object is destroyed.
    static juce::File processHome = makeTempFolder();
    ::setenv ("HOME", processHome.getFullPathName().toRawUTF8(), 1);
    std::atexit ([] { processHome.deleteRecursively(); });
}
} // namespace halden::test
