// Image sets drawn in software with a chosen display scale: the layer choice,
// state fallback and the disabled overlay, fitting and scaling, cache images,
// drawings shared through the drawable cache, resource acquisitions, texture
// queueing, the built-in art, and broken or hostile pictures.

#include "core/formats/PixelBudget.h"
#include "skin/BrenmarkGLManager.h"
#include "skin/BuiltInArt.h"
#include "skin/DrawableCache.h"
#include "skin/ResourceManager.h"
#include "skin/SkinDescription.h"
#include "skin/StateImageSet.h"
#include "support/LogCapture.h"
#include "support/TempHome.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>

using halden::test::TempHome;

namespace
{
//==============================================================================
/** Sets the display scale the image sets see for its lifetime. */
struct ScopedDisplayScale
{
    // The lambda keeps its own copy of the scale, so it stays good after the constructor returns.
    // The source is static and shared by all sets, so a scope must enclose both the loading and
    // the drawing whose scale it fixes.
    explicit ScopedDisplayScale (double scale) { StateImageSet::SetDisplayScaleSource ([scale] { return scale; }); }
    // Installs an empty source instead of putting back an earlier one, so scopes must not be
    // nested: after an inner one ends, the outer scale is gone too.
    ~ScopedDisplayScale() { StateImageSet::SetDisplayScaleSource ({}); }
};

/** A control that shows image sets: the owner component with the values the
    sets ask of their control. */
struct TestControl : public juce::Component,
                     public StateImageSet::OwnerControl
{
    // The size is what the sets fit their pictures to when a draw names no area, so it stands in
    // for layout.
    TestControl (int w, int h) { setSize (w, h); }

    BrenmarkGLManager* GetGLManager() const override { return glManager; }
    bool HasEditor() const override { return hasEditor; }
    float GetEditorScale() const override { return editorScale; }

    // Null by default, so texture queueing stays out of a test until it assigns a manager of its
    // own. The manager must outlive the sets that use this control.
    BrenmarkGLManager* glManager = nullptr;
    // True by default because cache images are made only with an editor; one test switches it off
    // to check just that.
    bool hasEditor = true;
    // Kept apart from any transform on a parent component: the cache image tests set this value,
    // while the layer choice test leaves it at 1 and zooms through the parent.
    float editorScale = 1.0f;
};

/** A GL back end for a manager that only queues (no context is ever current). */
struct NoGL : public GLTextureBackEnd
{
    const void* GetCurrentContext() const override { return nullptr; }
    // Leaves both size arguments untouched and returns 0, the name OpenGL reserves for no texture,
    // so nothing can count as uploaded.
    unsigned int Upload (const juce::Image&, int&, int&) override { return 0; }
    void Delete (unsigned int) override {}
    void Bind (unsigned int) override {}
    bool SupportsBufferObjects() override { return true; }
};

//==============================================================================
juce::MemoryBlock encodePng (const juce::Image& image)
{
    juce::MemoryOutputStream out;
    juce::PNGImageFormat().writeImageToStream (image, out);
    return out.getMemoryBlock();
}

/** A PNG of one colour, or of two colours side by side (left, right). */
juce::MemoryBlock solidPng (int w, int h, juce::Colour colour, juce::Colour right = {})
{
    // The image starts cleared, so a colour with alpha would be drawn over transparency and not
    // over leftover memory.
    juce::Image image (juce::Image::ARGB, w, h, true);
    juce::Graphics g (image);
    g.setColour (colour);
    g.fillAll();

    // The default colour is transparent black, so leaving out the argument gives a picture of one
    // colour.
    if (! right.isTransparent())
    {
        g.setColour (right);
        // The width is the remainder and not w / 2, so an odd width leaves no gap: for w = 5 the
        // right part starts at 2 and is 3 wide.
        g.fillRect (w / 2, 0, w - w / 2, h);
    }

    return encodePng (image);
}

/** A square SVG filled with one colour over its whole view box. */
std::string solidSvg (const char* colour, const char* viewBox = "0 0 10 10")
{
    // Splits the view box into x, y, width and height for the rectangle. With "10 10 10 10" the
    // rectangle starts at 10, 10 and is 10 by 10, so it covers a view box that is not at the
    // origin.
    juce::StringArray box;
    box.addTokens (viewBox, " ", "");
    return juce::String ("<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"" + juce::String (viewBox) + "\">"
                         "<rect x=\"" + box[0] + "\" y=\"" + box[1] + "\" width=\"" + box[2] + "\" height=\"" + box[3]
                         + "\" fill=\"" + colour + "\"/></svg>").toStdString();
}

// Draws one state on a fresh canvas. Without an area the set uses its owner's bounds, so the tests
// whose set has no owner pass an area. The angle is in radians and matters only when rotate is
// true.
juce::Image render (StateImageSet& set, int w, int h, int state = 0,
                    std::optional<juce::Rectangle<int>> area = std::nullopt, bool rotate = false, float angle = 0.0f)
{
    // Cleared to transparent, so a pixel the set leaves alone compares equal to "clear".
    juce::Image canvas (juce::Image::ARGB, w, h, true);
    juce::Graphics g (canvas);
    set.Draw (g, state, rotate, angle, area);
    return canvas;
}

::testing::AssertionResult colourNear (juce::Colour actual, juce::Colour expected, int tolerance = 3)
{
    // The limit is inclusive and applies to each channel by itself, alpha too. It absorbs the
    // rounding of scaling and blending: with the default of 3, a red of 252 still passes for 255.
    const auto near = [tolerance] (int a, int b) { return std::abs (a - b) <= tolerance; };

    if (near (actual.getAlpha(), expected.getAlpha()) && near (actual.getRed(), expected.getRed())
        && near (actual.getGreen(), expected.getGreen()) && near (actual.getBlue(), expected.getBlue()))
        return ::testing::AssertionSuccess();

    // The result carries both colours, so a failed expectation shows the values and not just
    // "false".
    return ::testing::AssertionFailure() << "colour " << actual.toDisplayString (true) << ", expected "
                                         << expected.toDisplayString (true);
}

const auto red = juce::Colour (0xffff0000);
const auto green = juce::Colour (0xff00ff00);
const auto blue = juce::Colour (0xff0000ff);
// Red, green and blue are 0 as well as the alpha, which matters because colourNear compares all
// four channels even when nothing is visible.
const auto clear = juce::Colour (0x00000000);

/** Red dimmed by black at alpha 76. */
juce::Colour dimmed (juce::Colour c)
{
    // Black at alpha 76 leaves 255 - 76 = 179 parts of 255, so full red becomes a red of about 179
    // with its alpha still 255.
    return c.overlaidWith (juce::Colours::black.withAlpha ((juce::uint8) 76));
}

//==============================================================================
juce::ValueTree resourceChild (const juce::Uuid& id, int type, const juce::MemoryBlock& data)
{
    // Builds the property layout that import hands to the resource manager: the id as text, the
    // type as a number and the bytes as binary data. Type 1 is used here for pictures, SVG text
    // included; one test uses type 3 to get a resource that is not taken as a picture.
    juce::ValueTree child ("resource");
    child.setProperty ("id", id.toString(), nullptr);
    child.setProperty ("type", type, nullptr);
    child.setProperty ("data", data, nullptr);
    return child;
}

juce::MemoryBlock textBlock (const std::string& text)
{
    // Copies exactly the characters, without a terminating zero, so an SVG resource has to be read
    // by its length.
    return juce::MemoryBlock (text.data(), text.size());
}

/** A skin tree with one image whose entries name resources: section -> {state -> id}. */
juce::ValueTree makeSkin (const std::vector<std::tuple<juce::String, juce::String, juce::Uuid, juce::String>>& entries)
{
    // Each entry is section, state, resource id and an optional file path. Entries of one section
    // may come in any order, since the section is looked up before it is made.
    juce::ValueTree skin ("skin");
    skin.setProperty ("ID", juce::Uuid().toString(), nullptr);
    skin.setProperty ("Name", "test", nullptr);
    juce::ValueTree sections ("Sections");
    skin.appendChild (sections, nullptr);

    for (const auto& [section, state, id, data] : entries)
    {
        // A ValueTree is a handle to shared data, so the entry appended at the end of the loop
        // lands in the tree that already hangs under the skin, whether it was found here or just
        // made.
        auto sectionTree = sections.getChildWithName (section);

        if (! sectionTree.isValid())
        {
            sectionTree = juce::ValueTree (section);
            sections.appendChild (sectionTree, nullptr);
        }

        juce::ValueTree entry (state);
        entry.setProperty ("ID", id.toString(), nullptr);
        entry.setProperty ("Type", "image", nullptr);

        // "Data" is written only for an entry that names a file; the others leave the property out
        // altogether and rely on their id being imported already.
        if (data.isNotEmpty())
            entry.setProperty ("Data", data, nullptr);

        sectionTree.appendChild (entry, nullptr);
    }

    return skin;
}

//==============================================================================
class StateImageSetTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Both shared stores are referenced before a test body runs, so sets, imports and cached
        // drawings find them in place. TearDown gives the references back in the reverse order.
        ResourceManager::AddReference();
        DrawableCache::AddProcessReference();
    }

    void TearDown() override
    {
        // Every set is gone: no drawing may still be held.
        EXPECT_EQ (DrawableCache::GetNumEntries(), 0);
        // Released after the first check, so a drawing that a test still holds is reported by that
        // check. The second check shows that giving up the process reference leaves no entries
        // either.
        DrawableCache::ReleaseProcessReference();
        EXPECT_EQ (DrawableCache::GetNumEntries(), 0);

        // Loops down to zero instead of releasing once, so extra references taken by a test cannot
        // carry resources over into the next one.
        while (ResourceManager::GetReferenceCount() > 0)
            ResourceManager::ReleaseReference();
    }

    /** Imports the resources as a module would and returns the manager. */
    ResourceManager& import (const std::vector<juce::ValueTree>& children)
    {
        juce::ValueTree resources ("resources");

        for (const auto& child : children)
            resources.appendChild (child, nullptr);

        auto* manager = ResourceManager::GetInstance();
        // The import holds one acquisition of every resource itself. The tests build on that: an
        // imported resource nobody else uses counts 1, and one more holder makes it 2.
        manager->ImportResources (resources);
        return *manager;
    }

    // A member, so it is made before SetUp and removed after TearDown. Files written into it last
    // as long as the resources that refer to them.
    TempHome home;
};

// Low-quality 100 by 100 (blue) and full 200 by 200 (red) in a 60 by 60 owner.
TEST_F (StateImageSetTest, LayerChoiceFollowsThePhysicalSize)
{
    // The two layers differ in colour as well as in size, so a single pixel tells which one was
    // drawn.
    const auto fullPng = solidPng (200, 200, red);
    const auto lowPng = solidPng (100, 100, blue);

    struct Case
    {
        // Display scale, owner size and zoom multiply to the physical size, which is then compared
        // with the low picture's side of 100. In the last case 1.0 x 60 x 2.0 = 120, so the full
        // picture is expected.
        double displayScale;
        int ownerSize;
        float ownerZoom;
        juce::Colour expected;
    };

    const Case cases[] = {
        { 2.0, 60, 1.0f, red },    // 120 physical pixels exceed the low picture
        { 1.0, 60, 1.0f, blue },   // 60 do not
        { 1.5, 60, 1.0f, blue },   // 90 do not
        { 1.0, 101, 1.0f, red },   // a larger control does
        { 1.0, 100, 1.0f, blue },  // equal is not larger
        { 1.0, 60, 2.0f, red },    // an editor zoomed through a parent's transform
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.displayScale) + " x " + juce::String (c.ownerSize) + " zoom " + juce::String (c.ownerZoom));
        ScopedDisplayScale scale (c.displayScale);

        juce::Component editor;
        editor.setBounds (0, 0, 400, 400);
        TestControl control (c.ownerSize, c.ownerSize);
        editor.addAndMakeVisible (control);
        // The zoom sits on the parent, while the control keeps its own size and an editorScale of
        // 1. The full layer can therefore be chosen only if the set follows the transforms above
        // its owner.
        editor.setTransform (juce::AffineTransform::scale (c.ownerZoom));

        // Declared after the control, so it is destroyed first and its pointer to the owner is
        // good for its whole life. The other tests keep this order too.
        StateImageSet set (&control);
        // The fourth argument picks the layer: true is the full picture, false the low-quality
        // one. The null id means that no resource acquisition is tied to the bytes.
        ASSERT_TRUE (set.LoadBitmap (fullPng.getData(), fullPng.getSize(), 0, true, 1.0f, juce::Uuid::null()));
        ASSERT_TRUE (set.LoadBitmap (lowPng.getData(), lowPng.getSize(), 0, false, 1.0f, juce::Uuid::null()));
        // The bounds are the sizes of the loaded pictures, whatever the owner's size or the
        // display scale.
        EXPECT_EQ (set.GetLowBounds(), juce::Rectangle<int> (0, 0, 100, 100));
        EXPECT_EQ (set.GetFullBounds(), juce::Rectangle<int> (0, 0, 200, 200));

        const auto canvas = render (set, c.ownerSize, c.ownerSize);
        EXPECT_TRUE (colourNear (canvas.getPixelAt (c.ownerSize / 2, c.ownerSize / 2), c.expected));
        // Either layer is fitted to the whole control.
        EXPECT_TRUE (colourNear (canvas.getPixelAt (c.ownerSize - 2, c.ownerSize - 2), c.expected));
    }
}

// At scale 2 the 60 pixel control is 120 physical pixels wide, more than the low picture's 100,
// which would call for the full layer. With that layer empty the low picture has to be drawn, and
// not nothing.
TEST_F (StateImageSetTest, OneLayerIsAlwaysTheOneDrawn)
{
    ScopedDisplayScale scale (2.0);
    const auto lowPng = solidPng (100, 100, blue);
    TestControl control (60, 60);

    StateImageSet set (&control);
    ASSERT_TRUE (set.LoadBitmap (lowPng.getData(), lowPng.getSize(), 0, false, 1.0f, juce::Uuid::null()));
    EXPECT_FALSE (set.IsFullLoaded());
    EXPECT_TRUE (colourNear (render (set, 60, 60).getPixelAt (30, 30), blue));
}

// Fitting and the half-size drawing of the full pictures at display scale 1.
TEST_F (StateImageSetTest, FitAndScale)
{
    // Two set-ups share these pictures: the 40 by 40 one alone in an 80 by 80 control, or the 100
    // by 100 one with a 20 by 20 low picture in a 60 by 60 control.
    const auto fullPng = solidPng (100, 100, red);
    const auto smallPng = solidPng (40, 40, red);
    const auto lowPng = solidPng (20, 20, blue);

    struct Case
    {
        const char* name;
        bool withLowLayer;
        bool fit;
        double displayScale;
        std::optional<juce::Rectangle<int>> area;
        // The two points lie just either side of an expected edge. For the area at 10, 20 the 40
        // by 40 picture ends at 50, 60, so 48, 58 must be red and 52, 62 clear, although the area
        // reaches on to 80, 80. An outside point of -1 means the picture fills the control and
        // there is nothing to check.
        juce::Point<int> inside, outside;  // a pixel drawn and one left clear
    };

    const Case cases[] = {
        // Full layer only, not fitted: the 40 by 40 bitmap at its own size at the corner.
        { "own size", false, false, 1.0, std::nullopt, { 38, 38 }, { 42, 42 } },
        { "own size at the area's corner", false, false, 1.0, juce::Rectangle<int> (10, 20, 70, 60), { 48, 58 }, { 52, 62 } },
        // Fitted: stretched over the whole control.
        { "fitted", false, true, 1.0, std::nullopt, { 78, 78 }, { -1, -1 } },
        { "fitted into the area", false, true, 1.0, juce::Rectangle<int> (10, 20, 30, 30), { 38, 48 }, { 42, 52 } },
        // The hi-res choice (60 > 20) at scale 1 without fitting: the 100 by 100 picture at half size.
        { "half size", true, false, 1.0, std::nullopt, { 48, 48 }, { 52, 52 } },
        // The same at scale 2: fitted to the 60 by 60 control after all.
        { "hi-res fitted at scale 2", true, false, 2.0, std::nullopt, { 58, 58 }, { -1, -1 } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        ScopedDisplayScale scale (c.displayScale);
        // With the low layer, 60 is larger than its 20 pixels at either display scale, so the full
        // picture is chosen. At scale 1 it is drawn at 100 / 2 = 50 pixels, which is why 48 is red
        // and 52 clear.
        const int size = c.withLowLayer ? 60 : 80;
        TestControl control (size, size);

        StateImageSet set (&control);
        set.SetFitToArea (c.fit);
        // Binds to one of the two blocks without copying it; both outlive the set made in this
        // round.
        const auto& png = c.withLowLayer ? fullPng : smallPng;
        ASSERT_TRUE (set.LoadBitmap (png.getData(), png.getSize(), 0, true, 1.0f, juce::Uuid::null()));

        if (c.withLowLayer)
        {
            ASSERT_TRUE (set.LoadBitmap (lowPng.getData(), lowPng.getSize(), 0, false, 1.0f, juce::Uuid::null()));
        }

        const auto canvas = render (set, size, size, 0, c.area);
        EXPECT_TRUE (colourNear (canvas.getPixelAt (c.inside.x, c.inside.y), red));

        if (c.outside.x >= 0)
        {
            EXPECT_TRUE (colourNear (canvas.getPixelAt (c.outside.x, c.outside.y), clear));
        }
    }
}

// Covers the fallback for each kind of gap. A state without a picture borrows the normal one, and
// the disabled state alone also gets a dark overlay, unless it has a picture of its own.
TEST_F (StateImageSetTest, StatesFallBackToNormalAndMissingDisabledIsDimmed)
{
    const auto redPng = solidPng (10, 10, red);
    const auto greenPng = solidPng (10, 10, green);
    const auto bluePng = solidPng (10, 10, blue);

    struct Case
    {
        const char* name;
        bool withHover, withDisabled, round;
        int state;
        // Two points are needed to tell the overlay shapes apart. In a 40 by 40 control the pixel
        // 1, 1 is about 26 from the centre, outside a circle of radius 20, so a round overlay
        // leaves it plain red while the centre is dimmed.
        juce::Colour centre, corner;
    };

    const Case cases[] = {
        { "normal", true, false, false, 0, red, red },
        { "hover has its own", true, false, false, 1, green, green },
        { "pushed falls back to normal", true, false, false, 2, red, red },
        { "disabled missing: normal dimmed", true, false, false, 3, dimmed (red), dimmed (red) },
        { "disabled missing, round overlay", false, false, true, 3, dimmed (red), red },
        { "disabled has its own: no overlay", false, true, false, 3, blue, blue },
        { "out-of-range state draws normal", false, false, false, 7, red, red },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        TestControl control (40, 40);
        StateImageSet set (&control);
        set.SetRoundDisabledOverlay (c.round);
        ASSERT_TRUE (set.LoadBitmap (redPng.getData(), redPng.getSize(), 0, true, 1.0f, juce::Uuid::null()));

        if (c.withHover)
        {
            // SetStateImage takes no layer and no opacity, just the bytes and the state. State 1
            // is hover and 3 is disabled.
            ASSERT_TRUE (set.SetStateImage (greenPng.getData(), greenPng.getSize(), 1));
        }

        if (c.withDisabled)
        {
            ASSERT_TRUE (set.SetStateImage (bluePng.getData(), bluePng.getSize(), 3));
        }

        const auto canvas = render (set, 40, 40, c.state);
        EXPECT_TRUE (colourNear (canvas.getPixelAt (20, 20), c.centre));
        EXPECT_TRUE (colourNear (canvas.getPixelAt (1, 1), c.corner));
    }
}

TEST_F (StateImageSetTest, AnEmptySetDrawsNothing)
{
    TestControl control (20, 20);
    StateImageSet set (&control);

    // The disabled state is included on purpose: with no normal picture to borrow, the dark
    // overlay must not be painted either, or the pixel would not be clear.
    for (int state = 0; state < StateImageSet::numStates; ++state)
        EXPECT_TRUE (colourNear (render (set, 20, 20, state).getPixelAt (10, 10), clear));
}

TEST_F (StateImageSetTest, RotationTurnsAboutTheAreaCentre)
{
    // The halves meet in the middle, so after stretching to 40 by 40 red covers x from 0 to 19 and
    // blue the rest.
    const auto png = solidPng (20, 20, red, blue);
    TestControl control (40, 40);
    StateImageSet set (&control);
    ASSERT_TRUE (set.LoadBitmap (png.getData(), png.getSize(), 0, true, 1.0f, juce::Uuid::null()));

    const auto upright = render (set, 40, 40);
    EXPECT_TRUE (colourNear (upright.getPixelAt (5, 20), red));
    EXPECT_TRUE (colourNear (upright.getPixelAt (35, 20), blue));

    // Half a turn about the centre of the control swaps the sides. A turn about a corner would
    // move the picture off the canvas, and both samples would read clear.
    const auto turned = render (set, 40, 40, 0, std::nullopt, true, juce::MathConstants<float>::pi);
    EXPECT_TRUE (colourNear (turned.getPixelAt (5, 20), blue));
    EXPECT_TRUE (colourNear (turned.getPixelAt (35, 20), red));
}

TEST_F (StateImageSetTest, DrawClippedDrawsOnlyInsideTheClip)
{
    const auto png = solidPng (10, 10, red);
    TestControl control (40, 40);
    StateImageSet set (&control);
    ASSERT_TRUE (set.LoadBitmap (png.getData(), png.getSize(), 0, true, 1.0f, juce::Uuid::null()));

    juce::Image canvas (juce::Image::ARGB, 40, 40, true);
    {
        // The inner scope ends the Graphics before any pixel of the canvas is read.
        juce::Graphics g (canvas);
        // The clip covers rows 30 to 39, so row 35 has to be red and row 25, which the unclipped
        // picture would reach, has to stay clear.
        set.DrawClipped ({ 0, 30, 40, 10 }, g);
        g.setColour (green);
        // This corner lies outside the clip, so the green shows only if DrawClipped put back the
        // caller's clip region.
        g.fillRect (0, 0, 2, 2); // the clip was restored afterwards
    }

    EXPECT_TRUE (colourNear (canvas.getPixelAt (20, 35), red));
    EXPECT_TRUE (colourNear (canvas.getPixelAt (20, 25), clear));
    EXPECT_TRUE (colourNear (canvas.getPixelAt (1, 1), green));
}

TEST_F (StateImageSetTest, SvgIsFittedFromItsViewBoxAndDrawnWithItsOpacity)
{
    const auto plain = solidSvg ("#ff0000");
    const auto shifted = solidSvg ("#00ff00", "10 10 10 10");

    TestControl control (60, 60);
    StateImageSet set (&control);

    // LoadSvg takes the state first and has no layer argument: the drawing goes into the full
    // layer, as the bounds read next show.
    ASSERT_TRUE (set.LoadSvg (0, plain.data(), plain.size(), 1.0f, juce::Uuid::null()));
    EXPECT_EQ (set.GetFullBounds(), juce::Rectangle<int> (0, 0, 10, 10));
    EXPECT_FALSE (set.IsBitmap (0, true));
    auto canvas = render (set, 60, 60);
    EXPECT_TRUE (colourNear (canvas.getPixelAt (3, 3), red));
    EXPECT_TRUE (colourNear (canvas.getPixelAt (56, 56), red));

    // A view box that does not start at 0, 0 still fills the area.
    ASSERT_TRUE (set.LoadSvg (0, shifted.data(), shifted.size(), 0.5f, juce::Uuid::null()));
    // Loading into an occupied slot replaces its picture, so the bounds are now those of the
    // second view box, with its origin of 10, 10 kept.
    EXPECT_EQ (set.GetFullBounds(), juce::Rectangle<int> (10, 10, 10, 10));
    canvas = render (set, 60, 60);
    // The canvas below is transparent, so an opacity of 0.5 shows up as half alpha with the green
    // itself unchanged, and not as a darker green.
    EXPECT_TRUE (colourNear (canvas.getPixelAt (3, 3), green.withAlpha (0.5f)));
    EXPECT_TRUE (colourNear (canvas.getPixelAt (56, 56), green.withAlpha (0.5f)));
}

//==============================================================================
TEST_F (StateImageSetTest, CacheImagesAreReusedWithinOnePixel)
{
    const auto svg = solidSvg ("#ff0000");
    const auto png = solidPng (30, 30, blue);

    struct Case
    {
        const char* name;
        bool svgPicture;
        double displayScale;
        float editorScale;
        // The side in physical pixels: control size times display scale times editor scale. In the
        // zoomed editor this is 60 x 1.0 x 1.5 = 90.
        int expectedSide;
    };

    const Case cases[] = {
        { "svg at scale 1", true, 1.0, 1.0f, 60 },
        { "svg at scale 2", true, 2.0, 1.0f, 120 },
        { "svg in a zoomed editor", true, 1.0, 1.5f, 90 },
        { "bitmap at scale 2", false, 2.0, 1.0f, 120 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        ScopedDisplayScale scale (c.displayScale);
        TestControl control (60, 60);
        control.editorScale = c.editorScale;

        StateImageSet set (&control);
        // Caching is asked for before the picture is loaded and drawn, so the first draw below
        // already makes a cache image.
        set.SetCacheScaledImages (true);

        const bool loaded = c.svgPicture ? set.LoadSvg (0, svg.data(), svg.size(), 1.0f, juce::Uuid::null())
                                         : set.LoadBitmap (png.getData(), png.getSize(), 0, true, 1.0f, juce::Uuid::null());
        ASSERT_TRUE (loaded);

        // The draw is what makes the cache image; GetScaledImage afterwards shows what it left
        // behind.
        render (set, 60, 60);
        // This copy shares the pixels and keeps them alive. A remade image therefore cannot land
        // at the same address, and comparing pixel pointers further down is a reliable test of
        // identity.
        const auto first = set.GetScaledImage (0, true);
        ASSERT_TRUE (first.isValid());
        EXPECT_EQ (first.getWidth(), c.expectedSide);
        EXPECT_EQ (first.getHeight(), c.expectedSide);

        // Drawn again at the same size, and one pixel larger: the same image.
        const auto again = render (set, 60, 60);
        EXPECT_EQ (set.GetScaledImage (0, true).getPixelData(), first.getPixelData());
        EXPECT_TRUE (colourNear (again.getPixelAt (30, 30), c.svgPicture ? red : blue));

        // The tolerance is measured on the control's size and not in physical pixels. At display
        // scale 2 this step takes the ideal side from 120 to 122, yet the old image has to be
        // kept.
        control.setSize (61, 61);
        render (set, 61, 61);
        EXPECT_EQ (set.GetScaledImage (0, true).getPixelData(), first.getPixelData());

        // Two pixels off: made anew.
        control.setSize (62, 60);
        render (set, 62, 60);
        const auto remade = set.GetScaledImage (0, true);
        ASSERT_TRUE (remade.isValid());
        EXPECT_NE (remade.getPixelData(), first.getPixelData());

        // Switching caching off drops it.
        set.SetCacheScaledImages (false);
        EXPECT_FALSE (set.GetScaledImage (0, true).isValid());
    }
}

// The counterpart to the reuse test: two situations in which caching is switched on and still no
// cache image may appear.
TEST_F (StateImageSetTest, CacheImagesNeedAnEditorAndAScaledBitmap)
{
    const auto png = solidPng (60, 60, blue);
    TestControl control (60, 60);

    StateImageSet set (&control);
    set.SetCacheScaledImages (true);
    ASSERT_TRUE (set.LoadBitmap (png.getData(), png.getSize(), 0, true, 1.0f, juce::Uuid::null()));

    // A bitmap drawn at its own size needs no cache image.
    render (set, 60, 60);
    EXPECT_FALSE (set.GetScaledImage (0, true).isValid());

    // Without an editor no cache image is made.
    control.hasEditor = false;
    // At 90 by 90 the 60 by 60 picture does need scaling, so the missing editor is now the one
    // reason for there being no cache image.
    control.setSize (90, 90);
    render (set, 90, 90);
    EXPECT_FALSE (set.GetScaledImage (0, true).isValid());
}

//==============================================================================
TEST_F (StateImageSetTest, SetsShareDrawingsFromTheCache)
{
    const auto svg = solidSvg ("#ff0000");
    // A std::string copy has a buffer of its own, so this is equal text at a different address.
    const auto sameBytesElsewhere = svg;

    TestControl control (30, 30);
    // Held by pointer so that it can be destroyed in the middle of the test while the other sets
    // live on.
    auto first = std::make_unique<StateImageSet> (&control);
    StateImageSet second (&control);

    ASSERT_TRUE (first->LoadSvg (0, svg.data(), svg.size(), 1.0f, juce::Uuid::null()));
    ASSERT_TRUE (second.LoadSvg (0, svg.data(), svg.size(), 1.0f, juce::Uuid::null()));

    // A borrowed pointer: it stays valid as long as some set holds the drawing, which "second"
    // does until it is cleared near the end.
    auto* drawable = first->GetDrawable (0);
    ASSERT_NE (drawable, nullptr);
    EXPECT_EQ (second.GetDrawable (0), drawable);
    // The count is per set and the entry is per drawing, so two sets give a count of 2 on a single
    // entry.
    EXPECT_EQ (DrawableCache::GetReferenceCount (drawable), 2);
    EXPECT_EQ (DrawableCache::GetNumEntries(), 1);

    // The same bytes at another address are a second entry.
    StateImageSet third (&control);
    ASSERT_TRUE (third.LoadSvg (0, sameBytesElsewhere.data(), sameBytesElsewhere.size(), 1.0f, juce::Uuid::null()));
    // The entry is found by address and not by content alone. Bitmaps loaded from a skin differ
    // here: there, equal bytes at different addresses share one picture.
    EXPECT_NE (third.GetDrawable (0), drawable);
    EXPECT_EQ (DrawableCache::GetNumEntries(), 2);

    // A copy holds one more reference.
    {
        // The copy lives in its own block, so the count goes from 2 to 3 and back to 2 before the
        // next step.
        StateImageSet copy (second);
        EXPECT_EQ (copy.GetDrawable (0), drawable);
        EXPECT_EQ (DrawableCache::GetReferenceCount (drawable), 3);
    }

    // Clearing one leaves the other drawing it.
    first.reset();
    // Of the two holders left after the copy went, "first" has just been destroyed, which leaves
    // 1. The pointer is still good because "second" keeps the entry.
    EXPECT_EQ (DrawableCache::GetReferenceCount (drawable), 1);
    EXPECT_TRUE (colourNear (render (second, 30, 30).getPixelAt (15, 15), red));

    second.Clear();
    third.Clear();
    // Clearing a set gives its references back at once, without waiting for the destructor, so
    // both entries are gone while the two sets still exist.
    EXPECT_EQ (DrawableCache::GetNumEntries(), 0);
}

TEST_F (StateImageSetTest, NewTextAtAReusedAddressIsParsedAnew)
{
    auto text = solidSvg ("#ff0000");
    // Stays loaded throughout the test, so the entry for the old text is still in the cache when
    // the new text is looked up at the same address. Without it the second load would have nothing
    // to be confused with.
    StateImageSet holder;
    ASSERT_TRUE (holder.LoadSvg (0, text.data(), text.size(), 1.0f, juce::Uuid::null()));

    // Other content of the same length at the same address.
    const auto other = solidSvg ("#00ff00");
    // Equal lengths are a condition of the test: the assignment below then fits the present
    // buffer, so address and size both match the old entry and only the content differs.
    ASSERT_EQ (other.size(), text.size());
    text = other;

    StateImageSet reader;
    ASSERT_TRUE (reader.LoadSvg (0, text.data(), text.size(), 1.0f, juce::Uuid::null()));
    EXPECT_NE (reader.GetDrawable (0), holder.GetDrawable (0));
    // The colour proves that the new text was parsed; a different pointer alone would not show
    // which text the drawing came from. The set has no owner, so the area is passed in.
    EXPECT_TRUE (colourNear (render (reader, 10, 10, 0, juce::Rectangle<int> (0, 0, 10, 10)).getPixelAt (5, 5), green));
}

// Process references and the references held by sets are counted apart. Dropping the last process
// reference must not pull a drawing from under a set that still shows it.
TEST_F (StateImageSetTest, DrawingsOutliveTheLastProcessReference)
{
    const auto svg = solidSvg ("#ff0000");
    StateImageSet set;
    ASSERT_TRUE (set.LoadSvg (0, svg.data(), svg.size(), 1.0f, juce::Uuid::null()));

    // The fixture's reference is the only one: the set still holds its drawing.
    DrawableCache::ReleaseProcessReference();
    EXPECT_EQ (DrawableCache::GetProcessReferenceCount(), 0);
    EXPECT_EQ (DrawableCache::GetNumEntries(), 1);
    EXPECT_TRUE (colourNear (render (set, 10, 10, 0, juce::Rectangle<int> (0, 0, 10, 10)).getPixelAt (5, 5), red));

    // With no process reference left, the last set letting go is what removes the entry.
    set.Clear();
    EXPECT_EQ (DrawableCache::GetNumEntries(), 0);
    // Puts the fixture's reference back, so that the release in TearDown has one to match.
    DrawableCache::AddProcessReference();
}

TEST_F (StateImageSetTest, BitmapsAreDecodedOncePerData)
{
    const auto png = solidPng (16, 16, red);
    StateImageSet first, second;
    ASSERT_TRUE (first.LoadBitmap (png.getData(), png.getSize(), 0, true, 1.0f, juce::Uuid::null()));
    // Another state and the other layer, to show that sharing depends on the data and not on the
    // slot it is loaded into.
    ASSERT_TRUE (second.LoadBitmap (png.getData(), png.getSize(), 2, false, 1.0f, juce::Uuid::null()));

    // Equal pixel pointers mean one decoded image behind both sets, and not two equal copies.
    EXPECT_EQ (first.GetImage (0, true).getPixelData(), second.GetImage (2, false).getPixelData());
    // Separate cells: the texture manager tells the two holders apart.
    EXPECT_NE (first.GetImageCell (0, true), second.GetImageCell (2, false));
}

//==============================================================================
TEST_F (StateImageSetTest, BuiltInJackPlatter)
{
    TestControl control (301, 301);
    // The constructor with a name loads the built-in art at once; no separate load call is needed.
    StateImageSet set (&control, "jackplatter");

    EXPECT_TRUE (set.IsFullLoaded());
    EXPECT_FALSE (set.IsLowLoaded());
    // The control has the same 301 by 301 size as the art, so the sample points below are
    // coordinates of the drawing itself, without any scaling.
    EXPECT_EQ (set.GetFullBounds(), juce::Rectangle<int> (0, 0, 301, 301));

    const auto canvas = render (set, 301, 301);
    EXPECT_TRUE (colourNear (canvas.getPixelAt (150, 150), juce::Colour (0xff333333)));  // the socket hole shows the plate
    EXPECT_TRUE (colourNear (canvas.getPixelAt (150, 100), juce::Colour (0xff999999)));  // the nut
    EXPECT_TRUE (colourNear (canvas.getPixelAt (150, 7), juce::Colour (0xff666666)));    // the outline
    EXPECT_TRUE (colourNear (canvas.getPixelAt (2, 2), clear));                          // outside the plate

    // Every jack shares the one drawing; unknown names load nothing.
    StateImageSet other (&control, "jackplatter");
    EXPECT_EQ (other.GetDrawable (0), set.GetDrawable (0));
    // The set already showed the jack, so a name that is not found also empties it, as the next
    // check confirms. A caller cannot count on keeping the old picture after a failed SetName.
    EXPECT_FALSE (other.SetName ("no such art"));
    EXPECT_FALSE (other.IsLoaded());
    // The lookup is case-sensitive: the same name with capitals finds nothing.
    EXPECT_EQ (BuiltInArt::Find ("JackPlatter").text, nullptr);
}

//==============================================================================
TEST_F (StateImageSetTest, SkinImagesHoldTheirResourcesUntilCleared)
{
    // Default construction gives each id a random value, so the six resources cannot collide with
    // one another or with those of another test.
    const juce::Uuid fullId, lowId, hoverSvgId, lowSvgId, brokenId, fontLikeId;
    const auto fullPng = solidPng (200, 200, red);
    const auto lowPng = solidPng (100, 100, blue);
    const auto hoverSvg = solidSvg ("#00ff00");
    const auto lowSvg = solidSvg ("#0000ff");
    auto truncated = solidPng (20, 20, red);
    // Shrinking keeps the first half of the bytes, so the data still begins like a PNG but cannot
    // be decoded in full.
    truncated.setSize (truncated.getSize() / 2);

    // The last resource carries a good PNG under type 3, so if it is not loaded, its type is the
    // reason and not its content.
    auto& manager = import ({ resourceChild (fullId, 1, fullPng), resourceChild (lowId, 1, lowPng),
                              resourceChild (hoverSvgId, 1, textBlock (hoverSvg)), resourceChild (lowSvgId, 1, textBlock (lowSvg)),
                              resourceChild (brokenId, 1, truncated), resourceChild (fontLikeId, 3, fullPng) });

    SkinDescription skin;
    // The section with the suffix "-low-quality" supplies the low layer for the image named
    // "dial". The pushed state has a broken picture in the main section and an SVG in the
    // low-quality one.
    ASSERT_TRUE (skin.LoadTree (makeSkin ({ { "dial", "normal", fullId, {} },
                                            { "dial", "hover", hoverSvgId, {} },
                                            { "dial", "pushed", brokenId, {} },
                                            { "dial", "disabled", fontLikeId, {} },
                                            { "dial-low-quality", "normal", lowId, {} },
                                            { "dial-low-quality", "pushed", lowSvgId, {} } })));

    // Taken after the skin was loaded, so the checks below measure what the image set adds. The
    // order is full, low, hover SVG, low SVG, broken, font-like, and the indices further down rely
    // on it.
    const auto countsBefore = std::vector<int> { manager.GetAcquisitionCount (fullId), manager.GetAcquisitionCount (lowId),
                                                 manager.GetAcquisitionCount (hoverSvgId), manager.GetAcquisitionCount (lowSvgId),
                                                 manager.GetAcquisitionCount (brokenId), manager.GetAcquisitionCount (fontLikeId) };

    TestControl control (60, 60);

    {
        // In place before the load, because the refusal is logged while the sections are read.
        halden::test::LogCapture log;
        StateImageSet set (&control);
        // Succeeds although two of the entries are unusable: a bad picture costs its own slot and
        // not the whole image.
        ASSERT_TRUE (set.LoadFromSkin (skin, "dial"));
        EXPECT_TRUE (log.contains ("Image refused"));

        EXPECT_TRUE (set.IsBitmap (0, true));
        EXPECT_TRUE (set.IsBitmap (0, false));
        EXPECT_FALSE (set.IsBitmap (1, true));
        EXPECT_TRUE (set.HasPicture (1, true));
        // The SVG of the low-quality section went to the full layer.
        EXPECT_TRUE (set.HasPicture (2, true));
        EXPECT_FALSE (set.IsBitmap (2, true));
        // The low slot stays empty because the SVG has moved up, where it fills the place left by
        // the broken PNG of the main section.
        EXPECT_FALSE (set.HasPicture (2, false));
        // Not a picture resource, and a picture that does not decode.
        EXPECT_FALSE (set.HasPicture (3, true));

        // One acquisition per loaded slot; none kept for what failed.
        EXPECT_EQ (manager.GetAcquisitionCount (fullId), countsBefore[0] + 1);
        EXPECT_EQ (manager.GetAcquisitionCount (lowId), countsBefore[1] + 1);
        EXPECT_EQ (manager.GetAcquisitionCount (hoverSvgId), countsBefore[2] + 1);
        EXPECT_EQ (manager.GetAcquisitionCount (lowSvgId), countsBefore[3] + 1);
        // A refused picture leaves no trace in the counts: whatever was acquired to read it has
        // been handed back.
        EXPECT_EQ (manager.GetAcquisitionCount (brokenId), countsBefore[4]);
        EXPECT_EQ (manager.GetAcquisitionCount (fontLikeId), countsBefore[5]);

        // A copy holds its own.
        auto copy = std::make_unique<StateImageSet> (set);
        // The original and the copy hold one acquisition each on top of the starting count, hence
        // + 2. Each gives back its own, so either may go first.
        EXPECT_EQ (manager.GetAcquisitionCount (fullId), countsBefore[0] + 2);
        EXPECT_EQ (copy->GetResourceId (0, true), fullId);

        set.Clear();
        EXPECT_EQ (manager.GetAcquisitionCount (fullId), countsBefore[0] + 1);
        EXPECT_TRUE (copy->IsBitmap (0, true));

        // Ends the copy before the counts are compared with their starting values; "set" itself
        // was cleared above.
        copy.reset();
    }

    EXPECT_EQ (manager.GetAcquisitionCount (fullId), countsBefore[0]);
    EXPECT_EQ (manager.GetAcquisitionCount (lowId), countsBefore[1]);
    EXPECT_EQ (manager.GetAcquisitionCount (hoverSvgId), countsBefore[2]);
    EXPECT_EQ (manager.GetAcquisitionCount (lowSvgId), countsBefore[3]);
}

// Both sections hold an SVG for the same state. Since an SVG from the low-quality section also
// goes to the full layer, the two compete for one slot, and the low-quality one wins.
TEST_F (StateImageSetTest, LowQualitySvgReplacesTheFullLayersSvg)
{
    const juce::Uuid redId, blueId;
    const auto redSvg = solidSvg ("#ff0000");
    const auto blueSvg = solidSvg ("#0000ff");
    auto& manager = import ({ resourceChild (redId, 1, textBlock (redSvg)), resourceChild (blueId, 1, textBlock (blueSvg)) });

    SkinDescription skin;
    ASSERT_TRUE (skin.LoadTree (makeSkin ({ { "face", "normal", redId, {} }, { "face-low-quality", "normal", blueId, {} } })));
    // Counted after the skin is loaded and before the set reads it, so the difference belongs to
    // the set.
    const int redBefore = manager.GetAcquisitionCount (redId);
    const int blueBefore = manager.GetAcquisitionCount (blueId);

    TestControl control (20, 20);
    StateImageSet set (&control);
    ASSERT_TRUE (set.LoadFromSkin (skin, "face"));
    EXPECT_FALSE (set.IsLowLoaded());
    EXPECT_TRUE (colourNear (render (set, 20, 20).getPixelAt (10, 10), blue));

    // The replaced picture's acquisition went back with it.
    EXPECT_EQ (manager.GetAcquisitionCount (redId), redBefore);
    EXPECT_EQ (manager.GetAcquisitionCount (blueId), blueBefore + 1);
}

TEST_F (StateImageSetTest, SkinImagesFromFilesAndResourcesById)
{
    // Only resourceId is imported below. The resource for fileId comes into being when the skin
    // entry's path is read, so its count starts from nothing.
    const juce::Uuid fileId, resourceId;
    const auto file = home.getHome().getChildFile ("knob.BMP");
    const auto png = solidPng (8, 8, green);

    // A BMP file named by the skin entry's "Data".
    juce::Image picture (juce::Image::RGB, 4, 4, true);
    picture.clear (picture.getBounds(), red);
    juce::MemoryOutputStream bmp;
    // Four pixels of 3 bytes make 12 bytes, already a multiple of 4, so the rows need no padding.
    // The pixels follow the 14 byte file header and the 40 byte info header at 54, and the file is
    // 54 + 4 x 12 = 102 bytes long.
    const juce::uint32 rowBytes = 12, offset = 54, size = offset + rowBytes * 4;
    // writeInt is little-endian, the byte order BMP headers use.
    const auto u32 = [&bmp] (juce::uint32 v) { bmp.writeInt ((int) v); };
    bmp.write ("BM", 2);
    // File size, a reserved word and the pixel offset end the file header; then come the info
    // header's own size, the width and the height. The order and the field widths are fixed by the
    // format.
    u32 (size); u32 (0); u32 (offset); u32 (40); u32 (4); u32 (4);
    // One plane and 24 bits per pixel, both 16 bit fields.
    bmp.writeShort (1); bmp.writeShort (24);
    u32 (0); u32 (rowBytes * 4); u32 (0); u32 (0); u32 (0); u32 (0);

    // Sixteen pixels, each stored as blue, green, red, so the 0xff in third place makes the
    // picture red.
    for (int i = 0; i < 16; ++i)
    {
        bmp.writeByte (0);
        bmp.writeByte (0);
        bmp.writeByte ((char) 0xff);
    }

    ASSERT_TRUE (file.replaceWithData (bmp.getData(), bmp.getDataSize()));
    auto& manager = import ({ resourceChild (resourceId, 1, png) });

    SkinDescription skin;
    ASSERT_TRUE (skin.LoadTree (makeSkin ({ { "jack", "normal", fileId, file.getFullPathName() } })));

    {
        StateImageSet set;
        ASSERT_TRUE (set.LoadFromSkin (skin, "jack"));
        EXPECT_EQ (set.GetFullBounds(), juce::Rectangle<int> (0, 0, 4, 4));
        EXPECT_TRUE (colourNear (render (set, 4, 4, 0, juce::Rectangle<int> (0, 0, 4, 4)).getPixelAt (1, 1), red));
        // The set is the sole holder. An imported resource would count 2 here, one of them for the
        // import.
        EXPECT_EQ (manager.GetAcquisitionCount (fileId), 1);

        StateImageSet byId;
        // Goes into the low layer because of the false; the opacity is kept with the slot and can
        // be read back per state and layer.
        ASSERT_TRUE (byId.LoadResourceById (resourceId, false, 0.5f));
        EXPECT_TRUE (byId.IsLowLoaded());
        EXPECT_FLOAT_EQ (byId.GetOpacity (0, false), 0.5f);
        // One acquisition for the import and one for this set.
        EXPECT_EQ (manager.GetAcquisitionCount (resourceId), 2);

        // A new random id matches no resource, and the failed load leaves the count checked at the
        // end unchanged.
        EXPECT_FALSE (byId.LoadResourceById (juce::Uuid(), true, 1.0f));
        // A name the skin does not have fails and also empties the set, so the file resource is
        // given back here already.
        EXPECT_FALSE (set.LoadFromSkin (skin, "no such image"));
        EXPECT_FALSE (set.IsLoaded());
    }

    // The file resource went with its last holder; the module resource is back to the import's one.
    EXPECT_EQ (manager.FindResource (fileId, false), nullptr);
    EXPECT_EQ (manager.GetAcquisitionCount (resourceId), 1);
}

TEST_F (StateImageSetTest, SetImageTakesAReadyPicture)
{
    const juce::Uuid id;
    auto& manager = import ({ resourceChild (id, 1, solidPng (4, 4, red)) });
    // With true FindResource also acquires, so the count is 2: the import's and this one. That
    // second acquisition is then handed to the set along with the image.
    ASSERT_NE (manager.FindResource (id, true), nullptr);  // the caller's acquisition
    EXPECT_EQ (manager.GetAcquisitionCount (id), 2);

    juce::Image frame (juce::Image::ARGB, 12, 8, true);
    frame.clear (frame.getBounds(), green);

    StateImageSet set;
    ASSERT_TRUE (set.SetImage (frame, id));
    EXPECT_EQ (set.GetFullBounds(), juce::Rectangle<int> (0, 0, 12, 8));
    // The set keeps the same pixels and does not copy them, so drawing into the frame later would
    // change what the set shows.
    EXPECT_EQ (set.GetImage (0, true).getPixelData(), frame.getPixelData());

    // A null image clears the slot and gives the acquisition back.
    ASSERT_NE (manager.FindResource (id, true), nullptr);
    EXPECT_FALSE (set.SetImage ({}, id));
    EXPECT_FALSE (set.HasPicture (0, true));
    EXPECT_EQ (manager.GetAcquisitionCount (id), 1);
}

//==============================================================================
TEST_F (StateImageSetTest, BitmapsAreQueuedAsTexturesThroughTheOwner)
{
    // Declared before the control and the sets, so it is still there when their destructors take
    // pictures out of its queue.
    BrenmarkGLManager gl (std::make_unique<NoGL>());
    TestControl control (30, 30);
    // Assigned before any picture is loaded, because a bitmap is queued at load time through the
    // owner's manager.
    control.glManager = &gl;

    const auto png = solidPng (10, 10, red);
    const auto svg = solidSvg ("#ff0000");

    {
        StateImageSet set (&control);
        ASSERT_TRUE (set.LoadBitmap (png.getData(), png.getSize(), 0, true, 1.0f, juce::Uuid::null()));
        ASSERT_TRUE (set.LoadBitmap (png.getData(), png.getSize(), 0, false, 1.0f, juce::Uuid::null()));
        ASSERT_TRUE (set.LoadSvg (1, svg.data(), svg.size(), 1.0f, juce::Uuid::null()));
        // Both layers come from the same bytes, yet each slot is queued by itself, which gives 2.
        EXPECT_EQ (gl.GetNumPending(), 2);  // SVG drawings are not textures

        StateImageSet copy (set);
        // Setting the owner afterwards does not queue the pictures already loaded, so the number
        // pending stays at the 2 of the original set.
        copy.SetOwner (&control);
        EXPECT_EQ (gl.GetNumPending(), 2);  // the copy had no owner yet

        set.Clear();
        // Clearing takes pictures that were still waiting out of the queue, so no later upload can
        // refer to a slot that is gone.
        EXPECT_EQ (gl.GetNumPending(), 0);

        // A set without an owner control queues nothing.
        StateImageSet plain;
        ASSERT_TRUE (plain.LoadBitmap (png.getData(), png.getSize(), 0, true, 1.0f, juce::Uuid::null()));
        EXPECT_EQ (gl.GetNumPending(), 0);
    }

    EXPECT_EQ (gl.GetNumPending(), 0);
    // No context was ever current, so nothing got past the queue and there are no textures left to
    // delete.
    EXPECT_EQ (gl.GetNumLive(), 0);
}

// The scale is the average of the lengths of the two axes. For -2 by 1 that is (2 + 1) / 2 = 1.5,
// so mirroring does not count as a negative scale. A turn by 0.7 leaves 2 x cos 0.7, about 1.53,
// on the matrix diagonal, yet the expected result is 2. The looser comparison there allows for
// rounding in the sine and cosine.
TEST_F (StateImageSetTest, EditorScaleOfTransforms)
{
    EXPECT_FLOAT_EQ (StateImageSet::TransformScale ({}), 1.0f);
    EXPECT_FLOAT_EQ (StateImageSet::TransformScale (juce::AffineTransform::scale (1.5f)), 1.5f);
    EXPECT_FLOAT_EQ (StateImageSet::TransformScale (juce::AffineTransform::scale (-2.0f, 1.0f)), 1.5f);
    EXPECT_NEAR (StateImageSet::TransformScale (juce::AffineTransform::rotation (0.7f).scaled (2.0f)), 2.0f, 1e-5f);
}

//==============================================================================
// Broken and hostile pictures: refused with a log line, nothing kept, no crash.
TEST_F (StateImageSetTest, BrokenPicturesAreRefusedWithALogLine)
{
    auto truncatedPng = solidPng (32, 32, red);
    // The closing chunk of a PNG is 12 bytes long, so cutting 20 also removes the end of the chunk
    // before it.
    truncatedPng.setSize (truncatedPng.getSize() - 20);

    juce::MemoryBlock lyingBmp;
    {
        // The block gets its final size when the stream is destroyed, so the stream has a scope
        // that ends before the block is used.
        juce::MemoryOutputStream out (lyingBmp, false);
        out.write ("BM", 2);
        out.writeInt (5000); out.writeInt (0); out.writeInt (54);           // claims 5000 bytes
        // A well-formed header for a picture of 4 by 4 pixels with 24 bits, so the declared file
        // size is the one thing out of line.
        out.writeInt (40); out.writeInt (4); out.writeInt (4);
        out.writeShort (1); out.writeShort (24);
        out.writeInt (0); out.writeInt (0); out.writeInt (0); out.writeInt (0); out.writeInt (0); out.writeInt (0);
        out.writeRepeatedByte (0x7f, 48);                                    // has 102
    }

    // The rectangle's tag is not closed and neither is the last one, so the parser fails. The next
    // text is valid XML whose root is not an svg element, which leads to a different refusal.
    const std::string notXml = "<svg viewBox=\"0 0 10 10\"><rect width=\"10\" height=\"10\"</svg";
    const std::string notSvg = "<html><body>svg</body></html>";
    // Begins like a PNG signature and then departs from it, so looking at the first bytes alone
    // does not settle what the data is.
    const std::string junk = "\x89PNG but not really";

    struct Case
    {
        const char* name;
        // A borrowed pointer into the blocks and strings above, which stay unchanged until the
        // loop is done.
        const void* data;
        size_t size;
        const char* logged;
    };

    const Case cases[] = {
        { "truncated PNG", truncatedPng.getData(), truncatedPng.getSize(), "Image refused" },
        { "BMP whose header lies about its size", lyingBmp.getData(), lyingBmp.getSize(), "declared file size" },
        { "SVG that is not XML", notXml.data(), notXml.size(), "SVG refused: not XML" },
        { "XML that is not SVG", notSvg.data(), notSvg.size(), "SVG refused" },
        { "bytes that are no picture", junk.data(), junk.size(), "Image refused" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        halden::test::LogCapture log;
        TestControl control (20, 20);
        StateImageSet set (&control);

        // One entry point serves bitmaps and SVG text alike and has to tell them apart by their
        // bytes; the differing log texts show which path a case took.
        EXPECT_FALSE (set.SetStateImage (c.data, c.size, 0));
        EXPECT_FALSE (set.HasPicture (0, true));
        EXPECT_TRUE (log.contains (c.logged)) << log.snapshot().joinIntoString (" | ");
        // Drawing after the refusal checks that no half-loaded picture was left in the slot.
        EXPECT_TRUE (colourNear (render (set, 20, 20).getPixelAt (10, 10), clear));
    }
}

TEST_F (StateImageSetTest, AFailedLoadGivesItsAcquisitionBack)
{
    const juce::Uuid id;
    auto truncated = solidPng (16, 16, red);
    // Forty bytes hold the 8 byte signature and the 25 byte header chunk, which end at 33, and
    // just the beginning of the next chunk. Size and format can be read, but there is no pixel
    // data.
    truncated.setSize (40);
    auto& manager = import ({ resourceChild (id, 1, truncated) });

    StateImageSet set;
    EXPECT_FALSE (set.LoadResourceById (id, true, 1.0f));
    // Only the import's own acquisition is left, so loading returned the one it had taken before
    // it failed.
    EXPECT_EQ (manager.GetAcquisitionCount (id), 1);
}

// A plain TEST without the fixture: the text is parsed directly, with neither a process reference
// nor an image set involved.
TEST (DrawableCacheParse, HostileSvgIsRefusedOrDefused)
{
    const auto repeatText = [] (const std::string& text, int count)
    {
        std::string result;

        for (int i = 0; i < count; ++i)
            result += text;

        return result;
    };

    // Wraps one rectangle in the given number of groups. A depth of 100 has to be accepted and
    // 100000 refused, which places the limit somewhere between ordinary drawings and ones that
    // would exhaust the stack of a recursive reader.
    const auto nested = [] (int depth)
    {
        std::string text ("<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 10 10\">");

        for (int i = 0; i < depth; ++i)
            text += "<g>";

        text += "<rect width=\"10\" height=\"10\"/>";

        for (int i = 0; i < depth; ++i)
            text += "</g>";

        return text + "</svg>";
    };

    // Element u0 is a rectangle and each later one uses its predecessor, so there is no circle to
    // detect. At the end the last link is used "length" times: with 1000, following every
    // reference in full would take about 1000 x 1000 steps, so the amount of work has to be
    // limited as well.
    const auto chain = [] (int length)
    {
        std::string text ("<svg xmlns=\"http://www.w3.org/2000/svg\" xmlns:xlink=\"http://www.w3.org/1999/xlink\"><defs>"
                          "<rect id=\"u0\" width=\"10\" height=\"10\"/>");

        for (int i = 1; i < length; ++i)
            text += "<use id=\"u" + std::to_string (i) + "\" xlink:href=\"#u" + std::to_string (i - 1) + "\"/>";

        for (int i = 0; i < length; ++i)
            text += "<use xlink:href=\"#u" + std::to_string (length - 1) + "\"/>";

        return text + "</defs></svg>";
    };

    struct Case
    {
        const char* name;
        std::string text;
        const char* logged;  // null: accepted
    };

    // Accepted texts stand beside refused ones so that the checks cannot become too strict:
    // moderate nesting, a gradient named in a style sheet, and long runs of "url" that lead
    // nowhere. In the entity case &b; would grow to just 4 x 8 = 32 letters, so it is refused for
    // using entities at all and not for its size. The circles are built in four ways, through use,
    // through a group, through gradients and through an inherited clip path.
    const Case cases[] = {
        { "plain", "<svg viewBox=\"0 0 4 4\"><rect width=\"4\" height=\"4\"/></svg>", nullptr },
        { "moderately nested", nested (100), nullptr },
        { "nested very deeply", nested (100000), "nested too deeply" },
        { "entity expansion",
          "<?xml version=\"1.0\"?><!DOCTYPE svg [<!ENTITY a \"aaaaaaaa\"><!ENTITY b \"&a;&a;&a;&a;\">]>"
          "<svg><text>&b;</text></svg>",
          "entity" },
        { "use of itself", "<svg xmlns:xlink=\"http://www.w3.org/1999/xlink\"><use id=\"a\" xlink:href=\"#a\"/></svg>",
          "lead back" },
        { "group that uses itself",
          "<svg xmlns:xlink=\"http://www.w3.org/1999/xlink\"><g id=\"a\"><use xlink:href=\"#a\"/></g></svg>", "lead back" },
        { "gradients linked in a circle",
          "<svg xmlns:xlink=\"http://www.w3.org/1999/xlink\"><linearGradient id=\"a\" xlink:href=\"#b\"/>"
          "<linearGradient id=\"b\" xlink:href=\"#a\"/><rect width=\"4\" height=\"4\" fill=\"url(#a)\"/></svg>",
          "lead back" },
        { "clip path inherited by its own content",
          "<svg><g clip-path=\"url(#c)\"><clipPath id=\"c\"><rect width=\"4\" height=\"4\"/></clipPath></g></svg>",
          "lead back" },
        { "long chain of uses", chain (1000), "references" },
        { "gradient used by a style sheet",
          "<svg><style>.a{fill:url(#g)}</style><linearGradient id=\"g\"><stop offset=\"0\" stop-color=\"#f00\"/>"
          "</linearGradient><rect class=\"a\" width=\"4\" height=\"4\"/></svg>",
          nullptr },
        { "nesting hidden in a processing instruction",
          "<svg><?x [ ?>" + repeatText ("<g>", 200000) + repeatText ("</g>", 200000) + "]></svg>", "processing instruction" },
        { "an entity that expands itself, hidden in a comment of a document type",
          "<!DOCTYPE s [ < ]> <!-- <!ENTITY e \"&abcdee;\"> ]--> ><svg>&e;</svg>", "document type" },
        { "a processing instruction followed by text", "<svg><?a?>x</svg>", "processing instruction" },
        { "url written 200000 times",
          "<svg><rect width=\"4\" height=\"4\" fill=\"" + repeatText ("url", 200000) + "\"/></svg>", nullptr },
        { "url(# written 60000 times",
          "<svg><rect width=\"4\" height=\"4\" fill=\"" + repeatText ("url(#", 60000) + "\"/></svg>", nullptr },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        halden::test::LogCapture log;
        // Passed with its length, so the parser has to keep to the given range and not look for a
        // terminating zero.
        auto drawable = DrawableCache::ParseSvg (c.text.data(), c.text.size());

        if (c.logged == nullptr)
        {
            EXPECT_NE (drawable, nullptr) << log.snapshot().joinIntoString (" | ");
        }
        else
        {
            EXPECT_EQ (drawable, nullptr);
            // The text is checked as well as the null result, so a case cannot pass because it was
            // refused for some other reason.
            EXPECT_TRUE (log.contains (c.logged)) << log.snapshot().joinIntoString (" | ");
        }
    }
}

TEST (DrawableCacheParse, EmbeddedPicturesAreCheckedAndLinkedFilesDropped)
{
    TempHome home;
    const auto secret = home.getHome().getChildFile ("picture.png");
    // A real, readable red picture lies at the linked path. If the pixel still comes out clear,
    // the link was not followed; a missing file would have proved nothing.
    ASSERT_TRUE (secret.replaceWithData (solidPng (4, 4, red).getData(), solidPng (4, 4, red).getSize()));

    auto goodPng = solidPng (4, 4, green);
    auto badPng = goodPng;
    // Ten bytes are cut from the 12 byte closing chunk, so the pixel data is still whole and only
    // the end of the file is damaged. Even that has to lead to the picture being dropped.
    badPng.setSize (badPng.getSize() - 10);

    const auto svgWithImage = [] (const juce::String& link)
    {
        return ("<svg xmlns=\"http://www.w3.org/2000/svg\" xmlns:xlink=\"http://www.w3.org/1999/xlink\" viewBox=\"0 0 4 4\">"
                "<image width=\"4\" height=\"4\" xlink:href=\"" + link + "\"/></svg>").toStdString();
    };

    const auto dataLink = [] (const juce::MemoryBlock& block)
    {
        // Puts the bytes into the link itself as base64, so this form needs no file at all.
        return "data:image/png;base64," + juce::Base64::toBase64 (block.getData(), block.getSize());
    };

    struct Case
    {
        const char* name;
        std::string text;
        bool keepsPicture;
    };

    const Case cases[] = {
        { "embedded PNG", svgWithImage (dataLink (goodPng)), true },
        { "damaged embedded PNG", svgWithImage (dataLink (badPng)), false },
        { "linked file", svgWithImage (secret.getFullPathName()), false },
        { "relative linked file", svgWithImage ("picture.png"), false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        auto drawable = DrawableCache::ParseSvg (c.text.data(), c.text.size());
        // A picture that is not kept does not cost the whole drawing: the SVG is still accepted,
        // just without that image.
        ASSERT_NE (drawable, nullptr);

        juce::Image canvas (juce::Image::ARGB, 4, 4, true);
        {
            juce::Graphics g (canvas);
            drawable->draw (g, 1.0f);
        }

        // Green can come only from the embedded picture, while the linked file is red, so
        // following the link would show up as a wrong colour and not only as a missing one.
        EXPECT_TRUE (colourNear (canvas.getPixelAt (2, 2), c.keepsPicture ? green : clear));
    }
}
} // namespace

//==============================================================================
TEST_F (StateImageSetTest, SkinBitmapsAreDecodedWhenFirstDrawnAndOncePerContent)
{
    // Two resources with the same bytes (as two instances' module files give
    // them) and one with other bytes.
    const juce::Uuid firstId, secondId, otherId;
    const auto png = solidPng (120, 80, red);
    const auto otherPng = solidPng (120, 80, blue);
    auto& manager = import ({ resourceChild (firstId, 1, png), resourceChild (secondId, 1, juce::MemoryBlock (png)),
                              resourceChild (otherId, 1, otherPng) });
    // Confirms that the import gave the two resources separate memory. Sharing further down can
    // then only rest on equal content.
    ASSERT_NE (manager.FindResource (firstId, false)->GetData().getData(),
               manager.FindResource (secondId, false)->GetData().getData());

    SkinDescription firstSkin, secondSkin, otherSkin;
    ASSERT_TRUE (firstSkin.LoadTree (makeSkin ({ { "dial", "normal", firstId, {} } })));
    ASSERT_TRUE (secondSkin.LoadTree (makeSkin ({ { "dial", "normal", secondId, {} } })));
    ASSERT_TRUE (otherSkin.LoadTree (makeSkin ({ { "dial", "normal", otherId, {} } })));

    // 120 x 80 pixels of 4 bytes are 38400 bytes, the least that one decoded picture must add to
    // the budget.
    const auto pictureBytes = juce::int64 (120 * 80 * 4);
    // The budget is shared by the whole process, so the test compares against this starting value
    // and does not expect zero.
    const auto before = PixelBudget::GetBytesInUse();

    TestControl firstControl (60, 40), secondControl (60, 40), otherControl (60, 40);
    StateImageSet first (&firstControl), second (&secondControl), other (&otherControl);
    ASSERT_TRUE (first.LoadFromSkin (firstSkin, "dial"));
    ASSERT_TRUE (second.LoadFromSkin (secondSkin, "dial"));
    ASSERT_TRUE (other.LoadFromSkin (otherSkin, "dial"));

    // Loaded and sized, nothing decoded.
    EXPECT_EQ (PixelBudget::GetBytesInUse(), before);
    // The size is known before decoding, so layout and the choice of layer can work without the
    // pixels.
    EXPECT_EQ (first.GetFullBounds(), juce::Rectangle<int> (0, 0, 120, 80));
    EXPECT_TRUE (first.IsBitmap (0, true));
    EXPECT_TRUE (first.IsAwaitingDecode (0, true));

    // Drawing is what triggers the decoding, which is why the slot stops waiting right after this
    // line.
    EXPECT_TRUE (colourNear (render (first, 60, 40).getPixelAt (30, 20), red));
    EXPECT_FALSE (first.IsAwaitingDecode (0, true));
    EXPECT_GE (PixelBudget::GetBytesInUse() - before, pictureBytes);
    const auto afterFirst = PixelBudget::GetBytesInUse();

    // The same bytes elsewhere: the picture decoded for the first set.
    EXPECT_TRUE (colourNear (render (second, 60, 40).getPixelAt (30, 20), red));
    // Exactly equal, not just close: the second set must not decode again, not even for a moment
    // that leaves bytes counted.
    EXPECT_EQ (PixelBudget::GetBytesInUse(), afterFirst);
    EXPECT_EQ (second.GetImage (0, true).getPixelData(), first.GetImage (0, true).getPixelData());

    // Other bytes: a picture of their own.
    EXPECT_TRUE (colourNear (render (other, 60, 40).getPixelAt (30, 20), blue));
    EXPECT_GT (PixelBudget::GetBytesInUse(), afterFirst);

    // Once no set shows them, the pictures go.
    first.Clear();
    second.Clear();
    // The first two sets show one shared picture, so it is freed only when both have let go; this
    // last call frees the blue one, and the budget returns to where it began.
    other.Clear();
    EXPECT_EQ (PixelBudget::GetBytesInUse(), before);
}

TEST_F (StateImageSetTest, ASkinBitmapThatFailsToDecodeWhenDrawnIsMissing)
{
    // A PNG whose chunks are all there but whose pixel data is damaged: its
    // header reads well, its pixels do not.
    auto damaged = solidPng (64, 64, red, green);
    // Points into the block itself, so the changes below alter the data that is imported later.
    auto* bytes = static_cast<juce::uint8*> (damaged.getData());
    const auto size = damaged.getSize();
    // Skips the 8 byte signature. Each chunk consists of a 4 byte length, a 4 byte type, the data
    // and a 4 byte checksum, so the next one starts 12 + length further on. The length is
    // big-endian. The header chunk has 13 bytes of data, which takes the first step from 8 to 33.
    // The size is tested before the type is read, so the search cannot run past the block.
    size_t idat = 8;

    while (idat + 8 < size && std::memcmp (bytes + idat + 4, "IDAT", 4) != 0)
        idat += 12 + ((size_t) bytes[idat] << 24 | (size_t) bytes[idat + 1] << 16 | (size_t) bytes[idat + 2] << 8 | bytes[idat + 3]);

    // Guards the write that follows: the chunk's data starts 8 bytes after its beginning, past
    // length and type, and that byte must lie inside the block.
    ASSERT_LT (idat + 8, size);

    // The zlib stream's header made invalid (a wrong compression method).
    bytes[idat + 8] = 0x0f;

    const juce::Uuid id, goodId;
    import ({ resourceChild (id, 1, damaged), resourceChild (goodId, 1, solidPng (64, 64, blue)) });
    SkinDescription skin;
    // The normal state gets a good picture, so there is something to fall back on when the pushed
    // one fails.
    ASSERT_TRUE (skin.LoadTree (makeSkin ({ { "dial", "normal", goodId, {} }, { "dial", "pushed", id, {} } })));

    halden::test::LogCapture log;
    TestControl control (64, 64);
    StateImageSet set (&control);
    // Loading reads no pixels, so the damage goes unnoticed here, and the next check still finds a
    // picture in the pushed slot.
    ASSERT_TRUE (set.LoadFromSkin (skin, "dial"));
    EXPECT_TRUE (set.HasPicture (StateImageSet::pushedState, true));

    // Drawn: refused and logged; the normal picture stands in.
    EXPECT_TRUE (colourNear (render (set, 64, 64, StateImageSet::pushedState).getPixelAt (10, 10), blue));
    EXPECT_TRUE (log.contains ("Image refused"));
    // The answer changes from true to false through drawing. A caller must not treat an earlier
    // HasPicture as final for a bitmap that is still waiting to be decoded.
    EXPECT_FALSE (set.HasPicture (StateImageSet::pushedState, true));
}

TEST_F (StateImageSetTest, SkinBitmapsForOpenGLAreDecodedAsTheyLoad)
{
    const juce::Uuid id;
    import ({ resourceChild (id, 1, solidPng (32, 32, red)) });
    SkinDescription skin;
    ASSERT_TRUE (skin.LoadTree (makeSkin ({ { "dial", "normal", id, {} } })));

    BrenmarkGLManager glManager (std::make_unique<NoGL>());
    TestControl control (32, 32);
    // Set before LoadFromSkin, since whether to decode at once is decided during the load. The
    // same skin in a control without a manager would leave the bitmap waiting until its first
    // draw.
    control.glManager = &glManager;
    StateImageSet set (&control);
    ASSERT_TRUE (set.LoadFromSkin (skin, "dial"));
    EXPECT_FALSE (set.IsAwaitingDecode (0, true));
    // The cell is there without any draw, so the texture manager already has a picture it can
    // upload.
    EXPECT_NE (set.GetImageCell (0, true), nullptr);
}
