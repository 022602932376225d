#include "DemoResources.h"

#include "GifWriter.h"

#include <juce_graphics/juce_graphics.h>

namespace DemoResources
{
namespace
{
juce::MemoryBlock ToBytes (const juce::ValueTree& tree)
{
    juce::MemoryOutputStream out;
    tree.writeToStream (out);
    return out.getMemoryBlock();
}

juce::MemoryBlock TextBytes (const juce::String& text)
{
    return juce::MemoryBlock (text.toRawUTF8(), text.getNumBytesAsUTF8());
}

void AddResource (juce::ValueTree& resources, const char* id, int type, const juce::MemoryBlock& data)
{
    juce::ValueTree child ("resource");
    child.setProperty ("id", juce::String (id), nullptr);
    child.setProperty ("type", type, nullptr);
    child.setProperty ("data", data, nullptr);
    resources.appendChild (child, nullptr);
}

//==============================================================================
struct Palette
{
    juce::Colour top, bottom, panel, outline, accent;
};

const Palette darkPalette { juce::Colour (0xff2a2e35), juce::Colour (0xff15171b),
                            juce::Colour (0xff23262c), juce::Colour (0xff3b414b),
                            juce::Colour (0xffe0a040) };

const Palette lightPalette { juce::Colour (0xffeef0f3), juce::Colour (0xffc9ced6),
                             juce::Colour (0xffdde1e7), juce::Colour (0xff9aa2ad),
                             juce::Colour (0xff2f6fd0) };

// The panel background: a vertical gradient with three recessed sections and
// an accent line, drawn at any size so both layers show the same picture.
juce::Image DrawBackground (const Palette& palette, int width, int height)
{
    juce::Image image (juce::Image::RGB, width, height, true, juce::SoftwareImageType());
    juce::Graphics g (image);

    const auto scale = (float) width / (float) backgroundWidth;

    g.setGradientFill (juce::ColourGradient (palette.top, 0.0f, 0.0f,
                                             palette.bottom, 0.0f, (float) height, false));
    g.fillAll();

    const float margin = 12.0f * scale;
    const float top = 36.0f * scale;
    const float sectionWidth = ((float) width - 4.0f * margin) / 3.0f;
    const float sectionHeight = (float) height - top - margin;

    for (int i = 0; i < 3; ++i)
    {
        const juce::Rectangle<float> area (margin + (float) i * (sectionWidth + margin), top,
                                           sectionWidth, sectionHeight);
        g.setColour (palette.panel);
        g.fillRoundedRectangle (area, 6.0f * scale);
        g.setColour (palette.outline);
        g.drawRoundedRectangle (area.reduced (0.5f), 6.0f * scale, juce::jmax (1.0f, scale));
    }

    g.setColour (palette.accent);
    g.fillRect (juce::Rectangle<float> (margin, 14.0f * scale, 80.0f * scale, 4.0f * scale));

    return image;
}

juce::Result EncodePng (const juce::Image& image, juce::MemoryBlock& bytes)
{
    juce::MemoryOutputStream out;

    if (! juce::PNGImageFormat().writeImageToStream (image, out))
        return juce::Result::fail ("Cannot encode a background picture as PNG");

    bytes = out.getMemoryBlock();
    return juce::Result::ok();
}

//==============================================================================
// The knob face: a ring with a value arc and a pointer. The low layer leaves
// out the gradient and the tick marks.
juce::String KnobSvg (bool full)
{
    juce::String svg;
    svg << "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"64\" height=\"64\" viewBox=\"0 0 64 64\">\n";

    if (full)
    {
        svg << "  <defs>\n"
               "    <radialGradient id=\"face\" cx=\"0.4\" cy=\"0.35\" r=\"0.7\">\n"
               "      <stop offset=\"0\" stop-color=\"#5a606b\"/>\n"
               "      <stop offset=\"1\" stop-color=\"#1d2026\"/>\n"
               "    </radialGradient>\n"
               "  </defs>\n"
               "  <circle cx=\"32\" cy=\"32\" r=\"30\" fill=\"#101215\"/>\n"
               "  <circle cx=\"32\" cy=\"32\" r=\"24\" fill=\"url(#face)\" stroke=\"#8a93a3\" stroke-width=\"1.5\"/>\n";

        for (int i = 0; i <= 10; ++i)
        {
            const auto angle = juce::degreesToRadians (-135.0 + 27.0 * i);
            const auto x1 = 32.0 + 27.0 * std::sin (angle), y1 = 32.0 - 27.0 * std::cos (angle);
            const auto x2 = 32.0 + 30.0 * std::sin (angle), y2 = 32.0 - 30.0 * std::cos (angle);
            svg << "  <line x1=\"" << juce::String (x1, 2) << "\" y1=\"" << juce::String (y1, 2)
                << "\" x2=\"" << juce::String (x2, 2) << "\" y2=\"" << juce::String (y2, 2)
                << "\" stroke=\"#e0a040\" stroke-width=\"1.5\"/>\n";
        }
    }
    else
    {
        svg << "  <circle cx=\"32\" cy=\"32\" r=\"30\" fill=\"#101215\"/>\n"
               "  <circle cx=\"32\" cy=\"32\" r=\"24\" fill=\"#3a3f48\" stroke=\"#8a93a3\" stroke-width=\"2\"/>\n";
    }

    svg << "  <rect x=\"30.5\" y=\"10\" width=\"3\" height=\"16\" rx=\"1.5\" fill=\"#f2f2f2\"/>\n"
           "</svg>\n";
    return svg;
}

//==============================================================================
// The activity light: three lamps in a row, a different one lit per frame.
juce::MemoryBlock ActivityGif()
{
    const std::vector<GifWriter::Colour> palette {
        { 0x15, 0x17, 0x1b },  // background
        { 0x3b, 0x41, 0x4b },  // lamp off
        { 0xe0, 0xa0, 0x40 },  // lamp on
        { 0xff, 0xe0, 0xa0 }   // lamp highlight
    };

    std::vector<std::vector<juce::uint8>> frames;

    for (int frame = 0; frame < gifFrames; ++frame)
    {
        std::vector<juce::uint8> pixels ((size_t) (gifSize * gifSize), 0);

        for (int y = 0; y < gifSize; ++y)
        {
            for (int x = 0; x < gifSize; ++x)
            {
                const int lamp = x / 5;

                if (lamp > 2)
                    continue;

                const int dx = x - (lamp * 5 + 2), dy = y - 8;

                if (dx * dx + dy * dy > 4)
                    continue;

                const bool lit = lamp == frame;
                pixels[(size_t) (y * gifSize + x)] = (juce::uint8) (! lit ? 1 : (dx == 0 && dy == 0 ? 3 : 2));
            }
        }

        frames.push_back (std::move (pixels));
    }

    return GifWriter::WriteAnimation (gifSize, gifSize, palette, frames, 20);
}

//==============================================================================
juce::ValueTree ImageEntry (const char* state, const char* resourceId)
{
    juce::ValueTree entry { juce::Identifier (state) };
    entry.setProperty ("ID", juce::String (resourceId), nullptr);
    entry.setProperty ("Type", "image", nullptr);
    return entry;
}

juce::ValueTree Section (const char* name, std::initializer_list<juce::ValueTree> entries)
{
    juce::ValueTree section { juce::Identifier (name) };

    for (const auto& entry : entries)
        section.appendChild (entry, nullptr);

    return section;
}

juce::ValueTree Skin (const char* id, const char* name, const char* defaultSize,
                      std::initializer_list<juce::ValueTree> sections)
{
    juce::ValueTree skin ("skin");
    skin.setProperty ("ID", juce::String (id), nullptr);
    skin.setProperty ("Name", name, nullptr);
    skin.setProperty ("defaultSize", defaultSize, nullptr);

    juce::ValueTree list ("Sections");

    for (const auto& section : sections)
        list.appendChild (section, nullptr);

    skin.appendChild (list, nullptr);
    return skin;
}

juce::ValueTree PanelSkin (const char* id, const char* name, const char* fullId, const char* lowId)
{
    const auto size = juce::String (backgroundWidth) + "," + juce::String (backgroundHeight);

    return Skin (id, name, size.toRawUTF8(),
                 { Section ("background", { ImageEntry ("back", lowId), ImageEntry ("back hi-res", fullId) }),
                   Section ("panel", { ImageEntry ("normal", fullId) }),
                   Section ("panel-low-quality", { ImageEntry ("normal", lowId) }) });
}
} // namespace

juce::Result Build (const juce::File& fontFile,
                    juce::ValueTree& resources,
                    juce::ValueTree& resourceLookup,
                    juce::ValueTree& info)
{
    juce::MemoryBlock fontBytes;

    if (! fontFile.existsAsFile() || ! fontFile.loadFileAsData (fontBytes) || fontBytes.isEmpty())
        return juce::Result::fail ("Cannot read the font " + fontFile.getFullPathName());

    // Pictures, both layers of each background.
    struct Background
    {
        const Palette& palette;
        const char* fullId;
        const char* lowId;
    };

    for (const auto& background : { Background { darkPalette, darkBackgroundId, darkBackgroundLowId },
                                    Background { lightPalette, lightBackgroundId, lightBackgroundLowId } })
    {
        juce::MemoryBlock full, low;

        auto result = EncodePng (DrawBackground (background.palette, backgroundWidth, backgroundHeight), full);

        if (result.wasOk())
            result = EncodePng (DrawBackground (background.palette, backgroundWidth / 2, backgroundHeight / 2), low);

        if (result.failed())
            return result;

        AddResource (resources, background.fullId, 1, full);
        AddResource (resources, background.lowId, 1, low);
    }

    AddResource (resources, knobFaceId, 1, TextBytes (KnobSvg (true)));
    AddResource (resources, knobFaceLowId, 1, TextBytes (KnobSvg (false)));

    const auto gif = ActivityGif();

    if (gif.isEmpty())
        return juce::Result::fail ("Cannot encode the activity light as GIF");

    AddResource (resources, activityGifId, 1, gif);

    // The font: its file's bytes and name in a tree of their own.
    juce::ValueTree font ("font");
    font.setProperty ("extra font.windowsBuffer", fontBytes, nullptr);
    font.setProperty ("extra font.fileName", fontFileName, nullptr);
    AddResource (resources, fontId, 6, ToBytes (font));

    // Skins.
    AddResource (resources, darkPanelSkinId, 4,
                 ToBytes (PanelSkin (darkPanelSkinId, "Panel Dark", darkBackgroundId, darkBackgroundLowId)));
    AddResource (resources, lightPanelSkinId, 4,
                 ToBytes (PanelSkin (lightPanelSkinId, "Panel Light", lightBackgroundId, lightBackgroundLowId)));
    AddResource (resources, dialSkinId, 4,
                 ToBytes (Skin (dialSkinId, "Dial", "64,64",
                                { Section ("knob", { ImageEntry ("normal", knobFaceId) }),
                                  Section ("knob-low-quality", { ImageEntry ("normal", knobFaceLowId) }),
                                  Section ("activity", { ImageEntry ("normal", activityGifId) }) })));

    // Lookup tables: names to resource ids.
    juce::ValueTree moduleTable ("module");
    moduleTable.setProperty ("background", juce::String (darkPanelSkinId), nullptr);
    moduleTable.setProperty ("background-light", juce::String (lightPanelSkinId), nullptr);
    moduleTable.setProperty ("activity", juce::String (activityGifId), nullptr);
    resourceLookup.appendChild (moduleTable, nullptr);

    juce::ValueTree dialTable ("dial");
    dialTable.setProperty ("knob", juce::String (dialSkinId), nullptr);
    resourceLookup.appendChild (dialTable, nullptr);

    // Themes: the panel reads its skin names as resource ids.
    juce::ValueTree themeNames ("themeNames");
    themeNames.setProperty ("name0", "Dark", nullptr);
    themeNames.setProperty ("name1", "Light", nullptr);
    themeNames.setProperty ("default_theme", "Dark", nullptr);

    juce::ValueTree panelThemes ("_MODULE_");
    panelThemes.setProperty ("Dark", juce::String (darkPanelSkinId), nullptr);
    panelThemes.setProperty ("Light", juce::String (lightPanelSkinId), nullptr);

    juce::ValueTree controlThemes ("controlThemes");
    controlThemes.appendChild (panelThemes, nullptr);

    info.appendChild (themeNames, nullptr);
    info.appendChild (controlThemes, nullptr);
    return juce::Result::ok();
}
} // namespace DemoResources
