#pragma once

// Pictures and skins made in code for the LED and digit counter tests: solid
// and banded PNG pictures as module resources, skins naming them, and pixel
// checks of painted snapshots.

#include "core/container/OxContainer.h"
#include "support/SkinFixtures.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdlib>
#include <utility>
#include <vector>

namespace halden::test::skins
{
inline juce::MemoryBlock png (const juce::Image& image)
{
    juce::MemoryOutputStream out;
    juce::PNGImageFormat().writeImageToStream (image, out);
    return out.getMemoryBlock();
}

inline juce::MemoryBlock solidPng (int width, int height, juce::Colour colour)
{
    juce::Image image (juce::Image::ARGB, width, height, true);
    image.clear (image.getBounds(), colour);
    return png (image);
}

/** Transparent, with the rows top .. bottom - 1 in the colour. */
inline juce::MemoryBlock bandPng (int width, int height, int top, int bottom, juce::Colour colour)
{
    juce::Image image (juce::Image::ARGB, width, height, true);
    image.clear ({ 0, top, width, bottom - top }, colour);
    return png (image);
}

using halden::test::resource;
using halden::test::toBinary;

/** A skin and its pictures, imported into a container as module resources. */
class SkinBuilder
{
public:
    explicit SkinBuilder (int skinNumber) : skinId (idFor (skinNumber, 0)), number (skinNumber) {}

    /** A section with a normal picture of these PNG bytes. */
    SkinBuilder& image (const juce::String& name, const juce::MemoryBlock& pngData)
    {
        const auto id = idFor (number, (int) images.size() + 1);
        images.push_back ({ name, id });
        resources.appendChild (resource (id, 1, pngData), nullptr);
        return *this;
    }

    /** Imports the pictures and the skin; answers the skin's id. */
    juce::Uuid importInto (OxContainer& container)
    {
        juce::ValueTree skin ("skin");
        skin.setProperty ("ID", skinId.toString(), nullptr);
        skin.setProperty ("Name", "test skin", nullptr);
        juce::ValueTree sections ("Sections");

        for (const auto& [name, id] : images)
        {
            juce::ValueTree entry ("normal");
            entry.setProperty ("ID", id.toDashedString(), nullptr);
            entry.setProperty ("Type", "image", nullptr);
            juce::ValueTree section (name);
            section.appendChild (entry, nullptr);
            sections.appendChild (section, nullptr);
        }

        skin.appendChild (sections, nullptr);
        resources.appendChild (resource (skinId, 4, toBinary (skin)), nullptr);
        container.ImportResources (resources);
        return skinId;
    }

private:
    static juce::Uuid idFor (int skinNumber, int index)
    {
        return juce::Uuid (juce::String::formatted ("1edc%04x%024x", skinNumber & 0xffff, index));
    }

    juce::Uuid skinId;
    int number;
    std::vector<std::pair<juce::String, juce::Uuid>> images;
    juce::ValueTree resources { "resources" };
};

/** Opaque and within 30 of the colour in every channel. */
inline bool isColour (juce::Colour pixel, juce::Colour expected, int tolerance = 30)
{
    return std::abs (pixel.getRed() - expected.getRed()) < tolerance
        && std::abs (pixel.getGreen() - expected.getGreen()) < tolerance
        && std::abs (pixel.getBlue() - expected.getBlue()) < tolerance && pixel.getAlpha() > 220;
}

inline juce::Image snapshot (juce::Component& component)
{
    return component.createComponentSnapshot (component.getLocalBounds(), true, 1.0f);
}
} // namespace halden::test::skins
