// OxContainer: the module's themes.
//
// "info" tree of the module file:
//   "themeNames"     properties "name0", "name1", ... (stop at the first
//                    missing one) and "default_theme"
//   "controlThemes"  one child per control name, each with one property per
//                    theme naming that control's skin; the child "_MODULE_"
//                    holds the container's own theme skins

#include "core/container/OxContainer.h"

#include "core/module/ModuleInterface.h"
#include "core/OxCore.h"

namespace
{
// Module message: the current theme changed (data: the theme's name).
constexpr int messageThemeChanged = 47;
} // namespace

bool OxContainer::ImportThemes (const juce::ValueTree& info)
{
    const auto names = info.getChildWithName ("themeNames");

    themeNames.clear();
    defaultTheme = {};
    controlThemes = {};
    ClearThemes();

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
            SetThemeSkin (theme, skin);
    }

    return true;
}

void OxContainer::ApplyThemeSkinsTo (OxComponent& control) const
{
    if (! controlThemes.isValid() || control.GetName().isEmpty())
        return;

    const auto skins = controlThemes.getChildWithName (juce::Identifier (control.GetName()));

    if (! skins.isValid())
        return;

    for (auto& theme : themeNames)
    {
        const auto skin = skins.getProperty (juce::Identifier (theme)).toString();

        if (skin.isNotEmpty())
            control.SetThemeSkin (theme, skin);
    }
}

void OxContainer::SetTheme (const juce::String& theme)
{
    if (theme.isEmpty())
        return;

    currentTheme = theme;

    ApplyTheme (theme);

    for (int i = 0;; ++i)
    {
        auto control = GetControlAt (i);

        if (control == nullptr)
            break;

        control->ApplyTheme (theme);
    }

    // The module gets the framework's own String object, as the contract says.
    core.CallModule ([this] (OxModule& module)
    {
        module.Message (nullptr, messageThemeChanged, 0.0, 0, 0, 0, &currentTheme);
    });
}
