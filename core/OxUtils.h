#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** Free helpers shared by many parts of the user interface and the core. */
namespace OxUtils
{
/** The user's application-data folder (~/.config on Linux), or the machine-wide
    common documents folder when common is set; with withMakerFolder, its child
    "Velmora". Any thread. */
juce::String GetAppDataFolder (bool common, bool withMakerFolder);

/** Points the machine-wide folder elsewhere (JUCE maps it to /opt, which
    users cannot write); an empty File restores JUCE's mapping. For tests and
    for installations that keep shared data elsewhere. */
void SetCommonDocumentsFolder (const juce::File& folder);

//==============================================================================
/** Changes a justification according to a module alignment code:
    0 left, 1 right, 2 horizontally centred, 6 horizontally justified (each
    keeping the vertical part); 3 top, 4 bottom, 5 vertically centred (each
    keeping the horizontal part); 7 centred, 8 centred left, 9 centred right,
    10 centred top, 11 centred bottom, 12 top left, 13 top right, 14 bottom left,
    15 bottom right; any other code gives plain left. Any thread. */
void JustificationFromModuleCode (juce::Justification& justification, int code);

/** True when the event should open a context menu rather than act as a click:
    the right button is down, or a touch was held still (the distance from where
    it went down rounds to 0 pixels) for at least one second, measured from the
    press to the event's own time. Message thread only. */
bool IsPopupClick (const juce::MouseEvent& e);

/** The decision behind IsPopupClick (const MouseEvent&), free of any event
    source so that it can be checked for touches on every system. Any thread. */
bool IsPopupClick (bool rightButtonDown, bool isTouch, float distanceFromDown, juce::RelativeTime heldFor);

/** True when the first bytes look like SVG: up to 128 bytes, stopping at a zero
    byte, read as Latin-1 text, contain "svg" (lower case). A null pointer or a
    size of 0 gives false. Any thread. */
bool IsSvgData (const void* data, int size);

/** IsSvgData on the block's bytes. Any thread. */
bool IsSvgBlock (const juce::MemoryBlock& block);

/** A drawable decoded from a PNG, JPEG, GIF or BMP picture (through
    SafeImageReader::Decode, reading the bytes in place) or from SVG text
    (through SafeSvgReader::Parse, which refuses documents that would crash or
    hang JUCE's SVG parser); null when the data is neither, is damaged or is
    refused. Message thread only (an SVG drawable is a tree of components). */
std::unique_ptr<juce::Drawable> LoadImageFromMemory (const void* data, int size);

/** On macOS replaces shortcut words ("command +", "shift +", "backspace", ...)
    by the key symbols; on other systems returns the text unchanged. Any thread. */
juce::String MacShortcutSymbols (const juce::String& text);

/** The key at a PC keyboard scan code of the main block (set 1, as Windows
    reports it: 16 is Q, 30 is A), as a key press whose key code is the first
    character of the key's name on a US layout ('Q', '1', ';', 'F' for F1, 'E'
    for Esc and Enter, ...), with no modifiers and no text character. Unknown
    codes give the invalid key press (key code 0). Any thread. */
juce::KeyPress KeyPressFromScanCode (unsigned int scanCode);

/** "Trebuchet" becomes "Trebuchet MS"; every other name is returned unchanged.
    Any thread. */
juce::String FixFontName (const juce::String& fontName);
//==============================================================================
/** The most characters one log line takes from a text that comes from
    outside the framework (a module's message, a command line). */
constexpr int maxLogTextLength = 1024;

/** Text from outside as one clean log line: line breaks, tabs and the Unicode
    line and paragraph separators become blanks; every other control character
    (C0, DEL, C1, so also the ESC of terminal escape sequences) is removed. The
    text cannot start lines of its own or forge a time stamp at a line's
    start. Beyond maxLogTextLength kept characters it is cut and ends in
    "..."; reading stops there, so a huge text costs no more than that. Any
    thread. */
juce::String MakeLogText (juce::CharPointer_UTF8 text);

/** MakeLogText on the string's characters. Any thread. */
juce::String MakeLogText (const juce::String& text);

//==============================================================================
/** Whether the component and all its parents are visible and it sits in a
    window: JUCE's isShowing without asking the window system whether the
    window is minimised, which on Linux is a round trip to the X server on
    every call. For the checks made before each repaint of a control that
    updates many times a second; a minimised window then still takes its
    repaints. Message thread. */
bool IsShownInWindow (const juce::Component& component) noexcept;
} // namespace OxUtils
