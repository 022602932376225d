// The digit counter: its host block (entries 103 to 106), value mode through
// the generic value entry (leading blanks, the minus sign, the limits),
// segment mode and its list of masks, the placement of the cells and the
// mouse.
//
// Counters are made through the host object of a real processor and given a
// skin made here, every picture in its own colour: what a cell shows is read
// back from the painted pixels. The update queue is drained by hand.

#include "core/container/OxContainer.h"
#include "core/module/OxHost.h"
#include "core/OxCore.h"
#include "editor/GuiManager.h"
#include "support/AllocationCounter.h"
#include "support/ProcessorFactory.h"
#include "support/TempHome.h"
#include "support/TestControl.h"
#include "support/WidgetTesting.h"
#include "widgets/OxDigitalCounter.h"
#include "widgets/ThreadSafeBrenmarkComponentManager.h"
#include "LedCounterSkins.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <limits>
#include <string>
#include <thread>
#include <vector>

using namespace halden::test;
using namespace halden::test::skins;

namespace
{
// Cells are 20 x 40 pixels: the counter is 4 + 20 x digits wide and 40 tall.
constexpr int cellWidth = 20;
constexpr int cellHeight = 40;

const juce::Colour digitColours[10] = {
    juce::Colour (0xffff0000), juce::Colour (0xff00ff00), juce::Colour (0xff0000ff), juce::Colour (0xffffff00),
    juce::Colour (0xff00ffff), juce::Colour (0xffff00ff), juce::Colour (0xffff8000), juce::Colour (0xff8000ff),
    juce::Colour (0xff00ff80), juce::Colour (0xff808080),
};
const juce::Colour blankColour (0xff202020);
const juce::Colour backColour (0xff604020);
const juce::Colour segmentColour (0xffffffff);

// Segment k is a band of rows of the cell: k x 40 / 7 to (k + 1) x 40 / 7.
int bandTop (int k) { return k * cellHeight / OxDigitalCounter::numSegments; }
int bandMiddle (int k) { return (bandTop (k) + bandTop (k + 1)) / 2; }

struct SkinParts
{
    bool back = true, blank = true, digits = true, segments = true, middleBar = true;
    int backHeight = cellHeight;
};

juce::Uuid importCounterSkin (OxContainer& container, int number, SkinParts parts = {})
{
    SkinBuilder skin (number);

    if (parts.back)
        skin.image ("back", solidPng (10, parts.backHeight, backColour));

    if (parts.blank)
        skin.image ("numoff", solidPng (cellWidth, cellHeight, blankColour));

    if (parts.digits)
        for (int d = 0; d < 10; ++d)
            skin.image ("num" + juce::String (d), solidPng (cellWidth, cellHeight, digitColours[d]));

    for (int k = 0; k < OxDigitalCounter::numSegments; ++k)
        if ((parts.segments && k != 3) || (parts.middleBar && k == 3))
            skin.image (OxDigitalCounter::segmentNames[k], bandPng (cellWidth, cellHeight, bandTop (k), bandTop (k + 1), segmentColour));

    return skin.importInto (container);
}

/** What the cell with its left edge at x shows: a digit "0".."9", " " for a
    blank cell, "-" for the minus sign, "back" where no cell is drawn, "?"
    otherwise. */
std::string cellAt (const juce::Image& image, int x, int y = 0)
{
    const auto centre = image.getPixelAt (x + cellWidth / 2, y + bandMiddle (3));
    const auto top = image.getPixelAt (x + cellWidth / 2, y + bandMiddle (0));

    if (isColour (centre, segmentColour) && isColour (top, blankColour))
        return "-";

    if (isColour (centre, blankColour))
        return " ";

    if (isColour (centre, backColour))
        return "back";

    for (int d = 0; d < 10; ++d)
        if (isColour (centre, digitColours[d]))
            return std::to_string (d);

    return "?";
}

/** The lit segments of the cell with its left edge at x, as a mask. */
int maskAt (const juce::Image& image, int x)
{
    int mask = 0;

    for (int k = 0; k < OxDigitalCounter::numSegments; ++k)
        if (isColour (image.getPixelAt (x + cellWidth / 2, bandMiddle (k)), segmentColour))
            mask |= 1 << k;

    return mask;
}

class DigitalCounterTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        processor = makeProcessor();
        core = processor->GetCore();
        ASSERT_TRUE (core->CreateHost (8));
        host = core->GetHost();
        container = core->GetContainer();
        queue = &core->GetGuiManager()->GetUpdateQueue();
        queue->stopTimer(); // drained by hand
    }

    OxDigitalCounter* counterWithId (int id) { return dynamic_cast<OxDigitalCounter*> (container->FindControlById (id).get()); }

    /** A counter made through entry 103, cells of 20 x 40 pixels, with the
        test skin. */
    OxDigitalCounter* makeCounter (int digits, int& id, SkinParts parts = {})
    {
        id = host->CreateDigitalCounter (&module, digits);
        auto* counter = counterWithId (id);

        if (counter != nullptr)
        {
            counter->setBounds (0, 0, 4 + cellWidth * counter->GetDigitCount(), cellHeight);
            counter->ApplySkinId (importCounterSkin (*container, ++skinNumber, parts));
        }

        return counter;
    }

    /** What each cell shows, left to right, from the first cell at x = 2. */
    static std::vector<std::string> cells (OxDigitalCounter& counter, int count)
    {
        const auto image = snapshot (counter);
        std::vector<std::string> shown;

        for (int i = 0; i < count; ++i)
            shown.push_back (cellAt (image, 2 + cellWidth * i));

        return shown;
    }

    /** The masks the first count cells show, left to right. */
    static std::vector<int> masks (OxDigitalCounter& counter, int count)
    {
        const auto image = snapshot (counter);
        std::vector<int> shown;

        for (int i = 0; i < count; ++i)
            shown.push_back (maskAt (image, 2 + cellWidth * i));

        return shown;
    }

    void drain() { queue->timerCallback(); }

    TempHome home;
    RecordingModuleControl module { "count", "Count" };
    std::unique_ptr<OxpluginAudioProcessor> processor;
    OxCore* core = nullptr;
    OxHost* host = nullptr;
    OxContainer* container = nullptr;
    ThreadSafeBrenmarkComponentManager* queue = nullptr;
    int skinNumber = 0;
};

using Cells = std::vector<std::string>;
} // namespace

//==============================================================================
TEST_F (DigitalCounterTest, CreateBindsTheModuleControlAndLimitsTheDigitCount)
{
    struct Case { int digits, count, minValue, maxValue; };
    const Case cases[] = {
        { 2, 2, -9, 99 },          { 3, 3, -99, 999 },     { 1, 1, 0, 9 },
        { 0, 1, 0, 9 },            { -4, 1, 0, 9 },        { INT_MIN, 1, 0, 9 },
        { 9, 9, -99999999, 999999999 }, { 10, 9, -99999999, 999999999 }, { INT_MAX, 9, -99999999, 999999999 },
    };

    for (const auto& c : cases)
    {
        const int id = host->CreateDigitalCounter (&module, c.digits);
        auto* counter = counterWithId (id);
        ASSERT_NE (counter, nullptr) << c.digits;

        EXPECT_EQ (counter->GetDigitCount(), c.count) << c.digits;
        EXPECT_EQ (counter->GetMinValue(), c.minValue) << c.digits;
        EXPECT_EQ (counter->GetMaxValue(), c.maxValue) << c.digits;
        EXPECT_EQ (counter->GetDisplayedValue(), 0);
        EXPECT_TRUE (counter->ShowsValue());
        EXPECT_EQ (counter->GetSegmentMasks(), juce::Array<int> ({ 0, 0 }));
        EXPECT_EQ (counter->GetJustification(), juce::Justification::centred);

        // Painting a counter of any requested size works.
        counter->setBounds (0, 0, 50, 40);
        counter->ApplySkinId (importCounterSkin (*container, ++skinNumber));
        host->SetControlValue (id, 123456789.0, true);
        snapshot (*counter);
    }

    const int id = host->CreateDigitalCounter (&module, 3);
    auto* counter = counterWithId (id);
    ASSERT_NE (counter, nullptr);
    EXPECT_EQ (counter->GetModuleControl(), &module);
    EXPECT_EQ (counter->GetName(), "count");
    EXPECT_EQ (counter->GetDisplayName(), "Count");
    EXPECT_EQ (counter->GetSkinType(), "digital-counter");
    EXPECT_TRUE (counter->isVisible());
    EXPECT_EQ (container->getChildComponent (container->getNumChildComponents() - 1), counter) << "the last child";

    EXPECT_EQ (host->CreateDigitalCounter (nullptr, 2), -1);
    int madeOffThread = 0;
    std::thread ([&] { madeOffThread = host->CreateDigitalCounter (&module, 2); }).join();
    EXPECT_EQ (madeOffThread, -1) << "no component is made off the message thread";
}

TEST_F (DigitalCounterTest, ValueModeBlanksLeadingZerosAndShowsTheSignLeftOfTheHighestDigit)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();

    struct Case { int digits; double value; int shown; Cells cells; };
    const std::vector<Case> cases = {
        { 2, -5.0, -5, { "-", "5" } },
        { 2, -10.0, -9, { "-", "9" } },
        { 2, 100.0, 99, { "9", "9" } },
        { 3, -10.0, -10, { "-", "1", "0" } },
        { 3, 7.0, 7, { " ", " ", "7" } },
        { 3, 0.0, 0, { " ", " ", "0" } },
        { 3, 105.0, 105, { "1", "0", "5" } },
        { 3, 123.9, 123, { "1", "2", "3" } },
        { 3, -0.5, 0, { " ", " ", "0" } },
        { 3, -7.9, -7, { " ", "-", "7" } },
        { 4, 1002.0, 1002, { "1", "0", "0", "2" } },
        { 4, -100.0, -100, { "-", "1", "0", "0" } },
        { 1, -5.0, 0, { "0" } },
        { 1, 8.0, 8, { "8" } },
        // Values no int holds are limited before they become one.
        { 3, 1e300, 999, { "9", "9", "9" } },
        { 3, -1e300, -99, { "-", "9", "9" } },
        { 3, inf, 999, { "9", "9", "9" } },
        { 3, -inf, -99, { "-", "9", "9" } },
        { 3, nan, 0, { " ", " ", "0" } },
        { 3, 3e9, 999, { "9", "9", "9" } },
        { 3, -3e9, -99, { "-", "9", "9" } },
        { 9, 1e12, 999999999, { "9", "9", "9", "9", "9", "9", "9", "9", "9" } },
        { 9, -1e12, -99999999, { "-", "9", "9", "9", "9", "9", "9", "9", "9" } },
    };

    for (const auto& c : cases)
    {
        int id = -1;
        auto* counter = makeCounter (c.digits, id);
        ASSERT_NE (counter, nullptr);

        host->SetControlValue (id, c.value, true);
        EXPECT_EQ (counter->GetDisplayedValue(), c.shown) << c.digits << " digits, " << c.value;
        EXPECT_EQ (cells (*counter, c.digits), c.cells) << c.digits << " digits, " << c.value;
        counter->DeleteSelf();
    }

    EXPECT_EQ (module.setValueCount.load(), 0) << "the module is not called back";
}

TEST_F (DigitalCounterTest, WithoutAMiddleBarNegativeValuesShowNoSign)
{
    SkinParts parts;
    parts.middleBar = false;
    int id = -1;
    auto* counter = makeCounter (2, id, parts);
    ASSERT_NE (counter, nullptr);

    host->SetControlValue (id, -5.0, true);
    EXPECT_EQ (cells (*counter, 2), (Cells { " ", "5" }));
}

TEST_F (DigitalCounterTest, WithoutABlankDigitOnlyTheBackIsShownInBothModes)
{
    SkinParts parts;
    parts.blank = false;
    int id = -1;
    auto* counter = makeCounter (3, id, parts);
    ASSERT_NE (counter, nullptr);

    host->SetControlValue (id, 123.0, true);
    EXPECT_EQ (cells (*counter, 3), (Cells { "back", "back", "back" }));

    host->SetCounterSegments (id, 0, 0x7f);
    EXPECT_FALSE (counter->ShowsValue());
    EXPECT_EQ (cells (*counter, 3), (Cells { "back", "back", "back" }));
}

TEST_F (DigitalCounterTest, SegmentModeDrawsOneCellPerMaskTheLastMaskLeftmost)
{
    int id = -1;
    auto* counter = makeCounter (4, id);
    ASSERT_NE (counter, nullptr);
    host->SetControlValue (id, 1234.0, true);
    EXPECT_EQ (cells (*counter, 4), (Cells { "1", "2", "3", "4" }));

    // Never cleared: two masks. Cell 3 lies beyond them, so its mask is
    // appended as the third, drawn leftmost of three cells.
    host->SetCounterSegments (id, 0, 0x01);
    host->SetCounterSegments (id, 3, 0x40);
    EXPECT_FALSE (counter->ShowsValue());
    EXPECT_EQ (counter->GetSegmentMasks(), juce::Array<int> ({ 0x01, 0x00, 0x40 }));
    EXPECT_EQ (masks (*counter, 3), (std::vector<int> { 0x40, 0x00, 0x01 }));
    EXPECT_EQ (cellAt (snapshot (*counter), 2 + 3 * cellWidth), "back") << "the fourth cell is not drawn";

    // Within the list a mask is replaced; a cell beyond the digits is the last digit's.
    host->SetCounterSegments (id, 2, 0x7f);
    host->SetCounterSegments (id, 9, 0x08);
    EXPECT_EQ (counter->GetSegmentMasks(), juce::Array<int> ({ 0x01, 0x00, 0x7f, 0x08 }));
    EXPECT_EQ (masks (*counter, 4), (std::vector<int> { 0x08, 0x7f, 0x00, 0x01 }));

    // A negative cell only switches the mode.
    host->SetControlValue (id, 5.0, true);
    EXPECT_TRUE (counter->ShowsValue());
    host->SetCounterSegments (id, -1, 0x7f);
    EXPECT_FALSE (counter->ShowsValue());
    EXPECT_EQ (counter->GetSegmentMasks(), juce::Array<int> ({ 0x01, 0x00, 0x7f, 0x08 }));

    // Clearing a cell within the list.
    host->ClearCounterSegments (id, 2);
    EXPECT_EQ (masks (*counter, 4), (std::vector<int> { 0x08, 0x00, 0x00, 0x01 }));

    // The masks stay across value mode.
    host->SetControlValue (id, 42.0, true);
    EXPECT_EQ (cells (*counter, 4), (Cells { " ", " ", "4", "2" }));
    host->SetCounterSegments (id, 1, 0x02);
    EXPECT_EQ (masks (*counter, 4), (std::vector<int> { 0x08, 0x00, 0x02, 0x01 }));
}

TEST_F (DigitalCounterTest, ClearingWithANegativeCellGrowsTheListToSevenCells)
{
    int id = -1;
    auto* counter = makeCounter (2, id);
    ASSERT_NE (counter, nullptr);

    host->SetCounterSegments (id, 0, 0x7f);
    host->SetCounterSegments (id, 1, 0x7f);
    EXPECT_EQ (masks (*counter, 2), (std::vector<int> { 0x7f, 0x7f }));

    host->ClearCounterSegments (id, -1);
    EXPECT_EQ (counter->GetSegmentMasks(), juce::Array<int> ({ 0, 0, 0, 0, 0, 0, 0 }));

    // Seven cells from the first cell's position: the counter shows the
    // leftmost two, elements 6 and 5; the masks set now land in cells
    // beyond its width.
    host->SetCounterSegments (id, 1, 0x7f);
    host->SetCounterSegments (id, 0, 0x7f);
    EXPECT_EQ (counter->GetSegmentMasks(), juce::Array<int> ({ 0x7f, 0x7f, 0, 0, 0, 0, 0 }));
    EXPECT_EQ (cells (*counter, 2), (Cells { " ", " " }));

    // Clearing cells beyond the list appends, up to a bound.
    for (int i = 0; i < 100; ++i)
        host->ClearCounterSegments (id, 50);

    EXPECT_EQ (counter->GetSegmentMasks().size(), CounterSegments::maxCells);
    snapshot (*counter);
}

TEST_F (DigitalCounterTest, JustificationPlacesTheRowOfCells)
{
    // Three cells of 20 in a counter 66 wide: 2 spare pixels. The back
    // picture is twice as tall as the blank digit, so the cells are 20 tall.
    SkinParts parts;
    parts.backHeight = 2 * cellHeight;
    int id = -1;
    auto* counter = makeCounter (3, id, parts);
    ASSERT_NE (counter, nullptr);
    counter->setBounds (0, 0, 66, 40);
    host->SetControlValue (id, 888.0, true);

    const auto firstCell = [counter]
    {
        const auto image = snapshot (*counter);
        juce::Rectangle<int> cell;

        for (int x = 0; x < image.getWidth() && cell.isEmpty(); ++x)
            for (int y = 0; y < image.getHeight(); ++y)
                if (isColour (image.getPixelAt (x, y), digitColours[8]))
                {
                    int bottom = y;

                    while (bottom < image.getHeight() && isColour (image.getPixelAt (x, bottom), digitColours[8]))
                        ++bottom;

                    cell = { x, y, 1, bottom - y };
                    break;
                }

        return cell;
    };

    struct Case { int code, x, y; };
    const Case cases[] = {
        { 7, 3, 10 },   // centred: 33 - 30, 20 - 10
        { 0, 2, 10 },   // left, vertical part cleared: centred
        { 1, 4, 10 },   // right: 66 - 60 - 2
        { 12, 2, 1 },   // top left
        { 15, 4, 19 },  // bottom right: 40 - 20 - 1
        { 10, 3, 1 },   // centred top
        { 99, 2, 10 },  // an unknown code: left
    };

    for (const auto& c : cases)
    {
        host->SetCounterJustification (id, c.code);
        const auto cell = firstCell();
        EXPECT_EQ (cell.getX(), c.x) << "code " << c.code;
        EXPECT_EQ (cell.getY(), c.y) << "code " << c.code;
        EXPECT_EQ (cell.getHeight(), 20) << "code " << c.code;
    }

    EXPECT_TRUE (counter->ShowsValue()) << "the placement leaves the mode alone";
}

TEST_F (DigitalCounterTest, EntriesFromAnotherThreadApplyInOrderOnTheMessageThread)
{
    int id = -1;
    auto* counter = makeCounter (3, id);
    ASSERT_NE (counter, nullptr);

    // The first posting of a kind may set the queue up.
    std::thread ([&] { host->SetCounterJustification (id, 7); }).join();
    drain();

    long allocations = 0;

    std::thread ([&]
    {
        ScopedAllocationCount count;
        host->ClearCounterSegments (id, -1);
        host->SetCounterSegments (id, 0, 0x01);
        host->SetCounterSegments (id, 1, 0x02);
        host->SetCounterSegments (id, 5, 0x04); // limited to cell 2
        host->ClearCounterSegments (id, 1);
        host->SetCounterJustification (id, 12);
        allocations = count.allocations();
    }).join();

    EXPECT_TRUE (counter->ShowsValue()) << "not before the queue's tick";
    EXPECT_EQ (counter->GetSegmentMasks(), juce::Array<int> ({ 0, 0 }));
    EXPECT_EQ (counter->GetJustification(), juce::Justification::centred);

    drain();
    EXPECT_FALSE (counter->ShowsValue());
    EXPECT_EQ (counter->GetSegmentMasks(), juce::Array<int> ({ 0x01, 0x00, 0x04, 0, 0, 0, 0 }));
    EXPECT_EQ (counter->GetJustification(), juce::Justification::topLeft);

    if (ScopedAllocationCount::isAvailable())
    {
        EXPECT_EQ (allocations, 0);
    }

    // A value from another thread waits for the queue too, and keeps its
    // order with the segment changes.
    std::thread ([&]
    {
        host->SetControlValue (id, 42.0, true);
        host->SetCounterSegments (id, 0, 0x7f);
    }).join();
    drain();
    EXPECT_FALSE (counter->ShowsValue());
    EXPECT_EQ (counter->GetDisplayedValue(), 42);

    std::thread ([&]
    {
        host->SetCounterSegments (id, 0, 0x3f);
        host->SetControlValue (id, 17.0, true);
    }).join();
    drain();
    EXPECT_TRUE (counter->ShowsValue());
    EXPECT_EQ (counter->GetSegmentMasks()[0], 0x3f);
    EXPECT_EQ (cells (*counter, 3), (Cells { " ", "1", "7" }));

    // A change on the message thread comes after those still queued.
    std::thread ([&] { host->SetCounterSegments (id, 0, 0x11); }).join();
    host->SetCounterSegments (id, 1, 0x22);
    EXPECT_EQ (counter->GetSegmentMasks()[0], 0x11);
    EXPECT_EQ (counter->GetSegmentMasks()[1], 0x22);
    drain();
    EXPECT_EQ (counter->GetSegmentMasks()[0], 0x11);
}

TEST_F (DigitalCounterTest, EntriesForIdsOfNoCounterDoNothing)
{
    auto* other = new TestControl (core);
    container->AddControl (other);
    container->addChildComponent (other);

    for (const int id : { other->GetId(), 99999 })
    {
        host->ClearCounterSegments (id, -1);
        host->SetCounterSegments (id, 0, 0x7f);
        host->SetCounterJustification (id, 3);
    }

    EXPECT_EQ (other->displayUpdates.load(), 0);
    EXPECT_EQ (queue->GetNumPending(), 0);
}

TEST_F (DigitalCounterTest, MouseEventsReachTheModuleWhileForwardingIsOn)
{
    int id = -1;
    auto* counter = makeCounter (2, id);
    ASSERT_NE (counter, nullptr);

    FakeMouse mouse (*counter);
    mouse.click ({ 5.0f, 6.0f });
    EXPECT_TRUE (module.Entries().empty());

    counter->SetMouseForwarding (true);
    mouse.move ({ 5.0f, 6.0f });
    mouse.click ({ 5.0f, 6.0f });
    mouse.exit ({ 50.0f, 6.0f });
    EXPECT_EQ (module.Entries(), (std::vector<int> { 35, 37, 38, 36 }));
}
