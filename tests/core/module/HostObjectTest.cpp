// The host object as the module sees it: table positions, the data block, the
// audio ports, MIDI output, oversampling, module log lines and timers.

#include "core/module/ModuleInterface.h"
#include "core/module/ModulePorts.h"
#include "core/module/OxHost.h"
#include "core/module/OxResources.h"
#include "core/OxCore.h"
#include "core/OxpluginAudioProcessor.h"
#include "support/NeutralModule.h"
#include "support/ProcessorFactory.h"
#include "support/TempHome.h"
#include "support/TestHelpers.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

namespace
{
using halden::test::makeProcessor;
using halden::test::TempHome;

//==============================================================================
// The table position of a virtual operation. Under the Itanium C++ ABI a
// pointer to a virtual member function holds 1 + the byte offset of its slot.
template <typename Pmf>
std::ptrdiff_t slotOf (Pmf pmf)
{
    // The copy below reads the whole member pointer as two machine words, so a platform whose
    // member pointers have another size must stop at compile time instead of giving wrong
    // positions.
    static_assert (sizeof (Pmf) == 2 * sizeof (std::ptrdiff_t));
    std::ptrdiff_t raw[2];
    std::memcpy (raw, &pmf, sizeof (pmf));

    // An even first word is the address of an ordinary function. Returning -1 makes the comparison
    // fail for an operation that has lost its virtual keyword, since the expected positions start
    // at 0.
    if ((raw[0] & 1) == 0)
        return -1; // not virtual

    // With 8-byte pointers, position 14 is stored as 1 + 14 * 8 = 113, and (113 - 1) / 8 gives 14
    // again.
    return (raw[0] - 1) / (std::ptrdiff_t) sizeof (void*);
}

// Calls an operation by its table position, the way the module does.
template <typename Result, typename... Args>
Result callSlot (void* object, int slot, Args... args)
{
    // The first word of an object with virtual functions points to its table. The entry is called
    // as a free function with the object as its first argument, which is where the compiled member
    // function expects "this". Nothing checks Result and Args against the real operation, so each
    // caller must spell the signature exactly.
    void* const* table = *static_cast<void* const* const*> (object);
    Result (*function) (void*, Args...) = nullptr;
    std::memcpy (&function, &table[slot], sizeof (function));
    return function (object, args...);
}

// Reads a field by its byte distance from the start of the host, bypassing the declared members,
// so a moved field shows up as a wrong value. The bytes are copied raw, so T must be a type that
// allows this: numbers and pointers, not objects that own something.
template <typename T>
T readAt (const OxHost& host, int offset)
{
    T value;
    std::memcpy (&value, reinterpret_cast<const char*> (&host) + offset, sizeof (T));
    return value;
}

//==============================================================================
/** A module that records its timer ticks. */
class RecordingModule final : public halden::test::NeutralModule
{
public:

    // Ticks are stored without a lock, which relies on their arriving on the thread that pumps the
    // messages. The flag is combined with its old value, so one tick on another thread leaves it
    // false for good.
    void TimerTick (int timerId) override
    {
        ticks.push_back (timerId);
        allOnMessageThread = allOnMessageThread && juce::MessageManager::existsAndIsCurrentThread();
    }


    int countTicks (int timerId) const
    {
        return (int) std::count (ticks.begin(), ticks.end(), timerId);
    }

    std::vector<int> ticks;
    bool allOnMessageThread = true;
};

//==============================================================================
class HostObjectTest : public ::testing::Test
{
protected:
    // The core comes from the processor, and the host exists only after CreateHost, so the order
    // is fixed. A failed assertion here skips the test body but still runs TearDown, possibly with
    // core still null.
    void SetUp() override
    {
        ASSERT_NE (processor, nullptr);
        core = processor->GetCore();
        ASSERT_NE (core, nullptr);
        ASSERT_TRUE (core->CreateHost (8));
        host = core->GetHost();
        processor->UpdateChannelCounts();
    }

    // The modules and audio buffers that tests attach are locals of the test body and are already
    // destroyed at this point. The timers stop first and the pointers are cleared next, so that
    // the core holds no dangling pointer when the processor is destroyed with the fixture.
    void TearDown() override
    {
        if (core != nullptr)
        {
            core->GetModuleTimer().StopAll();
            core->module = nullptr;
            core->currentFloatBuffer = nullptr;
            core->currentDoubleBuffer = nullptr;
        }
    }

    // Changes output bus 0 only, then has the processor refresh the channel counts that the host's
    // port lookups depend on. A failed assertion in here returns from this helper alone; the
    // calling test carries on.
    void setMainOutput (const juce::AudioChannelSet& set)
    {
        auto layout = processor->getBusesLayout();
        layout.outputBuses.getReference (0) = set;
        ASSERT_TRUE (processor->setBusesLayout (layout));
        processor->UpdateChannelCounts();
        ASSERT_EQ (core->ports.outputChannels[0], set.size());
    }

    // Collects the text of each stamped line from the log files directly in the log folder. Lines
    // without a stamp are dropped, and so is a stamp with nothing after it. A message that managed
    // to start a new line with its own stamp would therefore appear as a separate entry, which the
    // log test uses to detect forged lines.
    juce::StringArray loggedTexts() const
    {
        auto logs = home.getLogFolder().findChildFiles (juce::File::findFiles, false, "Log*.txt");
        juce::StringArray texts;

        for (auto& log : logs)
        {
            juce::StringArray lines;
            lines.addLines (log.loadFileAsString());

            // The text after the "HH:MM:SS.mmm " stamp.
            for (auto& line : lines)
                if (line.length() > 13 && line[2] == ':' && line[8] == '.' && line[12] == ' ')
                    texts.add (line.substring (13));
        }

        return texts;
    }

    // Members are built in declaration order and destroyed in reverse, so the temporary home
    // exists before the processor is created and outlasts it. Keep it first.
    TempHome home;
    std::unique_ptr<OxpluginAudioProcessor> processor = makeProcessor();
    // Both pointers are borrowed; the fixture does not delete them.
    OxCore* core = nullptr;
    OxHost* host = nullptr;
};
} // namespace

//==============================================================================
TEST (HostObjectTableTest, OperationsSitAtTheirTablePositions)
{
    struct Slot
    {
        std::ptrdiff_t actual;
        int expected;
        const char* name;
    };

// Builds an entry from the operation's name, which also labels a failure. The name must not be
// overloaded, or taking its address would be ambiguous.
#define HALDEN_SLOT(name, position) Slot { slotOf (&OxHost::name), position, #name }
    // The list samples the table instead of covering every entry, mostly with the ends of runs of
    // related operations. That is enough to catch a shift: one operation inserted between
    // CreateKnob (34) and KnobProportionToValue (45) would leave 34 right and move 45 and the
    // later entries up by one.
    const Slot slots[] =
    {
        HALDEN_SLOT (Reserved0, 0),
        HALDEN_SLOT (GetInputSample, 1),
        HALDEN_SLOT (SetOutputSample, 2),
        HALDEN_SLOT (GetHostObject, 3),
        HALDEN_SLOT (Reserved7, 7),
        HALDEN_SLOT (ApplyNoteExpression, 10),
        HALDEN_SLOT (GetProductName, 14),
        HALDEN_SLOT (StartTimer, 15),
        HALDEN_SLOT (IsTimerRunning, 17),
        HALDEN_SLOT (Query, 18),
        HALDEN_SLOT (SetControlValue, 19),
        HALDEN_SLOT (NoOperation, 22),
        HALDEN_SLOT (ClearControlFlag, 33),
        HALDEN_SLOT (CreateKnob, 34),
        HALDEN_SLOT (KnobProportionToValue, 45),
        HALDEN_SLOT (CreateButton, 46),
        HALDEN_SLOT (SetButtonStateTextColour, 57),
        HALDEN_SLOT (CreateSlider, 58),
        HALDEN_SLOT (SliderProportionToValue, 70),
        HALDEN_SLOT (CreateSwitch, 71),
        HALDEN_SLOT (SetSwitchDefault, 74),
        HALDEN_SLOT (CreateLabel, 75),
        HALDEN_SLOT (SetLabelMaxLines, 97),
        HALDEN_SLOT (CreateLED, 98),
        HALDEN_SLOT (StopLED, 101),
        HALDEN_SLOT (CreateAnalogVUMeter, 102),
        HALDEN_SLOT (CreateDigitalCounter, 103),
        HALDEN_SLOT (SetCounterJustification, 106),
        HALDEN_SLOT (CreateEllipse, 107),
        HALDEN_SLOT (SetEllipseOutlineThickness, 110),
        HALDEN_SLOT (CreateImage, 111),
        HALDEN_SLOT (StartAnimation, 122),
        HALDEN_SLOT (CreateKeyboard, 123),
        HALDEN_SLOT (GetKeyboardMiddleCOctave, 143),
        HALDEN_SLOT (CreateLine, 144),
        HALDEN_SLOT (SetLineArrowLength, 152),
        HALDEN_SLOT (CreateRectangle, 153),
        HALDEN_SLOT (SetRectangleCornerSize, 157),
        HALDEN_SLOT (CreateScrollbar, 158),
        HALDEN_SLOT (SetScrollbarCornerSize, 165),
        HALDEN_SLOT (CreateSound, 166),
        HALDEN_SLOT (StopSound, 183),
        HALDEN_SLOT (CreateSoundView, 184),
        HALDEN_SLOT (SetSoundViewFourthColour, 189),
        HALDEN_SLOT (CreateToggle, 190),
        HALDEN_SLOT (SetToggleOnTextColour, 192),
        HALDEN_SLOT (CreateVUMeter, 193),
        HALDEN_SLOT (CreateCanvas, 194),
        HALDEN_SLOT (RepaintCanvasArea, 197),
        HALDEN_SLOT (CreateJack, 198),
        HALDEN_SLOT (CreateMultiJack, 200),
        HALDEN_SLOT (SetKeyboardOrientation, 201),
        HALDEN_SLOT (FeedKeyboardMidi, 202),
        HALDEN_SLOT (CreateCurveControl, 203),
        HALDEN_SLOT (GetPointOnCurve, 228),
        HALDEN_SLOT (ShowPopupMenu, 229),
        HALDEN_SLOT (SendMidiOut, 230),
        HALDEN_SLOT (SetModuleOversampling, 231),
        HALDEN_SLOT (GetVarProperty, 235),
        HALDEN_SLOT (SetVarProperty, 239),
        HALDEN_SLOT (SetForwardMouseWhenDisabled, 240),
    };
#undef HALDEN_SLOT

    // Non-fatal checks let one run report every misplaced operation, so the first wrong name in
    // the output shows where a shift begins.
    for (const auto& slot : slots)
        EXPECT_EQ (slot.actual, slot.expected) << slot.name;

    // The resources object has a table of its own, counted from 0 again.
    EXPECT_EQ (slotOf (&OxResources::Reserved0), 0);
    EXPECT_EQ (slotOf (&OxResources::WriteToLog), 1);
}

TEST (HostObjectTableTest, EveryKindOfModuleControlObjectSharesTheCommonTableAndFields)
{
    // The common entries keep their positions in every kind; a label's text
    // and a canvas's picture both sit at 52, in kinds of their own.
    EXPECT_EQ (slotOf (&ModuleControl::GetValueText), 5);
    EXPECT_EQ (slotOf (&ModuleControl::SetValue), 8);
    EXPECT_EQ (slotOf (&ModuleControl::MouseDown), 37);
    EXPECT_EQ (slotOf (&ModuleControl::ControlEvent), 50);
    EXPECT_EQ (slotOf (&ModuleControl::Reserved51), 51);
    // Entry 52 means LabelTextChanged in a label and PaintCanvas in a canvas, so a call at 52 is
    // valid only when the kind of the object is known, while a call at 50 works for both.
    EXPECT_EQ (slotOf (&ModuleLabelControl::ControlEvent), 50);
    EXPECT_EQ (slotOf (&ModuleLabelControl::LabelTextChanged), 52);
    EXPECT_EQ (slotOf (&ModuleLabelControl::Reserved55), 55);
    EXPECT_EQ (slotOf (&ModuleCanvasControl::ControlEvent), 50);
    EXPECT_EQ (slotOf (&ModuleCanvasControl::PaintCanvas), 52);
    EXPECT_EQ (slotOf (&ModuleCanvasControl::Reserved55), 55);

    // The fields lie at the same byte offsets whatever the kind, and the
    // common view of an object is the object itself.
    struct Plain : ModuleControl {};
    // The empty subclasses add no members of their own, so the offsets measured below are those of
    // the base kinds.
    struct Label : ModuleLabelControl {};
    struct Canvas : ModuleCanvasControl {};
    Plain plain;
    Label label;
    Canvas canvas;

    // Gives the distance in bytes from the start of the common view to a member, the same number a
    // module would use to reach the field.
    const auto offsetIn = [] (ModuleControl& object, const void* member)
    {
        return static_cast<const char*> (member) - reinterpret_cast<const char*> (&object);
    };

    // Looking at the three kinds through one pointer type makes the checks identical for each. The
    // fields begin at 8, right after the 64-bit table pointer. displayName and text are arrays and
    // so already stand for their own address, while mpeValues needs the address operator.
    for (ModuleControl* object : { static_cast<ModuleControl*> (&plain), static_cast<ModuleControl*> (&label),
                                   static_cast<ModuleControl*> (&canvas) })
    {
        EXPECT_EQ (offsetIn (*object, &GetModuleControlFields (*object)), 8);
        EXPECT_EQ (offsetIn (*object, object->fields.displayName), 520);
        EXPECT_EQ (offsetIn (*object, &object->fields.mpeValues), 1496);
        EXPECT_EQ (offsetIn (*object, object->fields.text), 1520);
    }

    // Converting to a base class may move a pointer when that base is not at the start of the
    // object. Comparing as void pointers looks at the bare addresses and proves that no such move
    // takes place.
    EXPECT_EQ (static_cast<void*> (static_cast<ModuleControl*> (&canvas)), static_cast<void*> (&canvas));
    EXPECT_EQ (static_cast<void*> (static_cast<ModuleControl*> (&label)), static_cast<void*> (&label));
}

TEST (HostObjectTableTest, WithoutACoreTheServicesAnswerNeutrally)
{
    OxHost host (nullptr);

    // The start value 7 tells a written zero apart from outputs that were left alone; without a
    // core the call must still write both.
    double left = 7.0, right = 7.0;
    host.GetInputSample (0, &left, &right);
    EXPECT_EQ (left, 0.0);
    EXPECT_EQ (right, 0.0);
    // These two calls have no result to compare; the check is that they return with no core behind
    // the host.
    host.SetOutputSample (0, 1.0, 1.0);
    host.SetModuleOversampling (2);

    // Starting a timer without a core has no effect, so the query right after it stays false and
    // stopping that same id must be harmless.
    host.StartTimer (1, 10);
    EXPECT_FALSE (host.IsTimerRunning (1));
    host.StopTimer (1);
    EXPECT_FALSE (host.Query (2, 0, 0, 0, 0, 0, 0, nullptr));
    EXPECT_EQ (host.GetHostObject(), nullptr);
    // The neutral answers are not uniformly zero: creating a control and showing a menu give -1,
    // whereas questions about a curve that was not created give true and 1. A blanket zero would
    // break these expectations.
    EXPECT_EQ (host.CreateKnob (nullptr, 0.0, 1.0, 0.5), -1);
    EXPECT_TRUE (host.CurveAcceptsMouse (100));
    EXPECT_EQ (host.GetCurveKind (100), 1);
    EXPECT_EQ (host.ShowPopupMenu (nullptr, 0, -1, 0), -1);
}

//==============================================================================
TEST_F (HostObjectTest, ANewHostHoldsTheInitialDataAtItsOffsets)
{
    struct Field
    {
        int offset;
        char type; // 'b' bool, 'i' 32-bit int, 'l' 64-bit int, 'd' double
        // One double can hold every expected value of the table exactly, so the four field types
        // share one column.
        double expected;
    };

    const Field fields[] =
    {
        { 16, 'l', 0 },       { 24, 'b', 1 },       { 32, 'd', 120.0 },   { 40, 'i', 4 },
        { 44, 'i', 4 },       { 48, 'd', 48000.0 }, { 56, 'i', 0 },       { 60, 'i', 1 },
        { 64, 'i', 0 },       { 68, 'i', 0 },       { 72, 'i', 8 },       { 76, 'i', -1 },
        { 80, 'd', 0.0 },     { 88, 'd', 0.0 },     { 96, 'l', 0 },       { 112, 'b', 0 },
        { 113, 'b', 0 },      { 176, 'b', 0 },
    };

    for (const auto& f : fields)
    {
        double actual = 0;

        switch (f.type)
        {
            // A flag is read as a byte and not as a bool, so a value other than 0 or 1 would be
            // reported as it is.
            case 'b': actual = readAt<juce::uint8> (*host, f.offset); break;
            case 'i': actual = readAt<std::int32_t> (*host, f.offset); break;
            case 'l': actual = (double) readAt<std::int64_t> (*host, f.offset); break;
            default:  actual = readAt<double> (*host, f.offset); break;
        }

        EXPECT_EQ (actual, f.expected) << "offset " << f.offset;
    }

    // The core pointer follows directly after the table pointer, ahead of the data block checked
    // above.
    EXPECT_EQ (readAt<OxCore*> (*host, 8), core);

    auto* midi = readAt<juce::MidiBuffer*> (*host, 104);
    ASSERT_NE (midi, nullptr);
    EXPECT_TRUE (midi->isEmpty());

    // A lock cannot be copied out like a number, so it is used in place at its address. Entering
    // it shows that it is constructed and not held by another thread, and it must be released
    // again for later users.
    auto* lock = reinterpret_cast<juce::CriticalSection*> (reinterpret_cast<char*> (host) + 120);
    EXPECT_EQ (lock, &host->transportLock);
    EXPECT_TRUE (lock->tryEnter());
    lock->exit();

    // The string is also viewed in place. Copying its bytes into a second String would create an
    // owner that the reference count does not know about, and destroying that copy would release
    // the text too early.
    const auto* path = reinterpret_cast<const juce::String*> (reinterpret_cast<const char*> (host) + 168);
    EXPECT_EQ (juce::String (path->toRawUTF8()),
               juce::File::getSpecialLocation (juce::File::currentExecutableFile).getFullPathName());

    // A second creation keeps the host object.
    ASSERT_TRUE (core->CreateHost (8));
    EXPECT_EQ (core->GetHost(), host);
}

TEST_F (HostObjectTest, GeneralServicesCalledByPosition)
{
    // The positions are those of the table test: 14 is GetProductName, 3 GetHostObject, 7
    // Reserved7, 22 NoOperation, 1 GetInputSample and 18 Query. Here the entries are really
    // called, which also checks that the signatures fit.
    EXPECT_STREQ (callSlot<const char*> (host, 14), "Halden");
    EXPECT_EQ (callSlot<void*> (host, 3), nullptr);
    callSlot<void> (host, 7);
    callSlot<void> (host, 22);

    double left = 3.0, right = 3.0;
    // Port 8 is one past the last port, 7, and still has zeros written to both outputs.
    callSlot<void> (host, 1, 8, &left, &right);
    EXPECT_EQ (left, 0.0);
    EXPECT_EQ (right, 0.0);

    // The argument types are written out because a plain 0 would be deduced as int, where the
    // operation takes pointer-sized integers. The extra parentheses keep the commas of the
    // template list from splitting the macro argument.
    EXPECT_FALSE ((callSlot<bool, int, juce::pointer_sized_int, juce::pointer_sized_int, juce::pointer_sized_int,
                            juce::pointer_sized_int, juce::pointer_sized_int, juce::pointer_sized_int, const char*>
                       (host, 18, 2, 0, 0, 0, 0, 0, 0, nullptr)));
}

//==============================================================================
TEST_F (HostObjectTest, OutputSamplesFollowPortsChannelsAndOversampling)
{
    struct Case
    {
        const char* name;
        int outputChannels;     // the main bus: 1 mono, 2 stereo
        int quality;            // oversampling factor chosen by the user
        bool suppress;
        int port;
        // Writing and filtering are separate expectations, because a suppressed oversampled port
        // runs its filters without writing a sample.
        bool writesLeft, writesRight, runsLeftFilter, runsRightFilter;
    };

    const Case cases[] =
    {
        { "stereo",                         2, 1, false, 0,  true,  true,  false, false },
        { "mono writes only left",          1, 1, false, 0,  true,  false, false, false },
        { "port 8",                         2, 1, false, 8,  false, false, false, false },
        { "port -1",                        2, 1, false, -1, false, false, false, false },
        { "port without a bus",             2, 1, false, 1,  false, false, false, false },
        { "suppress needs oversampling",    2, 1, true,  0,  true,  true,  false, false },
        { "stereo oversampled",             2, 2, false, 0,  true,  true,  true,  true },
        { "mono oversampled",               1, 2, false, 0,  true,  false, true,  false },
        { "oversampled, suppressed",        2, 2, true,  0,  false, false, true,  true },
    };

    constexpr int numSamples = 128;
    constexpr int index = 10;
    // The three pairs go to the same sample index, so each must replace the previous one.
    // Unfiltered, the left channel holds 0.18 and then -0.06; adding them up would give 0.12.
    const double values[][2] = { { 0.9, -0.6 }, { -0.3, 0.45 }, { 1.2, 0.05 } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        setMainOutput (c.outputChannels == 1 ? juce::AudioChannelSet::mono() : juce::AudioChannelSet::stereo());
        processor->SetQualityFactor (c.quality);
        ASSERT_EQ (core->oversamplingInteger, c.quality);

        // Always two channels, so a write into a mono bus's missing right channel would show.
        juce::AudioBuffer<float> buffer (2, numSamples);
        // Clearing also sets the flag that hasBeenCleared reports at the end of the case. Port 0
        // resets it even in the suppressed case, where no sample changes.
        buffer.clear();
        core->currentFloatBuffer = &buffer;
        host->currentSample = index;
        host->suppressFilteredOutput = c.suppress;

        // Ports 8 and -1 have no filter of their own. Limiting them to 7 and 0 keeps the lookup in
        // range and still gives a filter to watch for unwanted changes.
        const int port = juce::jlimit (0, 7, c.port);
        // These are copies, not references. They start from the processor's filter state and are
        // then advanced by the test alone, so they predict what the live filters should hold after
        // each call.
        auto expectedL = processor->GetOutputFilter (0, port);
        auto expectedR = processor->GetOutputFilter (1, port);
        const auto untouchedR = processor->GetOutputFilter (1, port);

        for (const auto& v : values)
        {
            host->SetOutputSample (c.port, v[0], v[1]);

            // The module's level is scaled by 0.2 before the filter, so 0.9 enters it as 0.18. The
            // copy has to process every value, including suppressed ones, or its history would
            // part from that of the live filter.
            const double left = c.runsLeftFilter ? expectedL.Process (0.2 * v[0]) : 0.2 * v[0];
            const double right = c.runsRightFilter ? expectedR.Process (0.2 * v[1]) : 0.2 * v[1];

            for (int ch = 0; ch < 2; ++ch)
            {
                const bool written = ch == 0 ? c.writesLeft : c.writesRight;
                const float expected = written ? (float) (ch == 0 ? left : right) : 0.0f;
                EXPECT_FLOAT_EQ (buffer.getSample (ch, index), expected) << "channel " << ch;
                // The ranges cover samples 0 to 9 and 11 to 127, so together with the check above
                // the whole block is accounted for.
                EXPECT_EQ (buffer.getMagnitude (ch, 0, index), 0.0f);
                EXPECT_EQ (buffer.getMagnitude (ch, index + 1, numSamples - index - 1), 0.0f);
            }

            // References this time, so the state compared is the processor's own after the call.
            const auto& filterL = processor->GetOutputFilter (0, port);
            const auto& filterR = processor->GetOutputFilter (1, port);

            if (c.runsLeftFilter)
            {
                // In the suppressed case the buffer stays silent, and the filter state is the only
                // evidence that the filter ran. The check against zero rules out two idle filters
                // agreeing with each other.
                EXPECT_DOUBLE_EQ (filterL.x1, expectedL.x1);
                EXPECT_DOUBLE_EQ (filterL.y1, expectedL.y1);
                EXPECT_NE (filterL.y1, 0.0);
            }

            // A right filter that should not run must keep the state saved before the first value;
            // in the mono case this shows that the missing channel does not advance it.
            if (! c.runsRightFilter)
                EXPECT_EQ (filterR.y1, untouchedR.y1);
            else
                EXPECT_DOUBLE_EQ (filterR.y1, expectedR.y1);
        }

        // A usable port marks the block's buffer as holding data.
        EXPECT_EQ (buffer.hasBeenCleared(), ! (c.port == 0));

        processor->prepareToPlay (48000.0, numSamples); // clears the filters' state
        host->suppressFilteredOutput = false;
        // The buffer ends with this pass of the loop, so the core must let go of it first.
        core->currentFloatBuffer = nullptr;
    }
}

TEST_F (HostObjectTest, OutputGoesToTheDoubleBufferWithoutASingleOne)
{
    juce::AudioBuffer<double> buffer (2, 16);
    buffer.clear();
    core->currentDoubleBuffer = &buffer;
    host->currentSample = 3;

    // The same factor of 0.2 applies in double precision: 1.0 becomes 0.2 and -2.0 becomes -0.4,
    // without clipping the input to one.
    host->SetOutputSample (0, 1.0, -2.0);
    EXPECT_DOUBLE_EQ (buffer.getSample (0, 3), 0.2);
    EXPECT_DOUBLE_EQ (buffer.getSample (1, 3), -0.4);

    // A sample index outside the block writes nothing.
    host->currentSample = 16;
    host->SetOutputSample (0, 1.0, 1.0);
    host->currentSample = -1;
    host->SetOutputSample (0, 1.0, 1.0);
    EXPECT_DOUBLE_EQ (buffer.findMinMax (0, 0, 16).getEnd(), 0.2);

    // With a single-precision buffer present, that one is used.
    juce::AudioBuffer<float> floats (2, 16);
    floats.clear();
    // Both pointers are set from here on. The value 0.5 * 0.2 = 0.1 must reach the float buffer
    // alone, and the zero at sample 5 of the double buffer shows that it is not written twice.
    core->currentFloatBuffer = &floats;
    host->currentSample = 5;
    host->SetOutputSample (0, 0.5, 0.5);
    EXPECT_FLOAT_EQ (floats.getSample (0, 5), 0.1f);
    EXPECT_EQ (buffer.getSample (0, 5), 0.0);
}

TEST_F (HostObjectTest, TheProductHasNoInputBusSoInputsReadZero)
{
    juce::AudioBuffer<float> buffer (2, 16);
    buffer.clear();
    // The sample sits exactly where a read of channel 0 would find it. If the buffer were taken
    // for input, it would come back as 0.5 * 5 = 2.5 instead of zero.
    buffer.setSample (0, 4, 0.5f);
    core->currentFloatBuffer = &buffer;
    host->currentSample = 4;

    for (int port : { 0, 1, 7, 8, -1 })
    {
        double left = 9.0, right = 9.0;
        host->GetInputSample (port, &left, &right);
        EXPECT_EQ (left, 0.0) << port;
        EXPECT_EQ (right, 0.0) << port;
    }
}

TEST (ModulePortsTest, InputSamplesAreScaledByFiveFromTheirBusChannels)
{
    // Port 0: mono on channel 0; port 1: stereo on channels 1 and 2; port 2: no channels;
    // port 3 claims a channel beyond the total.
    PortTable ports;
    // The table is filled by hand, without a processor, because the product's own layout has no
    // input bus with which to reach these cases.
    ports.inputChannels[0] = 1;
    ports.firstInputChannel[0] = 0;
    ports.inputChannels[1] = 2;
    ports.firstInputChannel[1] = 1;
    // Port 2 gets a first channel but no channel count; the count left at its default is what
    // makes the port read as zero.
    ports.firstInputChannel[2] = 3;
    ports.inputChannels[3] = 1;
    ports.firstInputChannel[3] = 3;
    ports.totalInputChannels = 3;

    juce::AudioBuffer<float> buffer (3, 8);
    buffer.clear();
    buffer.setSample (0, 2, 0.1f);
    buffer.setSample (1, 2, 0.2f);
    buffer.setSample (2, 2, -0.3f);

    struct Case
    {
        int port;
        std::int64_t index;
        double left, right;
    };

    // Two kinds of failure are told apart here: an unusable port writes zeros, while a sample
    // index outside the block leaves the caller's 7.0 in place. For port 1 the inputs 0.2 and -0.3
    // times five give 1.0 and -1.5.
    const Case cases[] =
    {
        { 0, 2, 0.5, 0.5 },         // mono: both sides from the one channel
        { 1, 2, 1.0, -1.5 },
        { 2, 2, 0.0, 0.0 },         // no channels
        { 3, 2, 0.0, 0.0 },         // first channel not below the total
        { 8, 2, 0.0, 0.0 },
        { -1, 2, 0.0, 0.0 },
        { 1, 8, 7.0, 7.0 },         // sample outside the block: left unchanged
        { 1, -1, 7.0, 7.0 },
    };

    for (const auto& c : cases)
    {
        double left = 7.0, right = 7.0;
        ModulePorts::ReadInputSample (ports, &buffer, c.index, c.port, &left, &right);
        // The inputs are floats, and 0.1f, 0.2f and 0.3f are not exact, so the products differ
        // slightly from the round numbers in the table.
        EXPECT_NEAR (left, c.left, 1.0e-6) << "port " << c.port << " index " << c.index;
        EXPECT_NEAR (right, c.right, 1.0e-6) << "port " << c.port << " index " << c.index;
    }

    // A stereo bus whose second channel is missing from the buffer keeps that output.
    juce::AudioBuffer<double> narrow (2, 8);
    // Port 1 needs channels 1 and 2, and this buffer has only 0 and 1. The left side reads 0.4 * 5
    // = 2.0, and the right side keeps its 7.0 even though the port table promises the channel.
    narrow.clear();
    narrow.setSample (1, 0, 0.4);
    double left = 7.0, right = 7.0;
    ModulePorts::ReadInputSample (ports, &narrow, 0, 1, &left, &right);
    EXPECT_DOUBLE_EQ (left, 2.0);
    EXPECT_EQ (right, 7.0);
}

//==============================================================================
TEST_F (HostObjectTest, MidiOutputLandsAtTheCurrentSample)
{
    // As the module does it: the index written at offset 96, entry 230 called
    // by position, the buffer read through the pointer at offset 104.
    const auto message = juce::MidiMessage::noteOn (3, 60, (juce::uint8) 100);
    // The field is 64 bits wide, so the index must have that type for the copy to fill it
    // completely.
    const std::int64_t index = 37;
    std::memcpy (reinterpret_cast<char*> (host) + 96, &index, sizeof (index));
    // The reference type is given explicitly; deduction would pass the message by value, which
    // does not match the operation's signature.
    callSlot<void, const juce::MidiMessage&> (host, 230, message);

    auto* output = readAt<juce::MidiBuffer*> (*host, 104);
    ASSERT_EQ (output, host->midiOutput);
    ASSERT_EQ (output->getNumEvents(), 1);
    // The event's data points into the MIDI buffer, so it is compared before another message is
    // added, which may move the storage.
    const auto event = *output->begin();
    EXPECT_EQ (event.samplePosition, 37);
    ASSERT_EQ (event.numBytes, message.getRawDataSize());
    EXPECT_EQ (std::memcmp (event.data, message.getRawData(), (size_t) event.numBytes), 0);

    // Later sample indices come after it, in order.
    host->currentSample = 96;
    host->SendMidiOut (juce::MidiMessage::noteOff (3, 60));
    ASSERT_EQ (output->getNumEvents(), 2);
    EXPECT_EQ (output->getLastEventTime(), 96);
    // Emptying the buffer and sending once leaves exactly one event, the count that the last check
    // relies on.
    host->midiOutput->clear();
    host->SendMidiOut (message);

    // Without a buffer nothing happens.
    auto* buffer = host->midiOutput;
    // The pointer is put back after the call, so the host has its buffer again and the count of 1
    // can prove that nothing was added meanwhile.
    host->midiOutput = nullptr;
    host->SendMidiOut (message);
    host->midiOutput = buffer;
    EXPECT_EQ (host->midiOutput->getNumEvents(), 1);
}

TEST_F (HostObjectTest, ModuleOversamplingReachesTheProcessor)
{
    // The module's factor and the user's quality factor multiply: 2 * 1 = 2, then 2 * 2 = 4. The
    // core holds the result as an integer and must follow each change from either side.
    host->SetModuleOversampling (2);
    EXPECT_EQ (processor->GetEffectiveFactor(), 2.0);
    EXPECT_EQ (core->oversamplingInteger, 2);

    processor->SetQualityFactor (2);
    EXPECT_EQ (processor->GetEffectiveFactor(), 4.0);
    EXPECT_EQ (core->oversamplingInteger, 4);

    // Returning the module's factor to 1 leaves the user's 2, which shows that the two are kept
    // apart and not folded into one product.
    host->SetModuleOversampling (1);
    EXPECT_EQ (core->oversamplingInteger, 2);
}

//==============================================================================
TEST_F (HostObjectTest, ModuleTextsBecomeOneSanitisedLogLine)
{
    // The carriage return and the line feed each become a space, hence the two spaces in the
    // expected text. The bytes 01 and 7f disappear, and the tab becomes a space. The embedded time
    // stamp tests whether a text can pass itself off as a second log line.
    EXPECT_FALSE (host->Query (3, 1, 2, 3, 4, 5, 6, "module says\r\n12:00:00.000 forged\x01\x7f line\ttab"));
    // Of the kinds tried here only 3 reaches the log. The return value is false in every case, so
    // the log itself has to be inspected to see the difference.
    EXPECT_FALSE (host->Query (2, 0, 0, 0, 0, 0, 0, "not logged: kind 2"));
    EXPECT_FALSE (host->Query (7, 0, 0, 0, 0, 0, 0, "not logged: kind 7"));
    EXPECT_FALSE (host->Query (3, 0, 0, 0, 0, 0, 0, nullptr));

    OxResources resources (host);
    // The text holds two line separators outside ASCII: U+0085 is dropped, and U+2028 becomes a
    // space. The accented letters, also several bytes long, must survive, so the text has to be
    // handled as characters and not as single bytes.
    callSlot<void> (&resources, 1, "resources \xc2\x85line\xe2\x80\xa8two \xc3\xa9t\xc3\xa9");

    const auto texts = loggedTexts();
    EXPECT_TRUE (texts.contains ("module says  12:00:00.000 forged line tab")) << texts.joinIntoString ("\n");
    EXPECT_TRUE (texts.contains (juce::String::fromUTF8 ("resources line two \xc3\xa9t\xc3\xa9")));
    // This looks for a whole entry, not a part of one. It would exist only if the line break had
    // survived, because loggedTexts would then cut the forged stamp off and return the rest.
    EXPECT_FALSE (texts.contains ("forged line tab"));
    EXPECT_FALSE (texts.joinIntoString ("\n").contains ("not logged"));

    EXPECT_EQ (OxResources::MakeLogLine (""), juce::String());
    EXPECT_EQ (OxResources::MakeLogLine ("a\nb\rc"), "a b c");
}

//==============================================================================
TEST_F (HostObjectTest, ModuleTimersTickIntoTheModuleUntilStopped)
{
    // The core only points to this local module. If an assertion below ends the test early,
    // TearDown stops the timers and clears the pointer.
    RecordingModule module;
    core->module = &module;

    host->StartTimer (3, 10);
    EXPECT_TRUE (host->IsTimerRunning (3));
    EXPECT_FALSE (host->IsTimerRunning (4));

    // Waiting for three ticks shows that the timer repeats, without tying the test to the speed of
    // the machine.
    ASSERT_TRUE (halden::test::pumpMessagesUntil ([&] { return module.countTicks (3) >= 3; }));
    EXPECT_TRUE (module.allOnMessageThread);
    // Every tick recorded so far must carry id 3, so no other timer has been started along the
    // way.
    EXPECT_EQ (module.countTicks (3), (int) module.ticks.size());

    host->StopTimer (3);
    EXPECT_FALSE (host->IsTimerRunning (3));
    // The count is taken after the stop and before more messages are pumped, so a tick delivered
    // late would raise it.
    const auto ticks = module.ticks.size();
    halden::test::pumpMessagesFor (60);
    EXPECT_EQ (module.ticks.size(), ticks);

    // Restarting works; a tick without a module reaches nobody.
    host->StartTimer (4, 10);
    // Timer 4 keeps running while no module is attached. Its ticks are dropped, not saved up, and
    // they reach the module again once the pointer is back, without another StartTimer.
    core->module = nullptr;
    halden::test::pumpMessagesFor (60);
    EXPECT_EQ (module.ticks.size(), ticks);
    core->module = &module;
    ASSERT_TRUE (halden::test::pumpMessagesUntil ([&] { return module.countTicks (4) >= 1; }));
    EXPECT_TRUE (host->IsTimerRunning (4));

    // When the module goes away every timer it started stops.
    host->StartTimer (5, 10);
    // Stopping everything must cover timer 4, which has already ticked, as well as timer 5, which
    // was started just before and has had no messages pumped for it.
    core->GetModuleTimer().StopAll();
    EXPECT_FALSE (host->IsTimerRunning (4));
    EXPECT_FALSE (host->IsTimerRunning (5));
    const auto before = module.ticks.size();
    halden::test::pumpMessagesFor (60);
    EXPECT_EQ (module.ticks.size(), before);
}
