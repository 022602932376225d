/*
 * Runs the standalone program on a private X server and JACK server, and maps panel coordinates to
 * screen pixels so that tests can click controls and compare pictures. Start checks the
 * surroundings, launches the child and then fills in window, panel and away; the mapping and the
 * pointer moves depend on these, so it has to succeed first. Waiting on the other process goes
 * through WaitUntil, and WaitForSteadyPicture builds on it by comparing successive captures.
 * Output, port listing and recordings land in the temporary home, where Describe finds the text
 * for failure messages.
 */
#include "DemoPanelOnScreen.h"

#include "editor/OxToolbar.h"
#include "support/DemoEngine.h"
#include "support/TestHelpers.h"

#include <gtest/gtest.h>

#include <cmath>
#include <csignal>
#include <cstring>
#include <optional>

namespace halden::test
{
bool InstallDemoContent (const TempHome& home)
{
    const auto config = home.getHome().getChildFile (".config");
    // An empty result compares unequal to 0, so a run without an exit code counts as a failure
    // too.
    return ChildProgram::Run ({ "/bin/bash", HALDEN_INSTALL_DEMO_CONTENT, HALDEN_BINARY_DIR, config.getFullPathName() },
                              { { "HOME", home.getHome().getFullPathName().toStdString() } }, 60000)
        == std::optional<int> (0);
}

juce::StringArray LoadedPresetFiles (const TempHome& home)
{
    const juce::String loading ("Loading preset file ");
    juce::StringArray files;

    // Only the text after the prefix is kept, and a file loaded twice is listed twice.
    for (const auto& line : logTexts (home))
        if (line.startsWith (loading))
            files.add (line.fromFirstOccurrenceOf (loading, false, false));

    return files;
}

namespace
{
// Start compares this as a prefix, so the title may go on after it, but a changed version number
// here or in the program makes the wait for the window fail.
const juce::String windowTitle ("Halden 1.0.13");
} // namespace

bool WaitUntil (const std::function<bool()>& predicate, int timeoutMs)
{
    const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) timeoutMs;

    while (! predicate())
    {
        // Asks once more at the deadline, so a condition that came true during the last sleep
        // still counts. The predicate can therefore run twice without a pause between.
        if (juce::Time::getMillisecondCounter() >= end)
            return predicate();

        juce::Thread::sleep (50);
    }

    return true;
}

const PanelLayout::Control& PanelControl (const char* name)
{
    for (const auto& control : PanelLayout::controls)
        if (std::strcmp (control.name, name) == 0)
            return control;

    // The failure is recorded without ending the test, so a valid reference still has to be
    // returned; the first control stands in.
    ADD_FAILURE() << "no control " << name << " on the panel";
    return PanelLayout::controls[0];
}

const PanelLayout::Display& PanelDisplay (const char* name)
{
    for (const auto& display : PanelLayout::displays)
        if (std::strcmp (display.name, name) == 0)
            return display;

    ADD_FAILURE() << "no display " << name << " on the panel";
    return PanelLayout::displays[0];
}

juce::Rectangle<int> PanelOnScreen::ToScreen (int x, int y, int width, int height) const
{
    // The toolbar's height is added before scaling because the zoom applies to it as well. The
    // result is rounded outwards: with scale 1.5 and the editor at x 100, a box at x 10 of width
    // 21 spans 115 to 146.5 and becomes 115 to 147.
    return juce::Rectangle<double> (x, y + OxToolbar::height, width, height)
        .transformedBy (juce::AffineTransform::scale ((float) scale))
        .translated (editorTopLeft.x, editorTopLeft.y)
        .getSmallestIntegerContainer();
}

juce::Rectangle<int> PanelOnScreen::ToScreen (const PanelLayout::Box& box) const
{
    return ToScreen (box.x, box.y, box.width, box.height);
}

juce::Rectangle<int> PanelOnScreen::Whole() const
{
    return ToScreen (0, 0, PanelLayout::width, PanelLayout::height);
}

X11Capture Capture (X11Windows& x11, juce::Rectangle<int> area)
{
    return x11.CaptureScreenArea (area.getX(), area.getY(), area.getWidth(), area.getHeight());
}

X11Capture WaitForSteadyPicture (X11Windows& x11, juce::Rectangle<int> area,
                                 const std::function<bool (const X11Capture&)>& accept,
                                 int timeoutMs, juce::Rectangle<int> moving)
{
    // The capture with the moving part blanked, for the comparison only.
    const auto withoutMoving = [&] (X11Capture picture)
    {
        // Screen coordinates become picture coordinates: with the picture at (100, 50), a moving
        // part at (130, 70) starts at (30, 20). The intersection keeps the pixel index in range,
        // and the default empty rectangle blanks nothing.
        const auto inside = moving.translated (-picture.x, -picture.y)
                                .getIntersection ({ 0, 0, picture.width, picture.height });

        for (int row = inside.getY(); row < inside.getBottom(); ++row)
            for (int column = inside.getX(); column < inside.getRight(); ++column)
                picture.pixels[(size_t) (row * picture.width + column)] = 0;

        return picture;
    };

    X11Capture previous, steady;

    WaitUntil ([&]
    {
        auto current = Capture (x11, area);

        // A failed capture leaves the previous picture in place, so the next good one is compared
        // with that.
        if (current.IsEmpty())
            return false;

        auto compared = withoutMoving (current);

        // The predicate judges the full picture, moving part included, and only once two blanked
        // copies match.
        if (compared == previous && accept (current))
            steady = std::move (current);

        previous = std::move (compared);
        return ! steady.IsEmpty();
    }, timeoutMs);

    return steady;
}

bool WritePng (const X11Capture& picture, const juce::File& file)
{
    juce::Image image (juce::Image::RGB, picture.width, picture.height, false);

    // The OR sets the alpha byte, so 0x00336699 becomes the opaque 0xff336699.
    for (int row = 0; row < picture.height; ++row)
        for (int column = 0; column < picture.width; ++column)
            image.setPixelAt (column, row, juce::Colour (0xff000000u | picture.At (column, row)));

    if (! file.getParentDirectory().createDirectory())
        return false;

    const juce::TemporaryFile temporary (file);

    {
        // The inner scope closes the stream before the temporary file replaces the target. If
        // writing fails, an existing target stays as it was.
        juce::FileOutputStream stream (temporary.getFile());
        juce::PNGImageFormat png;

        if (! stream.openedOk() || ! png.writeImageToStream (image, stream))
            return false;
    }

    return temporary.overwriteTargetFileWithTemporary();
}

juce::Point<int> AwayFrom (const X11WindowInfo& window, int screenWidth, int screenHeight)
{
    const juce::Rectangle<int> area (window.x, window.y, window.width, window.height);

    // Rectangle::contains leaves out the right and bottom edges, hence the last pixel at size - 1.
    // For a window of 800 x 600 at (0, 0) on a 1280 x 1024 screen, the first corner is inside and
    // (1279, 0) is returned.
    for (const auto corner : { juce::Point<int> (0, 0), juce::Point<int> (screenWidth - 1, 0),
                               juce::Point<int> (0, screenHeight - 1), juce::Point<int> (screenWidth - 1, screenHeight - 1) })
        if (! area.contains (corner))
            return corner;

    return { 0, 0 };
}

//==============================================================================
DemoPanelProgram::DemoPanelProgram (const TempHome& h, const juce::File& moduleFile, const juce::File& programFile)
    : home (h),
      x11 (xServer.GetDisplayName().toStdString()),
      pointer (xServer.GetDisplayName()),
      jack (h.getHome().getChildFile ("jackd-output.txt")),
      module (moduleFile != juce::File() ? moduleFile : engineVariantFile ("pulsing-note.module")),
      programToRun (programFile != juce::File() ? programFile : juce::File (HALDEN_STANDALONE_PROGRAM))
{
}

juce::String DemoPanelProgram::Start()
{
    if (! xServer.IsRunning() || ! x11.IsOpen())
        return "Xvfb did not start (install xvfb: tools/setup-debian.sh)";

    if (! pointer.IsAvailable())
        return "xdotool is missing: run tools/setup-debian.sh";

    const auto& program = programToRun;

    if (! program.existsAsFile())
        return "no program " + program.getFullPathName();

    if (! jack.IsRunning())
        return jack.GetProblem();

    if (! module.existsAsFile())
        return "no module file " + module.getFullPathName();

    installModuleFile (home, module);

    auto environment = jack.GetEnvironment();
    environment["HOME"] = home.getHome().getFullPathName().toStdString();
    environment["DISPLAY"] = xServer.GetDisplayName().toStdString();
    // By the XDG convention a set XDG_CONFIG_HOME takes precedence over .config under HOME, so a
    // value from the tester's session could lead out of the temporary home.
    environment["XDG_RUNTIME_DIR"] = std::nullopt;
    environment["XDG_CONFIG_HOME"] = std::nullopt;

    if (! child.Start ({ program.getFullPathName() }, environment, home.getHome().getChildFile ("program-output.txt")))
        return "the program did not start";

    // The program's one window, once its title is complete.
    std::optional<X11WindowInfo> found;

    WaitUntil ([&]
    {
        const auto windows = x11.WindowsOfProcess (child.GetPid());

        if (windows.size() == 1 && juce::String (windows[0].title).startsWith (windowTitle))
            found = windows[0];

        // Also stops when the child has ended, so an early exit is reported without waiting out
        // the time-out. That is why found is tested afterwards, not the result of WaitUntil.
        return found.has_value() || ! child.IsRunning();
    }, startTimeoutMs);

    if (! found.has_value())
        return "the program's window did not show";

    window = *found;

    // The editor fills the window: the toolbar, then the panel, both scaled
    // alike by the editor's zoom.
    panel.editorTopLeft = { window.x, window.y };
    panel.scale = (double) window.width / PanelLayout::width;

    // The scale comes from the width alone, so the height must confirm it within one pixel: at
    // scale 1.5, a panel and toolbar of 600 together need 899 to 901. The negated comparison
    // rejects NaN as well.
    if (! (panel.scale > 0.0) || std::abs (window.height - panel.scale * (PanelLayout::height + OxToolbar::height)) > 1.0)
        return "the window is " + juce::String (window.width) + " x " + juce::String (window.height);

    away = AwayFrom (window, x11.GetScreenWidth(), x11.GetScreenHeight());

    // The program plays into the JACK server's playback ports.
    const auto portListing = home.getHome().getChildFile ("ports.txt");

    if (! WaitUntil ([&]
        {
            auto connections = jack.ReadConnections (portListing);
            return connections["Halden:out_1"].contains ("system:playback_1")
                && connections["Halden:out_2"].contains ("system:playback_2");
        }, startTimeoutMs))
        return "the program's outputs are not connected:\n" + portListing.loadFileAsString();

    return {};
}

std::string DemoPanelProgram::Describe() const
{
    // These file names must match those given to jack in the constructor and to child.Start.
    return ("program output:\n" + home.getHome().getChildFile ("program-output.txt").loadFileAsString()
            + "\nlog:\n" + logTexts (home).joinIntoString ("\n")
            + "\nJACK server output:\n" + home.getHome().getChildFile ("jackd-output.txt").loadFileAsString()).toStdString();
}

X11Capture DemoPanelProgram::WaitForWholePanel()
{
    if (! pointer.MoveTo (away))
        return {};

    // The logo animates all the time; a capture that takes longer than one
    // of its frames (a slow build, a busy machine) would never match the last.
    return WaitForSteadyPicture (x11, panel.Whole(), [] (const X11Capture& c) { return c.CountColours (100) >= 100; },
                                 pictureTimeoutMs, panel.ToScreen (PanelDisplay ("logo").box));
}

juce::AudioBuffer<float> DemoPanelProgram::Record (int seconds, const juce::String& name) const
{
    // The name selects the file: "before" is recorded to before.wav, so each recording in a test
    // needs its own name.
    return jack.Record ({ "Halden:out_1", "Halden:out_2" }, seconds, home.getHome().getChildFile (name + ".wav"));
}

std::optional<int> DemoPanelProgram::Quit()
{
    child.Signal (SIGINT);
    return child.WaitForExit (exitTimeoutMs);
}
} // namespace halden::test
