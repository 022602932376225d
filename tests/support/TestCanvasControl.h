#pragma once

#include "core/module/ModuleInterface.h"

#include <juce_graphics/juce_graphics.h>

#include <cstring>
#include <vector>

namespace halden::test
{
/** A canvas's module control object made in the test: it records every
    region the canvas asks it to paint and answers a picture of one colour,
    of the region's size unless a size is forced. It can also answer no
    picture, or a picture without pixels or with rows too close together.
    The picture stays valid until the next call. Mouse entries are counted.
    PaintCanvas runs on the message thread; the records are read there too. */
class TestCanvasControl : public ModuleCanvasControl
{
public:
    enum class Answer { picture, nothing, noPixels, zeroWidth, shortRows };

    explicit TestCanvasControl (const char* controlName = "canvas", const char* shownName = "Canvas")
    {
        juce::String (controlName).copyToUTF8 (fields.name, sizeof (fields.name));
        juce::String (shownName).copyToUTF8 (fields.displayName, sizeof (fields.displayName));
    }

    ~TestCanvasControl() = default;

    const ModuleImage* PaintCanvas (int left, int top, int right, int bottom) override
    {
        regions.push_back (juce::Rectangle<int>::leftTopRightBottom (left, top, right, bottom));

        if (answer == Answer::nothing)
            return nullptr;

        const int width = forcedSize.isEmpty() ? right - left : forcedSize.getWidth();
        const int height = forcedSize.isEmpty() ? bottom - top : forcedSize.getHeight();
        pixels.assign ((size_t) juce::jmax (0, width) * (size_t) juce::jmax (0, height), colour);

        image.width = width;
        image.height = height;
        image.lineStride = width * 4;
        image.pixels = reinterpret_cast<const uint8_t*> (pixels.data());

        if (answer == Answer::noPixels)
            image.pixels = nullptr;
        else if (answer == Answer::zeroWidth)
            image.width = 0;
        else if (answer == Answer::shortRows)
            image.lineStride = width * 4 - 4;

        return &image;
    }

    void MouseMove (int, int, int) override { ++mouseMoves; }
    void MouseDown (int x, int y, int) override { ++mouseDowns; lastDown = { x, y }; }
    void MouseUp (int, int, int) override { ++mouseUps; }

    /** Premultiplied ARGB, as the canvas takes it. */
    juce::uint32 colour = 0xff20c040;
    Answer answer = Answer::picture;
    juce::Rectangle<int> forcedSize; // empty: the region's size

    std::vector<juce::Rectangle<int>> regions;
    int mouseMoves = 0, mouseDowns = 0, mouseUps = 0;
    juce::Point<int> lastDown;

private:
    std::vector<juce::uint32> pixels;
    ModuleImage image;
};
} // namespace halden::test
