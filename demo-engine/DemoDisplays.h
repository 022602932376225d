#pragma once

#include "core/module/ModuleInterface.h"
#include "demo-engine/PanelLayout.h"
#include "demo-engine/ScopeRing.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <vector>

class DemoDisplays;
class DemoEngine;
class OxHost;

/** The module's object for one display of the panel (PanelLayout::displays
    but the scope): it names the control and, for the wave table's list,
    takes the clicks on a row (entry 37, with mouse forwarding on) and the
    scrollbar's moves (entry 50, event 18, the new start in
    fields.scrollbarPosition). The list's rows are labels, so it is a
    label's object. Message thread. Made and owned by the engine's displays;
    outlives the control. */
class DisplayControl final : public ModuleLabelControl
{
public:
    /** The scrollbar's event: the user moved it. */
    static constexpr int scrolledEvent = 18;

    DisplayControl() = default;
    ~DisplayControl() = default;

    /** Message thread, before the control is made. row: the list row it
        shows (0 the top one), or -1. */
    void Bind (DemoDisplays& owner, int row, const char* name, const char* displayName) noexcept;

    void MouseDown (int x, int y, int modifiers) override;
    void ControlEvent (int code, double value, int a, int b, int c, void* data) override;

private:
    DemoDisplays* owner = nullptr;
    int row = -1;
};

/** The scope: a canvas the engine paints itself. The display timer takes a
    trace of the latest output from the ring (TakeTrace), starting at a rising
    zero crossing so a steady tone stands still, and asks the framework for a
    repaint; PaintCanvas (entry 52) then draws the trace, scaled to the
    canvas's height, over a grid into a picture the object owns. The picture
    is reused: a paint of the size of the one before allocates nothing.
    Message thread. */
class ScopeCanvas final : public ModuleCanvasControl
{
public:
    /** Output samples one trace shows (about 10 ms at 48 kHz). */
    static constexpr int traceLength = 496;

    ScopeCanvas() = default;
    ~ScopeCanvas() = default;

    /** Message thread, before the canvas is made: its names and size. */
    void Bind (const char* name, const char* displayName, int width, int height) noexcept;

    /** The theme's colours, packed ARGB (opaque). */
    void SetColours (std::uint32_t background, std::uint32_t grid, std::uint32_t trace) noexcept;

    /** Takes the latest trace from the ring: whether it differs from the
        one shown (silence after silence needs no repaint). */
    bool TakeTrace (const ScopeRing& ring) noexcept;

    /** Entry 52: the picture of exactly the region (left, top) to (right,
        bottom) of the canvas; parts outside the canvas are background. An
        empty or inverted region answers a picture of no pixels. */
    const ModuleImage* PaintCanvas (int left, int top, int right, int bottom) override;

    int GetWidth() const noexcept { return width; }
    int GetHeight() const noexcept { return height; }

private:
    int TraceY (int x) const noexcept;

    int width = 0, height = 0;
    std::uint32_t backgroundColour = 0xff000000u, gridColour = 0xff303030u, traceColour = 0xffffffffu;
    std::array<float, 2 * traceLength> snapshot {};
    std::array<float, traceLength> trace {};
    float scale = 1.0f;
    std::vector<std::uint32_t> pixels;
    ModuleImage image;
};

/** The displays of the panel (PanelLayout::displays): shapes framing them, a
    light that flashes when a note arrives, a counter of the voices sounding,
    a bar and a needle meter of the output's peak, the animated logo, the
    scope and the wave table's list with its scrollbar.

    The audio thread hands over its output (PushSample, EndBlock: the
    meters through host entry 19, which neither waits nor allocates there);
    the engine's display timer shows the rest (Tick). A host that makes no
    control of a kind (the create entry answers -1) leaves it out. Ids are
    atomics: the audio thread reads the meters' while the message thread
    builds or drops the panel. */
class DemoDisplays
{
public:
    /** How long the light stays lit for a note, in ms. */
    static constexpr int flashMs = 80;

    /** The logo's frame interval, in ms: a calm pulse. */
    static constexpr int logoFrameMs = 110;

    /** The meters' scale: the block's peak from this many dB below full
        scale (0) up to full scale (1). */
    static constexpr double meterRangeDb = 48.0;

    explicit DemoDisplays (DemoEngine& engine) noexcept;

    /** Message thread (the engine's initialise): makes every display and
        shows the wave table's entry. Returns how many the host made. */
    int Build (OxHost& host, int waveTableEntry);

    /** Message thread (the engine's shut-down): forgets the ids. */
    void Forget() noexcept;

    /** Colours, the logo and the scope in the theme ("Dark", "Light";
        others as "Dark"). Message thread. */
    void ApplyTheme (OxHost& host, const char* themeName) noexcept;

    /** Scrolls the list so the entry shows, and marks it. Message thread. */
    void ShowWaveTable (OxHost& host, int entry) noexcept;

    /** Audio thread: one output sample for the scope. Lock-free. */
    void PushSample (float sample) noexcept { ring.Push (sample); }

    /** Audio thread, once per block: feeds the meters the block's peak
        (entry 19, only when the level changed), notes whether a note
        arrived and how many voices sound. Lock-free, no allocation. */
    void EndBlock (OxHost& host, float peak, bool noteArrived, int voicesSounding) noexcept;

    /** Message thread (the display timer): flashes the light after a note
        (entry 99), shows the voice count (entry 19), takes the scope's trace
        and repaints it (entry 196). */
    void Tick (OxHost& host) noexcept;

    /** From the list's controls (message thread): a row was clicked, the
        scrollbar moved to start at position. */
    void RowClicked (int row) noexcept;
    void Scrolled (int position) noexcept;

    /** The host's id of a display by name; -1 without one. Any thread. */
    int GetControlId (const char* name) const noexcept;

    /** The first entry the list shows. Message thread. */
    int GetFirstRow() const noexcept { return firstRow; }

    /** The meters' level (0..1) for a block's peak. */
    static double MeterLevel (double peak) noexcept;

    ScopeCanvas& GetScope() noexcept { return scope; }

private:
    int IndexOf (PanelLayout::DisplayKind kind) const noexcept;
    int IdOf (PanelLayout::DisplayKind kind) const noexcept;
    void ShowRows (OxHost& host) noexcept;
    void AddLogo (OxHost& host, int id) noexcept;

    DemoEngine& engine;
    OxHost* builtHost = nullptr; // message thread: the host of the last Build

    std::array<DisplayControl, PanelLayout::numDisplays> controls;
    std::array<std::atomic<int>, PanelLayout::numDisplays> ids;
    ScopeCanvas scope;
    ScopeRing ring;

    // Audio thread to the timer.
    std::atomic<bool> noteSeen { false };
    std::atomic<int> voices { 0 };
    std::atomic<double> lastLevel { -1.0 }; // the level the meters were given (the audio thread's; reset by Build)

    // Message thread.
    int shownVoices = -1;
    std::uint32_t lastWritten = 0;
    static constexpr int maxLogoRefills = 3;
    int logoRefills = 0;
    int selected = 0, firstRow = 0;
    bool light = false;
    bool logoRunning = false;
    // What the list's rows show now (-1: nothing yet).
    int shownFirstRow = -1, shownSelected = -1;
    bool shownLight = false;
};
