#pragma once

#include <juce_core/juce_core.h>

namespace halden::test
{
/** A fresh, empty HOME folder for the lifetime of the object. JUCE resolves
    "~" from HOME on every call, so the product folders of the code under test
    land inside it. The previous HOME is put back and the folder deleted on
    destruction. Message thread only. */
class TempHome
{
public:
    TempHome();
    ~TempHome();

    juce::File getHome() const { return home; }

    /** ~/.config/Velmora/Halden */
    juce::File getProductFolder() const;
    juce::File getSettingsFile() const;
    juce::File getLogFolder() const;

    /** Sets a private HOME for the whole test process (called by the test main). */
    static void installProcessHome();

private:
    juce::File home;
    juce::String previousHome;
    JUCE_DECLARE_NON_COPYABLE (TempHome)
};
} // namespace halden::test
