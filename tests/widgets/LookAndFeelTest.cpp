// The application look and feel: colour tables, geometry, the drawing
// operations in a software image, fonts and the process-wide instance.

#include "core/OxCore.h"
#include "core/OxpluginAudioProcessor.h"
#include "editor/GuiManager.h"
#include "skin/ResourceManager.h"
#include "support/ProcessorFactory.h"
#include "support/Singletons.h"
#include "support/TempHome.h"
#include "widgets/OxLookAndFeel.h"

#include <gtest/gtest.h>
#include <juce_gui_basics/juce_gui_basics.h>

namespace
{
using halden::test::TempHome;

// Each test starts with a fresh instance and leaves none behind.
class LookAndFeelTest : public ::testing::Test
{
protected:
    // Deleting before getting matters because the instance is shared by the whole process: an
    // object left by another test would otherwise be handed out again with any changed state.
    // Creating it here also makes it JUCE's default look and feel, so components in the tests pick
    // it up without being told.
    void SetUp() override
    {
        OxLookAndFeel::DeleteInstance();
        laf = OxLookAndFeel::GetInstance();
    }

    void TearDown() override
    {
        // Components made in a test body are locals and are already destroyed when this runs, so
        // none of them can still refer to the instance being deleted.
        OxLookAndFeel::DeleteInstance();
    }

    // Borrowed, not owned: the class keeps its own instance, and this pointer dangles once
    // DeleteInstance has run. Tests must not delete it or keep it beyond their body.
    OxLookAndFeel* laf = nullptr;
};

// A software image of at least 1 x 1 pixels for a component of any size.
juce::Image canvasFor (int width, int height)
{
    // JUCE images need at least one pixel each way, hence the jmax, so a 0 x 17 component gets a 1
    // x 17 image. The image is cleared on creation, so a pixel nobody painted reads as 0x00000000.
    // The software type keeps the pixels in ordinary memory and avoids differences between the
    // platforms' native renderers.
    return juce::Image (juce::Image::ARGB, juce::jmax (1, width), juce::jmax (1, height), true, juce::SoftwareImageType());
}

juce::uint32 argbAt (const juce::Image& image, int x, int y)
{
    // Returns alpha, red, green and blue packed from the top byte down, the same layout as the
    // literals in the tables. Image::getPixelAt gives transparent black outside the image, so a
    // wrong coordinate looks like an unpainted pixel.
    return image.getPixelAt (x, y).getARGB();
}

//==============================================================================
TEST_F (LookAndFeelTest, ColourIdTable)
{
    struct Case
    {
        int id;
        juce::uint32 argb;
        const char* what;
    };

    // The ids are spelled as numbers, so the table pins the values themselves and not just the
    // enum names. The bubble background is the only translucent entry: its alpha of 0xcc is 204 of
    // 255, or 80 percent.
    const Case cases[] =
    {
        { 0x1003200, 0xff24192f, "Toolbar background" },
        { 0x1002800, 0xff282828, "ListBox background" },
        { 0x1002810, 0xff7a7a7a, "ListBox outline" },
        { 0x1002820, 0xffa188b9, "ListBox text" },
        { 0x1000500, 0xff252525, "TreeView background" },
        { 0x1000100, 0xffd3d3d3, "TextButton button" },
        { 0x1000101, 0xff896aa8, "TextButton button on" },
        { 0x1000102, 0xff010101, "TextButton text off" },
        { 0x1000103, 0xff010101, "TextButton text on" },
        { 0x1004013, 0xff896aa8, "DrawableButton text on" },
        { 0x1005700, 0xff282828, "ResizableWindow background" },
        { 0x1005701, 0xff010101, "DocumentWindow text" },
        { 0x1001800, 0xff7a7a7a, "AlertWindow background" },
        { 0x1001810, 0xffffffff, "AlertWindow text" },
        { 0x1001820, 0xff010101, "AlertWindow outline" },
        { 0x1000281, 0xffffffff, "Label text" },
        { 0x1000284, 0xff010101, "Label text when editing" },
        { 0x1003800, 0xffd3d3d3, "TableHeaderComponent text" },
        { 0x1003810, 0xff282828, "TableHeaderComponent background" },
        { 0x1003820, 0xff664f7d, "TableHeaderComponent outline" },
        { 0x1003830, 0xff898958, "TableHeaderComponent highlight" },
        { 0x1000b00, 0xff323232, "ComboBox background" },
        { 0x1000a00, 0xff000000, "ComboBox text" },
        { 0x1000c00, 0xffffffff, "ComboBox outline" },
        { 0x1000d00, 0xff7a7a7a, "ComboBox button" },
        { 0x1000e00, 0xff000000, "ComboBox arrow" },
        { 0x1000f00, 0xff5a5a5a, "ComboBox focused outline" },
        { 0x1000700, 0xff323232, "PopupMenu background" },
        { 0x1000600, 0xffffffff, "PopupMenu text" },
        { 0x1000601, 0xffffffff, "PopupMenu header text" },
        { 0x1000900, 0xff896aa8, "PopupMenu highlighted background" },
        { 0x1000800, 0xffffffff, "PopupMenu highlighted text" },
        { 0x1000200, 0xffd3d3d3, "TextEditor background" },
        { 0x1000201, 0xff010101, "TextEditor text" },
        { 0x1000202, 0xff896aa8, "TextEditor highlight" },
        { 0x1000203, 0xff010101, "TextEditor highlighted text" },
        { 0x1000205, 0xff666666, "TextEditor outline" },
        { 0x1000206, 0xff7a7a7a, "TextEditor focused outline" },
        { 0x1000640, 0xffd3d3d3, "FileBrowser current-path box background" },
        { 0x1000641, 0xff010101, "FileBrowser current-path box text" },
        { 0x1000643, 0xffd3d3d3, "FileBrowser file-name box background" },
        { 0x1000644, 0xff010101, "FileBrowser file-name box text" },
        { 0x1000300, 0xff282828, "ScrollBar background" },
        { 0x1000400, 0xff7a7a7a, "ScrollBar thumb" },
        { 0x1005800, 0xff282828, "TabbedComponent background" },
        { 0x1000af0, 0xcc282828, "BubbleComponent background" },
        { 0x1000af1, 0xff7a7a7a, "BubbleComponent outline" },
        { 0x1001c00, 0xffa6a6a6, "TooltipWindow text" },
        { 0x1001900, 0xffd3d3d3, "ProgressBar background" },
        { 0x1001a00, 0xff896aa8, "ProgressBar foreground" },
        { 0x5000000, 0xff282828, "dialog body" },
        { 0x5000001, 0xff896aa8, "active title bar" },
        { 0x5000002, 0xff010101, "title text" },
        { 0x5000005, 0xff56566b, "inactive title bar" },
    };

    for (const auto& c : cases)
    {
        // Checked first because findColour falls back to black for an id nobody has set. A missing
        // entry whose expected value is opaque black, such as the ComboBox text, could then pass
        // by accident.
        ASSERT_TRUE (laf->isColourSpecified (c.id)) << c.what;
        EXPECT_EQ (laf->findColour (c.id).getARGB(), c.argb) << c.what;
    }

    // Ids it does not set keep the version-4 scheme.
    const juce::LookAndFeel_V4 plain;
    // The expected values come from a plain LookAndFeel_V4 and not from literals, so this holds
    // whatever that scheme contains. The tooltip is a mixed case: its text colour is in the table
    // above, while its background is inherited.
    EXPECT_EQ (laf->findColour (juce::TooltipWindow::backgroundColourId), plain.findColour (juce::TooltipWindow::backgroundColourId));
    EXPECT_EQ (laf->findColour (juce::Slider::thumbColourId), plain.findColour (juce::Slider::thumbColourId));
}

TEST_F (LookAndFeelTest, NamedColourMap)
{
    // Lookup is by exact, case-sensitive name, and an unknown name gives transparent black, not an
    // error. A misspelt key therefore shows up as something that is simply not painted. Hover,
    // pushed and focused share one fill value, which limits what the background tests further down
    // can tell apart.
    const std::pair<const char*, juce::uint32> cases[] =
    {
        { "button-normal",                       0xff7a7a7a },
        { "button-hover",                        0xff896aa8 },
        { "button-pushed",                       0xff896aa8 },
        { "button-focused",                      0xff896aa8 },
        { "button-outline-normal",               0xff555555 },
        { "button-outline-hover-pushed",         0xff000000 },
        { "button-outline-focused-normal",       0xff808080 },
        { "button-outline-focused-hover-pushed", 0xff000000 },
        { "button-text-normal",                  0xff010101 },
        { "button-text-hover",                   0xff010101 },
        { "button-text-pushed",                  0xff010101 },
        { "button-text-disabled",                0xff808080 },
        { "button-missing",                      0x00000000 },
        { "",                                    0x00000000 },
        { "Button-Normal",                       0x00000000 },
    };

    for (const auto& [key, argb] : cases)
        EXPECT_EQ (laf->GetNamedColour (key).getARGB(), argb) << key;
}

TEST_F (LookAndFeelTest, FixedResultsAndFonts)
{
    // ProgressBar keeps a reference to this variable, so it has to be declared first and outlive
    // the bar.
    double progress = 0.0;
    juce::ProgressBar bar (progress);

    EXPECT_EQ (laf->getDefaultScrollbarWidth(), 11);
    EXPECT_EQ (laf->getTabButtonSpaceAroundImage(), 0);
    EXPECT_FALSE (laf->isProgressBarOpaque (bar));

    juce::ComboBox box;
    // These check the name the font asks for, not the family that ends up drawing it. On a system
    // without Arial the name is mapped to an installed family later, when the typeface is looked
    // up.
    EXPECT_EQ (laf->getPopupMenuFont().getTypefaceName(), "Arial");
    EXPECT_FLOAT_EQ (laf->getPopupMenuFont().getHeight(), 15.0f);
    EXPECT_EQ (laf->getComboBoxFont (box).getTypefaceName(), "Arial");
    EXPECT_FLOAT_EQ (laf->getComboBoxFont (box).getHeight(), 14.0f);

    // Only the close button is made, sized to its 29 x 29 picture.
    std::unique_ptr<juce::Button> close (laf->createDocumentWindowButton (juce::DocumentWindow::closeButton));
    // The factory returns a raw pointer that the caller owns, which is why it goes straight into a
    // unique_ptr. The assertion stops the test before the lines below would dereference null.
    ASSERT_NE (close, nullptr);
    EXPECT_EQ (close->getName(), "Go Away");
    EXPECT_EQ (close->getWidth(), 29);
    EXPECT_EQ (close->getHeight(), 29);
    EXPECT_EQ (laf->createDocumentWindowButton (juce::DocumentWindow::minimiseButton), nullptr);
    EXPECT_EQ (laf->createDocumentWindowButton (juce::DocumentWindow::maximiseButton), nullptr);
}

//==============================================================================
TEST (LookAndFeelGeometry, ComboPopupMinimumWidth)
{
    struct Case
    {
        int boxWidth;
        float longest;
        int expected;
    };

    // The result is the larger of the box width less 2 and the item width rounded up, and it never
    // goes below zero. A box of width 1 would give -1 but yields 0. With 98.01 the item rounds up
    // to 99 and beats 98, so its text is not cut off by a fraction of a pixel.
    const Case cases[] =
    {
        { 100, 140.0f, 140 },  // the longest item wins
        { 100, 60.0f,  98 },   // else the box less 2
        { 100, 98.0f,  98 },
        { 100, 98.01f, 99 },   // rounded up
        { 100, 0.0f,   98 },   // no items
        { 0,   0.0f,   0 },
        { 1,   0.0f,   0 },
    };

    for (const auto& c : cases)
        EXPECT_EQ (OxLookAndFeel::ComboPopupMinimumWidth (c.boxWidth, c.longest), c.expected)
            << c.boxWidth << " / " << c.longest;
}

TEST_F (LookAndFeelTest, ComboPopupOptionsMeasureTheItemWithMostCharacters)
{
    juce::ComboBox box;
    box.setBounds (10, 20, 100, 24);
    box.addItem ("ab", 1);
    box.addItem ("WWWW", 2);   // first of the two longest: measured
    box.addItem ("iiii", 3);
    box.addItem ("MMM", 4);    // wider, but shorter in characters

    // The choice counts characters and not pixels, and a tie keeps the earlier item: "WWWW" and
    // "iiii" both have four, so the first one stays. "MMM" has three and is out, whatever its
    // drawn width.
    EXPECT_EQ (OxLookAndFeel::LongestItemText (box), "WWWW");

    // The two heights drive both sides of the maximum. The box is 100 wide and so contributes 98
    // each time, while the measured text grows with the label's font.
    for (const auto fontHeight : { 8.0f, 60.0f })
    {
        juce::Label label;
        label.setFont (juce::Font (fontHeight));

        // Measured with the label's own font because that is the font the options call is given to
        // work with. The rounding up matches ComboPopupMinimumWidth, otherwise the two could
        // differ by one pixel.
        const auto measured = (int) std::ceil (label.getFont().getStringWidthFloat ("WWWW"));
        const auto options = laf->getOptionsForComboBoxPopupMenu (box, label);

        EXPECT_EQ (options.getMinimumWidth(), juce::jmax (98, measured)) << fontHeight;
        EXPECT_EQ (options.getTargetComponent(), &box);
        EXPECT_EQ (options.getTargetScreenArea(), box.getScreenBounds());
    }

    // The large font makes the item win, the small one the box.
    juce::Label small, large;
    small.setFont (juce::Font (8.0f));
    large.setFont (juce::Font (60.0f));
    // Fixed results for both branches, independent of the measuring code repeated in the loop
    // above: if both font heights fell on the same side of 98, the loop would still pass, but one
    // of these two would fail.
    EXPECT_EQ (laf->getOptionsForComboBoxPopupMenu (box, small).getMinimumWidth(), 98);
    EXPECT_GT (laf->getOptionsForComboBoxPopupMenu (box, large).getMinimumWidth(), 98);
}

TEST (LookAndFeelGeometry, TooltipPlacement)
{
    const juce::Rectangle<int> parent (0, 0, 1000, 800);

    struct Case
    {
        float layoutWidth, layoutHeight;
        juce::Point<int> pointer;
        juce::Rectangle<int> expected;
        const char* what;
    };

    // The size is the layout plus 14 by 6, cut to whole pixels: 100.9 + 14 gives 114. A pointer in
    // the left half opens to the right at x + 24, otherwise to the left at x - (width + 12); the
    // top half opens at y + 6, the bottom half at y - (height + 6). Pointer (900, 700) gives 900 -
    // 126 = 774 and 700 - 32 = 668. The result is then moved, and if need be shrunk, into the
    // parent, so a width of 1004 becomes 1000 at x = 0.
    const Case cases[] =
    {
        { 100.0f, 20.0f, { 100, 100 }, { 124, 106, 114, 26 },  "top left: right of and below the pointer" },
        { 100.9f, 20.9f, { 100, 100 }, { 124, 106, 114, 26 },  "sizes truncated" },
        { 100.0f, 20.0f, { 900, 700 }, { 774, 668, 114, 26 },  "bottom right: left of and above" },
        { 100.0f, 20.0f, { 900, 100 }, { 774, 106, 114, 26 },  "top right: left of and below" },
        { 100.0f, 20.0f, { 100, 700 }, { 124, 668, 114, 26 },  "bottom left: right of and above" },
        { 100.0f, 20.0f, { 500, 400 }, { 524, 406, 114, 26 },  "at the centre counts as left and top" },
        { 100.0f, 20.0f, { 950, 410 }, { 824, 378, 114, 26 },  "just past the centre" },
        { 100.0f, 20.0f, { 480, 795 }, { 504, 763, 114, 26 },  "near the bottom" },
        { 100.0f, 20.0f, { 5, 2 },     { 29, 8, 114, 26 },     "near the corner" },
        { 100.0f, 20.0f, { 960, 10 },  { 834, 16, 114, 26 },   "near the right" },
        { 100.0f, 20.0f, { 990, 400 }, { 864, 406, 114, 26 },  "kept inside" },
        { 100.0f, 20.0f, { 501, 401 }, { 375, 369, 114, 26 },  "one past the centre" },
        { 990.0f, 20.0f, { 10, 10 },   { 0, 16, 1000, 26 },    "wider than the parent: shrunk to it" },
    };

    for (const auto& c : cases)
        EXPECT_EQ (OxLookAndFeel::PlaceTooltip (c.layoutWidth, c.layoutHeight, c.pointer, parent), c.expected) << c.what;
}

TEST_F (LookAndFeelTest, TooltipNearTheBottomRightOpensUpAndLeft)
{
    const juce::Rectangle<int> screen (0, 0, 1280, 1024);
    const juce::String tip ("A tip with a few words in it");
    // The colour has no influence on the measurements. The layout is built here only to derive the
    // expected size from the same helper, since text widths depend on the fonts installed.
    const auto layout = OxLookAndFeel::LayoutTooltipText (tip, juce::Colours::black);

    const auto nearCorner = laf->getTooltipBounds (tip, { 1270, 1010 }, screen);
    EXPECT_EQ (nearCorner.getWidth(), (int) (layout.getWidth() + 14.0f));
    EXPECT_EQ (nearCorner.getHeight(), (int) (layout.getHeight() + 6.0f));
    // The tip has to stay clear of the pointer and not merely on the screen, or it would cover
    // what is being pointed at. By the placement rule its right edge is 12 pixels left of 1270 and
    // its bottom 6 pixels above 1010.
    EXPECT_LE (nearCorner.getRight(), 1270);
    EXPECT_LE (nearCorner.getBottom(), 1010);
    EXPECT_TRUE (screen.contains (nearCorner));

    const auto nearOrigin = laf->getTooltipBounds (tip, { 10, 10 }, screen);
    // Follows from the offsets for the upper left quarter: 10 + 24 = 34 and 10 + 6 = 16.
    EXPECT_EQ (nearOrigin.getPosition(), juce::Point<int> (34, 16));

    // Balanced lines never wider than 400 pixels (plus the margin).
    const auto longTip = laf->getTooltipBounds (juce::String::repeatedString ("long words ", 40), { 10, 10 }, screen);
    // 414 is the 400 pixel limit for the text plus the 14 pixels of horizontal margin. The greater
    // height below shows that the text was wrapped and not cut off at that limit.
    EXPECT_LE (longTip.getWidth(), 414);
    EXPECT_GT (longTip.getHeight(), nearOrigin.getHeight());
}

TEST (LookAndFeelGeometry, TabCorners)
{
    constexpr int w = 60, h = 20;

    struct Case
    {
        int index, numTabs;
        bool topLeftRounded, topRightRounded;
    };

    // Only the outer top corners of the whole row are rounded. The test for the first tab wins
    // over the test for the last, so with one tab, where index 0 is both, the right corner stays
    // square.
    const Case cases[] =
    {
        { 0, 1, true,  false },  // a single tab counts as the first
        { 0, 2, true,  false },
        { 1, 2, false, true },
        { 0, 4, true,  false },
        { 1, 4, false, false },  // middle tabs are square
        { 2, 4, false, false },
        { 3, 4, false, true },
    };

    for (const auto& c : cases)
    {
        const auto shape = OxLookAndFeel::TabShape (w, h, c.index, c.numTabs);
        const auto what = juce::String (c.index) + " of " + juce::String (c.numTabs);

        // Points at half coordinates are the centres of the corner pixels. A rounded corner must
        // not contain its point and a square one must, so the two flags have to differ, hence NE
        // and not EQ.
        EXPECT_NE (shape.contains (0.5f, 0.5f), c.topLeftRounded) << what;
        EXPECT_NE (shape.contains (w - 0.5f, 0.5f), c.topRightRounded) << what;

        // The bottom corners always reach the tab's edges.
        EXPECT_TRUE (shape.contains (0.5f, h - 0.5f)) << what;
        EXPECT_TRUE (shape.contains (w - 0.5f, h - 0.5f)) << what;
        EXPECT_TRUE (shape.contains (w / 2.0f, h / 2.0f)) << what;
    }
}

TEST_F (LookAndFeelTest, TabBarDrawsTheOuterTopCornersRounded)
{
    juce::TabbedButtonBar bar (juce::TabbedButtonBar::TabsAtTop);
    // A component only refers to its look and feel, so the bar must be gone before the fixture
    // deletes the instance. As a local of the test body it is.
    bar.setLookAndFeel (laf);
    // The tab's own colour is transparent, so whatever is seen in the images comes from the look
    // and feel and not from this argument. The first tab added becomes the current one, which
    // makes "One" the front tab.
    bar.addTab ("One", juce::Colours::transparentBlack, -1);
    bar.addTab ("Two", juce::Colours::transparentBlack, -1);
    bar.setBounds (0, 0, 200, 24);

    auto render = [] (juce::Component& c)
    {
        // juce::Image is a counted handle to shared pixels. The copy that is returned refers to
        // the same pixels the Graphics object draws on, although that object is only destroyed on
        // the way out.
        auto image = canvasFor (c.getWidth(), c.getHeight());
        juce::Graphics g (image);
        c.paintEntireComponent (g, true);
        return image;
    };

    auto* first = bar.getTabButton (0);
    auto* second = bar.getTabButton (1);
    ASSERT_NE (first, nullptr);
    ASSERT_NE (second, nullptr);
    // The tabs get their width from the bar's layout. Without a reasonable width the corner and
    // centre pixels sampled below would fall together and prove nothing.
    ASSERT_GT (first->getWidth(), 10);

    const auto a = render (*first);
    const auto b = render (*second);

    EXPECT_EQ (a.getPixelAt (0, 0).getAlpha(), 0);                 // rounded away
    EXPECT_GT (a.getPixelAt (a.getWidth() - 1, 0).getAlpha(), 200); // square
    EXPECT_GT (b.getPixelAt (0, 0).getAlpha(), 200);
    EXPECT_EQ (b.getPixelAt (b.getWidth() - 1, 0).getAlpha(), 0);

    // The front tab is filled with the pushed colour, the other with the normal one.
    EXPECT_EQ (argbAt (a, a.getWidth() / 2, 2), 0xff896aa8u);
    EXPECT_EQ (argbAt (b, b.getWidth() / 2, 2), 0xff7a7a7au);
}

//==============================================================================
TEST_F (LookAndFeelTest, LabelOutlineIsAsThickAsTheTopBorder)
{
    struct Case
    {
        int top;
        int outlinedColumns;  // columns from the left edge in the outline colour
    };

    // The thickness of the outline on all sides is taken from the top border alone. The left
    // border is 0 in every case, yet a top border of 5 gives five red columns on the left.
    const Case cases[] = { { 0, 0 }, { 1, 1 }, { 2, 2 }, { 5, 5 } };

    for (const auto& c : cases)
    {
        juce::Label label;
        label.setBounds (0, 0, 40, 20);
        label.setBorderSize ({ c.top, 0, 0, 0 });
        label.setColour (juce::Label::backgroundColourId, juce::Colours::transparentBlack);
        label.setColour (juce::Label::outlineColourId, juce::Colours::red);

        auto image = canvasFor (40, 20);
        {
            // The extra block ends the Graphics object before any pixel is read. The same pattern
            // is used in the tests that follow.
            juce::Graphics g (image);
            laf->drawLabel (g, label);
        }

        // Row 10 is the middle of a label 20 high, so even the strips of 5 pixels along the top
        // and bottom stay away from it. The label has no text and a transparent background, which
        // leaves the side outline as the only thing that can colour these columns.
        for (int x = 0; x < 8; ++x)
            EXPECT_EQ (argbAt (image, x, 10), x < c.outlinedColumns ? 0xffff0000u : 0u)
                << "top border " << c.top << ", column " << x;
    }
}

TEST_F (LookAndFeelTest, DisabledLabelHalvesTheOutlineAlpha)
{
    juce::Component parent;
    juce::Label label;
    parent.addAndMakeVisible (label);
    label.setBounds (0, 0, 40, 20);
    label.setBorderSize ({ 2, 0, 0, 0 });
    label.setColour (juce::Label::backgroundColourId, juce::Colours::transparentBlack);
    label.setColour (juce::Label::outlineColourId, juce::Colours::red);
    // The parent is disabled and the label is not. Component::isEnabled also asks the parents, so
    // the label counts as disabled, and drawing must use that result and not just the label's own
    // flag.
    parent.setEnabled (false);

    auto image = canvasFor (40, 20);
    {
        juce::Graphics g (image);
        laf->drawLabel (g, label);
    }

    // Half of 255 is 127.5, so the tolerance of one accepts rounding either way.
    EXPECT_NEAR (image.getPixelAt (0, 10).getAlpha(), 128, 1);
}

//==============================================================================
TEST_F (LookAndFeelTest, ButtonBackgroundColours)
{
    struct Case
    {
        const char* style;
        bool toggled, over, down;
        const char* backButtonColor;
        juce::uint32 centre;
        const char* what;
    };

    // For a plain button the toggle state swaps the meaning of a press: off and down shows pushed,
    // on and down shows normal. Hover and pushed have the same value in the named map, so these
    // rows prove that the fill left the normal colour, not which of the two names was used. The
    // round style takes its resting fill from "backButtonColor", hex text with the alpha first,
    // and has no separate hover colour.
    const Case cases[] =
    {
        { "",      false, false, false, nullptr,    0xff7a7a7a, "at rest: normal" },
        { "",      false, true,  false, nullptr,    0xff896aa8, "over: hover" },
        { "",      false, true,  true,  nullptr,    0xff896aa8, "down: pushed" },
        { "",      true,  false, false, nullptr,    0xff896aa8, "toggled at rest: pushed" },
        { "",      true,  true,  false, nullptr,    0xff896aa8, "toggled over: pushed" },
        { "",      true,  true,  true,  nullptr,    0xff7a7a7a, "toggled and down: normal" },
        { "round", false, false, false, "ff112233", 0xff112233, "round at rest: its own colour" },
        { "round", false, false, false, nullptr,    0x00000000, "round without a colour: transparent" },
        { "round", false, false, false, "",         0x00000000, "round with an empty colour: transparent" },
        { "round", true,  false, false, "ff112233", 0xff112233, "round ignores the toggle state" },
        { "round", false, true,  false, "ff112233", 0xff896aa8, "round over: pushed" },
        { "round", false, false, true,  "ff112233", 0xff896aa8, "round down: pushed" },
    };

    for (const auto& c : cases)
    {
        juce::TextButton button ("b");
        button.setBounds (0, 0, 40, 20);
        button.getProperties().set ("style", c.style);
        button.setToggleState (c.toggled, juce::dontSendNotification);

        // A null entry leaves the property unset, which is a different input from setting it to an
        // empty text. Both must come out as transparent for the round style.
        if (c.backButtonColor != nullptr)
            button.getProperties().set ("backButtonColor", c.backButtonColor);

        auto image = canvasFor (40, 20);
        {
            juce::Graphics g (image);
            // Green is passed as the background colour and appears in none of the expected values:
            // the fill is chosen by style and state, not by this argument.
            laf->drawButtonBackground (g, button, juce::Colours::green, c.over, c.down);
        }

        // The centre of a 40 x 20 button is clear of the outline and the corners. This operation
        // draws no text either, so the pixel is the plain fill.
        EXPECT_EQ (argbAt (image, 20, 10), c.centre) << c.what;
    }
}

TEST_F (LookAndFeelTest, ButtonOutlines)
{
    struct Case
    {
        bool over, down;
        juce::uint32 edge;
        const char* what;
    };

    // Without keyboard focus.
    const Case cases[] =
    {
        { false, false, 0xff555555, "at rest" },
        { true,  false, 0xff000000, "over" },
        { false, true,  0xff000000, "down" },
    };

    for (const auto& c : cases)
    {
        // The button is never put on a desktop and so cannot hold keyboard focus, which selects
        // the unfocused outline colours.
        juce::TextButton button;
        button.setBounds (0, 0, 40, 20);

        auto image = canvasFor (40, 20);
        {
            juce::Graphics g (image);
            laf->drawButtonBackground (g, button, {}, c.over, c.down);
        }

        EXPECT_EQ (argbAt (image, 0, 10), c.edge) << c.what;
        EXPECT_EQ (argbAt (image, 39, 10), c.edge) << c.what;
        // Columns 0 and 39 carry the outline and column 1 does not, so the outline is exactly one
        // pixel thick.
        EXPECT_NE (argbAt (image, 1, 10), c.edge) << c.what;
    }
}

TEST_F (LookAndFeelTest, RoundButtonWithoutCurveSizeUsesCornerOne)
{
    // A void var means the property is left off altogether. That makes it possible to compare a
    // missing curve size with one that is present but zero.
    auto render = [this] (const juce::var& curve)
    {
        juce::TextButton button;
        button.setBounds (0, 0, 40, 20);
        button.getProperties().set ("style", "round");
        button.getProperties().set ("backButtonColor", "ffffffff");

        if (! curve.isVoid())
            button.getProperties().set ("curveSize", curve);

        auto image = canvasFor (40, 20);
        juce::Graphics g (image);
        laf->drawButtonBackground (g, button, {}, false, false);
        return image;
    };

    const auto missing = render ({});
    const auto zero = render (0);
    const auto one = render (1);
    const auto eight = render (8);

    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 40; ++x)
        {
            // A missing size and a size of 0 must both draw exactly like size 1, down to the
            // blended pixels at the corners. ASSERT stops at the first difference, which avoids up
            // to 800 messages for one fault.
            ASSERT_EQ (argbAt (missing, x, y), argbAt (one, x, y)) << x << ", " << y;
            ASSERT_EQ (argbAt (zero, x, y), argbAt (one, x, y)) << x << ", " << y;
        }

    // A larger corner leaves the corner pixel of the rectangle uncovered.
    EXPECT_GT (one.getPixelAt (1, 1).getAlpha(), eight.getPixelAt (1, 1).getAlpha());
}

TEST_F (LookAndFeelTest, ButtonTextColours)
{
    struct Case
    {
        const char* style;
        bool enabled, over, down;
        const char* textColor;
        juce::uint32 expected;
        const char* what;
    };

    // "textColor" wins over everything, including the grey of a disabled button, as long as it is
    // not empty. The round style starts from white at rest and joins the plain style's colour once
    // the pointer is over it.
    const Case cases[] =
    {
        { "",      true,  false, false, nullptr,    0xff010101, "plain at rest" },
        { "",      true,  true,  true,  nullptr,    0xff010101, "plain down" },
        { "round", true,  false, false, nullptr,    0xffffffff, "round at rest: white" },
        { "round", true,  true,  false, nullptr,    0xff010101, "round over" },
        { "round", false, false, false, nullptr,    0xff808080, "round disabled" },
        { "",      true,  false, false, "ff00ff00", 0xff00ff00, "textColor replaces" },
        { "round", false, false, false, "ff00ff00", 0xff00ff00, "textColor replaces the disabled colour" },
        { "",      true,  false, false, "",         0xff010101, "empty textColor is ignored" },
    };

    for (const auto& c : cases)
    {
        // Wide letters in a large bold font give strokes thick enough to cover whole pixels. The
        // edges of glyphs are blended and have a lower alpha, so only pixels with alpha 255 can be
        // compared exactly.
        juce::TextButton button ("WWWWWWWW");
        button.setBounds (0, 0, 120, 30);
        button.getProperties().set ("style", c.style);
        button.setEnabled (c.enabled);

        if (c.textColor != nullptr)
            button.getProperties().set ("textColor", c.textColor);

        auto image = canvasFor (120, 30);
        {
            juce::Graphics g (image);
            g.setFont (juce::Font (24.0f, juce::Font::bold));
            laf->drawButtonText (g, button, c.over, c.down);
        }

        // Every fully covered pixel of the text has the text colour.
        int covered = 0;

        for (int y = 0; y < 30; ++y)
            for (int x = 0; x < 120; ++x)
                if (image.getPixelAt (x, y).getAlpha() == 255)
                {
                    ++covered;
                    ASSERT_EQ (argbAt (image, x, y), c.expected) << c.what;
                }

        // Without this count the loop would also pass for a button that drew no text at all.
        EXPECT_GT (covered, 0) << c.what;
    }
}

TEST_F (LookAndFeelTest, RadioTickBoxArt)
{
    auto render = [this] (bool ticked, bool enabled, bool over, bool down)
    {
        juce::ToggleButton toggle;
        // Any number other than 0 puts the toggle into a radio group, which is what selects the
        // radio pictures.
        toggle.setRadioGroupId (7);
        toggle.setEnabled (enabled);

        auto image = canvasFor (30, 30);
        juce::Graphics g (image);
        // The sizes are rounded and not truncated: 15.2 goes down to 15 and 14.7 up to 15. The
        // enabled argument is always true here, so the disabled picture can only be chosen from
        // the component's own enabled state, set through setEnabled above.
        laf->drawTickBox (g, toggle, 0.4f, 0.4f, 15.2f, 14.7f, ticked, true, over, down);
        return image;
    };

    auto same = [] (const juce::Image& a, const juce::Image& b)
    {
        // Both images must have the same size, which holds because every render here uses a 30 x
        // 30 canvas.
        for (int y = 0; y < a.getHeight(); ++y)
            for (int x = 0; x < a.getWidth(); ++x)
                if (a.getPixelAt (x, y) != b.getPixelAt (x, y))
                    return false;
        return true;
    };

    const auto onNormal = render (true, true, false, false);

    // The ticked set has no hover or pushed picture: the normal one shows.
    EXPECT_TRUE (same (render (true, true, true, false), onNormal));
    EXPECT_TRUE (same (render (true, true, true, true), onNormal));
    EXPECT_FALSE (same (render (true, false, false, false), onNormal));

    // Unticked: the pushed picture is the ticked one; hover has its own ring.
    EXPECT_TRUE (same (render (false, true, true, true), onNormal));
    EXPECT_FALSE (same (render (false, true, true, false), render (false, true, false, false)));

    // The yellow disc at the centre of the rounded rectangle (0, 0, 15, 15).
    EXPECT_EQ (argbAt (onNormal, 3, 7), 0xfffbe400u);
    // Column 20 is outside the 15 pixel rectangle, so the picture was scaled to the given bounds
    // and did not spill over the canvas.
    EXPECT_EQ (onNormal.getPixelAt (20, 7).getAlpha(), 0);
    EXPECT_EQ (argbAt (render (true, false, false, false), 3, 7), 0xff9e8f20u);
    EXPECT_EQ (argbAt (render (false, true, false, false), 7, 7), 0xff060606u);

    // Outside a radio group JUCE draws the box.
    EXPECT_FALSE (laf->HasArtState (OxLookAndFeel::Art::radioOn, OxLookAndFeel::artHover));
    // The query agrees with the pictures compared above: the ticked set lacks a hover state and
    // falls back to its normal one, while the unticked set has its own.
    EXPECT_TRUE (laf->HasArtState (OxLookAndFeel::Art::radioOff, OxLookAndFeel::artHover));
}

TEST_F (LookAndFeelTest, CheckboxSliderToggle)
{
    auto render = [this] (bool on, bool over)
    {
        juce::ToggleButton toggle ("text that is not drawn");
        toggle.setBounds (0, 0, 31, 17);
        // This property alone switches the toggle to the slider pictures. It has no radio group
        // and its text must not appear, so any letter drawn would disturb the pixels sampled
        // below.
        toggle.getProperties().set ("style", "custom_checkbox_slider");
        toggle.setToggleState (on, juce::dontSendNotification);

        auto image = canvasFor (31, 17);
        juce::Graphics g (image);
        laf->drawToggleButton (g, toggle, over, false);
        return image;
    };

    // Knob disc right when on, left when off; the outer pill turns pink on hover.
    EXPECT_EQ (argbAt (render (true, false), 22, 8), 0xffdcdcdcu);
    EXPECT_EQ (argbAt (render (true, false), 8, 8), 0xffc747b2u);
    EXPECT_EQ (argbAt (render (false, false), 8, 8), 0xff79797au);
    EXPECT_EQ (argbAt (render (false, false), 22, 8), 0xff24192fu);
    EXPECT_EQ (argbAt (render (false, false), 15, 0), 0xff373737u);
    EXPECT_EQ (argbAt (render (false, true), 15, 0), 0xffffd2feu);
}

TEST_F (LookAndFeelTest, ComboBoxArtAndDisabledShade)
{
    const auto art = laf->GetArtSize (OxLookAndFeel::Art::dropDownArrow);
    EXPECT_EQ (art, juce::Rectangle<int> (0, 0, 29, 29));
    // The arrow area is 23 wide against the right edge, as high as the picture, and centred
    // vertically. In a 120 x 40 box x is 120 - 23 = 97 and y is (40 - 29) / 2 = 5.5, rounded to 6.
    // A box only 21 high gives -4: the picture then sticks out equally above and below and is
    // cropped, not squeezed.
    EXPECT_EQ (OxLookAndFeel::ComboArrowBounds (120, 40, art), juce::Rectangle<int> (97, 6, 23, 29));
    EXPECT_EQ (OxLookAndFeel::ComboArrowBounds (23, 21, art), juce::Rectangle<int> (0, -4, 23, 29));

    auto render = [this] (bool down, bool enabled, int width)
    {
        juce::ComboBox box;
        box.setBounds (0, 0, width, 40);
        box.setEnabled (enabled);

        auto image = canvasFor (width, 40);
        juce::Graphics g (image);
        // The button area passed in is (0, 0, 10, 10), yet the samples below find the arrow at the
        // right edge. Its place comes from ComboArrowBounds and the size of the box, not from
        // these four numbers.
        laf->drawComboBox (g, width, 40, down, 0, 0, 10, 10, box);
        return image;
    };

    const auto normal = render (false, true, 120);
    EXPECT_EQ (argbAt (normal, 10, 20), 0xffa6a6a6u);  // body
    EXPECT_EQ (argbAt (normal, 99, 8), 0xff7a7a7au);   // arrow square
    EXPECT_EQ (argbAt (normal, 108, 24), 0xff010101u); // chevron

    EXPECT_EQ (argbAt (render (true, true, 120), 99, 8), 0xfff9e800u); // pushed: yellow

    const auto disabled = render (false, false, 120);
    // Disabling lays a translucent dark grey over the finished box. Its alpha of 0x66 is 40
    // percent, so grey 166 under grey 60 becomes about 0.6 * 166 + 0.4 * 60 = 124. The expected
    // value is computed with JUCE's own blending to get the same rounding.
    EXPECT_EQ (argbAt (disabled, 10, 20), juce::Colour (0xffa6a6a6).overlaidWith (juce::Colour (0x663c3c3c)).getARGB());

    // 23 pixels or less: only the arrow shows.
    const auto narrow = render (false, true, 23);
    for (int x = 0; x < 23; ++x)
        EXPECT_NE (argbAt (narrow, x, 8), 0xffa6a6a6u) << x;
}

TEST_F (LookAndFeelTest, ProgressBarAndResizerBar)
{
    struct Case
    {
        double progress;
        int filledUpTo;  // foreground columns
    };

    // The counts fit progress times 99, one less than the width, cut to a whole number: 0.5 gives
    // 49.5 and so 49, and 1.0 gives 99. A progress of 2.0 goes past the image and fills all 100
    // columns, while -1.0 fills none. The sampled columns sit directly on both sides of these
    // edges.
    const Case cases[] = { { -1.0, 0 }, { 0.0, 0 }, { 0.5, 49 }, { 1.0, 99 }, { 2.0, 100 } };

    for (const auto& c : cases)
    {
        double value = 0.0;
        juce::ProgressBar bar (value);
        auto image = canvasFor (100, 10);
        {
            juce::Graphics g (image);
            laf->drawProgressBar (g, bar, 100, 10, c.progress, {});
        }

        for (const int x : { 0, 48, 49, 98, 99 })
            EXPECT_EQ (argbAt (image, x, 5), x < c.filledUpTo ? 0xff896aa8u : 0xffd3d3d3u) << c.progress << " at " << x;
    }

    // The text is an opaque grey of "text-color-val"; black when missing.
    for (const auto& [level, expected] : { std::pair<int, juce::uint32> { -1, 0xff000000 }, { 200, 0xffc8c8c8 } })
    {
        double value = 0.0;
        juce::ProgressBar bar (value);

        // A negative level stands for a property that is not set. The level is used for red, green
        // and blue alike: 200 is 0xc8, giving 0xffc8c8c8.
        if (level >= 0)
            bar.getProperties().set ("text-color-val", level);

        auto image = canvasFor (200, 40);
        {
            juce::Graphics g (image);
            g.setFont (juce::Font (30.0f, juce::Font::bold));
            // A progress of -1.0 keeps the bar empty, so the text is drawn on one even background.
            // That background is 0xd3 grey and cannot be mistaken for either expected text colour.
            laf->drawProgressBar (g, bar, 200, 40, -1.0, "WWW");
        }

        int textPixels = 0;
        for (int y = 0; y < 40; ++y)
            for (int x = 0; x < 200; ++x)
                if (argbAt (image, x, y) == expected)
                    ++textPixels;

        EXPECT_GT (textPixels, 10) << level;
    }

    for (const auto& [over, dragging] : { std::pair<bool, bool> { false, false }, { true, false }, { false, true } })
    {
        auto image = canvasFor (8, 8);
        {
            juce::Graphics g (image);
            laf->drawStretchableLayoutResizerBar (g, 8, 8, true, over, dragging);
        }

        // At rest the resizer bar paints nothing and lets whatever is behind it show through.
        // Hovering and dragging look the same.
        EXPECT_EQ (argbAt (image, 4, 4), over || dragging ? 0xff896aa8u : 0u);
    }
}

TEST_F (LookAndFeelTest, TitleBarOfAnInactiveWindow)
{
    // The last argument keeps the window off the desktop, so it can never be the active one. The
    // assertion makes sure of that, because the colour checked below is the one for inactive
    // windows.
    juce::DocumentWindow window ("Halden", juce::Colours::black, juce::DocumentWindow::closeButton, false);
    ASSERT_FALSE (window.isActiveWindow());

    auto image = canvasFor (200, 26);
    {
        juce::Graphics g (image);
        laf->drawDocumentWindowTitleBar (window, g, 200, 26, 10, 150, nullptr, true);
    }

    // Two opposite corners are enough to show that the fill covers the whole area. The value is
    // the one stored under the "inactive title bar" id in the colour table.
    EXPECT_EQ (argbAt (image, 0, 0), 0xff56566bu);
    EXPECT_EQ (argbAt (image, 199, 25), 0xff56566bu);
}

//==============================================================================
// Every drawing operation, at sizes down to nothing, paints without failing.
TEST_F (LookAndFeelTest, EveryDrawingOperationCopesWithAnySize)
{
    // The sizes include each dimension at zero on its own and both together, sizes smaller than
    // the margins and pictures, and 23, the width at which a combo box shows only its arrow.
    const juce::Point<int> sizes[] = { { 0, 0 }, { 1, 1 }, { 0, 17 }, { 17, 0 }, { 7, 5 }, { 23, 23 }, { 120, 40 } };

    for (const auto size : sizes)
    {
        const auto w = size.x, h = size.y;
        auto image = canvasFor (w, h);
        // One Graphics object serves all operations for a size, so the results paint over each
        // other. No pixel is checked here; the test passes if every call returns.
        juce::Graphics g (image);

        for (const bool over : { false, true })
            for (const bool down : { false, true })
            {
                juce::TextButton button ("Button text");
                button.setSize (w, h);
                laf->drawButtonBackground (g, button, juce::Colours::red, over, down);
                laf->drawButtonText (g, button, over, down);

                // Deliberately awkward properties: a corner size of 30 is more than half of the
                // shorter side at every size in the list, and the two colour texts are not valid
                // hex. Properties are untyped values, so drawing has to cope with whatever they
                // hold.
                button.getProperties().set ("style", "round");
                button.getProperties().set ("curveSize", 30);
                button.getProperties().set ("backButtonColor", "not hex");
                button.getProperties().set ("textColor", "zz");
                laf->drawButtonBackground (g, button, juce::Colours::red, over, down);
                laf->drawButtonText (g, button, over, down);

                juce::ToggleButton toggle ("Toggle");
                toggle.setSize (w, h);
                // The same toggle goes through three drawing paths in turn: the ordinary box, the
                // radio pictures once it has a group, and the slider pictures once it has the
                // style. The order matters, as each step adds to the state left by the one before.
                laf->drawToggleButton (g, toggle, over, down);
                toggle.setRadioGroupId (3);
                laf->drawToggleButton (g, toggle, over, down);
                laf->drawTickBox (g, toggle, 0.0f, 0.0f, (float) w, (float) h, true, true, over, down);
                toggle.getProperties().set ("style", "custom_checkbox_slider");
                laf->drawToggleButton (g, toggle, over, down);

                juce::ComboBox box;
                box.setSize (w, h);
                laf->drawComboBox (g, w, h, down, 0, 0, w, h, box);

                // Three tabs are the fewest that give a first, a middle and a last one, and with
                // them all three outlines. The tabs are owned by the bar, and each is sized
                // directly because the bar itself has no bounds here.
                juce::TabbedButtonBar bar (juce::TabbedButtonBar::TabsAtTop);
                bar.addTab ("One", juce::Colours::grey, -1);
                bar.addTab ("Two", juce::Colours::grey, -1);
                bar.addTab ("Three", juce::Colours::grey, -1);
                for (int i = 0; i < bar.getNumTabs(); ++i)
                {
                    auto* tab = bar.getTabButton (i);
                    tab->setSize (w, h);
                    laf->drawTabButton (*tab, g, over, down);
                }

                laf->drawStretchableLayoutResizerBar (g, w, h, true, over, down);
            }

        juce::Label label ("l", "Some label text that is long enough to wrap");
        label.setSize (w, h);
        laf->drawLabel (g, label);
        // The label runs through its text modes: single line, several lines, several lines with a
        // limit of zero, and then single line again with a font height of zero. JUCE raises that
        // height to a tiny positive one, so any line count derived from it becomes very large.
        label.getProperties().set ("multiLine", "on");
        laf->drawLabel (g, label);
        label.getProperties().set ("maxLines", 0);
        laf->drawLabel (g, label);
        label.setFont (juce::Font (0.0f));
        label.getProperties().remove ("multiLine");
        laf->drawLabel (g, label);

        for (const double progress : { -1.0, 0.0, 0.3, 1.0, 5.0 })
        {
            double value = 0.0;
            juce::ProgressBar bar (value);
            // 999 does not fit in an eight bit colour channel, and the progress values lie below,
            // inside and beyond the range of 0 to 1. Both must be accepted without a failure.
            bar.getProperties().set ("text-color-val", 999);
            laf->drawProgressBar (g, bar, w, h, progress, "50%");
        }

        laf->drawTooltip (g, "A tooltip", w, h);
        // An empty tip still has to be laid out and drawn, even though there is no line of text to
        // measure.
        laf->drawTooltip (g, {}, w, h);

        juce::DocumentWindow window ("Window", juce::Colours::black, 0, false);
        laf->drawDocumentWindowTitleBar (window, g, w, h, 0, w, nullptr, false);
        laf->drawDocumentWindowTitleBar (window, g, w, h, 0, w, nullptr, true);

        // The state numbers start below zero, and some pictures lack a state, as the radio test
        // shows. DrawArt therefore has to accept a state without a picture of its own, together
        // with an empty target rectangle.
        for (const auto art : { OxLookAndFeel::Art::dropDownArrow, OxLookAndFeel::Art::radioOn, OxLookAndFeel::Art::radioOff,
                                OxLookAndFeel::Art::checkboxSliderOn, OxLookAndFeel::Art::checkboxSliderOff })
            for (int state = -1; state <= 4; ++state)
                laf->DrawArt (g, art, state, { 0, 0, w, h });
    }

    // Only makes it explicit that getting this far is the result; the calls above have no
    // expectations of their own.
    SUCCEED();
}

// A label that lays its lines out with its own spacing.
class SpacedLabel : public juce::Label,
                    public OxLookAndFeel::LineSpacedLabel
{
public:
    // drawLabel is handed a plain juce::Label, so it must find this second interface on the object
    // by itself. Labels that do not implement it are drawn with the usual spacing.
    float GetLineSpacing() const override { return spacing; }
    float spacing = 0.0f;
};

TEST_F (LookAndFeelTest, MultiLineLabelUsesTheLabelsLineSpacing)
{
    auto render = [this] (float spacing)
    {
        SpacedLabel label;
        label.spacing = spacing;
        label.setText ("one two three four five six", juce::dontSendNotification);
        label.setFont (juce::Font (16.0f));
        label.setJustificationType (juce::Justification::topLeft);
        label.setBorderSize ({});
        // The narrow width forces the text to wrap, and the height of 200 leaves room for the
        // widely spaced lines. With no border and top left justification the first line starts at
        // the top, so only the spacing can move the last one.
        label.setBounds (0, 0, 60, 200);
        label.getProperties().set ("multiLine", "on");

        auto image = canvasFor (60, 200);
        juce::Graphics g (image);
        laf->drawLabel (g, label);
        return image;
    };

    auto lowestInkRow = [] (const juce::Image& image)
    {
        // Starts at the last row and works upwards, so the first row with any ink is the lowest.
        // An empty image gives -1, which the assertion below would catch.
        for (int y = image.getHeight(); --y >= 0;)
            for (int x = 0; x < image.getWidth(); ++x)
                if (image.getPixelAt (x, y).getAlpha() > 0)
                    return y;
        return -1;
    };

    const auto tight = lowestInkRow (render (0.0f));
    const auto spaced = lowestInkRow (render (20.0f));

    ASSERT_GT (tight, 20);  // more than one line either way
    // Strictly more than 20 means that the spacing was added more than once, between several
    // lines. If it was added only once in total, the last line would move by just 20 and the test
    // would fail.
    EXPECT_GT (spaced, tight + 20);
}

//==============================================================================
TEST_F (LookAndFeelTest, FontNamesThisSystemLacksMapToInstalledFamilies)
{
    // The installed families differ between machines, so the expected values are worked out from
    // this list. Without Liberation Sans the main substitution cannot happen and the test is
    // skipped, not failed.
    const auto installed = juce::Font::findAllTypefaceNames();

    if (! installed.contains ("Liberation Sans"))
        GTEST_SKIP() << "fonts-liberation is not installed";

    if (! installed.contains ("Arial"))
    {
        EXPECT_EQ (laf->GetSystemFamilyFor ("Arial"), "Liberation Sans");
    }

    // JUCE's default sans-serif name is a placeholder and not a family. It resolves to Arial if
    // that is installed and to Liberation Sans otherwise, while the monospaced placeholder two
    // lines below passes through unchanged.
    EXPECT_EQ (laf->GetSystemFamilyFor (juce::Font::getDefaultSansSerifFontName()),
               installed.contains ("Arial") ? "Arial" : "Liberation Sans");
    EXPECT_EQ (laf->GetSystemFamilyFor ("Liberation Serif"), "Liberation Serif");
    EXPECT_EQ (laf->GetSystemFamilyFor (juce::Font::getDefaultMonospacedFontName()), juce::Font::getDefaultMonospacedFontName());

    if (! installed.contains ("Trebuchet MS"))
    {
        EXPECT_EQ (laf->GetSystemFamilyFor ("Trebuchet"), juce::Font::getDefaultSansSerifFontName());
        EXPECT_EQ (laf->GetSystemFamilyFor ("Trebuchet MS"), juce::Font::getDefaultSansSerifFontName());
    }

    // An unknown family yields JUCE's placeholder name and not a concrete family, so the final
    // choice is left to JUCE. Only the typeface lookup below turns it into a real face.
    EXPECT_EQ (laf->GetSystemFamilyFor ("No Such Family 1234"), juce::Font::getDefaultSansSerifFontName());

    // Fonts in those names get a real typeface of the installed family, in
    // every style (JUCE alone would make an empty face and borrow glyphs).
    const auto defaultSans = juce::Font::getDefaultTypefaceForFont (juce::Font (juce::Font::getDefaultSansSerifFontName(), 20.0f, 0));

    for (const auto* name : { "Arial", "Trebuchet MS", "No Such Family 1234" })
        for (const int style : { (int) juce::Font::plain, (int) juce::Font::bold, juce::Font::bold | juce::Font::italic })
        {
            // Every name is tried in plain, bold and bold italic, since a substitute family has to
            // deliver the requested style as well and not just its regular face.
            const juce::Font font (name, 20.0f, style);
            const auto typeface = laf->getTypefaceForFont (font);
            const auto what = juce::String (name) + " style " + juce::String (style);

            ASSERT_NE (typeface, nullptr) << what;

            if (installed.contains (name))
                EXPECT_EQ (typeface->getName(), name) << what;
            else if (juce::String (name) == "Arial")
                EXPECT_EQ (typeface->getName(), "Liberation Sans") << what;
            else
                EXPECT_EQ (typeface->getName(), defaultSans->getName()) << what;

            EXPECT_EQ (typeface->getStyle(), font.getTypefaceStyle()) << what;
            EXPECT_GT (font.getStringWidthFloat ("Halden"), 10.0f) << what;
        }
}

TEST_F (LookAndFeelTest, EmbeddedFontStaysDrawnAfterItsStyleChanges)
{
    // This is a family the system also has installed. That makes the last part of the test
    // possible, where an embedded and a system face carry the same name but are different objects.
    const juce::File fontFile ("/usr/share/fonts/truetype/dejavu/DejaVuSerif.ttf");

    if (! fontFile.existsAsFile())
        GTEST_SKIP() << "no font file to embed";

    // A module's font resource: a tree holding the font file's bytes and name.
    juce::MemoryBlock fontBytes;
    ASSERT_TRUE (fontFile.loadFileAsData (fontBytes));

    // The data is nested: the font's bytes and file name form one tree, which is written to a
    // stream, and those bytes become the "data" property of a resource in the outer tree.
    // ImportResources gets the outer tree and has to unpack the inner one.
    juce::ValueTree font ("font");
    font.setProperty ("extra font.windowsBuffer", fontBytes, nullptr);
    font.setProperty ("extra font.fileName", "EmbeddedSerif.ttf", nullptr);
    juce::MemoryOutputStream fontTree;
    font.writeToStream (fontTree);

    juce::ValueTree resource ("resource");
    resource.setProperty ("id", juce::Uuid().toString(), nullptr);
    resource.setProperty ("type", 6, nullptr);
    resource.setProperty ("data", fontTree.getMemoryBlock(), nullptr);
    juce::ValueTree resources ("resources");
    resources.appendChild (resource, nullptr);

    // The reference has to be taken before the store is used. It is paired with ReleaseReference
    // below, which as the last release destroys the store.
    ResourceManager::AddReference();
    ResourceManager::GetInstance()->ImportResources (resources);
    // The lookup key is the file name given in the tree, not the family name found inside the
    // font.
    const auto embedded = ResourceManager::GetInstance()->FindTypeface ("EmbeddedSerif.ttf");
    ASSERT_NE (embedded, nullptr);

    // JUCE forgets a typeface made from memory once the style changes and asks
    // the default look and feel for one by name: the embedded one comes back.
    juce::Font labelFont (embedded);
    labelFont.setHeight (18.0f);
    // Changing the style makes the font drop the typeface it was built from. Clearing JUCE's cache
    // as well leaves the look and feel as the only source, so the next lookup really goes through
    // it.
    labelFont.setBold (true);
    juce::Typeface::clearTypefaceCache();

    EXPECT_EQ (laf->getTypefaceForFont (labelFont).get(), embedded.get());
    // The first check calls the look and feel directly; this one goes through the font, as drawing
    // code does. It works only because the instance is also JUCE's default look and feel. The same
    // object comes back although bold was requested.
    EXPECT_EQ (labelFont.getTypefacePtr().get(), embedded.get());

    // Without the store the installed family serves again.
    ResourceManager::ReleaseReference();
    ASSERT_EQ (ResourceManager::GetInstanceWithoutCreating(), nullptr);

    const auto system = laf->getTypefaceForFont (labelFont);
    ASSERT_NE (system, nullptr);
    EXPECT_NE (system.get(), embedded.get());
    EXPECT_EQ (system->getName(), embedded->getName());
}

//==============================================================================
TEST (LookAndFeelInstance, CreatedOnceAndJuceDefaultWhileItLives)
{
    // These tests do not use the fixture, so they have to clear a left-over instance themselves
    // and delete their own at the end.
    OxLookAndFeel::DeleteInstance();
    EXPECT_EQ (OxLookAndFeel::GetInstanceWithoutCreating(), nullptr);
    // JUCE always has some default look and feel, so the question is its type and not whether it
    // is null.
    EXPECT_EQ (dynamic_cast<OxLookAndFeel*> (&juce::LookAndFeel::getDefaultLookAndFeel()), nullptr);

    auto* first = OxLookAndFeel::GetInstance();
    ASSERT_NE (first, nullptr);
    EXPECT_EQ (OxLookAndFeel::GetInstance(), first);
    EXPECT_EQ (OxLookAndFeel::GetInstanceWithoutCreating(), first);
    EXPECT_EQ (&juce::LookAndFeel::getDefaultLookAndFeel(), first);

    // Components without a look and feel of their own paint with it.
    juce::Label label;
    // The label stores no look and feel of its own and resolves the default on each call. That is
    // why the same label gets JUCE's built-in one after the deletion below, and not a dangling
    // pointer.
    EXPECT_EQ (&label.getLookAndFeel(), first);

    OxLookAndFeel::DeleteInstance();
    EXPECT_EQ (OxLookAndFeel::GetInstanceWithoutCreating(), nullptr);
    EXPECT_EQ (dynamic_cast<OxLookAndFeel*> (&juce::LookAndFeel::getDefaultLookAndFeel()), nullptr);
    EXPECT_EQ (dynamic_cast<OxLookAndFeel*> (&label.getLookAndFeel()), nullptr);

    // Deleting again is harmless; the next use creates a new one.
    OxLookAndFeel::DeleteInstance();
    ASSERT_NE (OxLookAndFeel::GetInstance(), nullptr);
    EXPECT_EQ (&juce::LookAndFeel::getDefaultLookAndFeel(), OxLookAndFeel::GetInstanceWithoutCreating());
    OxLookAndFeel::DeleteInstance();
}

TEST (LookAndFeelInstance, TheLastInstancesShutDownDeletesIt)
{
    // Declared before the processors and therefore destroyed after them.
    TempHome home;
    halden::test::resetProcessSingletons();
    OxLookAndFeel::DeleteInstance();

    auto first = halden::test::makeProcessor();
    ASSERT_NE (first, nullptr);
    // Asking without creating is essential here: GetInstance would make the object itself and hide
    // a processor that failed to do so.
    auto* laf = OxLookAndFeel::GetInstanceWithoutCreating();
    ASSERT_NE (laf, nullptr);
    EXPECT_EQ (&juce::LookAndFeel::getDefaultLookAndFeel(), laf);

    // The editor shell has it as its own look and feel, not only as the default.
    auto* shell = first->GetCore()->GetGuiManager();
    ASSERT_NE (shell, nullptr);
    {
        // While another default is in place, a shell that merely inherited the default would
        // report that one. Getting the instance instead proves that it was set on the shell
        // explicitly.
        juce::LookAndFeel_V4 other;
        juce::LookAndFeel::setDefaultLookAndFeel (&other);
        EXPECT_EQ (&shell->getLookAndFeel(), laf);
        // Must happen before the block ends, because the temporary look and feel is destroyed
        // there while JUCE would still refer to it. The later checks also expect the instance to
        // be the default again.
        juce::LookAndFeel::setDefaultLookAndFeel (laf);
    }

    auto second = halden::test::makeProcessor();
    EXPECT_EQ (OxLookAndFeel::GetInstanceWithoutCreating(), laf);
    EXPECT_EQ (&second->GetCore()->GetGuiManager()->getLookAndFeel(), laf);

    // Not the last instance: it stays.
    first.reset();
    EXPECT_EQ (OxLookAndFeel::GetInstanceWithoutCreating(), laf);
    EXPECT_EQ (&juce::LookAndFeel::getDefaultLookAndFeel(), laf);

    // The last one takes it along and JUCE's default is reset.
    second.reset();
    EXPECT_EQ (OxLookAndFeel::GetInstanceWithoutCreating(), nullptr);
    EXPECT_EQ (dynamic_cast<OxLookAndFeel*> (&juce::LookAndFeel::getDefaultLookAndFeel()), nullptr);

    // A later instance creates it again.
    auto third = halden::test::makeProcessor();
    // Only checked for being there. The earlier object is gone, so its address may or may not be
    // used again and comparing with the old pointer would say nothing.
    EXPECT_NE (OxLookAndFeel::GetInstanceWithoutCreating(), nullptr);
    third.reset();
    EXPECT_EQ (OxLookAndFeel::GetInstanceWithoutCreating(), nullptr);

    halden::test::resetProcessSingletons();
}
} // namespace
