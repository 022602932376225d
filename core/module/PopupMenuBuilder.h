#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <vector>

/** Builds the module's popup menu (host entry 229) from a list of item texts.

    Text i (0-based) gets the result id i + 1. Codes inside a text:
    - "{sep}" as the whole text: a separator in the root menu;
    - "{skip}" as the whole text: nothing (the index is still used up);
    - "{ticked}" anywhere: the item is ticked (so is the item at the ticked
      index); "{disabled}" anywhere: the item is disabled. Every occurrence is
      removed from the text; the codes are case-sensitive;
    - "{{Name}}": the rest of the text goes into the submenu Name (made on first
      use, reused by later texts; text before "{{" is dropped). Paths nest:
      "{{A}}{{B}}x". A ticked item ticks every submenu on its path. What is
      left after the path may be "{sep}", a separator inside that submenu.
    A "{{" without a later "}}" is not a path: the text is shown as it stands.

    The texts are parsed once, into a tree that outlives the caller's texts;
    CreateMenu then turns the tree into JUCE menus. Any thread may build and
    parse; the JUCE menus are for the message thread.
*/
class PopupMenuBuilder
{
public:
    /** Any thread: parses the texts. A tickedIndex outside the texts ticks nothing. */
    PopupMenuBuilder (const juce::StringArray& texts, int tickedIndex);

    /** Any thread: the JUCE menu of the whole tree, each submenu built before it
        is added to its parent (as an enabled submenu with its tick). */
    juce::PopupMenu CreateMenu() const;

    /** Any thread: the 0-based index of the text a chosen result id stands for;
        -1 for 0 (the menu was dismissed) or an id no text has. */
    int IndexForResult (int resultId) const noexcept;

private:
    struct Record
    {
        enum class Kind { item, separator, submenu };

        Kind kind = Kind::item;
        juce::String text;  // the item's text or the submenu's name
        int resultId = 0;
        bool enabled = true;
        bool ticked = false;
        std::vector<Record> children;  // a submenu's own list
    };

    void addText (const juce::String& text, int index, int tickedIndex);
    static void addSeparator (Record& menu);
    static Record& findOrAddSubmenu (Record& menu, const juce::String& name);
    static juce::PopupMenu createMenu (const Record& menu);

    Record root;
    int numTexts = 0;
};
