/*
 * Builds the panel's displays (frames, meters, LED, voice counter, scope, logo and wave table
 * list) from one layout table and keeps them up to date. Entry i of the table has its id in
 * ids[i], where a negative id means no control and is skipped. EndBlock leaves a block's note and
 * voice count in atomics and sends the meter level itself; Tick shows the rest later. Clicks and
 * scrolling come back through DisplayControl, and ShowRows draws the list from firstRow, selected
 * and light. Before Build and after Forget the ids are empty, so updates reach no control.
 */
#include "demo-engine/DemoDisplays.h"

#include "core/module/OxHost.h"
#include "demo-engine/DemoEngine.h"
#include "demo-engine/WaveTables.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace
{
using Kind = PanelLayout::DisplayKind;

constexpr int noControl = -1;

// juce::Justification::centredLeft, as the label entry takes it.
constexpr int centredLeftFlags = 1 | 32;

constexpr int listFontHeight = 12;
constexpr int counterDigits = 2;
constexpr int shapeOutline = 1;
constexpr int frameCornerSize = 4;
constexpr float separatorThickness = 1.0f;
constexpr double scrollbarCornerSize = 3.0;

// The logo's animation: ping-pong starting forward, so the waveform swells
// and settles again.
constexpr int pingPongForward = 3;

void CopyText (char* destination, std::size_t size, const char* source) noexcept
{
    std::strncpy (destination, source, size - 1);
    destination[size - 1] = 0;
}

// Splits 0xAARRGGBB into the four integers the host's colour calls take: 0xff8040c0 gives red 128,
// green 64, blue 192 and alpha 255.
void Unpack (unsigned int argb, int& red, int& green, int& blue, int& alpha) noexcept
{
    alpha = (int) ((argb >> 24) & 0xff);
    red = (int) ((argb >> 16) & 0xff);
    green = (int) ((argb >> 8) & 0xff);
    blue = (int) (argb & 0xff);
}
} // namespace

//==============================================================================
void DisplayControl::Bind (DemoDisplays& o, int r, const char* name, const char* displayName) noexcept
{
    owner = &o;
    row = r;
    CopyText (fields.name, sizeof (fields.name), name);
    CopyText (fields.displayName, sizeof (fields.displayName), displayName);
}

void DisplayControl::MouseDown (int, int, int)
{
    // Only list rows carry a row number; the other displays are bound with -1, so their clicks end
    // here.
    if (owner != nullptr && row >= 0)
        owner->RowClicked (row);
}

void DisplayControl::ControlEvent (int code, double, int, int, int, void*)
{
    if (owner != nullptr && code == scrolledEvent)
        owner->Scrolled (fields.scrollbarPosition);
}

//==============================================================================
void ScopeCanvas::Bind (const char* name, const char* displayName, int w, int h) noexcept
{
    CopyText (fields.name, sizeof (fields.name), name);
    CopyText (fields.displayName, sizeof (fields.displayName), displayName);
    width = std::max (0, w);
    height = std::max (0, h);
}

void ScopeCanvas::SetColours (std::uint32_t background, std::uint32_t grid, std::uint32_t traceArgb) noexcept
{
    // Opaque, so premultiplied and plain ARGB are the same.
    backgroundColour = background | 0xff000000u;
    gridColour = grid | 0xff000000u;
    traceColour = traceArgb | 0xff000000u;
}

bool ScopeCanvas::TakeTrace (const ScopeRing& ring) noexcept
{
    const auto shown = trace;
    const auto shownScale = scale;

    ring.Read (snapshot.data(), (std::uint32_t) snapshot.size());

    // The latest rising zero crossing that leaves a whole trace after it.
    const int last = (int) snapshot.size() - traceLength;
    int start = last;

    for (int i = last; i > 0; --i)
    {
        // The sample before must be below zero and this one at or above it, so a steady periodic
        // sound starts at a similar point of its wave each time and seems to stand still.
        if (snapshot[(size_t) i - 1] < 0.0f && snapshot[(size_t) i] >= 0.0f)
        {
            start = i;
            break;
        }
    }

    float peak = 0.0f;

    for (int i = 0; i < traceLength; ++i)
    {
        trace[(size_t) i] = snapshot[(size_t) (start + i)];
        peak = std::max (peak, std::abs (trace[(size_t) i]));
    }

    // Quiet sounds fill most of the height too; silence stays a flat line.
    scale = 0.9f / std::max (peak, 0.05f);
    // A peak of 0.5 gives a scale of 1.8; below 0.05 the scale stays at 18, so faint noise is not
    // blown up to full height. Two silent traces in a row are equal in both trace and scale, so
    // they ask for no repaint.
    return trace != shown || scale != shownScale;
}

// Maps column x to a sample by proportion and the sample to a row, with larger values further up.
// In a height of 101 the middle is row 50, and 1 and -1 land on rows 1 and 99, which keeps the
// line one pixel inside the edges.
int ScopeCanvas::TraceY (int x) const noexcept
{
    const int index = width > 0 ? std::clamp (x * traceLength / width, 0, traceLength - 1) : 0;
    const float half = (float) (height - 1) * 0.5f;
    const float value = std::clamp (trace[(size_t) index] * scale, -1.0f, 1.0f);
    return (int) std::lround (half - value * (half - 1.0f));
}

// Draws only the asked region, given in canvas coordinates, into a buffer whose first pixel is
// (left, top). The returned image points into pixels, which the next call overwrites and may move,
// so it holds only until then.
const ModuleImage* ScopeCanvas::PaintCanvas (int left, int top, int right, int bottom)
{
    const int w = std::max (0, right - left), h = std::max (0, bottom - top);

    image = ModuleImage();

    if (w == 0 || h == 0)
        return &image;

    // Grows only: a region no larger than one before reuses the pixels.
    const auto needed = (size_t) w * (size_t) h;

    if (pixels.size() < needed)
        pixels.resize (needed);

    const auto put = [&] (int x, int y, std::uint32_t colour)
    {
        if (x >= left && x < right && y >= top && y < bottom)
            pixels[(size_t) (y - top) * (size_t) w + (size_t) (x - left)] = colour;
    };

    for (int y = top; y < bottom; ++y)
    {
        const bool inside = y >= 0 && y < height;
        // The grid: the centre line and quarters across, eighths along.
        const bool gridRow = inside && height > 0 && (y == height / 2 || y == height / 4 || y == 3 * height / 4);

        for (int x = left; x < right; ++x)
        {
            // The width test must come before the remainder: below 8, width / 8 is 0 and the
            // remainder would divide by zero. A width of 200 gives a line every 25 pixels, from 25
            // to 175.
            const bool gridColumn = x > 0 && x < width && width >= 8 && x % (width / 8) == 0;
            const bool onGrid = inside && x >= 0 && x < width && (gridRow || gridColumn);
            pixels[(size_t) (y - top) * (size_t) w + (size_t) (x - left)] = onGrid ? gridColour : backgroundColour;
        }
    }

    // The trace: each column joins its point to the one before, two pixels wide.
    const int from = std::max (left - 1, 0), to = std::min (right, width);

    // Starts one column left of the region where it can, since a column also paints the one to its
    // right. Without it the left edge of a partial repaint would lack those pixels.
    for (int x = from; x < to; ++x)
    {
        const int y = TraceY (x);
        // Worked out from the trace, not kept from the last pass, so a region that begins in
        // mid-canvas joins up as in a full paint.
        const int before = x > 0 ? TraceY (x - 1) : y;
        const int low = std::min (y, before), high = std::max (y, before);

        for (int yy = low; yy <= high; ++yy)
        {
            put (x, yy, traceColour);
            put (x + 1, yy, traceColour);
        }
    }

    image.width = w;
    image.height = h;
    // In bytes: four per pixel, with rows packed to this region's width even when pixels is larger
    // from an earlier call.
    image.lineStride = w * 4;
    image.pixels = reinterpret_cast<const std::uint8_t*> (pixels.data());
    return &image;
}

//==============================================================================
DemoDisplays::DemoDisplays (DemoEngine& e) noexcept
    : engine (e)
{
    int row = 0;

    for (int i = 0; i < PanelLayout::numDisplays; ++i)
    {
        const auto& display = PanelLayout::displays[i];
        // List rows take 0, 1, 2 and so on in table order, the same count ShowRows makes, so a
        // click and the text on a row agree on the entry.
        controls[(size_t) i].Bind (*this, display.kind == Kind::listRow ? row++ : -1, display.name, display.displayName);
        ids[(size_t) i].store (noControl);

        if (display.kind == Kind::canvas)
            scope.Bind (display.name, display.displayName, display.box.width, display.box.height);
    }

    const auto& colours = PanelLayout::darkDisplays;
    scope.SetColours (colours.scopeBack, colours.scopeGrid, colours.scopeTrace);
}

int DemoDisplays::IndexOf (Kind kind) const noexcept
{
    for (int i = 0; i < PanelLayout::numDisplays; ++i)
        if (PanelLayout::displays[i].kind == kind)
            return i;

    return -1;
}

int DemoDisplays::IdOf (Kind kind) const noexcept
{
    const int index = IndexOf (kind);
    return index >= 0 ? ids[(size_t) index].load() : noControl;
}

int DemoDisplays::GetControlId (const char* name) const noexcept
{
    for (int i = 0; i < PanelLayout::numDisplays; ++i)
        if (std::strcmp (PanelLayout::displays[i].name, name) == 0)
            return ids[(size_t) i].load();

    return noControl;
}

// Makes a control per table entry and returns how many were made; where the host gives a negative
// id, that display is left out and the rest go on. The ids must be stored before ApplyTheme and
// ShowWaveTable run at the end, as both reach the controls through them.
int DemoDisplays::Build (OxHost& host, int waveTableEntry)
{
    builtHost = &host;
    int made = 0;

    for (int i = 0; i < PanelLayout::numDisplays; ++i)
    {
        const auto& display = PanelLayout::displays[i];
        const auto& box = display.box;
        auto* control = &controls[(size_t) i];
        int id = noControl;

        switch (display.kind)
        {
            case Kind::rectangle:
                id = host.CreateRectangle (control);

                if (id >= 0)
                {
                    // An outline only: the window the background draws shows through.
                    host.SetRectangleFillColour (id, 0, 0, 0, 0);
                    host.SetRectangleOutlineThickness (id, shapeOutline);
                    host.SetRectangleCornerSize (id, frameCornerSize);
                }
                break;

            case Kind::ellipse:
                id = host.CreateEllipse (control);

                if (id >= 0)
                    host.SetEllipseOutlineThickness (id, shapeOutline);
                break;

            case Kind::line:
                id = host.CreateLine (control);

                if (id >= 0)
                {
                    host.SetLineThickness (id, separatorThickness);
                    host.SetLinePoints (id, box.x, box.y, box.x + box.width, box.y + box.height);
                }
                break;

            case Kind::led:
                id = host.CreateLED (control);
                break;

            case Kind::counter:
                id = host.CreateDigitalCounter (control, counterDigits);
                break;

            case Kind::barMeter:
                id = host.CreateVUMeter (control);
                break;

            case Kind::needleMeter:
                id = host.CreateAnalogVUMeter (control);
                break;

            case Kind::animation:
                id = host.CreateImage (control, 1);
                break;

            case Kind::canvas:
                // The scope's own object goes in here in place of the entry's DisplayControl,
                // because it is the one with PaintCanvas.
                id = host.CreateCanvas (&scope, box.width, box.height);
                break;

            case Kind::scrollbar:
                id = host.CreateScrollbar (control, 1, 0);

                if (id >= 0)
                {
                    host.SetScrollbarRange (id, 0, WaveTables::numEntries);
                    host.SetScrollbarVisibleSize (id, PanelLayout::listRows);
                    host.SetScrollbarStep (id, 1);
                    host.SetScrollbarCornerSize (id, scrollbarCornerSize);
                }
                break;

            case Kind::listRow:
                id = host.CreateLabel (control, "");

                if (id >= 0)
                {
                    // A click on a row picks its entry.
                    host.SetLabelFont (id, PanelLayout::fontName, listFontHeight, false, false);
                    host.SetLabelJustification (id, centredLeftFlags);
                    host.SetLabelOutlineColour (id, 0, 0, 0, 0);
                    host.SetControlMouseForwarding (id, true);
                }
                break;

            default:
                break;
        }

        if (id < 0)
            continue;

        // Lines place themselves from their points.
        if (display.kind != Kind::line)
        {
            host.SetControlSize (id, box.width, box.height);
            host.SetControlPosition (id, box.x, box.y);
        }

        if (display.darkSkin != nullptr)
            host.SetControlSkin (id, display.darkSkin);

        ids[(size_t) i].store (id);
        ++made;
    }

    // The counter starts at no voices; the meters at silence.
    if (const int counter = IdOf (Kind::counter); counter >= 0)
        host.SetControlValue (counter, 0.0, true);

    shownVoices = 0;
    // Below any level MeterLevel can give, so the first block after a build sends its level even
    // when that is 0.
    lastLevel.store (-1.0);
    logoRefills = 0;

    selected = std::clamp (waveTableEntry, 0, WaveTables::numEntries - 1);
    firstRow = 0;
    // Values no real row or entry has, so the first ShowRows does not take the list as already
    // shown.
    shownFirstRow = shownSelected = -1;
    // Off until StartAnimation below, so that ApplyTheme loads the logo's frames without resuming
    // an animation that has not started.
    logoRunning = false;

    // The theme gives the shapes, list and scope their colours and the logo
    // its frames; then the logo starts.
    ApplyTheme (host, "Dark");
    ShowWaveTable (host, selected);

    if (const int logo = IdOf (Kind::animation); logo >= 0)
    {
        host.SetAnimationMode (logo, pingPongForward);
        host.SetAnimationDelay (logo, logoFrameMs, true);
        host.StartAnimation (logo, pingPongForward, true, logoFrameMs, 0);
        logoRunning = true;
    }

    return made;
}

// The display objects and the list state stay. With the ids gone, EndBlock and Tick find no
// control, and without builtHost a late scroll sends nothing.
void DemoDisplays::Forget() noexcept
{
    for (auto& id : ids)
        id.store (noControl);

    builtHost = nullptr;
}

void DemoDisplays::AddLogo (OxHost& host, int id) noexcept
{
    // The frames of the theme's GIF, through the lookup table "image".
    host.ClearImages (id);
    host.AddImageByName (id, light ? PanelLayout::logoLightImage : PanelLayout::logoDarkImage);
}

// Sends one theme's colours to the controls that take them; a null name, or one other than Light,
// gives the dark theme. List rows have nothing to do in the switch: ShowRows at the end sees that
// light changed and sends them again.
void DemoDisplays::ApplyTheme (OxHost& host, const char* themeName) noexcept
{
    light = themeName != nullptr && std::strcmp (themeName, "Light") == 0;
    const auto& colours = light ? PanelLayout::lightDisplays : PanelLayout::darkDisplays;
    int red, green, blue, alpha;

    scope.SetColours (colours.scopeBack, colours.scopeGrid, colours.scopeTrace);

    for (int i = 0; i < PanelLayout::numDisplays; ++i)
    {
        const int id = ids[(size_t) i].load();

        if (id < 0)
            continue;

        switch (PanelLayout::displays[i].kind)
        {
            case Kind::rectangle:
                Unpack (colours.frameOutline, red, green, blue, alpha);
                host.SetRectangleOutlineColour (id, red, green, blue, alpha);
                break;

            case Kind::ellipse:
                Unpack (colours.bezelFill, red, green, blue, alpha);
                host.SetEllipseFillColour (id, red, green, blue, alpha);
                Unpack (colours.bezelOutline, red, green, blue, alpha);
                host.SetEllipseOutlineColour (id, red, green, blue, alpha);
                break;

            case Kind::line:
                Unpack (colours.separator, red, green, blue, alpha);
                host.SetLineColour (id, red, green, blue, alpha);
                break;

            case Kind::scrollbar:
                Unpack (colours.scrollThumb, red, green, blue, alpha);
                host.SetScrollbarThumbColour (id, red, green, blue, alpha);
                Unpack (colours.scrollBack, red, green, blue, alpha);
                host.SetScrollbarBackgroundColour (id, red, green, blue, alpha);
                break;

            case Kind::animation:
                // The theme's own frames; a running animation goes on from where it was.
                AddLogo (host, id);

                if (logoRunning)
                    host.ResumeAnimation (id, true);
                break;

            case Kind::canvas:
                host.RepaintCanvas (id);
                break;

            case Kind::led:
            case Kind::counter:
            case Kind::barMeter:
            case Kind::needleMeter:
            case Kind::listRow:
            default:
                break;
        }
    }

    ShowRows (host);
}

// Selects an entry, held inside the table, and scrolls no further than needed to show it. With a
// list of five rows starting at 0, entry 7 would move firstRow to 3 and stand last; an entry
// already in view leaves firstRow alone.
void DemoDisplays::ShowWaveTable (OxHost& host, int entry) noexcept
{
    selected = std::clamp (entry, 0, WaveTables::numEntries - 1);

    if (selected < firstRow)
        firstRow = selected;
    else if (selected >= firstRow + PanelLayout::listRows)
        firstRow = selected - PanelLayout::listRows + 1;

    if (const int scrollbar = IdOf (Kind::scrollbar); scrollbar >= 0)
        host.SetScrollbarStart (scrollbar, firstRow);

    ShowRows (host);
}

void DemoDisplays::ShowRows (OxHost& host) noexcept
{
    // Only what changed: a restore of the same entry sends nothing.
    if (firstRow == shownFirstRow && selected == shownSelected && light == shownLight)
        return;

    shownFirstRow = firstRow;
    shownSelected = selected;
    shownLight = light;

    const auto& colours = light ? PanelLayout::lightDisplays : PanelLayout::darkDisplays;
    int row = 0;

    for (int i = 0; i < PanelLayout::numDisplays; ++i)
    {
        if (PanelLayout::displays[i].kind != Kind::listRow)
            continue;

        // Counted before the id is checked, so a row without a control still uses up its entry and
        // those below stay in step with their row numbers.
        const int entry = firstRow + row++;
        const int id = ids[(size_t) i].load();

        if (id < 0)
            continue;

        char text[64];

        // A row past the table's end is emptied, or it would go on showing an old name. The number
        // is padded to two digits: entry 3 begins with 03.
        if (entry < WaveTables::numEntries)
            std::snprintf (text, sizeof (text), "%02d  %s", entry, WaveTables::GetName (entry));
        else
            text[0] = 0;

        host.SetLabelText (id, text);

        // The selected entry's row is lit in the accent colour.
        const bool isSelected = entry == selected;
        int red, green, blue, alpha;
        Unpack (isSelected ? colours.selectedText : colours.listText, red, green, blue, alpha);
        host.SetLabelTextColour (id, red, green, blue, alpha);

        if (isSelected)
            Unpack (colours.selectedBack, red, green, blue, alpha);
        else
            red = green = blue = alpha = 0;

        // Sent for unselected rows as well, with zero alpha, to take the highlight off a row that
        // had it.
        host.SetLabelBackgroundColour (id, red, green, blue, alpha);
    }
}

// Turns the row on screen into an entry by the scroll position: row 2 with firstRow 5 is entry 7.
// Only the engine is told; selected does not change here.
void DemoDisplays::RowClicked (int row) noexcept
{
    const int entry = firstRow + row;

    if (row >= 0 && row < PanelLayout::listRows && entry < WaveTables::numEntries)
        engine.SelectWaveTable (entry);
}

void DemoDisplays::Scrolled (int position) noexcept
{
    // The highest start is the one that puts the last entry on the last row. selected keeps its
    // entry, which may scroll out of view, and then no row is lit.
    firstRow = std::clamp (position, 0, WaveTables::numEntries - PanelLayout::listRows);

    if (builtHost != nullptr)
        ShowRows (*builtHost);
}

// Maps decibels to the meter in a straight line: a peak of 1 gives 1, a peak meterRangeDb below
// that gives 0, and one half way between in decibels gives 0.5. Results beyond either end are
// clamped, and a zero, negative or NaN peak gives 0.
double DemoDisplays::MeterLevel (double peak) noexcept
{
    if (! (peak > 0.0))
        return 0.0;

    return std::clamp (1.0 + 20.0 * std::log10 (peak) / meterRangeDb, 0.0, 1.0);
}

void DemoDisplays::EndBlock (OxHost& host, float peak, bool noteArrived, int voicesSounding) noexcept
{
    // Set here and cleared by Tick, so several notes between two ticks make one flash.
    if (noteArrived)
        noteSeen.store (true);

    voices.store (voicesSounding);

    // Rounded to a thousandth, so a steady sound stops sending.
    const double level = std::round (MeterLevel ((double) peak) * 1000.0) / 1000.0;

    // An exact comparison works because levels are rounded the same way: 0.72341 and 0.72338 both
    // become 0.723.
    if (level == lastLevel.load (std::memory_order_relaxed))
        return;

    lastLevel.store (level, std::memory_order_relaxed);

    for (const auto kind : { Kind::barMeter, Kind::needleMeter })
        if (const int id = IdOf (kind); id >= 0)
            host.SetControlValue (id, level, true);
}

void DemoDisplays::Tick (OxHost& host) noexcept
{
    if (noteSeen.exchange (false))
        if (const int led = IdOf (Kind::led); led >= 0)
            host.FlashLED (led, flashMs);

    if (const int count = voices.load(); count != shownVoices)
    {
        shownVoices = count;

        if (const int counter = IdOf (Kind::counter); counter >= 0)
            host.SetControlValue (counter, (double) count, true);
    }

    // The scope moves while blocks bring a changing trace; it stands still
    // otherwise (no blocks, or silence after silence).
    if (const int canvas = IdOf (Kind::canvas); canvas >= 0 && ring.GetWritten() != lastWritten)
    {
        // Noted before the trace is taken, so samples written in between make the next tick look
        // again.
        lastWritten = ring.GetWritten();

        if (scope.TakeTrace (ring))
            host.RepaintCanvas (canvas);
    }

    // A skin reload empties an animation: its frames come back (a few
    // times at most, should the resource never load).
    if (const int logo = IdOf (Kind::animation);
        logo >= 0 && logoRefills < maxLogoRefills && host.GetImageFrameCount (logo) == 0)
    {
        ++logoRefills;
        AddLogo (host, logo);
        host.ResumeAnimation (logo, true);
    }
}
