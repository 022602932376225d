/*
 * Pins down the behaviour of the OxUtils helpers: justification codes, popup clicks, SVG detection
 * and image loading, shortcut and key texts, font names, log texts and component visibility. Most
 * tests walk a table or list of inputs and compare each result with an expected value written out
 * by hand, so a changed rule shows up as a failing row. Three small builders supply input that is
 * awkward to write inline: mouse events with a chosen hold time, byte blocks with "svg" at a
 * chosen offset, and PNG data encoded in memory. The tests share no state and can run in any
 * order. Expectations on boundaries come in pairs, one value on each side, and such pairs should
 * be changed together.
 */
#include "core/OxUtils.h"

#include <gtest/gtest.h>

#include <cstring>
#include <limits>

namespace
{
using J = juce::Justification;

//==============================================================================
struct JustificationCase
{
    // Raw flag bits rather than a J object, so a row can start from 0, where neither a horizontal
    // nor a vertical part is set.
    int start;
    int code;
    // Compared with getFlags() as a whole, so a stray leftover bit fails the row. Some rows give
    // the sum as a number: 36 is horizontallyCentred (4) plus verticallyCentred (32), and 9 is
    // left (1) plus top (8).
    int expected;
};

TEST (OxUtilsTest, JustificationFromModuleCode)
{
    // A code that sets one part must clear the old bits of that part first. With code 1,
    // horizontallyJustified | bottom is 64 + 16 = 80; the 64 goes, right (2) comes in, and the
    // result is 18, bottomRight. Starting from 0, the part that is not addressed stays empty: code
    // 0 gives plain left (1), with no vertical flag added.
    const JustificationCase cases[] =
    {
        // 0-2 and 6 set the horizontal part and keep the vertical one.
        { J::centredRight,                           0, J::centredLeft },
        { J::topRight,                               0, J::topLeft },
        { 0,                                         0, J::left },
        { J::topLeft,                                1, J::topRight },
        { J::horizontallyJustified | J::bottom,      1, J::bottomRight },
        { J::bottomLeft,                             2, J::centredBottom },
        { J::centredLeft,                            6, J::horizontallyJustified | J::verticallyCentred },
        { J::centredTop,                             6, J::horizontallyJustified | J::top },
        // 3-5 set the vertical part and keep the horizontal one, justified included.
        { J::centred,                                3, J::centredTop },
        { J::horizontallyJustified | J::verticallyCentred, 3, J::horizontallyJustified | J::top },
        { 0,                                         3, J::top },
        { J::centredLeft,                            4, J::bottomLeft },
        { J::topRight,                               5, J::centredRight },
        { J::horizontallyJustified | J::top,         5, J::horizontallyJustified | J::verticallyCentred },
        // 7-15 replace everything.
        { J::horizontallyJustified | J::bottom,      7, 36 },
        { J::topRight,                               8, 33 },
        { J::topLeft,                                9, 34 },
        { J::bottomRight,                           10, 12 },
        { J::topLeft,                               11, 20 },
        { J::bottomRight,                           12, 9 },
        { J::bottomLeft,                            13, 10 },
        { J::topRight,                              14, 17 },
        { J::topLeft,                               15, 18 },
        // Anything else is plain left, the vertical part cleared.
        { J::bottomRight,                           16, J::left },
        { J::centred,                               99, J::left },
        { J::topRight,                              -1, J::left },
        { J::centredRight,     std::numeric_limits<int>::min(), J::left },
    };

    for (const auto& c : cases)
    {
        // The call below changes its argument in place, so every row needs a fresh object; a
        // shared one would carry the flags of the previous row along.
        J justification (c.start);
        OxUtils::JustificationFromModuleCode (justification, c.code);
        EXPECT_EQ (justification.getFlags(), c.expected) << "start " << c.start << ", code " << c.code;
    }
}

//==============================================================================
struct PopupCase
{
    bool rightButton;
    bool touch;
    // In pixels and fractional. The decision is made on the rounded value, so 0.4 still counts as
    // not moved while 1.0 does not.
    float distance;
    int heldMs;
    bool expected;
};

TEST (OxUtilsTest, PopupClickDecision)
{
    // The right button decides alone, whatever the distance or time. Otherwise a touch is required
    // that stayed in place for at least 1000 ms: 999 fails, 1000 passes, and no longer hold makes
    // up for a movement of one pixel.
    const PopupCase cases[] =
    {
        { true,  false, 0.0f,  0,      true },  // right click
        { true,  false, 40.0f, 0,      true },  // right drag
        { true,  true,  3.0f,  10,     true },
        { false, false, 0.0f,  5000,   false }, // a long left press is not a popup click
        { false, true,  0.0f,  0,      false }, // a tap
        { false, true,  0.0f,  900,    false },
        { false, true,  0.0f,  999,    false },
        { false, true,  0.0f,  1000,   true },
        { false, true,  0.0f,  60000,  true },
        { false, true,  0.4f,  1000,   true },  // rounds to 0 pixels
        { false, true,  1.0f,  1000,   false }, // moved 1 pixel
        { false, true,  1.0f,  600000, false },
    };

    for (const auto& c : cases)
        EXPECT_EQ (OxUtils::IsPopupClick (c.rightButton, c.touch, c.distance, juce::RelativeTime::milliseconds (c.heldMs)), c.expected)
            << "right " << c.rightButton << ", touch " << c.touch << ", distance " << c.distance << ", held " << c.heldMs;
}

// Builds an event whose hold time and drag distance are free to choose, without waiting or real
// input. The event keeps a pointer to comp, so the component has to outlive it.
juce::MouseEvent makeMouseEvent (juce::Component& comp, juce::ModifierKeys mods,
                                 juce::Point<float> downPos, juce::Point<float> pos, int heldMs)
{
    // Taken once and used for both times below, so the difference between them is exactly heldMs.
    const juce::Time downTime (juce::Time::getCurrentTime());

    // The event time is the press time plus heldMs, from which JUCE derives the length of the
    // press; the drag distance follows from downPos and pos. The last two arguments are the click
    // count and the "was dragged" flag, which stays false even when the positions differ.
    return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), pos, mods,
                             juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation,
                             juce::MouseInputSource::defaultRotation, juce::MouseInputSource::defaultTiltX,
                             juce::MouseInputSource::defaultTiltY, &comp, &comp,
                             downTime + juce::RelativeTime::milliseconds (heldMs), downPos, downTime, 1, false);
}

TEST (OxUtilsTest, PopupClickFromMouseEvents)
{
    juce::Component comp;
    const juce::ModifierKeys right (juce::ModifierKeys::rightButtonModifier);
    const juce::ModifierKeys left (juce::ModifierKeys::leftButtonModifier);

    EXPECT_TRUE (OxUtils::IsPopupClick (makeMouseEvent (comp, right, { 5, 5 }, { 5, 5 }, 0)));
    // From (5, 5) to (50, 9) is about 45 pixels, so this is a clear drag, and the right button
    // still makes it a popup click.
    EXPECT_TRUE (OxUtils::IsPopupClick (makeMouseEvent (comp, right, { 5, 5 }, { 50, 9 }, 200)));

    // The mouse is not a touch source: holding the left button still is a click.
    EXPECT_FALSE (OxUtils::IsPopupClick (makeMouseEvent (comp, left, { 5, 5 }, { 5, 5 }, 2000)));
    // No button at all, held just as long and just as still: time alone is not enough.
    EXPECT_FALSE (OxUtils::IsPopupClick (makeMouseEvent (comp, {}, { 5, 5 }, { 5, 5 }, 2000)));
}

//==============================================================================
juce::MemoryBlock bytesWithSvgAt (int offset, size_t totalSize, char filler = 'x')
{
    // The filler overwrites the whole block first, so "svg" occurs exactly once. A filler without
    // zero bytes matters too, because a zero would end the scan before the marker. copyFrom clips
    // at the end of the block, so offset + 3 must not exceed totalSize or the marker is cut.
    juce::MemoryBlock block (totalSize);
    block.fillWith ((juce::uint8) filler);
    block.copyFrom ("svg", offset, 3);
    return block;
}

// Encodes a single-coloured image to PNG bytes, so no image file is needed on disk.
juce::MemoryBlock makePng (int width, int height, juce::Colour colour)
{
    juce::Image image (juce::Image::ARGB, width, height, true);
    image.clear (image.getBounds(), colour);

    juce::MemoryOutputStream out;
    juce::PNGImageFormat png;
    // EXPECT rather than ASSERT, because a fatal gtest assertion returns without a value and
    // cannot be used in a function that returns one.
    EXPECT_TRUE (png.writeImageToStream (image, out));
    return out.getMemoryBlock();
}

TEST (OxUtilsTest, SvgSniffing)
{
    const juce::String xml ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                            "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"10\" height=\"10\"/>");
    EXPECT_TRUE (OxUtils::IsSvgData (xml.toRawUTF8(), (int) xml.getNumBytesAsUTF8()));

    // Only the first 128 bytes count: "svg" ending at byte 127 is found, one
    // byte later it is cut off.
    EXPECT_TRUE (OxUtils::IsSvgBlock (bytesWithSvgAt (0, 300)));
    EXPECT_TRUE (OxUtils::IsSvgBlock (bytesWithSvgAt (125, 300)));
    // Offset 125 puts the marker on bytes 125 to 127, the last ones inside the limit. Offset 126
    // moves the "g" to byte 128, just outside.
    EXPECT_FALSE (OxUtils::IsSvgBlock (bytesWithSvgAt (126, 300)));
    EXPECT_FALSE (OxUtils::IsSvgBlock (bytesWithSvgAt (200, 300)));

    // The limit counts bytes, not the characters they become: bytes of 128 and
    // above turn into two-byte sequences in the text but still count once.
    EXPECT_TRUE (OxUtils::IsSvgBlock (bytesWithSvgAt (125, 300, (char) 0xe9)));
    // With 125 filler bytes in front, the text form is already 250 bytes long before "svg" begins.
    // A limit applied to that text would miss the marker in the line above; this line checks that
    // the limit has not become wider either.
    EXPECT_FALSE (OxUtils::IsSvgBlock (bytesWithSvgAt (126, 300, (char) 0xe9)));

    // And the size given.
    const auto block = bytesWithSvgAt (10, 20);
    // The marker sits on bytes 10 to 12, so a size of 13 just includes the "g" and 12 cuts it off,
    // although the block itself goes on.
    EXPECT_TRUE (OxUtils::IsSvgData (block.getData(), 13));
    EXPECT_FALSE (OxUtils::IsSvgData (block.getData(), 12));

    // Case-sensitive.
    EXPECT_FALSE (OxUtils::IsSvgData ("<SVG width=\"1\"/>", 16));
    EXPECT_FALSE (OxUtils::IsSvgData ("<Svg width=\"1\"/>", 16));

    // A zero byte ends the scan.
    EXPECT_FALSE (OxUtils::IsSvgData ("ab\0<svg/>", 9));
    // Same length as the text above with a blank in place of the zero byte, which shows that the
    // zero byte alone makes the difference.
    EXPECT_TRUE (OxUtils::IsSvgData ("ab <svg/>", 9));

    // A null pointer, a zero or negative size and an empty block are valid calls that answer
    // false.
    EXPECT_FALSE (OxUtils::IsSvgData (nullptr, 100));
    EXPECT_FALSE (OxUtils::IsSvgData ("svg", 0));
    EXPECT_FALSE (OxUtils::IsSvgData ("svg", -3));
    EXPECT_FALSE (OxUtils::IsSvgBlock ({}));

    const unsigned char pngHeader[] = { 0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n', 0, 0, 0, 13, 'I', 'H', 'D', 'R' };
    EXPECT_FALSE (OxUtils::IsSvgData (pngHeader, (int) sizeof (pngHeader)));
    EXPECT_FALSE (OxUtils::IsSvgBlock (makePng (8, 8, juce::Colours::red)));
}

//==============================================================================
TEST (OxUtilsTest, LoadImageFromMemory)
{
    const juce::String svg ("<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"10\" height=\"20\">"
                            "<rect x=\"0\" y=\"0\" width=\"10\" height=\"20\" fill=\"#ff0000\"/></svg>");
    auto fromSvg = OxUtils::LoadImageFromMemory (svg.toRawUTF8(), (int) svg.getNumBytesAsUTF8());
    // ASSERT stops the test here, since the lines below dereference the pointer.
    ASSERT_NE (fromSvg, nullptr);
    EXPECT_EQ (fromSvg->getDrawableBounds().getWidth(), 10.0f);
    EXPECT_EQ (fromSvg->getDrawableBounds().getHeight(), 20.0f);

    const auto png = makePng (4, 3, juce::Colours::blue);
    auto fromPng = OxUtils::LoadImageFromMemory (png.getData(), (int) png.getSize());
    ASSERT_NE (fromPng, nullptr);
    // Raster data has to arrive as a DrawableImage; the cast gives access to the decoded pixels.
    // fromPng keeps ownership, so this pointer must not be deleted.
    auto* drawableImage = dynamic_cast<juce::DrawableImage*> (fromPng.get());
    ASSERT_NE (drawableImage, nullptr);
    const auto image = drawableImage->getImage();
    EXPECT_EQ (image.getWidth(), 4);
    EXPECT_EQ (image.getHeight(), 3);
    // Blue is opaque, so the colour survives premultiplied alpha and the PNG round trip exactly.
    EXPECT_EQ (image.getPixelAt (2, 1), juce::Colours::blue);

    const char garbage[] = "\x01\x02\x03 not an image at all \xff\xfe";
    EXPECT_EQ (OxUtils::LoadImageFromMemory (garbage, (int) sizeof (garbage)), nullptr);
    // 20 bytes hold the 8-byte PNG signature, the length and name of the header chunk and the
    // width, but not the height. The data is recognisable as PNG and must still give null rather
    // than a partial image.
    EXPECT_EQ (OxUtils::LoadImageFromMemory (png.getData(), 20), nullptr); // cut off
    EXPECT_EQ (OxUtils::LoadImageFromMemory (nullptr, 100), nullptr);
    EXPECT_EQ (OxUtils::LoadImageFromMemory (png.getData(), 0), nullptr);
}

// Covers a group that uses itself and a pair of groups that use each other, so checking only for a
// direct self-reference would not be enough. The second document also uses plain href instead of
// xlink:href.
TEST (OxUtilsTest, LoadImageFromMemoryRefusesSelfReferencingSvg)
{
    // JUCE's SVG parser would follow these <use> links until the stack runs out.
    const char* const documents[] =
    {
        "<svg xmlns=\"http://www.w3.org/2000/svg\" xmlns:xlink=\"http://www.w3.org/1999/xlink\">"
        "<g id=\"loop\"><use xlink:href=\"#loop\"/></g></svg>",

        "<svg xmlns=\"http://www.w3.org/2000/svg\">"
        "<g id=\"a\"><use href=\"#b\"/></g><g id=\"b\"><use href=\"#a\"/></g></svg>",
    };

    for (const auto* document : documents)
    {
        SCOPED_TRACE (document);
        EXPECT_EQ (OxUtils::LoadImageFromMemory (document, (int) std::strlen (document)), nullptr);
    }
}

//==============================================================================
TEST (OxUtilsTest, MacShortcutSymbols)
{
   #if JUCE_MAC
    // The blanks around a plus disappear together with it, also when uneven as in "ctrl +alt",
    // while other blanks stay, as between "[tab]" and "cursor left". "Delete" alone stays as it is
    // because the lower-case word does not occur in it.
    const std::pair<const char*, const char*> cases[] =
    {
        { "command + Z",           "\xe2\x8c\x98Z" },
        { "command + shift + Z",   "\xe2\x8c\x98\xe2\x87\xa7Z" },
        { "ctrl +alt + backspace", "\xe2\x8c\x83\xe2\x8c\xa5\xe2\x8c\xab" },
        // Found as written, then replaced in any letter case.
        { "delete or Delete",      "\xe2\x8c\xa6 or \xe2\x8c\xa6" },
        { "Delete",                "Delete" },
        { "[tab] cursor left",     "\xe2\x87\xa5 \xe2\x86\x90" },
    };

    for (const auto& [text, expected] : cases)
        EXPECT_EQ (OxUtils::MacShortcutSymbols (text), juce::String::fromUTF8 (expected)) << text;
   #else
    // On other platforms the text comes back unchanged, the empty one included.
    for (const char* text : { "command + Z", "shift + ctrl + alt + X", "backspace", "delete", "[tab]", "cursor left", "" })
        EXPECT_EQ (OxUtils::MacShortcutSymbols (text), juce::String (text));
   #endif
}

//==============================================================================
TEST (OxUtilsTest, KeyPressFromScanCode)
{
    // The two rows the computer keyboard plays: from A and from Q on a US layout.
    juce::String homeRow, upperRow;

    // Eleven consecutive codes per row, 30 to 40 here and 16 to 26 below. Joining the key codes
    // into one string checks the order as well as the letters.
    for (unsigned int code = 30; code <= 40; ++code)
        homeRow << juce::String::charToString ((juce::juce_wchar) OxUtils::KeyPressFromScanCode (code).getKeyCode());

    for (unsigned int code = 16; code <= 26; ++code)
        upperRow << juce::String::charToString ((juce::juce_wchar) OxUtils::KeyPressFromScanCode (code).getKeyCode());

    EXPECT_EQ (homeRow, "ASDFGHJKL;'");
    EXPECT_EQ (upperRow, "QWERTYUIOP[");

    // Named keys give the first letter of their name.
    const std::pair<unsigned int, int> named[] =
    {
        { 0x01, 'E' }, { 0x02, '1' }, { 0x0b, '0' }, { 0x0e, 'B' }, { 0x0f, 'T' }, { 0x1c, 'E' },
        { 0x2b, '\\' }, { 0x2c, 'Z' }, { 0x35, '/' }, { 0x39, 'S' }, { 0x3b, 'F' }, { 0x47, 'N' },
        { 0x58, 'F' },
    };

    // Key codes are not unique: 0x01 and 0x1c both give 'E', 0x3b and 0x58 both 'F'. The result
    // therefore cannot be mapped back to a scan code. Modifiers and text character stay empty.
    for (const auto& [code, expected] : named)
    {
        const auto key = OxUtils::KeyPressFromScanCode (code);
        EXPECT_EQ (key.getKeyCode(), expected) << code;
        EXPECT_EQ (key.getModifiers(), juce::ModifierKeys()) << code;
        EXPECT_EQ (key.getTextCharacter(), 0) << code;
    }

    // Codes without a key, including very large ones, give an invalid KeyPress with key code 0.
    // 0x55 lies below the known code 0x58, so the valid codes are not one unbroken range.
    for (unsigned int code : { 0x00u, 0x55u, 0x59u, 0x100u, 0xffffffffu })
    {
        EXPECT_FALSE (OxUtils::KeyPressFromScanCode (code).isValid()) << code;
        EXPECT_EQ (OxUtils::KeyPressFromScanCode (code).getKeyCode(), 0) << code;
    }
}

//==============================================================================
TEST (OxUtilsTest, FixFontName)
{
    EXPECT_EQ (OxUtils::FixFontName ("Trebuchet"), "Trebuchet MS");

    // Only the exact spelling is replaced. Other letter case or a trailing blank passes through,
    // and a name that already ends in "MS" is not extended again.
    for (const char* name : { "Trebuchet MS", "trebuchet", "TREBUCHET", "Trebuchet ", "Arial", "" })
        EXPECT_EQ (OxUtils::FixFontName (name), juce::String (name));
}

//==============================================================================
TEST (OxUtilsTest, MakeLogTextGivesOneCleanLineOfBoundedLength)
{
    struct Case
    {
        const char* name;
        const char* text;
        const char* expected;
    };

    // Some literals are split, as in "\x7f" "b", because a hex escape takes in every hex digit
    // that follows and would swallow the "b". Each line break character becomes its own blank, so
    // "\r\n" gives two.
    const Case cases[] = {
        { "plain", "hello", "hello" },
        { "empty", "", "" },
        { "line breaks and tab become blanks", "a\nb\rc\td", "a b c d" },
        { "a forged stamped line stays on this line", "x\r\n12:00:00.000 forged", "x  12:00:00.000 forged" },
        { "escape sequence: the ESC goes", "\x1b[2Jred\x1b]0;title\x07", "[2Jred]0;title" },
        { "other C0 and DEL go", "a\x01\x02\x7f" "b", "ab" },
        { "C1 controls go (NEL, CSI)", "a\xc2\x85" "b\xc2\x9b" "c", "abc" },
        { "Unicode line and paragraph separators become blanks", "a\xe2\x80\xa8" "b\xe2\x80\xa9" "c", "a b c" },
        { "other text is kept", "gr\xc3\xbc\xc3\x9f \xe2\x99\xaa", "gr\xc3\xbc\xc3\x9f \xe2\x99\xaa" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto expected = juce::String::fromUTF8 (c.expected);
        // Both overloads, for a UTF-8 pointer and for a juce::String, must give the same result.
        EXPECT_EQ (OxUtils::MakeLogText (juce::CharPointer_UTF8 (c.text)), expected);
        EXPECT_EQ (OxUtils::MakeLogText (juce::String::fromUTF8 (c.text)), expected);
    }

    // Long texts are cut, so one message cannot fill the log.
    const auto limit = OxUtils::maxLogTextLength;
    // A text of exactly the limit is neither cut nor marked.
    const auto exact = juce::String::repeatedString ("x", limit);
    EXPECT_EQ (OxUtils::MakeLogText (exact), exact);

    const auto huge = juce::String::repeatedString ("y", 100000);
    const auto cut = OxUtils::MakeLogText (juce::CharPointer_UTF8 (huge.toRawUTF8()));
    // The dots come on top of the limit, so a cut text is three characters longer than
    // maxLogTextLength.
    EXPECT_EQ (cut, juce::String::repeatedString ("y", limit) + "...");
    EXPECT_EQ (OxUtils::MakeLogText (huge), cut);

    // Removed characters do not count towards the limit.
    const auto mixed = juce::String::repeatedString ("\x01z", limit);
    // The input has twice the limit in characters, but half of them are removed. What remains fits
    // exactly, so no dots are added.
    EXPECT_EQ (OxUtils::MakeLogText (mixed), juce::String::repeatedString ("z", limit));
}

TEST (OxUtils, ShownInWindowAgreesWithIsShowingForAWindowThatIsNotMinimised)
{
    // The components live on the stack and addAndMakeVisible takes no ownership. Declared in this
    // order, they are destroyed child first, then parent, then window.
    juce::Component window, parent, child;
    parent.addAndMakeVisible (child);
    window.addAndMakeVisible (parent);
    // Only the window gets a size. Parent and child stay empty, so being shown depends on
    // visibility and the window, not on having an area.
    window.setBounds (0, 0, 100, 100);

    // Not in a window yet.
    EXPECT_FALSE (OxUtils::IsShownInWindow (child));
    EXPECT_FALSE (child.isShowing());

    // Being on the desktop gives the component a native window; it must also be made visible,
    // because a new Component starts out invisible.
    window.addToDesktop (0);
    window.setVisible (true);

    // Compares all three levels with JUCE's own answer after each change; the label tells which
    // state failed. The explicit expectations on child next to some calls make sure the two do not
    // merely agree on a wrong value.
    const auto agree = [&] (const char* what)
    {
        SCOPED_TRACE (what);
        for (auto* c : { &window, &parent, &child })
            EXPECT_EQ (OxUtils::IsShownInWindow (*c), c->isShowing());
    };

    agree ("all visible");
    EXPECT_TRUE (OxUtils::IsShownInWindow (child));

    parent.setVisible (false);
    agree ("the parent hidden");
    EXPECT_FALSE (OxUtils::IsShownInWindow (child));

    parent.setVisible (true);
    child.setVisible (false);
    agree ("the child hidden");

    child.setVisible (true);
    // The child and its parent are both visible again here, so only the hidden window at the top
    // can make the answer false for them.
    window.setVisible (false);
    agree ("the window hidden");

    window.removeFromDesktop();
    EXPECT_FALSE (OxUtils::IsShownInWindow (child));
}
} // namespace
