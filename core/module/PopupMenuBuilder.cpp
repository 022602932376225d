/*
 * Parses coded item texts into a tree of Records, then turns that tree into JUCE menus on request.
 * The constructor passes the texts in order to addText, which finds or makes the submenus on a
 * text's path and appends the entry to the innermost one. createMenu later walks the finished tree
 * recursively, and IndexForResult maps a chosen id back to its text by arithmetic alone.
 */
#include "core/module/PopupMenuBuilder.h"

namespace
{
const juce::String separatorCode ("{sep}");
const juce::String skipCode ("{skip}");
const juce::String tickedCode ("{ticked}");
const juce::String disabledCode ("{disabled}");
const juce::String pathStart ("{{");
const juce::String pathEnd ("}}");
} // namespace

PopupMenuBuilder::PopupMenuBuilder (const juce::StringArray& texts, int tickedIndex)
    : numTexts (texts.size())
{
    root.kind = Record::Kind::submenu;

    for (int i = 0; i < texts.size(); ++i)
        addText (texts[i], i, tickedIndex);
}

void PopupMenuBuilder::addText (const juce::String& original, int index, int tickedIndex)
{
    if (original == separatorCode)
    {
        addSeparator (root);
        return;
    }

    if (original == skipCode)
        return;

    auto text = original;
    // Both codes are looked up before the next line strips them from the text.
    const bool ticked = text.contains (tickedCode) || index == tickedIndex;
    const bool enabled = ! text.contains (disabledCode);
    text = text.replace (tickedCode, {}).replace (disabledCode, {});

    // Walk the submenu path, one "{{Name}}" at a time.
    std::vector<Record*> path;
    auto* menu = &root;

    for (;;)
    {
        const int start = text.indexOf (pathStart);

        if (start < 0)
            break;

        const int end = text.indexOf (start + pathStart.length(), pathEnd);

        if (end < 0)
            break;

        // For "{{A}}{{B}}x" the first pass takes "A" and leaves "{{B}}x"; the second takes "B" and
        // leaves "x".
        const auto name = text.substring (start + pathStart.length(), end);
        text = text.substring (end + pathEnd.length());
        // The pointers in path stay valid during the walk: a new submenu is appended to the
        // current menu's children, which can move its siblings but no menu already on the path.
        menu = &findOrAddSubmenu (*menu, name);
        path.push_back (menu);
    }

    // With no path, menu is still the root, so "{ticked}{sep}" also ends up here as a root
    // separator.
    if (text == separatorCode)
    {
        // A separator is never a choice, so it ticks no submenu.
        addSeparator (*menu);
        return;
    }

    if (ticked)
        for (auto* submenu : path)
            submenu->ticked = true;

    Record item;
    item.kind = Record::Kind::item;
    item.text = text;
    item.resultId = index + 1;
    item.enabled = enabled;
    item.ticked = ticked;
    menu->children.push_back (std::move (item));
}

void PopupMenuBuilder::addSeparator (Record& menu)
{
    Record separator;
    separator.kind = Record::Kind::separator;
    menu.children.push_back (std::move (separator));
}

PopupMenuBuilder::Record& PopupMenuBuilder::findOrAddSubmenu (Record& menu, const juce::String& name)
{
    // Only submenus match, so an item with the same text stays separate. The returned reference
    // lasts until the same list grows again.
    for (auto& child : menu.children)
        if (child.kind == Record::Kind::submenu && child.text == name)
            return child;

    Record submenu;
    submenu.kind = Record::Kind::submenu;
    submenu.text = name;
    menu.children.push_back (std::move (submenu));
    return menu.children.back();
}

juce::PopupMenu PopupMenuBuilder::CreateMenu() const
{
    return createMenu (root);
}

juce::PopupMenu PopupMenuBuilder::createMenu (const Record& menu)
{
    juce::PopupMenu result;

    for (const auto& child : menu.children)
    {
        switch (child.kind)
        {
            case Record::Kind::separator:
                result.addSeparator();
                break;

            case Record::Kind::submenu:
                result.addSubMenu (child.text, createMenu (child), true, nullptr, child.ticked);
                break;

            case Record::Kind::item:
                result.addItem (child.resultId, child.text, child.enabled, child.ticked);
                break;
        }
    }

    return result;
}

int PopupMenuBuilder::IndexForResult (int resultId) const noexcept
{
    // With three texts, ids 1 to 3 give 0 to 2, while 0 and 4 give -1. Skipped texts and
    // separators count in numTexts too, which keeps the indices aligned with the caller's list.
    return resultId >= 1 && resultId <= numTexts ? resultId - 1 : -1;
}
