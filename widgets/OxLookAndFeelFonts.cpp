// The look and feel's fonts and the typeface lookup behind every font drawn
// while it is JUCE's default look and feel.
#include "widgets/OxLookAndFeel.h"

#include "core/OxUtils.h"
#include "skin/ResourceManager.h"

namespace
{
// Families that other systems have and this one may lack, each with an
// installed family of the same metrics (the fonts-liberation package).
const std::pair<const char*, const char*> metricCompatibleFamilies[] =
{
    { "Arial",           "Liberation Sans" },
    { "Helvetica",       "Liberation Sans" },
    { "Arial Narrow",    "Liberation Sans Narrow" },
    { "Times New Roman", "Liberation Serif" },
    { "Times",           "Liberation Serif" },
    { "Courier New",     "Liberation Mono" },
    { "Courier",         "Liberation Mono" },
};
} // namespace

//==============================================================================
juce::Font OxLookAndFeel::getPopupMenuFont()
{
    return menuFont;
}

juce::Font OxLookAndFeel::getComboBoxFont (juce::ComboBox&)
{
    return comboFont;
}

const juce::StringArray& OxLookAndFeel::getInstalledFamilies() const
{
    // Read once, on the first lookup rather than when the look and feel is
    // made: an instance that draws no text never lists the system's fonts.
    // Any thread that looks a font up may be the first.
    std::call_once (installedFamiliesListed, [this] { installedFamilies = juce::Font::findAllTypefaceNames(); });
    return installedFamilies;
}

juce::String OxLookAndFeel::GetSystemFamilyFor (const juce::String& typefaceName) const
{
    auto name = OxUtils::FixFontName (typefaceName);

    if (name == juce::Font::getDefaultSansSerifFontName())
        name = defaultSansName;
    else if (name == juce::Font::getDefaultSerifFontName() || name == juce::Font::getDefaultMonospacedFontName())
        return name; // JUCE picks an installed family for these itself

    const auto& installed = getInstalledFamilies();

    if (installed.contains (name))
        return name;

    for (const auto& [missing, replacement] : metricCompatibleFamilies)
        if (name == missing && installed.contains (replacement))
            return replacement;

    // JUCE would make an empty typeface for a family that is not installed
    // and draw no text at all: the default sans-serif family stands in.
    return juce::Font::getDefaultSansSerifFontName();
}

juce::Typeface::Ptr OxLookAndFeel::findEmbeddedTypeface (const juce::Font& font)
{
    // The resource store belongs to the message thread (or a thread holding
    // its lock, as the OpenGL renderer does); a lookup never creates it.
    if (! juce::MessageManager::existsAndIsLockedByCurrentThread())
        return nullptr;

    if (auto* resources = ResourceManager::GetInstanceWithoutCreating())
        return resources->FindTypefaceForFont (font);

    return nullptr;
}

juce::Typeface::Ptr OxLookAndFeel::getTypefaceForFont (const juce::Font& font)
{
    // A font made from an embedded typeface names its family; once its style
    // changes JUCE asks for a typeface by that name again, so the embedded
    // fonts are searched by name before the system's.
    if (auto embedded = findEmbeddedTypeface (font))
        return embedded;

    juce::Font systemFont (font);
    systemFont.setTypefaceName (GetSystemFamilyFor (font.getTypefaceName()));
    return juce::Font::getDefaultTypefaceForFont (systemFont);
}

