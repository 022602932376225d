// The module's themes read from its "info" tree.

#include "core/container/OxContainer.h"
#include "core/OxCore.h"
#include "support/DemoEngine.h"
#include "support/ProcessorFactory.h"
#include "support/TempHome.h"

#include <gtest/gtest.h>

using namespace halden::test;

namespace
{
// Properties are numbered from zero in list order, so { "Dark", "Light" } becomes name0 = "Dark"
// and name1 = "Light". The control themes are fixed and do not depend on the names passed in.
juce::ValueTree infoWithThemes (std::initializer_list<const char*> names, const char* defaultTheme)
{
    juce::ValueTree info ("info");
    juce::ValueTree themeNames ("themeNames");
    int i = 0;

    for (auto* name : names)
        themeNames.setProperty (juce::Identifier ("name" + juce::String (i++)), name, nullptr);

    themeNames.setProperty ("default_theme", defaultTheme, nullptr);
    info.appendChild (themeNames, nullptr);

    juce::ValueTree controlThemes ("controlThemes");
    juce::ValueTree own ("_MODULE_");
    own.setProperty ("Dark", "skin-dark", nullptr);
    // The empty value is deliberate: it lets a test tell a theme that is listed by name from one
    // that has a skin recorded.
    own.setProperty ("Light", "", nullptr);
    controlThemes.appendChild (own, nullptr);
    info.appendChild (controlThemes, nullptr);
    return info;
}
} // namespace

TEST (Themes, NamesStopAtTheFirstGapAndTheContainersOwnSkinsAreRecorded)
{
    TempHome home;
    auto processor = makeProcessor();
    auto* container = processor->GetCore()->GetContainer();

    auto info = infoWithThemes ({ "Dark", "Light" }, "Dark");
    // A ValueTree is a handle to a shared node, so the property set through this copy also appears
    // inside info.
    auto names = info.getChildWithName ("themeNames");
    // With name0 and name1 present, the import has to stop at index 2 and not reach this entry.
    names.setProperty ("name3", "Unreachable", nullptr); // name2 is missing

    EXPECT_TRUE (container->ImportThemes (info));
    EXPECT_EQ (container->GetThemeNames(), juce::StringArray ({ "Dark", "Light" }));
    EXPECT_EQ (container->GetDefaultTheme(), "Dark");
    EXPECT_EQ (container->GetThemeSkin ("Dark"), "skin-dark");
    EXPECT_EQ (container->GetThemeSkin ("Light"), "") << "an empty skin name records nothing";
    EXPECT_TRUE (container->GetControlThemes().getChildWithName ("_MODULE_").isValid());

    // A module without themes leaves none of the earlier ones behind.
    EXPECT_TRUE (container->ImportThemes (juce::ValueTree ("info")));
    EXPECT_TRUE (container->GetThemeNames().isEmpty());
    EXPECT_EQ (container->GetDefaultTheme(), "");
    EXPECT_EQ (container->GetThemeSkin ("Dark"), "");
}

TEST (Themes, TheDemoModuleBringsTwoThemesAndSetThemeTellsTheEngine)
{
    TempHome home;
    // The module file has to be in place before the processor is built, because nothing later in
    // the test asks for a load.
    installModuleFile (home, demoModuleFile());
    auto processor = makeProcessor();
    auto* container = processor->GetCore()->GetContainer();
    auto* calls = engineCalls (*processor);
    // The record is dereferenced at the end, so the test has to stop here if the engine cannot be
    // reached.
    ASSERT_NE (calls, nullptr);

    EXPECT_EQ (container->GetThemeNames(), juce::StringArray ({ "Dark", "Light" }));
    EXPECT_EQ (container->GetDefaultTheme(), "Dark");
    EXPECT_TRUE (container->GetThemeSkin ("Light").isNotEmpty());

    EXPECT_EQ (container->GetCurrentTheme(), "") << "no \"activeTheme\" preference";

    // An empty name is tried while no theme is set, and the current theme has to stay empty.
    container->SetTheme ({});
    EXPECT_EQ (container->GetCurrentTheme(), "");

    container->SetTheme ("Light");
    EXPECT_EQ (container->GetCurrentTheme(), "Light");
    // The record holds just the latest message code, so nothing else may send the engine a message
    // between SetTheme and this check.
    EXPECT_EQ (calls->lastMessageCode, 47);
}

TEST (Themes, TheActiveThemePreferenceIsAppliedAfterTheLoad)
{
    TempHome home;
    installModuleFile (home, demoModuleFile());

    // The preference as a previous run left it in the settings file.
    auto settings = home.getSettingsFile();
    // Writing the file does not create missing folders, so the parent has to exist first.
    settings.getParentDirectory().createDirectory();
    ASSERT_TRUE (settings.replaceWithText ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                                           "<PROPERTIES><VALUE name=\"activeTheme\" val=\"Light\"/></PROPERTIES>\n"));

    auto processor = makeProcessor();
    // The test makes no SetTheme call, so "Light" can come only from the stored preference.
    EXPECT_EQ (processor->GetCore()->GetContainer()->GetCurrentTheme(), "Light");
}
