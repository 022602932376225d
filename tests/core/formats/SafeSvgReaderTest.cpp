// The SVG reader on text that must be refused or defused: text that is not
// valid UTF-8, XML beyond the plain subset drawings use, sizes and
// coordinates that JUCE's arithmetic cannot hold, style sheets too large for
// the elements that use them, dashes that would never end and embedded
// pictures of unreasonable size. Each table also holds ordinary documents of
// the same kind, which must still give a drawing.

#include "core/formats/SafeSvgReader.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
// Feeds SVG documents built in memory to SafeSvgReader::Parse and checks either the drawing that
// comes back or the reason logged for refusing it. Tables of Case rows go through expectCases,
// where a null `logged` asks for a drawing and any other value asks for no drawing and a log line
// holding that text. The tests on dashes, embedded pictures and path endings have loops of their
// own, because they look inside the drawing. The documents come from svg(), repeat() and `square`,
// and no row depends on another.
struct Case
{
    const char* name;
    // Held as a std::string and passed with its size, because some rows contain NUL bytes that
    // would cut a C string short.
    std::string text;
    const char* logged; // null: the document gives a drawing
};

// Runs the rows in order with non-fatal checks, so one failing row does not hide the ones after
// it.
void expectCases (const std::vector<Case>& cases)
{
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // A capture per row: with one shared by the loop, the refusal of an earlier row could
        // satisfy the check of a later one.
        halden::test::LogCapture log;
        auto drawable = SafeSvgReader::Parse (c.text.data(), c.text.size());

        if (c.logged == nullptr)
        {
            EXPECT_NE (drawable, nullptr) << log.snapshot().joinIntoString (" | ");
        }
        else
        {
            EXPECT_EQ (drawable, nullptr);
            // The prefix shows that the document was refused as a whole, and the next check shows
            // that it was refused for the expected reason. Without the second, a row could pass
            // because of an unrelated mistake in its markup.
            EXPECT_TRUE (log.contains ("SVG refused: ")) << log.snapshot().joinIntoString (" | ");
            EXPECT_TRUE (log.contains (c.logged)) << log.snapshot().joinIntoString (" | ");
        }
    }
}

// The count must not be negative, since the cast to size_t would turn it into an enormous
// reservation. Zero gives an empty string.
std::string repeat (const std::string& text, int count)
{
    std::string result;
    result.reserve (text.size() * (size_t) count);

    for (int i = 0; i < count; ++i)
        result += text;

    return result;
}

// Attributes passed by the caller replace the default view box instead of adding to it, so a row
// that gives just a width and height has no view box. The xlink namespace is declared for the rows
// whose elements use xlink:href.
std::string svg (const std::string& body, const std::string& attributes = "viewBox=\"0 0 100 100\"")
{
    return "<svg xmlns=\"http://www.w3.org/2000/svg\" xmlns:xlink=\"http://www.w3.org/1999/xlink\" " + attributes + ">"
           + body + "</svg>";
}

// A shape that draws by itself. Beside a forbidden construct it leaves that construct as the
// reason for a refusal, and in an accepted row it gives the drawing some content.
const std::string square = "<rect width=\"10\" height=\"10\"/>";

//==============================================================================
TEST (SafeSvgReader, TextThatIsNotValidUtf8IsRefused)
{
    // The ill-formed rows each break a different rule: E2 82 lacks its third byte, C0 BC spells
    // 0x3C in two bytes, ED A0 80 is D800, and F4 90 80 80 is 110000, one past the last code
    // point. The length 16 keeps the NUL inside its string: 6 for the opening tag, 3 for the
    // content, 7 for the closing tag. A literal is split before "e" because a hex escape would
    // otherwise take that letter as another digit.
    expectCases ({
        { "a character cut short at the end of path data", svg ("<path d=\"M0 0L10 10\xe2\x82\"/>"), "UTF-8" },
        { "a stray continuation byte in a size", svg ("<rect width=\"4\x80\" height=\"4\"/>"), "UTF-8" },
        { "an overlong encoding of '<'", svg ("<text>\xc0\xbc</text>"), "UTF-8" },
        { "an encoded surrogate", svg ("<text>\xed\xa0\x80</text>"), "UTF-8" },
        { "a code point beyond Unicode", svg ("<text>\xf4\x90\x80\x80</text>"), "UTF-8" },
        { "a NUL byte inside", svg (std::string ("<text>a\0b</text>", 16)), "UTF-8" },
        { "text in other scripts", svg ("<text>Gr\xc3\xbc\xc3\x9f" "e \xe2\x9c\x93 \xf0\x9f\x8e\xb9</text>" + square), nullptr },
        { "a byte order mark first", "\xef\xbb\xbf" + svg (square), nullptr },
        { "a NUL byte at the end", svg (square) + std::string (1, '\0'), nullptr },
    });
}

TEST (SafeSvgReader, OnlyPlainXmlIsAccepted)
{
    // The XML declaration is accepted in the last row although it looks like a processing
    // instruction. The second row starts with one too and is refused for what follows, so matching
    // the prefix "<?xml" alone would not be enough to tell the two apart. Rows that skip svg() do
    // so because the fault lies in the outer element or before it.
    expectCases ({
        { "a processing instruction followed by text", "<svg><?a?>x</svg>", "processing instruction" },
        { "a style sheet instruction", "<?xml version=\"1.0\"?><?xml-stylesheet href=\"a.css\"?>" + svg (square),
          "processing instruction" },
        { "an instruction inside a tag's content", svg ("<g><?php echo 1; ?></g>"), "processing instruction" },
        { "a document type declaration",
          "<!DOCTYPE svg PUBLIC \"-//W3C//DTD SVG 1.1//EN\" \"http://www.w3.org/Graphics/SVG/1.1/DTD/svg11.dtd\">" + svg (square),
          "document type" },
        { "a declaration inside the document", svg ("<!ELEMENT a ANY>" + square), "declaration" },
        { "an unknown entity", svg ("<text>&nbsp;</text>"), "unknown entity" },
        { "a reference to character 0", svg ("<text>&#0;</text>"), "character reference" },
        { "an unterminated comment", svg ("<!-- " + square), "unterminated comment" },
        { "an unquoted attribute", "<svg width=10/>", "quoted" },
        { "an unclosed element", "<svg><g>" + square, "unmatched tags" },
        { "the XML declaration, comments, CDATA and entities",
          "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<!-- made here -->\n"
          + svg ("<!-- a square -->" + square + "<text>a &amp; b &lt; &#x2713;<![CDATA[ <c> ]]></text>"),
          nullptr },
    });
}

TEST (SafeSvgReader, SizesAndCoordinatesOutOfRangeAreRefused)
{
    // The scales multiply with depth: 4 levels of 1000 make 1e12 although each factor is moderate,
    // while 3 levels of 4 make 64 and leave the square 640 units wide. Equal numbers of opening
    // and closing tags keep the XML matched.
    const auto nestedScale = [] (int depth, const std::string& scale)
    {
        return repeat ("<g transform=\"scale(" + scale + ")\">", depth) + square + repeat ("</g>", depth);
    };

    // Several rows hold numbers that are harmless until combined. 30,000 relative steps of 99,999
    // end near 3e9, past a 32-bit int, so the running position has to be followed. 1e38 fits a
    // float, but at 96 units to the inch it becomes 9.6e39, which does not. A view box of 1e-30
    // fitted to 1000 asks for a scale of 1e33. The "beyond its view box" rows are about
    // proportion: 1e8 across a box of 100 is a million boxes, and 3e5 is refused against a box of
    // 1.
    expectCases ({
        { "a huge width", svg (square, "width=\"1e30\" height=\"10\""), "out of range" },
        { "a huge view box", svg (square, "viewBox=\"0 0 1e20 1e20\""), "out of range" },
        { "a huge negative view box origin", svg (square, "viewBox=\"-3e9 -3e9 10 10\""), "out of range" },
        { "a tiny view box fitted to a large size",
          svg (square, "width=\"1000\" height=\"1000\" viewBox=\"0 0 1e-30 1e-30\" preserveAspectRatio=\"xMidYMid\""),
          "out of range" },
        { "a far path", svg ("<path d=\"M0 0L3e9 0\" stroke=\"#000\"/>"), "out of range" },
        { "a path that adds up far", svg ("<path d=\"M0 0" + repeat (" l99999 0", 30000) + "\" stroke=\"#000\"/>"),
          "out of range" },
        { "nested scales", svg (nestedScale (4, "1000")), "out of range" },
        { "a skew of 90 degrees in a scale", svg ("<g transform=\"scale(100) skewX(90)\">" + square + "</g>"), "out of range" },
        { "a size in inches beyond float", svg ("<rect width=\"1e38in\" height=\"1\"/>"), "out of range" },
        { "a huge font", svg ("<text font-size=\"1e8\">huge</text>"), "out of range" },
        { "a far use", svg ("<defs><text id=\"t\">a</text></defs><use xlink:href=\"#t\" x=\"3e9\"/>"), "out of range" },
        { "a shape a million view boxes wide", svg ("<path d=\"M0 0H1e8V1H0Z\"/>"), "beyond its view box" },
        { "a shape around a tiny view box", svg ("<path d=\"M-2e8 -2e8H2e8V2e8H-2e8Z\"/>", "viewBox=\"0 0 1 1\""), "beyond its view box" },
        { "a shape far out in a small view box", svg ("<path d=\"M0 0H3e5V1H0Z\"/>", "viewBox=\"0 0 1 1\""), "beyond its view box" },
        { "a drawing in millimetres with an export transform",
          svg ("<g transform=\"matrix(0.26458333,0,0,0.26458333,-12.5,-40.25)\"><path d=\"m 20,50 c 10,-20 40,-20 50,0 z\" "
               "style=\"fill:#336699;stroke:#000000;stroke-width:0.5\"/></g>",
               "width=\"210mm\" height=\"297mm\" viewBox=\"0 0 210 297\""),
          nullptr },
        { "a few nested moderate transforms",
          svg (nestedScale (3, "4") + "<g transform=\"rotate(45 50 50) translate(10,20) skewX(30)\">" + square + "</g>"),
          nullptr },
        { "a panel of ordinary size", svg (square, "width=\"1600\" height=\"900\" viewBox=\"0 0 1600 900\""), nullptr },
    });
}

TEST (SafeSvgReader, StyleSheetsTooLargeForTheirElementsAreRefused)
{
    std::string bigSheet = "<style>";

    // Grows by bytes, not by a fixed number of rules. At under 50 bytes a rule this gives more
    // than 20,000 classes, each with its own name.
    for (int i = 0; bigSheet.size() < 1024 * 1024; ++i)
        bigSheet += ".c" + std::to_string (i) + "{fill:#123456;stroke:#654321;opacity:0.5}\n";

    bigSheet += "</style>";
    // The paths name a class that the sheet does define. The same sheet with one such path is
    // accepted below, so the refusal concerns the sheet and the elements together and not the
    // sheet's size alone.
    const auto classedPaths = repeat ("<path class=\"c1\" d=\"M0 0L10 10\"/>", 300);

    // A sheet as drawing programs write it: a hundred classes, each of a few
    // thousand elements naming one (JUCE parses it in well under a second).
    std::string smallSheet = "<style>";
    std::string shapes;

    // Adding to 100000 keeps the colour at six digits, from 100000 to 100099, so each rule holds a
    // valid colour.
    for (int i = 0; i < 100; ++i)
        smallSheet += ".st" + std::to_string (i) + "{fill:#" + std::to_string (100000 + i) + ";stroke:#000000;stroke-width:0.5}\n";

    smallSheet += "</style>";

    // The remainder by 100 keeps each class name within st0 to st99, so the elements refer to
    // rules that exist.
    for (int i = 0; i < 2500; ++i)
        shapes += "<path class=\"st" + std::to_string (i % 100) + "\" d=\"M" + std::to_string (i % 90) + " 0l5 5l-5 5z\"/>";

    // A vector and not an array, because the last row is added in some builds and left out in
    // others.
    std::vector<Case> cases {
        { "a 1 MB sheet and 300 classed paths", svg (bigSheet + classedPaths), "style" },
        { "the same sheet with one path", svg (bigSheet + "<path class=\"c1\" d=\"M0 0L10 10\"/>"), nullptr },
    };

    // Sanitizer builds keep the checker's work bound in time, 32 times lower
    // (SvgChecker.cpp), which this sheet exceeds: it is checked in the
    // ordinary build.
#if ! (defined (__SANITIZE_ADDRESS__) || defined (__SANITIZE_THREAD__))
    cases.push_back ({ "a drawing program's sheet", svg (smallSheet + shapes), nullptr });
#else
    (void) smallSheet;
    (void) shapes;
#endif

    expectCases (cases);
}

TEST (SafeSvgReader, DashesThatWouldNeverEndAreDrawnSolid)
{
    // These documents are all accepted, so a row states the dash lengths to find in the drawing
    // instead of a log text.
    struct DashCase
    {
        const char* name;
        std::string text;
        std::vector<float> dashes; // as the drawing keeps them
    };

    // An empty list means a solid line. The refused patterns would give 5e6 / 0.01 = 5e8 dashes,
    // 10 / 1e-20 = 1e21, or 90 / 0.00002 = 4.5 million pairs. They arrive by attribute, style
    // sheet and inherited group style, and ordinary dashes must survive on these routes too. In
    // "0,4" the zero-length dash becomes 0.001 and the gap gives up the same amount, so the
    // pattern still repeats every 4 units.
    const DashCase cases[] = {
        { "a 5e6 long path in dashes of 0.01", svg ("<path d=\"M0 0H5e6\" stroke=\"#000\" stroke-dasharray=\"0.01\"/>"), {} },
        { "dashes of 1e-20", svg ("<path d=\"M0 0H10\" stroke=\"#000\" stroke-dasharray=\"1e-20\"/>"), {} },
        { "dashes from a style sheet", svg ("<style>.d{stroke-dasharray:1e-20}</style><path class=\"d\" d=\"M0 0H10\" stroke=\"#000\"/>"), {} },
        { "dashes inherited from a group",
          svg ("<g style=\"stroke-dasharray:0.00001,0.00001\"><path d=\"M0 0H90\" stroke=\"#000\"/></g>"), {} },
        { "ordinary dashes", svg ("<path d=\"M0 5H100\" stroke=\"#000\" stroke-dasharray=\"10,5\"/>"), { 10.0f, 5.0f } },
        { "ordinary dashes in a style", svg ("<path d=\"M0 5H100\" style=\"stroke:#000;stroke-dasharray:4 2 1 2\"/>"),
          { 4.0f, 2.0f, 1.0f, 2.0f } },
        { "ordinary dashes from a sheet", svg ("<style>.d{stroke-dasharray:6,3}</style><path class=\"d\" d=\"M0 5H100\" stroke=\"#000\"/>"),
          { 6.0f, 3.0f } },
        { "dots", svg ("<path d=\"M0 5H100\" stroke=\"#000\" stroke-linecap=\"round\" stroke-dasharray=\"0,4\"/>"), { 0.001f, 3.999f } },
        { "a single zero", svg ("<path d=\"M0 5H100\" stroke=\"#000\" stroke-dasharray=\"0\"/>"), {} },
        { "none", svg ("<path d=\"M0 5H100\" stroke=\"#000\" stroke-dasharray=\"none\"/>"), {} },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        auto drawable = SafeSvgReader::Parse (c.text.data(), c.text.size());
        // Fatal, unlike the checks in expectCases, because the lines below dereference the
        // drawing.
        ASSERT_NE (drawable, nullptr);

        const juce::DrawableShape* shape = nullptr;

        // The loop does not stop at a match, so the last shape among the direct children is the
        // one examined. These documents have a single path.
        for (auto* child : drawable->getChildren())
            if (auto* s = dynamic_cast<const juce::DrawableShape*> (child))
                shape = s;

        // The row that inherits its dashes has the path inside a group, one level further down.
        // The search goes into the first child and no deeper.
        if (shape == nullptr)
            if (auto* group = drawable->getNumChildComponents() > 0 ? drawable->getChildComponent (0) : nullptr)
                for (auto* child : group->getChildren())
                    if (auto* s = dynamic_cast<const juce::DrawableShape*> (child))
                        shape = s;

        ASSERT_NE (shape, nullptr);
        const auto& dashes = shape->getDashLengths();
        // The sizes must agree before the loop, which uses the index of one list to read the
        // other.
        ASSERT_EQ ((size_t) dashes.size(), c.dashes.size());

        // The tolerance of 0.0001 allows for float rounding and still tells the 0.001 dot from
        // zero.
        for (int i = 0; i < dashes.size(); ++i)
            EXPECT_NEAR (dashes[i], c.dashes[(size_t) i], 1.0e-4f) << i;

        // Dashed or solid, the line is stroked.
        EXPECT_FALSE (shape->getOutlineAsPath().isEmpty());
    }
}

TEST (SafeSvgReader, EmbeddedPicturesOfUnreasonableSizeAreDropped)
{
    // The picture is encoded to PNG in memory and placed in the document as a data link, so the
    // test needs no file on disk.
    juce::Image picture (juce::Image::RGB, 4, 4, true);
    picture.clear (picture.getBounds(), juce::Colours::green);
    juce::MemoryOutputStream png;
    ASSERT_TRUE (juce::PNGImageFormat().writeImageToStream (picture, png));
    const auto link = "data:image/png;base64," + juce::Base64::toBase64 (png.getData(), png.getDataSize());

    // The text is inserted as it stands, so an empty string leaves out width and height and the
    // picture keeps its own 4 by 4 pixels.
    const auto withImage = [&] (const std::string& size)
    {
        return svg ("<image " + size + " xlink:href=\"" + link.toStdString() + "\"/>");
    };

    struct ImageCase
    {
        const char* name;
        std::string text;
        bool keepsPicture;
    };

    // A picture of 2000 by 2000 pixels, decoded and scaled at each use.
    juce::Image large (juce::Image::RGB, 2000, 2000, true);
    juce::MemoryOutputStream largePng;
    ASSERT_TRUE (juce::PNGImageFormat().writeImageToStream (large, largePng));
    const auto largeLink = "data:image/png;base64," + juce::Base64::toBase64 (largePng.getData(), largePng.getDataSize());

    // The picture is defined once, under defs, and drawn through the references. The encoded data
    // is in the text once whatever the count, but the pixels to handle grow with it: 2 uses make 8
    // million and 20 uses make 80 million. The size of the document alone would not show this.
    const auto usedTimes = [&] (int count)
    {
        std::string uses;

        for (int i = 0; i < count; ++i)
            uses += "<use xlink:href=\"#p\" x=\"" + std::to_string (i) + "\"/>";

        return svg ("<defs><image id=\"p\" width=\"100\" height=\"100\" xlink:href=\"" + largeLink.toStdString() + "\"/></defs>" + uses);
    };

    // 100000 by 100000 is 1e10 pixels, more than a 32-bit int can count. The negative width has to
    // be caught separately, since it would pass a test for an upper limit.
    const ImageCase cases[] = {
        { "a large picture used twice", usedTimes (2), true },
        { "a large picture used 20 times", usedTimes (20), false },
        { "its own size", withImage (""), true },
        { "scaled to 40 by 30", withImage ("width=\"40\" height=\"30\""), true },
        { "scaled to 100000 by 100000", withImage ("width=\"100000\" height=\"100000\""), false },
        { "scaled to 1e30 wide", withImage ("width=\"1e30\" height=\"4\""), false },
        { "scaled to a negative size", withImage ("width=\"-50\" height=\"4\""), false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        halden::test::LogCapture log;
        auto drawable = SafeSvgReader::Parse (c.text.data(), c.text.size());

        // Stays false both when the document is refused and when it is drawn without the picture.
        // The test accepts either, and the captured log in the failure message helps to tell them
        // apart.
        bool hasPicture = false;

        if (drawable != nullptr)
            for (auto* child : drawable->getChildren())
                hasPicture = hasPicture || dynamic_cast<juce::DrawableImage*> (child) != nullptr;

        EXPECT_EQ (hasPicture, c.keepsPicture) << log.snapshot().joinIntoString (" | ");
    }
}
} // namespace

namespace
{
// Each ending is tried as the very last characters of the path data, with nothing, a blank, a tab
// or a comma after the command letter.
TEST (SafeSvgReader, PathDataEndingInACommandEndsThere)
{
    // JUCE's path reader skips one character after an "H" or "V" without a
    // number; at the end of the data that would be past it.
    for (const char* ending : { "H", "V", "h ", "v\t", "H," })
    {
        SCOPED_TRACE (ending);
        const auto text = svg (std::string ("<path d=\"M4 4 L20 4 l0 10 ") + ending + "\" stroke=\"#000\"/>");
        auto drawable = SafeSvgReader::Parse (text.data(), text.size());
        ASSERT_NE (drawable, nullptr);

        auto* path = dynamic_cast<juce::DrawablePath*> (drawable->getChildComponent (0));
        ASSERT_NE (path, nullptr);
        // The points are (4,4), (20,4) and, 10 further down, (20,14), which gives 16 by 10 from
        // (4,4). An "H" or "V" read as 0 would draw to x = 0 or y = 0 and move that corner. Exact
        // comparison works because these small whole numbers have exact float values.
        EXPECT_EQ (path->getPath().getBounds(), juce::Rectangle<float> (4.0f, 4.0f, 16.0f, 10.0f));
    }
}
} // namespace
