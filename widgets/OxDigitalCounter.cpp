/*
 * Paints a row of digit cells that shows either an integer or raw segment masks. Segment and
 * placement changes may come from any thread: changeSegments edits a posted copy, which the
 * message thread latches and passes to takeSegments to replace what paint reads. Values take no
 * such detour, because SetValue writes them directly on the message thread. Whichever came last, a
 * shown value or a take-over that asks for segment mode, decides which of its two loops paint
 * runs. The digit count is atomic because SetSegments reads it on the calling thread.
 */
#include "widgets/OxDigitalCounter.h"

#include "core/container/OxContainer.h"
#include "core/OxUtils.h"
#include "widgets/ThreadSafeBrenmarkComponentManager.h"

#include <cmath>

namespace
{
// The index is the exponent. SetDigitCount reads the entry at the digit count itself, so with at
// most 9 digits the last entry, 10^9, is needed and still fits a 32-bit int.
constexpr int powersOfTen[] = { 1, 10, 100, 1000, 10000, 100000, 1000000, 10000000, 100000000, 1000000000 };

// The cells keep this distance from the counter's left and right edges.
constexpr int sideMargin = 2;

// The segment that makes the minus sign.
constexpr int middleBar = 3;

// Prefers the full picture's height once that is loaded and falls back to the low one's until
// then.
int pictureHeight (const StateImageSet& set) noexcept
{
    return set.IsFullLoaded() ? set.GetFullBounds().getHeight() : set.GetLowBounds().getHeight();
}
} // namespace

// The order is part of the mask format: the name at index k belongs to bit k, and middleBar must
// stay the index of "bar-middle".
const char* const OxDigitalCounter::segmentNames[numSegments] = {
    "bar-top", "bar-top-left", "bar-top-right", "bar-middle", "bar-bottom-left", "bar-bottom-right", "bar-bottom"
};

//==============================================================================
void CounterSegments::Set (int i, int mask) noexcept
{
    // An index outside the list does not choose the position: with 2 masks, Set (5, m) stores m as
    // element 2. A negative index appends too.
    if (i >= 0 && i < numMasks)
        masks[(size_t) i] = mask;
    else if (numMasks < maxCells)
        masks[(size_t) numMasks++] = mask;
}

//==============================================================================
void TSCounterSegments::Latch()
{
    // Only the two flags are reset. The masks and the placement stay in the posted copy, because
    // the next change edits them further and takeSegments replaces the shown state as a whole.
    latched = posted;
    posted.toSegmentMode = false;
    posted.repaint = false;
}

bool TSCounterSegments::Apply()
{
    if (auto* counter = dynamic_cast<OxDigitalCounter*> (GetTarget()))
        counter->takeSegments (latched);

    return true;
}

void TSCounterSegments::ApplyNow (ThreadSafeBrenmarkComponentManager* queue)
{
    if (queue != nullptr)
    {
        // One hold of the (re-entrant) lock: a change another thread posts
        // in between is neither taken over nor dropped from the queue.
        const juce::ScopedLock sl (*queue);
        Latch();
        queue->Cancel (*this);
    }
    else
    {
        Latch();
    }

    // Runs after the lock's scope has ended, so the counter takes the state over and repaints
    // without this function holding the queue's lock.
    Apply();
}

//==============================================================================
OxDigitalCounter::OxDigitalCounter (OxCore* o)
    : OxForwardingComponent (o)
{
    backImages.SetOwner (this);
    blankDigitImages.SetOwner (this);

    for (auto& set : digitImages)
        set.SetOwner (this);

    for (auto& set : segmentImages)
        set.SetOwner (this);

    if (auto* queue = GetUpdateQueue())
        queue->Register (segmentChange);

    UpdateMouseInterception();
}

OxDigitalCounter::~OxDigitalCounter()
{
    // The queue was given a reference to a member of this object, so it has to let go of it before
    // the members are destroyed.
    if (auto* queue = GetUpdateQueue())
        queue->Withdraw (segmentChange);
}

//==============================================================================
int OxDigitalCounter::LimitValue (double requested, int minimum, int maximum) noexcept
{
    // Limited while still a double: a huge or infinite value never reaches
    // the conversion to int.
    const auto whole = std::isnan (requested) ? 0.0 : std::trunc (requested);
    // The fraction goes first, then the limits apply: within -9..99, -3.7 becomes -3, -12.7
    // becomes -9 and 150.2 becomes 99.
    return (int) juce::jlimit ((double) minimum, (double) maximum, whole);
}

void OxDigitalCounter::SetDigitCount (int digits)
{
    const auto count = juce::jlimit (minDigits, maxDigits, digits);
    digitCount = count;
    // The negative range is one digit shorter because the minus sign needs a cell: 3 digits give
    // -99..999, 1 digit gives 0..9.
    maxValue = powersOfTen[count] - 1;
    minValue = count > 1 ? 1 - powersOfTen[count - 1] : 0;
    // Zero lies within the limits for any digit count, so no old value can be left outside the new
    // ones. The mode is not touched: a counter showing segments goes on showing them.
    value = 0;
    Repaint ({}, false);
}

template <typename Change>
void OxDigitalCounter::changeSegments (Change&& change)
{
    // With a queue, the change is posted to it from whichever thread calls. Without one nothing
    // guards the posted copy, so it is edited on the message thread only and a call from another
    // thread changes nothing.
    auto* queue = GetUpdateQueue();
    const bool onMessageThread = IsMessageThread();

    if (queue != nullptr)
        queue->Post (segmentChange, [&change] (TSCounterSegments& u) { change (u.posted); });
    else if (onMessageThread)
        change (segmentChange.posted);

    // On the message thread the change is shown before the call returns, instead of waiting for
    // the queue.
    if (onMessageThread)
        segmentChange.ApplyNow (queue);
}

void OxDigitalCounter::ClearSegments (int cell)
{
    changeSegments ([cell] (TSCounterSegments::Data& data)
    {
        data.toSegmentMode = true;

        if (cell < 0)
        {
            // Set replaces or appends, so from the initial two masks this replaces elements 0 and
            // 1 and appends 2 to 6, leaving seven. Elements from 7 on keep their masks.
            for (int i = 0; i < numSegments; ++i)
                data.segments.Set (i, 0);
        }
        else
        {
            data.segments.Set (cell, 0);
        }

        data.repaint = true;
    });
}

void OxDigitalCounter::SetSegments (int cell, int mask)
{
    // Read once here and captured by value, so the limit is the digit count at the time of the
    // call. With 2 digits, cell 5 becomes element 1.
    const auto lastCell = digitCount.load() - 1;

    changeSegments ([cell, mask, lastCell] (TSCounterSegments::Data& data)
    {
        data.toSegmentMode = true;

        if (cell >= 0)
        {
            data.segments.Set (juce::jmin (cell, lastCell), mask);
            data.repaint = true;
        }
    });
}

void OxDigitalCounter::SetModuleJustification (int code)
{
    juce::Justification justification (juce::Justification::left);
    OxUtils::JustificationFromModuleCode (justification, code);
    const auto placement = justification.getFlags();

    // Leaves toSegmentMode alone: the placement serves both modes, so a counter showing its value
    // goes on showing it.
    changeSegments ([placement] (TSCounterSegments::Data& data)
    {
        data.segments.justification = placement;
        data.repaint = true;
    });
}

void OxDigitalCounter::takeSegments (const TSCounterSegments::Data& data)
{
    shown = data.segments;

    // Switches one way only; SetValue is what returns the counter to value mode.
    if (data.toSegmentMode)
        showsValue = false;

    if (data.repaint)
        Repaint ({}, false);
}

juce::Array<int> OxDigitalCounter::GetSegmentMasks() const
{
    juce::Array<int> masks;

    for (int i = 0; i < shown.numMasks; ++i)
        masks.add (shown.masks[(size_t) i]);

    return masks;
}

//==============================================================================
void OxDigitalCounter::DeleteSelf()
{
    // Without a container the counter deletes itself, so it must have been created with new, and
    // no member may be touched afterwards.
    OxComponent::DeleteSelf();

    // Out of the registry before it goes, so no other thread finds it half destroyed.
    if (auto* container = GetContainer())
        container->DeleteControl (this);
    else
        delete this;
}

void OxDigitalCounter::LoadImages (SkinDescription& skin)
{
    backImages.LoadFromSkin (skin, "back");
    blankDigitImages.LoadFromSkin (skin, "numoff");

    for (int digit = 0; digit < 10; ++digit)
        digitImages[(size_t) digit].LoadFromSkin (skin, "num" + juce::String (digit));

    // The loop below loads just the segments this skin has. Without clearing first, a segment it
    // lacks would keep the previous skin's picture.
    for (auto& set : segmentImages)
        set.Clear();

    for (int k = 0; k < numSegments; ++k)
        if (skin.FindImage (segmentNames[k]) >= 0)
            segmentImages[(size_t) k].LoadFromSkin (skin, segmentNames[k]);
}

void OxDigitalCounter::SetValue (double newValue, bool updateDisplay, bool, bool)
{
    // Off the message thread the thread-safe setters queue the value as well.
    if (! updateDisplay || ! IsMessageThread())
        return;

    showsValue = true;
    value = LimitValue (newValue, minValue, maxValue);
    Repaint ({}, false);
}

//==============================================================================
void OxDigitalCounter::paint (juce::Graphics& g)
{
    if (backImages.IsLoaded())
        backImages.Draw (g, StateImageSet::normalState);

    if (! blankDigitImages.IsLoaded())
        return;

    const auto width = getWidth();
    const auto height = getHeight();
    const auto digits = digitCount.load();

    // The cells are as tall as the blank digit is against the back picture.
    float scale = 1.0f;

    if (backImages.IsLoaded() && pictureHeight (backImages) > 0)
        scale = (float) pictureHeight (blankDigitImages) / (float) pictureHeight (backImages);

    const auto cellHeight = (int) ((float) height * scale);
    // Integer division drops the remainder: a width of 106 with 4 digits gives (106 - 4) / 4 = 25,
    // and a centred row then starts at 53 - 50 = 3.
    const auto cellWidth = (width - 2 * sideMargin) / digits;
    const auto justification = shown.justification;

    auto y = height / 2 - cellHeight / 2;

    if ((justification & juce::Justification::top) != 0)
        y = 1;
    else if ((justification & juce::Justification::bottom) != 0)
        y = height - cellHeight - 1;

    auto x = width / 2 - (digits * cellWidth) / 2;

    if ((justification & juce::Justification::left) != 0)
        x = sideMargin;
    else if ((justification & juce::Justification::right) != 0)
        x = width - digits * cellWidth - sideMargin;

    // Captures x and y by reference, so each call draws at the cell the loops below have advanced
    // x to.
    const auto drawInCell = [&] (StateImageSet& set)
    {
        set.Draw (g, StateImageSet::normalState, false, 0.0f, juce::Rectangle<int> (x, y, cellWidth, cellHeight));
    };

    if (showsValue)
    {
        auto v = value;
        int signCell = -1;

        // The sign goes just left of the highest digit; the limits keep that
        // cell free.
        if (v < 0)
        {
            v = -v;
            // Gives the number of digits in v, which is also the power of ten of the cell to their
            // left: for 42, log10 is about 1.62, so the sign goes in cell 2, the hundreds.
            signCell = (int) (std::log10 ((double) v) + 1.0);
        }

        bool leadingZeros = true;

        for (int p = digits - 1; p >= 0; --p, x += cellWidth)
        {
            // 705 in 4 cells gives 0, 7, 0, 5: the first zero is blank, the second is drawn
            // because a digit came before it. The p == 0 test below makes a plain 0 show one zero.
            const auto digit = (v / powersOfTen[p]) % 10;
            StateImageSet* image = &blankDigitImages;

            if (digit != 0)
            {
                image = &digitImages[(size_t) digit];
                leadingZeros = false;
            }
            else if (! leadingZeros || p == 0)
            {
                image = &digitImages[0];
            }

            if (p == signCell && segmentImages[middleBar].IsLoaded())
            {
                drawInCell (blankDigitImages);
                drawInCell (segmentImages[middleBar]);
            }
            else
            {
                drawInCell (*image);
            }
        }

        return;
    }

    // Segment mode: as many cells as masks, the last element leftmost.
    for (int i = shown.numMasks - 1; i >= 0; --i, x += cellWidth)
    {
        drawInCell (blankDigitImages);
        // A mask of 9 has bits 0 and 3 set and so draws "bar-top" and "bar-middle" over the blank
        // cell. Bits above 6 are ignored.
        const auto mask = shown.masks[(size_t) i];

        for (int k = 0; k < numSegments; ++k)
            if ((mask & (1 << k)) != 0)
                drawInCell (segmentImages[(size_t) k]);
    }
}

