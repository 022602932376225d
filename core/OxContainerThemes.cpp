// OxContainer: the module's themes.
//
// "info" tree of the module file:
//   "themeNames"     properties "name0", "name1", ... (stop at the first
//                    missing one) and "default_theme"
//   "controlThemes"  one child per control name, each with one property per
//                    theme naming that control's skin; the child "_MODULE_"
//                    holds the container's own theme skins

#include "core/OxContainer.h"

#include "core/ModuleInterface.h"
#include "core/OxCore.h"

bool OxContainer::ImportThemes (const juce::ValueTree& info)
{
    const auto names = info.getChildWithName ("themeNames");

    themeNames.clear();
    defaultTheme = {};
    controlThemes = {};
    ownThemeSkins.clear();

    if (! names.isValid())
        return true;

    for (int i = 0;; ++i)
    {
        const juce::Identifier key ("name" + juce::String (i));

        if (! names.hasProperty (key))
            break;

        themeNames.add (names[key].toString());
    }

    defaultTheme = names.getProperty ("default_theme").toString();

    if (themeNames.isEmpty())
        return true;

    controlThemes = info.getChildWithName ("controlThemes").createCopy();

    const auto own = controlThemes.getChildWithName ("_MODULE_");

    for (auto& theme : themeNames)
    {
        const auto skin = own.getProperty (juce::Identifier (theme)).toString();

        if (skin.isNotEmpty())
            ownThemeSkins.set (theme, skin);
    }

    return true;
}

juce::String OxContainer::GetThemeSkin (const juce::String& theme) const
{
    return ownThemeSkins[theme];
}

void OxContainer::SetTheme (const juce::String& theme)
{
    if (theme.isEmpty())
        return;

    currentTheme = theme;

    // The module gets the framework's own String object, as the contract says.
    if (core.module != nullptr)
        core.module->Message (nullptr, 47, 0.0, 0, 0, 0, &currentTheme);
}
