/*
 * Builds the keyboard's pictures and skins as ValueTree data. Add drives it: for each theme it
 * renders four key drawings through KeySvg, stores them under the ids in keyArtIds, then stores a
 * skin tree that names those same ids. A lookup table maps the two skin names to the skin ids, and
 * a theme entry maps Dark and Light to the skin names. A picture is thus found from theme to skin
 * name to skin id to picture id, and an id changed at one end alone breaks the chain.
 */
#include "KeyboardArt.h"

#include "demo-engine/PanelLayout.h"

namespace KeyboardArt
{
namespace
{
// The art's view boxes: a white key and a black key, long side down.
constexpr int whiteWidth = 24, whiteHeight = 120, blackWidth = 16, blackHeight = 80;

// The index is the number of semitones above C. keyboardSkin tests the same index against its
// black key mask, so the order must stay.
const char* const pitchClasses[] = { "C", "C-sharp", "D", "D-sharp", "E", "F",
                                     "F-sharp", "G", "G-sharp", "A", "A-sharp", "B" };

juce::MemoryBlock bytesOf (const juce::String& text)
{
    return juce::MemoryBlock (text.toRawUTF8(), text.getNumBytesAsUTF8());
}

juce::MemoryBlock bytesOf (const juce::ValueTree& tree)
{
    juce::MemoryOutputStream out;
    tree.writeToStream (out);
    return out.getMemoryBlock();
}

void addResource (juce::ValueTree& resources, const char* id, int type, const juce::MemoryBlock& data)
{
    juce::ValueTree child ("resource");
    child.setProperty ("id", juce::String (id), nullptr);
    child.setProperty ("type", type, nullptr);
    child.setProperty ("data", data, nullptr);
    resources.appendChild (child, nullptr);
}

juce::ValueTree imageEntry (const char* state, const char* resourceId)
{
    juce::ValueTree entry { juce::Identifier (state) };
    entry.setProperty ("ID", juce::String (resourceId), nullptr);
    entry.setProperty ("Type", "image", nullptr);
    return entry;
}

// A property the keyboard reads: section, entry named by the long key, the
// value under the short key.
void addProperty (juce::ValueTree& sections, const char* section, const char* longKey, const char* shortKey,
                  const juce::var& value)
{
    // A ValueTree is a handle to shared data, so an entry added through this handle lands in the
    // section held by sections. Later calls with the same section name add to the child the first
    // call created.
    auto sectionTree = sections.getOrCreateChildWithName (section, nullptr);
    juce::ValueTree entry { juce::Identifier (longKey) };
    entry.setProperty (shortKey, value, nullptr);
    sectionTree.appendChild (entry, nullptr);
}

juce::ValueTree keyboardSkin (const char* id, const char* name, const char* const* art, bool light)
{
    juce::ValueTree skin ("skin");
    skin.setProperty ("ID", juce::String (id), nullptr);
    skin.setProperty ("Name", name, nullptr);
    skin.setProperty ("defaultSize", juce::String (PanelLayout::keyboardBox.width) + ","
                                         + juce::String (PanelLayout::keyboardBox.height), nullptr);

    juce::ValueTree sections ("Sections");

    for (int pitchClass = 0; pitchClass < 12; ++pitchClass)
    {
        // Bits 1, 3, 6, 8 and 10 of 0x54a are set, the five sharps. Pitch class 6 gives 0x40,
        // which is in the mask, so F-sharp takes art[2] and art[3]; pitch class 5 gives 0x20,
        // which is not, so F takes art[0] and art[1].
        const bool black = ((1 << pitchClass) & 0x54a) != 0;
        juce::ValueTree section { juce::Identifier (pitchClasses[pitchClass]) };
        section.appendChild (imageEntry ("normal", art[black ? 2 : 0]), nullptr);
        section.appendChild (imageEntry ("pushed", art[black ? 3 : 1]), nullptr);
        sections.appendChild (section, nullptr);
    }

    juce::ValueTree topC ("topC");
    topC.appendChild (imageEntry ("normal", art[0]), nullptr);
    topC.appendChild (imageEntry ("pushed", art[1]), nullptr);
    sections.appendChild (topC, nullptr);

    const char* const both = "ColorsUsedWithSkinOrColorMode";
    addProperty (sections, "Shapes", "showArrowButtons", "showab", "yes");
    addProperty (sections, "Shapes", "whiteKeyWidth", "wkwidth", (double) PanelLayout::keyboardKeyWidth);
    addProperty (sections, "Shapes", "blackKeyWidthRatio", "bkwr", 0.66);
    addProperty (sections, "Shapes", "blackKeyLengthRatio", "bklr", 0.62);
    addProperty (sections, "Shapes", "scrollbuttonWidth", "sbw", 14);
    // The last six digits repeat the accent that KeySvg gives pressed keys, 2f6fd0 for light and
    // e0a040 for dark, as do those of the arrow's hover colour below. A new accent has to be set
    // in all these places.
    addProperty (sections, both, "playOverlayColor", "playcolor", light ? "602f6fd0" : "60e0a040");
    addProperty (sections, both, "keySepLineColor", "kslcolor", "00000000");
    addProperty (sections, both, "textLabelColor", "tlcolor", light ? "ff3a414c" : "ffc3c8d0");
    addProperty (sections, both, "blackKeytextLabelColor", "bktlcolor", "ffffffff");
    addProperty (sections, both, "upDownButtonBackColor", "butbackcolor", light ? "ffd8dce2" : "ff22252b");
    addProperty (sections, both, "upDownButtonArrowColor", "arrowcolor", light ? "ff3a414c" : "ffc3c8d0");
    addProperty (sections, both, "upDownButtonArrowColorHover", "arrowcolorHover", light ? "ff2f6fd0" : "ffe0a040");
    addProperty (sections, both, "upDownButtonArrowColorPushed", "arrowcolorPushed", "ffffffff");
    addProperty (sections, both, "upDownButtonArrowBorder", "arrowborder", light ? "ff8a93a3" : "ff101215");

    skin.appendChild (sections, nullptr);
    return skin;
}
} // namespace

juce::String KeySvg (bool black, bool pressed, bool light)
{
    const int w = black ? blackWidth : whiteWidth;
    const int h = black ? blackHeight : whiteHeight;

    // Pressed keys take the theme's accent along their front.
    const juce::String accent = light ? "#2f6fd0" : "#e0a040";
    juce::String top, bottom, edge;

    if (black)
    {
        top = light ? "#4a505a" : "#2a2e35";
        bottom = light ? "#1c1f24" : "#0b0c0e";
        edge = "#000000";
    }
    else
    {
        top = light ? "#ffffff" : "#e8e6e0";
        bottom = light ? "#e4e8ee" : "#c9c6bd";
        edge = light ? "#9aa3b0" : "#3b3f46";
    }

    if (pressed)
        bottom = accent;

    juce::String svg;
    // The first two stops share one colour, so the key stays flat down to 85 percent of its
    // length, or 55 when pressed, and blends into the bottom colour from there. The outline is 1
    // wide and inset by half of that at the sides and the bottom: a white key's rectangle ends at
    // 119.5 and its stroke at 120, the edge of the view box.
    svg << "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" << w << "\" height=\"" << h
        << "\" viewBox=\"0 0 " << w << " " << h << "\">\n"
        << "  <defs>\n"
        << "    <linearGradient id=\"key\" x1=\"0\" y1=\"0\" x2=\"0\" y2=\"1\">\n"
        << "      <stop offset=\"0\" stop-color=\"" << top << "\"/>\n"
        << "      <stop offset=\"" << (pressed ? "0.55" : "0.85") << "\" stop-color=\"" << top << "\"/>\n"
        << "      <stop offset=\"1\" stop-color=\"" << bottom << "\"/>\n"
        << "    </linearGradient>\n"
        << "  </defs>\n"
        << "  <rect x=\"0.5\" y=\"0\" width=\"" << (w - 1) << "\" height=\"" << (h - 0.5)
        << "\" rx=\"2\" fill=\"url(#key)\" stroke=\"" << edge << "\" stroke-width=\"1\"/>\n";

    // A key that is up gets a faint strip near its front edge, from y 114 to 117 on a white key
    // and 74 to 77 on a black one. Its absence is part of the pressed look.
    if (! pressed)
        svg << "  <rect x=\"2\" y=\"" << (h - 6) << "\" width=\"" << (w - 4) << "\" height=\"3\" rx=\"1\" fill=\""
            << (black ? "#ffffff" : "#000000") << "\" fill-opacity=\"0.12\"/>\n";

    svg << "</svg>\n";
    return svg;
}

void Add (juce::ValueTree& resources, juce::ValueTree& resourceLookup, juce::ValueTree& controlThemes)
{
    for (const bool light : { false, true })
    {
        // An offset of 4 skips the dark half of keyArtIds. The order within each half must match
        // the four calls below and the indices keyboardSkin uses.
        const auto* art = keyArtIds + (light ? 4 : 0);
        addResource (resources, art[0], 1, bytesOf (KeySvg (false, false, light)));
        addResource (resources, art[1], 1, bytesOf (KeySvg (false, true, light)));
        addResource (resources, art[2], 1, bytesOf (KeySvg (true, false, light)));
        addResource (resources, art[3], 1, bytesOf (KeySvg (true, true, light)));

        const auto* id = light ? lightKeyboardSkinId : darkKeyboardSkinId;
        addResource (resources, id, 4, bytesOf (keyboardSkin (id, light ? "Keyboard Light" : "Keyboard Dark", art, light)));
    }

    juce::ValueTree table { juce::Identifier (PanelLayout::keyboardSkinType) };
    table.setProperty (PanelLayout::keyboardDarkSkin, juce::String (darkKeyboardSkinId), nullptr);
    table.setProperty (PanelLayout::keyboardLightSkin, juce::String (lightKeyboardSkinId), nullptr);
    resourceLookup.appendChild (table, nullptr);

    juce::ValueTree skins { juce::Identifier (PanelLayout::keyboardName) };
    skins.setProperty ("Dark", PanelLayout::keyboardDarkSkin, nullptr);
    skins.setProperty ("Light", PanelLayout::keyboardLightSkin, nullptr);
    controlThemes.appendChild (skins, nullptr);
}
} // namespace KeyboardArt
