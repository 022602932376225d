#include "core/OxUtils.h"

#include "core/formats/SafeImageReader.h"
#include "core/formats/SafeSvgReader.h"

namespace
{
juce::CriticalSection commonFolderLock;
juce::File commonFolderOverride;
} // namespace

namespace OxUtils
{
void SetCommonDocumentsFolder (const juce::File& folder)
{
    const juce::ScopedLock sl (commonFolderLock);
    commonFolderOverride = folder;
}

juce::String GetAppDataFolder (bool common, bool withMakerFolder)
{
    juce::File folder;

    if (common)
    {
        const juce::ScopedLock sl (commonFolderLock);
        folder = commonFolderOverride != juce::File() ? commonFolderOverride
                                                      : juce::File::getSpecialLocation (juce::File::commonDocumentsDirectory);
    }
    else
    {
        folder = juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory);
    }

    if (withMakerFolder)
        folder = folder.getChildFile ("Velmora");

    return folder.getFullPathName();
}
} // namespace OxUtils

//==============================================================================
namespace
{
// First character of the name Windows gives each PC/AT set-1 scan code of the
// main block on a US layout (GetKeyNameText), indexed by scan code; '\0' where
// there is no key. Letters are named in upper case, punctuation by the
// unshifted character, other keys by words ("Esc", "Backspace", "Num 7", ...).
constexpr char scanCodeNameInitials[] =
    "\0E1234567890-=BT"   // 0x00-0x0F: (none), Esc, 1-9, 0, -, =, Backspace, Tab
    "QWERTYUIOP[]ECAS"    // 0x10-0x1F: Q-P, [, ], Enter, Ctrl, A, S
    "DFGHJKL;'`S\\ZXCV"   // 0x20-0x2F: D-L, ;, ', `, Shift, \, Z-V
    "BNM,./RNASCFFFFF"    // 0x30-0x3F: B, N, M, ",", ., /, Right Shift, Num *, Alt, Space, Caps Lock, F1-F5
    "FFFFFPSNNNNNNNNN"    // 0x40-0x4F: F6-F10, Pause, Scroll Lock, Num 7, 8, 9, -, 4, 5, 6, +, 1
    "NNNNS\0\\FF";        // 0x50-0x58: Num 2, 3, 0, Del, Sys Req, (none), \ (extra key of 102-key boards), F11, F12

// The string's own terminator is not a key.
constexpr unsigned int numScanCodeNames = (unsigned int) sizeof (scanCodeNameInitials) - 1;
static_assert (numScanCodeNames == 0x59, "one entry per scan code 0x00-0x58");

#if JUCE_MAC
juce::String replaceShortcutWords (juce::String text)
{
    // Longer forms first, so "command + " does not leave a stray space behind.
    static const std::pair<const char*, juce::juce_wchar> symbols[] =
    {
        { "command + ",   0x2318 }, // place of interest sign
        { "command +",    0x2318 },
        { "[shift]+",     0x21e7 }, // upwards white arrow
        { "shift + ",     0x21e7 },
        { "shift +",      0x21e7 },
        { "alt + ",       0x2325 }, // option key
        { "alt +",        0x2325 },
        { "ctrl + ",      0x2303 }, // up arrowhead
        { "ctrl +",       0x2303 },
        { "control + ",   0x2303 },
        { "control +",    0x2303 },
        { "backspace",    0x232b }, // erase to the left
        { "delete",       0x2326 }, // erase to the right
        { "[tab]",        0x21e5 }, // rightwards arrow to bar
        { "tab",          0x21e5 },
        { "cursor left",  0x2190 },
        { "cursor right", 0x2192 },
    };

    // Each word is looked for as written; once present, every occurrence in any
    // letter case is replaced.
    for (const auto& [word, symbol] : symbols)
        if (text.contains (word))
            text = text.replace (word, juce::String::charToString (symbol), true);

    return text;
}
#endif
} // namespace

namespace OxUtils
{
void JustificationFromModuleCode (juce::Justification& justification, int code)
{
    using J = juce::Justification;
    const int horizontal = justification.getOnlyHorizontalFlags();
    const int vertical = justification.getOnlyVerticalFlags();

    switch (code)
    {
        case 0:  justification = J (J::left | vertical); break;
        case 1:  justification = J (J::right | vertical); break;
        case 2:  justification = J (J::horizontallyCentred | vertical); break;
        case 3:  justification = J (horizontal | J::top); break;
        case 4:  justification = J (horizontal | J::bottom); break;
        case 5:  justification = J (horizontal | J::verticallyCentred); break;
        case 6:  justification = J (J::horizontallyJustified | vertical); break;
        case 7:  justification = J::centred; break;
        case 8:  justification = J::centredLeft; break;
        case 9:  justification = J::centredRight; break;
        case 10: justification = J::centredTop; break;
        case 11: justification = J::centredBottom; break;
        case 12: justification = J::topLeft; break;
        case 13: justification = J::topRight; break;
        case 14: justification = J::bottomLeft; break;
        case 15: justification = J::bottomRight; break;
        default: justification = J::left; break;
    }
}

bool IsPopupClick (bool rightButtonDown, bool isTouch, float distanceFromDown, juce::RelativeTime heldFor)
{
    if (rightButtonDown)
        return true;

    // A long touch without moving stands in for the right button.
    return isTouch
        && juce::roundToInt (distanceFromDown) == 0
        && heldFor.inMilliseconds() >= 1000;
}

bool IsPopupClick (const juce::MouseEvent& e)
{
    // The press length runs from the press to this event's time, so a
    // mouseUp after a long touch qualifies.
    return IsPopupClick (e.mods.isRightButtonDown(),
                         e.source.isTouch(),
                         e.mouseDownPosition.getDistanceFrom (e.position),
                         juce::RelativeTime::milliseconds (e.getLengthOfMousePress()));
}

bool IsSvgData (const void* data, int size)
{
    if (data == nullptr || size <= 0)
        return false;

    const auto* bytes = static_cast<const juce::uint8*> (data);
    const int numToScan = juce::jmin (size, 128);

    // Each byte is one Latin-1 character (its code point is the byte value).
    juce::String text;
    text.preallocateBytes ((size_t) numToScan * 2);

    for (int i = 0; i < numToScan && bytes[i] != 0; ++i)
        text += juce::String::charToString ((juce::juce_wchar) bytes[i]);

    return text.contains ("svg");
}

bool IsSvgBlock (const juce::MemoryBlock& block)
{
    return IsSvgData (block.getData(), (int) block.getSize());
}

std::unique_ptr<juce::Drawable> LoadImageFromMemory (const void* data, int size)
{
    if (data == nullptr || size <= 0)
        return {};

    // As Drawable::createFromImageData, with readers that fail cleanly on
    // damaged bitmaps and an SVG reader that refuses hostile documents.
    auto bitmap = SafeImageReader::Decode (data, (size_t) size);

    if (bitmap.isValid())
        return std::make_unique<juce::DrawableImage> (bitmap);

    return SafeSvgReader::Parse (data, (size_t) size);
}

juce::String MacShortcutSymbols (const juce::String& text)
{
   #if JUCE_MAC
    return replaceShortcutWords (text);
   #else
    return text;
   #endif
}

juce::KeyPress KeyPressFromScanCode (unsigned int scanCode)
{
    if (scanCode >= numScanCodeNames || scanCodeNameInitials[scanCode] == '\0')
        return {};

    return juce::KeyPress ((int) (unsigned char) scanCodeNameInitials[scanCode], juce::ModifierKeys(), 0);
}

juce::String FixFontName (const juce::String& fontName)
{
    return fontName == "Trebuchet" ? juce::String ("Trebuchet MS") : fontName;
}

juce::String MakeLogText (juce::CharPointer_UTF8 text)
{
    if (text.getAddress() == nullptr)
        return {};

    // Gathered here and turned into a string once.
    juce::juce_wchar kept[maxLogTextLength + 4];
    int count = 0;

    for (auto p = text; ! p.isEmpty();)
    {
        if (count == maxLogTextLength)
        {
            for (int i = 0; i < 3; ++i)
                kept[count++] = '.';

            break;
        }

        const auto c = p.getAndAdvance();

        if (c == '\r' || c == '\n' || c == '\t' || c == 0x2028 || c == 0x2029)
            kept[count++] = ' ';
        else if (c >= 0x20 && c != 0x7f && ! (c >= 0x80 && c <= 0x9f))
            kept[count++] = c;
    }

    kept[count] = 0;
    return juce::String (juce::CharPointer_UTF32 (kept));
}

juce::String MakeLogText (const juce::String& text)
{
    return MakeLogText (text.toUTF8());
}

//==============================================================================
bool IsShownInWindow (const juce::Component& component) noexcept
{
    for (auto* c = &component; c != nullptr; c = c->getParentComponent())
    {
        if (! c->isVisible())
            return false;

        if (c->getParentComponent() == nullptr)
            return c->isOnDesktop();
    }

    return false;
}
} // namespace OxUtils
