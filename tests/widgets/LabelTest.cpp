// The label: its host block (entries 75 to 97), colours, fonts, hover, the
// text path to the module (the text field at offset 1520, entries 52 and 50),
// queued texts from other threads, typing and the saved panel state.
//
// Labels are made through the host object of a real processor and bound to a
// module control object that records what reaches it.

#include "LabelTesting.h"

#include "core/formats/Utf8Text.h"
#include "support/TestHelpers.h"

#include <cstddef>
#include <cstring>
#include <thread>

using namespace halden::test;

namespace
{
// Drives labels through the host's numbered calls and checks both ends of each path: what the
// label then shows and what its module control has recorded. Most tests get a label from
// makeLabel, bound to the shared module, and address it afterwards by labelId. On the message
// thread a text goes to the label at once, and to the module if its text field does not hold it
// already. From another thread it waits in the update queue until a tick, which the tests fire by
// hand. Small helpers build font resources and read table positions out of member pointers.
class LabelTest : public LabelFixture
{
};

/** A module control object with bytes after its text field that a label
    must never write. */
class GuardedModuleControl : public TextModuleControl
{
public:
    // The fill is not zero, so a string terminator written one byte too far changes the guard just
    // as a letter would.
    GuardedModuleControl() : TextModuleControl ("guarded", "Guarded") { std::memset (guard, 0x5a, sizeof (guard)); }

    bool GuardIntact() const
    {
        // 0x5a is below 0x80, so the comparison gives the same answer whether plain char is signed
        // or not.
        for (auto byte : guard)
            if (byte != 0x5a)
                return false;

        return true;
    }

    // As a member of the derived class it is laid out behind the base part, which holds the text
    // field, so a long overrun of that field runs into it.
    char guard[256];
};

// The table position of a virtual operation (Itanium ABI: 1 + byte offset).
template <typename Pmf>
std::ptrdiff_t slotOf (Pmf pmf)
{
    // Under this ABI a member function pointer is two words, the function part and an adjustment
    // to the object pointer; the copy below relies on that size.
    static_assert (sizeof (Pmf) == 2 * sizeof (std::ptrdiff_t));
    std::ptrdiff_t raw[2];
    std::memcpy (raw, &pmf, sizeof (pmf));
    // An odd first word marks a virtual function; an even one is a plain address and gives -1.
    // With 8-byte pointers, position 50 is stored as 401, and (401 - 1) / 8 gives 50 back.
    return (raw[0] & 1) == 0 ? -1 : (raw[0] - 1) / (std::ptrdiff_t) sizeof (void*);
}

// Serialises a tree in JUCE's binary form, so that one tree can be carried as a single binary
// property of another.
juce::MemoryBlock toBinary (const juce::ValueTree& tree)
{
    juce::MemoryOutputStream out;
    tree.writeToStream (out);
    return out.getMemoryBlock();
}

// Builds a resource in two layers: the inner tree holds the font's bytes and file name, and is
// then flattened into the "data" property of the outer one. The lookup by name therefore has to
// use the inner fileName, as the outer tree carries just an id and a type.
juce::ValueTree fontResource (const juce::Uuid& id, const juce::String& fileName, const juce::MemoryBlock& bytes)
{
    juce::ValueTree font ("font");
    font.setProperty ("extra font.windowsBuffer", bytes, nullptr);
    font.setProperty ("extra font.fileName", fileName, nullptr);

    juce::ValueTree child ("resource");
    child.setProperty ("id", id.toString(), nullptr);
    child.setProperty ("type", 6, nullptr);
    child.setProperty ("data", toBinary (font), nullptr);
    return child;
}
} // namespace

//==============================================================================
TEST_F (LabelTest, CreateBindsRegistersShowsAndSetsTheTextWithoutTellingTheModule)
{
    auto* label = makeLabel ("Hello");
    ASSERT_NE (label, nullptr);

    EXPECT_EQ (label->GetId(), labelId);
    EXPECT_EQ (label->GetModuleControl(), &module);
    EXPECT_EQ (label->GetName(), "amount");
    EXPECT_EQ (label->GetDisplayName(), "Amount");
    EXPECT_EQ (label->GetSkinType(), "");
    EXPECT_TRUE (label->isVisible());
    // JUCE paints children in order, so the last one lies in front of its siblings.
    EXPECT_EQ (container->getChildComponent (container->getNumChildComponents() - 1), label) << "the last child";
    EXPECT_EQ (label->getText(), "Hello");
    EXPECT_EQ (label->getMinimumHorizontalScale(), 0.0f);
    EXPECT_TRUE (module.Texts().isEmpty()) << "the module gave the text";
    EXPECT_EQ (module.fields.text[0], 0);

    // Both flags start as true, so a false result must have been written by the call.
    bool intercepts = true, childrenIntercept = true;
    label->getInterceptsMouseClicks (intercepts, childrenIntercept);
    EXPECT_FALSE (intercepts) << "a plain label lets clicks through";
    EXPECT_FALSE (label->SavesState());

    // A label without a module is refused, with -1 in place of an id.
    EXPECT_EQ (host->CreateLabel (nullptr, "x"), -1);

    const auto controls = container->GetNumControls();
    int madeOffThread = 0;
    // The join comes before the result is read, so the two threads do not race on it. The start
    // value 0 differs from the expected -1, which shows that the call really answered.
    std::thread ([&] { madeOffThread = host->CreateLabel (&module, "x"); }).join();
    EXPECT_EQ (madeOffThread, -1) << "no component is made off the message thread";
    EXPECT_EQ (container->GetNumControls(), controls);
}

TEST_F (LabelTest, ColoursArePackedAsArgbWithEachPartCutToEightBits)
{
    struct Case { int red, green, blue, alpha; juce::uint32 argb; };

    // Each part keeps its low eight bits. In the fourth row 0x1ff becomes ff, 0x100 becomes 00, -1
    // becomes ff and alpha 0x180 becomes 80, which packs to 80ff00ff. In the last, -256 becomes 00
    // and 0x12345 becomes 45.
    const Case cases[] = {
        { 0x11, 0x22, 0x33, 0x44, 0x44112233u },
        { 0, 0, 0, 0, 0x00000000u },
        { 255, 255, 255, 255, 0xffffffffu },
        { 0x1ff, 0x100, -1, 0x180, 0x80ff00ffu },
        { -256, 0x12345, 7, -1, 0xff004507u },
    };

    for (const auto& c : cases)
        EXPECT_EQ (OxLabel::PackColour (c.red, c.green, c.blue, c.alpha), c.argb)
            << c.red << " " << c.green << " " << c.blue << " " << c.alpha;

    auto* label = makeLabel();
    ASSERT_NE (label, nullptr);

    // The six setters share one signature, so a member pointer lets a single loop pair each with
    // the JUCE colour it must change.
    struct Entry { void (OxHost::*set) (int, int, int, int, int); int colourId; };

    const Entry entries[] = {
        { &OxHost::SetLabelTextColour, juce::Label::textColourId },
        { &OxHost::SetLabelBackgroundColour, juce::Label::backgroundColourId },
        { &OxHost::SetLabelOutlineColour, juce::Label::outlineColourId },
        { &OxHost::SetLabelEditingBackgroundColour, juce::Label::backgroundWhenEditingColourId },
        { &OxHost::SetLabelEditingTextColour, juce::Label::textWhenEditingColourId },
        { &OxHost::SetLabelEditingOutlineColour, juce::Label::outlineWhenEditingColourId },
    };

    for (const auto& entry : entries)
    {
        (host->*entry.set) (labelId, 0x1ff, 0x20, 0x30, 0x140);
        // Red 0x1ff is cut to ff and alpha 0x140 to 40, so the same cutting applies when a colour
        // arrives through the host.
        EXPECT_EQ (label->findColour (entry.colourId).getARGB(), 0x40ff2030u) << entry.colourId;
    }

    // The text colour is also kept apart from the JUCE colour, because the latter is overwritten
    // while the pointer is over the label.
    EXPECT_EQ (label->GetNormalTextColour(), 0x40ff2030u);
    host->SetLabelHoverTextColour (labelId, 1, 2, 3, 4);
    EXPECT_EQ (label->GetHoverTextColour(), 0x04010203u);
    EXPECT_EQ (label->findColour (juce::Label::textColourId).getARGB(), 0x40ff2030u) << "shown from the next hover";
}

TEST_F (LabelTest, TheFontFollowsTheNamesFixesAndLimits)
{
    auto* label = makeLabel ("Text");
    ASSERT_NE (label, nullptr);

    struct Case { const char* name; int size; bool bold, italic; const char* typeface; const char* style; float height; };

    // The rows cover three rules. Trebuchet gets its full name whatever the case; "Arial Black"
    // splits into typeface Arial with style Black, which wins over the bold and italic flags; and
    // heights are held between 0.1 and 10000, so 0 gives 0.1 and 20000 gives 10000.
    const Case cases[] = {
        { "Trebuchet", 14, false, false, "Trebuchet MS", "", 14.0f },
        { "TREBUCHET", 12, true, false, "Trebuchet MS", "Bold", 12.0f },
        { "Trebuchet MS", 12, false, true, "Trebuchet MS", "Italic", 12.0f },
        { "Arial Black", 18, false, false, "Arial", "Black", 18.0f },
        { "arial black", 18, true, true, "Arial", "Black", 18.0f },
        { "Arial", 11, true, true, "Arial", "Bold Italic", 11.0f },
        { "Courier New", 0, false, false, "Courier New", "", 0.1f },
        { "Courier New", 20000, false, false, "Courier New", "", 10000.0f },
    };

    for (const auto& c : cases)
    {
        host->SetLabelFont (labelId, c.name, c.size, c.bold, c.italic);
        const auto& font = label->GetLabelFont();
        EXPECT_EQ (font.getTypefaceName(), c.typeface) << c.name;
        EXPECT_EQ (font.getTypefaceStyle(), c.style) << c.name;
        EXPECT_FLOAT_EQ (font.getHeight(), c.height) << c.name;
        EXPECT_EQ (label->getFont(), font) << "applied to the label";
    }

    // Horizontal scale (0 or less means 1) and kerning change the font in place.
    for (const auto& [scale, expected] : { std::pair<double, float> { 0.5, 0.5f }, { 0.0, 1.0f }, { -2.0, 1.0f }, { 1.25, 1.25f } })
    {
        host->SetLabelHorizontalScale (labelId, scale);
        EXPECT_FLOAT_EQ (label->getFont().getHorizontalScale(), expected) << scale;
    }

    // The last round of the loop left the scale at 1.25, which is the value looked for after the
    // kerning change.
    host->SetLabelKerning (labelId, 0.25f);
    EXPECT_FLOAT_EQ (label->getFont().getExtraKerningFactor(), 0.25f);
    EXPECT_FLOAT_EQ (label->getFont().getHorizontalScale(), 1.25f) << "the kerning keeps the scale";
}

TEST_F (LabelTest, AnEmbeddedFontIsFoundByItsFileNameIgnoringCase)
{
    juce::MemoryBlock bytes;
    juce::File ("/usr/share/fonts/truetype/liberation/LiberationSans-Regular.ttf").loadFileAsData (bytes);

    // A missing file leaves the block empty, and the test is then skipped, not failed, since it
    // depends on a font of the machine.
    if (bytes.isEmpty())
        GTEST_SKIP() << "fonts-liberation is not installed";

    juce::ValueTree resources ("resources");
    resources.appendChild (fontResource (juce::Uuid ("f0a70000000000000000000000000001"), "PanelSans.ttf", bytes), nullptr);
    // The resources must be in the container before the font is set, as the name is looked up at
    // that moment.
    container->ImportResources (resources);

    auto* label = makeLabel ("Text");
    ASSERT_NE (label, nullptr);

    host->SetLabelFont (labelId, "panelsans.TTF", 16, true, false);
    const auto& font = label->GetLabelFont();
    // The name comes from inside the font file, not from "PanelSans.ttf", so a match proves that
    // the embedded bytes were loaded.
    EXPECT_EQ (font.getTypefaceName(), "Liberation Sans") << "the embedded typeface";
    EXPECT_TRUE (font.isBold());
    EXPECT_FLOAT_EQ (font.getHeight(), 16.0f);
}

TEST_F (LabelTest, AModuleTextReachesTheModuleOnceAsTextThroughItsTextField)
{
    auto* label = makeLabel ("start");
    ASSERT_NE (label, nullptr);

    host->SetLabelText (labelId, "Cutoff 120 Hz");
    EXPECT_EQ (label->getText(), "Cutoff 120 Hz");
    // "start" is absent from the list because the text given at creation is not reported.
    EXPECT_EQ (module.Texts(), juce::StringArray ({ "Cutoff 120 Hz" }));
    EXPECT_TRUE (module.EntriesPaired()) << "entry 52 with the field, then entry 50 with event 17";
    EXPECT_STREQ (module.fields.text, "Cutoff 120 Hz");

    // The field holds it already: nothing is sent again.
    host->SetLabelText (labelId, "Cutoff 120 Hz");
    EXPECT_EQ (module.Texts().size(), 1);

    // A text the module's field already holds (it wrote the field itself) is not sent either.
    std::strcpy (module.fields.text, "Resonance");
    // The comparison is with the module's field, not with the label's last text: the label still
    // changes from the cutoff text to "Resonance", yet the count stays at 1.
    host->SetLabelText (labelId, "Resonance");
    EXPECT_EQ (label->getText(), "Resonance");
    EXPECT_EQ (module.Texts().size(), 1);

    // Ill-formed bytes from the module arrive as replacement characters.
    host->SetLabelText (labelId, "a\xff" "b");
    EXPECT_EQ (label->getText(), juce::String::fromUTF8 ("a\xef\xbf\xbd" "b"));
}

TEST_F (LabelTest, TwoTextsFromAnotherThreadWithinOneTickShowOnlyTheSecondAndSendOnlyIt)
{
    auto* label = makeLabel ("start");
    ASSERT_NE (label, nullptr);

    // Joining at once means both texts are queued before the checks below, while this thread has
    // not yet run a tick.
    std::thread ([this]
    {
        host->SetLabelText (labelId, "first");
        host->SetLabelText (labelId, "second");
    }).join();

    EXPECT_EQ (label->getText(), "start") << "not before the tick";
    EXPECT_TRUE (module.Texts().isEmpty());
    EXPECT_EQ (gui->GetUpdateQueue().GetNumPending(), 1) << "the second text replaced the first";

    // Calling the timer directly runs the tick here, on the message thread, without waiting for
    // real time to pass.
    gui->GetUpdateQueue().timerCallback();
    EXPECT_EQ (label->getText(), "second");
    EXPECT_EQ (module.Texts(), juce::StringArray ({ "second" }));
    EXPECT_TRUE (module.EntriesPaired());

    // A label deleted before the tick is not reached.
    std::thread ([this] { host->SetLabelText (labelId, "late"); }).join();
    // The label pointer is dead from here on, so the last check looks at the module alone: its
    // count stays at 1 although "late" was still queued.
    host->DeleteControl (labelId);
    gui->GetUpdateQueue().timerCallback();
    EXPECT_EQ (module.Texts().size(), 1);
}

TEST_F (LabelTest, TheTextFieldIsCutToItsCapacityAtAWholeCharacter)
{
    static_assert (moduleControlTextCapacity == sizeof (ModuleControlFields::text));
    // offsetof counts from the start of ModuleControlFields, while 1520 counts from the start of
    // the control object; the 8 bridges the two. Like the line above, this fails at compile time
    // if the layout shifts.
    static_assert (offsetof (ModuleControlFields, text) + 8 == 1520);
    EXPECT_EQ (slotOf (&ModuleControl::ControlEvent), 50);
    EXPECT_EQ (slotOf (&ModuleLabelControl::LabelTextChanged), 52);

    GuardedModuleControl guarded;
    // Made directly through the host, since the label has to be bound to the guarded control and
    // not to the fixture's module.
    const int id = host->CreateLabel (&guarded, "");
    ASSERT_GE (id, 0);

    struct Case { juce::String text; size_t storedBytes; };

    const auto capacity = moduleControlTextCapacity;
    const juce::String twoByte = juce::String::fromUTF8 ("\xc3\xa9"); // e acute, 2 bytes in UTF-8
    const juce::String threeByte = juce::String::fromUTF8 ("\xe2\x82\xac"); // euro sign, 3 bytes

    // One byte is reserved for the terminator, so at most capacity - 1 are stored, rounded down to
    // whole characters. Were the capacity 256, the two-byte row would store 255 / 2 * 2 = 254
    // bytes, and the last row 1 + 254 / 3 * 3 = 253. The leading "w" shifts the three-byte
    // characters so that the cut meets them at another position.
    const Case cases[] = {
        { juce::String::repeatedString ("x", (int) capacity - 1), capacity - 1 },
        { juce::String::repeatedString ("y", (int) capacity), capacity - 1 },
        { juce::String::repeatedString ("z", (int) capacity * 3), capacity - 1 },
        { juce::String::repeatedString (twoByte, (int) capacity), (capacity - 1) / 2 * 2 },
        { "w" + juce::String::repeatedString (threeByte, (int) capacity), 1 + (capacity - 2) / 3 * 3 },
    };

    for (const auto& c : cases)
    {
        host->SetLabelText (id, c.text.toRawUTF8());
        const auto stored = std::strlen (guarded.fields.text);
        EXPECT_EQ (stored, c.storedBytes);
        EXPECT_TRUE (Utf8Text::IsValid (guarded.fields.text, stored)) << "no character is split";
        // Valid UTF-8 alone could be the wrong text, so what was stored must also be the beginning
        // of what was sent.
        EXPECT_TRUE (c.text.startsWith (juce::String::fromUTF8 (guarded.fields.text, (int) stored)));
        EXPECT_TRUE (guarded.GuardIntact()) << "nothing written past the field";
    }

    // The whole text is still shown.
    EXPECT_EQ (labelWithId (id)->getText(), cases[4].text);
    EXPECT_TRUE (guarded.EntriesPaired());

    // A cut text equal to what the field holds is not sent again.
    const auto sent = guarded.Texts().size();
    // The added "more" lies beyond the cut, so the shortened text equals the field. The temporary
    // string lives until the call returns, which keeps the raw pointer valid.
    host->SetLabelText (id, (cases[4].text + "more").toRawUTF8());
    EXPECT_EQ (guarded.Texts().size(), sent);
}

TEST_F (LabelTest, EditableAndNumberLabelsKeepTheirTextInTheState)
{
    auto* label = makeLabel ("plain");
    ASSERT_NE (label, nullptr);

    // Neither editable nor a number editor: nothing saved, nothing restored.
    juce::ValueTree state ("pd");
    label->SaveState (state);
    // The label's name, "amount", would be the property key here, as the later cases show.
    EXPECT_EQ (state.getNumProperties(), 0);
    state.setProperty ("amount", "restored", nullptr);
    label->RestoreState (state);
    // A restore acts asynchronously, so messages are run for a while to give a wrong restore the
    // chance to show itself.
    pumpMessagesFor (50);
    EXPECT_EQ (label->getText(), "plain");

    struct Case { bool single, doubleClick, number; };

    // One flag is on in each round, which proves that any of the three is enough. Both setters run
    // every time, so no flag from the round before stays on.
    for (const auto& c : { Case { true, false, false }, Case { false, true, false }, Case { false, false, true } })
    {
        host->SetLabelEditable (labelId, c.single, c.doubleClick);
        host->SetLabelNumberEditing (labelId, c.number);
        // From the second round on the label still reads "17", so this also puts the starting text
        // back.
        host->SetLabelText (labelId, "42");
        ASSERT_TRUE (label->SavesState());

        juce::ValueTree saved ("pd");
        label->SaveState (saved);
        EXPECT_EQ (saved["amount"].toString(), "42");

        // Restored silently on the next asynchronous update.
        module.ClearTexts();
        saved.setProperty ("amount", "17", nullptr);
        label->RestoreState (saved);
        EXPECT_EQ (label->getText(), "42") << "not before the update";
        EXPECT_TRUE (pumpMessagesUntil ([label] { return label->getText() == "17"; }));
        EXPECT_TRUE (module.Texts().isEmpty()) << "the module is not told of a restored text";

        // A state without the label's property keeps the text.
        label->RestoreState (juce::ValueTree ("pd"));
        // With no property there is no change to wait for, so the test waits a fixed time and then
        // checks that "17" is still there.
        pumpMessagesFor (50);
        EXPECT_EQ (label->getText(), "17");
    }

    // The loop ended with number editing on, so the number can be read from the last restored
    // text.
    EXPECT_EQ (label->GetNumber(), 17) << "the number editor read the restored text";
}

TEST_F (LabelTest, HoverHighlightSwapsTheTextColourWhileThePointerIsOver)
{
    auto* label = makeLabel ("hover");
    ASSERT_NE (label, nullptr);
    FakeMouse mouse (*label);

    host->SetLabelTextColour (labelId, 10, 20, 30, 255);
    host->SetLabelHoverTextColour (labelId, 200, 100, 50, 255);

    // Off: nothing changes, clicks pass through.
    mouse.move ({ 10.0f, 10.0f });
    EXPECT_FALSE (label->IsHovering());
    // 10, 20, 30 in hexadecimal are 0a, 14, 1e, behind a full alpha of ff.
    EXPECT_EQ (label->findColour (juce::Label::textColourId).getARGB(), 0xff0a141eu);

    host->SetLabelHoverHighlight (labelId, true);
    // Started as false this time, because true is the expected answer.
    bool intercepts = false, children = false;
    label->getInterceptsMouseClicks (intercepts, children);
    EXPECT_TRUE (intercepts);

    // The pointer is already at this spot, but the earlier move came while highlighting was off; a
    // new event is sent to start the hover.
    mouse.move ({ 10.0f, 10.0f });
    EXPECT_TRUE (label->IsHovering());
    EXPECT_EQ (label->findColour (juce::Label::textColourId).getARGB(), 0xffc86432u);

    mouse.exit ({ 200.0f, 10.0f });
    EXPECT_FALSE (label->IsHovering());
    // Leaving puts back the normal colour stored by SetLabelTextColour, so the hover colour must
    // not have replaced it.
    EXPECT_EQ (label->findColour (juce::Label::textColourId).getARGB(), 0xff0a141eu);

    host->SetLabelHoverHighlight (labelId, false);
    label->getInterceptsMouseClicks (intercepts, children);
    EXPECT_FALSE (intercepts);
}

TEST_F (LabelTest, LayoutEntriesSetJustificationBorderAndTheMultiLineProperties)
{
    auto* label = makeLabel ("one two three");
    ASSERT_NE (label, nullptr);

    host->SetLabelJustification (labelId, juce::Justification::topRight);
    EXPECT_EQ (label->getJustificationType(), juce::Justification (juce::Justification::topRight)) << "JUCE flags as given";

    host->SetLabelBorder (labelId, 3);
    EXPECT_EQ (label->getBorderSize(), juce::BorderSize<int> (3));

    host->SetLabelMultiLine (labelId, true);
    EXPECT_TRUE (label->IsMultiLine());
    EXPECT_EQ (label->getProperties()["multiLine"].toString(), "on");
    host->SetLabelMultiLine (labelId, false);
    // Turning the property off leaves an empty text, not "off", so a reader has to compare with
    // "on".
    EXPECT_EQ (label->getProperties()["multiLine"].toString(), "");

    host->SetLabelMaxLines (labelId, 3);
    // The type is checked as well as the value, since a var holding the text "3" would also
    // convert to 3.
    EXPECT_TRUE (label->getProperties()["maxLines"].isInt());
    EXPECT_EQ ((int) label->getProperties()["maxLines"], 3);

    host->SetLabelLineSpacing (labelId, 2.5f);
    EXPECT_FLOAT_EQ (label->GetLineSpacing(), 2.5f);
    EXPECT_FLOAT_EQ (dynamic_cast<OxLookAndFeel::LineSpacedLabel*> (label)->GetLineSpacing(), 2.5f) << "read by the look and feel";
}

TEST_F (LabelTest, EntriesForIdsOfNoLabelDoNothing)
{
    auto* other = new TestControl (core);
    container->AddControl (other);
    container->addChildComponent (other);

    // Two ways to miss: an id that belongs to a control of another kind, and one that no control
    // was given here.
    for (const int id : { other->GetId(), 99999 })
    {
        host->SetLabelText (id, "x");
        host->SetLabelTextColour (id, 1, 2, 3, 4);
        host->SetLabelFont (id, "Arial", 12, true, false);
        host->SetLabelNumberEditing (id, true);
        host->SetLabelNumberRange (id, 0, 10);
        host->SetLabelEditable (id, true, true);
        host->SetLabelMultiLine (id, true);
        host->SetLabelMaxLines (id, 2);
    }

    // A call that took the control for a label could reach its module or set its properties, so
    // both are looked at.
    EXPECT_EQ (other->moduleNotifications.load(), 0);
    EXPECT_FALSE (other->getProperties().contains ("multiLine"));
}

TEST_F (LabelTest, TypedTextReachesTheModuleOnceAndTheEditorFollowsTheLabel)
{
    auto* label = makeLabel ("old");
    ASSERT_NE (label, nullptr);
    FakeMouse mouse (*label);
    // JUCE gives keyboard focus to components on screen, so the window is shown before a click
    // opens an editor.
    showShell();

    host->SetLabelEditable (labelId, true, false);
    host->SetLabelMultiLine (labelId, true);
    host->SetLabelJustification (labelId, juce::Justification::centredRight);
    host->SetLabelFont (labelId, "Arial", 17, false, false);

    // All settings are made before this click, because the checks below read them from the editor
    // it creates.
    mouse.click ({ 20.0f, 20.0f });
    auto* editor = label->getCurrentTextEditor();
    ASSERT_NE (editor, nullptr) << "a single click edits";
    EXPECT_TRUE (editor->isMultiLine());
    EXPECT_TRUE (editor->getReturnKeyStartsNewLine());
    EXPECT_EQ (editor->getJustificationType(), juce::Justification (juce::Justification::centredRight));
    EXPECT_FLOAT_EQ (editor->getFont().getHeight(), 17.0f);

    editor->setText ("typed\ntext");
    // Passing false keeps the typed text and passes it on; true, used further down, throws it
    // away. The editor pointer must not be used after this call.
    label->hideEditor (false);
    EXPECT_EQ (label->getText(), "typed\ntext");
    EXPECT_EQ (module.Texts(), juce::StringArray ({ "typed\ntext" }));
    EXPECT_TRUE (module.EntriesPaired());

    // A drag or a right click does not start editing.
    host->SetLabelMultiLine (labelId, false);
    mouse.press ({ 20.0f, 20.0f });
    // The pointer travels 10 pixels each way between press and release, far enough to count as a
    // drag and not as a click.
    mouse.dragTo ({ 30.0f, 30.0f });
    mouse.release ({ 30.0f, 30.0f });
    EXPECT_EQ (label->getCurrentTextEditor(), nullptr);

    mouse.click ({ 20.0f, 20.0f }, juce::ModifierKeys (juce::ModifierKeys::rightButtonModifier));
    EXPECT_EQ (label->getCurrentTextEditor(), nullptr);

    mouse.click ({ 20.0f, 20.0f });
    ASSERT_NE (label->getCurrentTextEditor(), nullptr);
    EXPECT_FALSE (label->getCurrentTextEditor()->isMultiLine());
    // Closes the editor so that the double-click part starts with none open; otherwise its first
    // check for a null editor would fail.
    label->hideEditor (true);

    // Double-click editing.
    host->SetLabelEditable (labelId, false, true);
    // Single-click editing was switched off by the same call that turned on the double click, so
    // one click must now do nothing.
    mouse.click ({ 20.0f, 20.0f });
    EXPECT_EQ (label->getCurrentTextEditor(), nullptr);
    mouse.doubleClick ({ 20.0f, 20.0f });
    EXPECT_NE (label->getCurrentTextEditor(), nullptr);
    label->hideEditor (true);
}

TEST_F (LabelTest, MouseEventsReachTheModuleWhileForwardingIsOn)
{
    auto* label = makeLabel ("m");
    ASSERT_NE (label, nullptr);
    FakeMouse mouse (*label);

    // With forwarding off a plain label reports neither moves nor clicks, which leaves the record
    // empty for the exact comparison at the end.
    mouse.move ({ 5.0f, 6.0f });
    mouse.click ({ 5.0f, 6.0f });
    EXPECT_TRUE (module.Entries().empty());

    host->SetControlMouseForwarding (labelId, true);
    bool intercepts = false, children = false;
    label->getInterceptsMouseClicks (intercepts, children);
    EXPECT_TRUE (intercepts);

    mouse.move ({ 5.0f, 6.0f });
    mouse.press ({ 5.0f, 6.0f });
    mouse.dragTo ({ 7.0f, 8.0f });
    mouse.release ({ 7.0f, 8.0f });
    mouse.exit ({ 7.0f, 8.0f });
    // The five actions give five entries in order: move 35, press 37, drag 35, release 38, exit
    // 36. A drag arrives through the same entry as a move, so 35 appears twice.
    EXPECT_EQ (module.Entries(), (std::vector<int> { 35, 37, 35, 38, 36 }));
}
