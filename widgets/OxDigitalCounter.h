#pragma once

#include "skin/StateImageSet.h"
#include "widgets/OxForwardingComponent.h"
#include "widgets/TSUpdaterBase.h"

#include <array>
#include <atomic>

class ThreadSafeBrenmarkComponentManager;

/** What segment mode shows: one 7-bit segment mask per cell (element 0 is
    the rightmost cell) and the placement of the row of cells.

    Setting an element replaces it when it lies within the list and appends
    the value otherwise, so the list only grows, by appending. It holds at
    most maxCells elements; appends beyond them are dropped. */
struct CounterSegments
{
    static constexpr int maxCells = 16;

    std::array<int, maxCells> masks {};
    int numMasks = 2;
    int justification = juce::Justification::centred;

    /** Element i := mask, by the rule above. */
    void Set (int i, int mask) noexcept;
};

/** The counter's segment state as changed from any thread: each change edits
    the posted copy under the update queue's lock (so changes from any thread
    apply in their order and nothing is lost), and the message thread takes it
    over as the counter's shown state. */
class TSCounterSegments : public TSUpdaterBase
{
public:
    /** Beyond the control base's kinds. */
    static constexpr int kind = 102;

    struct Data
    {
        CounterSegments segments;
        bool toSegmentMode = false; // a segment entry ran since the last take-over
        bool repaint = false;
    };

    using TSUpdaterBase::TSUpdaterBase;
    int GetKind() const override { return kind; }
    bool Apply() override;

    /** Message thread: takes the posted state over at once (with the queue's
        lock when there is a queue) and drops the pending change. */
    void ApplyNow (ThreadSafeBrenmarkComponentManager* queue);

    Data posted;

private:
    void Latch() override;
    Data latched;
};

//==============================================================================
/** The numeric display the module creates with host entry 103: a row of
    digit cells drawn from skin pictures ("numoff", "num0" .. "num9", a
    "back" behind them), like a seven-segment display.

    Value mode shows the control's value as an integer with leading zeros
    blanked and a minus sign made of the "bar-middle" segment in the cell left
    of the highest digit. Segment mode shows the masks the module sets per
    cell, each lit bit drawing its segment ("bar-top", "bar-top-left",
    "bar-top-right", "bar-middle", "bar-bottom-left", "bar-bottom-right",
    "bar-bottom" for bits 0 to 6) over a blank cell.

    Message thread, except where a function says otherwise.
*/
class OxDigitalCounter : public OxForwardingComponent,
                         public juce::SettableTooltipClient
{
public:
    static constexpr int minDigits = 1;

    /** 10 to the power 9 still fits an int. */
    static constexpr int maxDigits = 9;

    static constexpr int numSegments = 7;
    static const char* const segmentNames[numSegments];

    /** The owner may be null (a bare counter). */
    explicit OxDigitalCounter (OxCore* owner);
    ~OxDigitalCounter() override;

    //==============================================================================
    /** The number of cells in value mode, limited to 1..9; the value limits
        follow (largest 10^digits - 1, smallest 1 - 10^(digits - 1), or 0 with
        one digit) and the value becomes 0. Repaints. */
    void SetDigitCount (int digits);

    /** Any thread: segment mode; cell < 0 sets elements 0 to 6 to 0,
        otherwise element cell. Repaints. */
    void ClearSegments (int cell);

    /** Any thread: segment mode; for cell >= 0, element min (cell, digits - 1)
        := mask and a repaint; a negative cell only switches the mode. */
    void SetSegments (int cell, int mask);

    /** Any thread: the placement from a module justification code (applied to
        plain left). Repaints. */
    void SetModuleJustification (int code);

    //==============================================================================
    int GetDigitCount() const noexcept { return digitCount.load(); }
    int GetDisplayedValue() const noexcept { return value; }
    int GetMinValue() const noexcept { return minValue; }
    int GetMaxValue() const noexcept { return maxValue; }
    bool ShowsValue() const noexcept { return showsValue; }
    int GetJustification() const noexcept { return shown.justification; }

    /** The shown segment masks, element 0 (the rightmost cell) first. */
    juce::Array<int> GetSegmentMasks() const;

    /** The value shown for a requested one: truncated toward zero (not a
        number counts as 0), then within minimum..maximum. Any thread. */
    static int LimitValue (double value, int minimum, int maximum) noexcept;

    //==============================================================================
    // OxComponent

    void DeleteSelf() override;
    void LoadImages (SkinDescription& skin) override;
    juce::String GetSkinType() override { return "digital-counter"; }

    /** Only with updateDisplay: value mode, showing the value limited by
        LimitValue; repaints. The module is not called. */
    void SetValue (double value, bool updateDisplay, bool notifyModule, bool notifyListeners) override;

    //==============================================================================
    // juce::Component

    void paint (juce::Graphics&) override;

private:
    friend class TSCounterSegments;

    /** Message thread: what a segment change leaves to show. */
    void takeSegments (const TSCounterSegments::Data& data);

    template <typename Change>
    void changeSegments (Change&& change);

    StateImageSet backImages, blankDigitImages;
    std::array<StateImageSet, 10> digitImages;
    std::array<StateImageSet, numSegments> segmentImages;

    std::atomic<int> digitCount { 2 };
    bool showsValue = true;
    int value = 0;
    int maxValue = 99;
    int minValue = -9;
    CounterSegments shown;

    TSCounterSegments segmentChange { this };

    JUCE_DECLARE_NON_COPYABLE (OxDigitalCounter)
};
