#pragma once

#include "DemoPanelOnScreen.h"
#include "editor/OxToolbar.h"
#include "editor/ToolbarItems.h"

#include <gtest/gtest.h>

namespace halden::test
{
/** The toolbar's preset items, the browser and the save window of a started
    standalone, used as a person uses them (pointer and keys from xdotool).
    Message thread. */
class PresetBrowserOnScreen
{
public:
    explicit PresetBrowserOnScreen (DemoPanelProgram& p) : program (p) {}

    /** A rectangle of the editor (at zoom 1) on the screen. */
    juce::Rectangle<int> Scaled (juce::Rectangle<int> r) const
    {
        const auto scale = program.panel.scale;
        const auto origin = program.panel.editorTopLeft;
        return { origin.x + juce::roundToInt (r.getX() * scale), origin.y + juce::roundToInt (r.getY() * scale),
                 juce::roundToInt (r.getWidth() * scale), juce::roundToInt (r.getHeight() * scale) };
    }

    // The preset display follows the new and save items (70 + 64 px); the
    // browser drops down below it over the panel.
    juce::Rectangle<int> Display() const     { return Scaled (ToolbarPresetDisplay::TextArea().translated (70 + 64, 0)); }
    juce::Rectangle<int> FirstRow() const    { return Scaled ({ 70 + 64 + 160 + 10, OxToolbar::height + 2, 200, 20 }); }
    juce::Rectangle<int> SaveItem() const    { return Scaled ({ 70, 0, 64, OxToolbar::height }).reduced (8); }
    juce::Rectangle<int> SaveWindow() const  { return Scaled ({ 115, OxToolbar::height + 40, 425, 341 }).reduced (20); }
    juce::Rectangle<int> BrowserArea() const { return Scaled ({ 70 + 64 + 20, OxToolbar::height + 20, 400, 200 }); }

    /** The area's picture once it differs from before and holds still; empty after the time-out. */
    X11Capture SettledChange (juce::Rectangle<int> area, const X11Capture& before) const
    {
        return WaitForSteadyPicture (program.x11, area, [&] (const X11Capture& c) { return c != before; },
                                     DemoPanelProgram::pictureTimeoutMs);
    }

    /** Opens the browser from the preset display and types the search into
        its search box, which has the keyboard. */
    ::testing::AssertionResult OpenAndSearch (const juce::String& search) const
    {
        program.pointer.MoveTo (program.away);
        const auto closed = Capture (program.x11, BrowserArea());

        if (! program.pointer.Click (Display().getCentre()))
            return ::testing::AssertionFailure() << "no click on the preset display";

        program.pointer.MoveTo (program.away);
        const auto opened = SettledChange (BrowserArea(), closed);

        if (opened.IsEmpty())
            return ::testing::AssertionFailure() << "the browser did not open";

        if (! program.pointer.Type (search) || SettledChange (BrowserArea(), opened).IsEmpty())
            return ::testing::AssertionFailure() << "the search changed nothing";

        return ::testing::AssertionSuccess();
    }

    /** The toolbar's Save item opens the save window with the current
        preset's fields, its name selected: the name typed replaces it and
        Return saves. */
    ::testing::AssertionResult SaveAs (const juce::String& name) const
    {
        program.pointer.MoveTo (program.away);
        const auto withoutWindow = Capture (program.x11, SaveWindow());

        if (! program.pointer.Click (SaveItem().getCentre()))
            return ::testing::AssertionFailure() << "no click on the save item";

        program.pointer.MoveTo (program.away);

        if (SettledChange (SaveWindow(), withoutWindow).IsEmpty())
            return ::testing::AssertionFailure() << "the save window did not open";

        juce::Thread::sleep (1500); // the name field takes the keyboard just after the window shows

        if (! program.pointer.Type (name) || ! program.pointer.Type ({}, { "Return" }))
            return ::testing::AssertionFailure() << "typing the name failed";

        return ::testing::AssertionSuccess();
    }

private:
    DemoPanelProgram& program;
};
} // namespace halden::test
