// The check that decides whether JUCE's XML parser may see a text, and the
// settings-file check built on it.

#include "core/formats/SettingsFileCheck.h"
#include "core/formats/XmlTextCheck.h"

#include <gtest/gtest.h>

#include <clocale>
#include <limits>
#include <string>

namespace
{
std::string repeated (const std::string& text, int times)
{
    std::string result;

    for (int i = 0; i < times; ++i)
        result += text;

    return result;
}
} // namespace

// Passing does not mean well-formed. It means that JUCE may be given the text, which may still
// fail to parse or hold no element.
TEST (XmlTextCheck, PassesWhatJuceParsesSafelyAndRefusesTheRest)
{
    struct Case
    {
        const char* what;
        std::string text;
        bool passes;
    };

    // Unclosed tags are enough to test the depth, since 64 open levels pass and 65 do not.
    // References are judged by place: 20000 of them pass in element text but not in one quoted
    // value, where the work grows faster than the length. An instruction is refused once an
    // element is open, but "<?" inside a comment, CDATA or a quoted value is plain text.
    const Case cases[] = {
        { "a settings document", "<?xml version=\"1.0\"?>\n<PROPERTIES><VALUE name=\"a\" val=\"1\"/></PROPERTIES>", true },
        { "plain text", "just a preset name", true },
        { "text with a stray '<'", "a < b <3", true },
        { "no element after a comment", "<!-- only a comment -->", true },
        { "instructions before the root", "<?xml version=\"1.0\"?><?style x?><!-- c --><a/>", true },
        { "an instruction after the root closes", "<a></a><?after?>text", true },
        { "'<?' inside a comment, CDATA and a quoted value", "<a k=\"<?x?>\"><!-- <?x?> --><![CDATA[<?x?>]]></a>", true },
        { "predefined and numeric references", "<a>&lt;&amp;&#233;&#x1F3B9;</a>", true },
        { "64 levels", repeated ("<a>", 64), true },
        { "self-closing elements do not nest", "<r>" + repeated ("<a/>", 500) + "</r>", true },
        { "a BOM", "\xef\xbb\xbf<a/>", true },
        { "65 levels", repeated ("<a>", 65), false },
        { "an instruction inside an element, then text", "<PROPERTIES><?a?>x</PROPERTIES>", false },
        { "an instruction inside an element", "<a><?a?><b/></a>", false },
        { "a DOCTYPE", "<!DOCTYPE a [<!ENTITY e \"x\">]><a>&e;</a>", false },
        { "a lower-case doctype", "<!doctype a><a/>", false },
        { "a reference cut at the end", "<a>&#x", false },
        { "a reference without ';'", "<a>&#65 b</a>", false },
        { "a reference beyond Unicode", "<a>&#x110000;</a>", false },
        { "a reference to a surrogate", "<a>&#xD800;</a>", false },
        { "a reference to zero", "<a v=\"&#0;\"/>", false },
        { "a cut reference in a quoted value", "<a v=\"&#x", false },
        { "ill-formed UTF-8 anywhere", "plain \xe0 text", false },
        { "a zero byte", std::string ("<a>\0</a>", 8), false },
        { "an instruction after a malformed tag, which quotes seemed to hide",
          "<a><b =\"1.><?x?>y\" c=\"2\"></b></a>", false },
        { "a malformed tag, then more elements", "<a><b c d=\"1\"/><e/></a>", true },
        { "a named reference JUCE does not know", "<a>&copy;</a>", false },
        { "a named reference that would be parsed as markup", "<a>&<b><?x?>y;</a>", false },
        { "a quoted value with some references", "<a v=\"" + repeated ("&amp;", 1000) + "\"/>", true },
        { "a quoted value with many references", "<a v=\"" + repeated ("&amp;", 20000) + "\"/>", false },
        { "many references in text", "<a>" + repeated ("&amp;", 20000) + "</a>", true },
    };

    // The length is passed with the pointer, so the row with a zero byte is seen in full: 3 + 1 +
    // 4 = 8 bytes.
    for (const auto& c : cases)
        EXPECT_EQ (XmlTextCheck::Check (c.text.data(), c.text.size()).wasOk(), c.passes) << c.what;

    // The casts pick the pointer overload, as a bare nullptr and 0 could be ambiguous beside the
    // one that takes a String.
    EXPECT_TRUE (XmlTextCheck::Check (static_cast<const char*> (nullptr), (size_t) 0).wasOk());
    // Ten open levels against a limit of 9 show that the caller's depth replaces the default one.
    EXPECT_FALSE (XmlTextCheck::Check (juce::String (repeated ("<a>", 10)), 9).wasOk());
}

TEST (XmlTextCheck, WhiteSpaceIsSkippedAsJuceSkipsIt)
{
    // JUCE's white space depends on the C library's locale: in a UTF-8 one
    // an ideographic space before the root element is skipped, and the
    // element behind it is checked.
    const std::string previous (std::setlocale (LC_CTYPE, nullptr));
    // The old name was copied into a string first, because this call may overwrite what setlocale
    // returned. Where the locale does not exist, the call changes nothing and the test still
    // holds, since it asks JUCE what it does.
    std::setlocale (LC_CTYPE, "C.UTF-8");

    // The first three bytes are U+3000, the ideographic space. The element behind them holds an
    // instruction, which is refused if the check gets that far.
    const std::string text ("\xe3\x80\x80<a><?a?>x</a>");
    const bool juceSkipsIt = juce::CharacterFunctions::isWhitespace ((juce::juce_wchar) 0x3000);
    // If JUCE skips the space, the check must find the element and refuse it. If not, the text
    // does not start with an element and passes as plain text.
    EXPECT_EQ (XmlTextCheck::Check (text.data(), text.size()).wasOk(), ! juceSkipsIt);

    // The locale belongs to the whole process, so it is put back for the tests that run
    // afterwards.
    std::setlocale (LC_CTYPE, previous.c_str());
}

TEST (XmlTextCheck, AttributeWorkCountsWhatJuceEscapes)
{
    EXPECT_EQ (XmlTextCheck::AttributeWork ("plain text"), 0);
    // The figures fit a product of the escaped characters and a length in which each of them
    // counts six and any other character one: "a&b" gives 1 * (1 + 6 + 1) = 8, and "<\">" gives 3
    // * (6 + 6 + 6) = 54. Text with nothing to escape therefore costs nothing, however long it is.
    EXPECT_EQ (XmlTextCheck::AttributeWork ("a&b"), 1 * 8);
    EXPECT_EQ (XmlTextCheck::AttributeWork ("<\">"), 3 * 18);
    EXPECT_GT (XmlTextCheck::AttributeWork (juce::String (repeated ("&", 20000))), XmlTextCheck::maxQuotedReferenceWork);
}

TEST (XmlTextCheck, ReportsWhereTheRootStartTagEnds)
{
    // The position is one past the '>' of the root's start tag. The comment takes 10 bytes and the
    // tag 12, which gives 22. No element gives 0, and a tag that does not close gives the largest
    // size_t.
    const std::pair<std::string, size_t> cases[] = {
        { "<!-- x --><root a=\"1\">text</root>", 22 },
        { "no element", 0 },
        { "<root a=\"never closed", std::numeric_limits<size_t>::max() },
        { "<root/>", 7 },
    };

    for (const auto& [text, end] : cases)
    {
        // No row expects this start value, so a check that left the variable untouched would fail.
        size_t rootTagEnd = 12345;
        EXPECT_TRUE (XmlTextCheck::Check (text.data(), text.size(), XmlTextCheck::defaultMaxDepth, &rootTagEnd).wasOk()) << text;
        EXPECT_EQ (rootTagEnd, end) << text;
    }
}

TEST (SettingsFileCheck, ValuesJuceReparsesOnSavingAreChecked)
{
    // The values are texts of their own: a plain path passes, and XML in a value must meet the
    // same rules as a document.
    const std::pair<const char*, bool> values[] = {
        { "Bank/Lead.haldenpreset", true },
        { "<DEVICESETUP deviceType=\"ALSA\"/>", true },
        { "<b><?a?>x</b>", false },
    };

    for (const auto& [value, passes] : values)
        EXPECT_EQ (SettingsFileCheck::CheckValue (value).wasOk(), passes) << value;

    // As a document this is two levels deep and harmless to the depth limit. Once the references
    // are decoded the value reads as 70 nested "<a>", above the limit of 64, so the check has to
    // look at the decoded value.
    const auto deep = "<PROPERTIES><VALUE name=\"k\" val=\"" + repeated ("&lt;a&gt;", 70) + "\"/></PROPERTIES>";
    EXPECT_FALSE (SettingsFileCheck::CheckData (deep.data(), deep.size()).wasOk());

    // Here the nesting is real: PROPERTIES, VALUE and 60 more make 62 levels, which stays within
    // 64.
    const auto element = "<PROPERTIES><VALUE name=\"k\">" + repeated ("<a>", 60) + repeated ("</a>", 60) + "</VALUE></PROPERTIES>";
    EXPECT_TRUE (SettingsFileCheck::CheckData (element.data(), element.size()).wasOk());

    // At most 1000 values.
    const auto settingsWith = [] (int count)
    {
        std::string text = "<PROPERTIES>";

        for (int i = 0; i < count; ++i)
            text += "<VALUE name=\"k" + std::to_string (i) + "\" val=\"1\"/>";

        return text + "</PROPERTIES>";
    };

    // Each call builds its own string with the same contents, and both live until the whole
    // statement ends, so the pointer and the size fit together.
    EXPECT_TRUE (SettingsFileCheck::CheckData (settingsWith (1000).data(), settingsWith (1000).size()).wasOk());
    EXPECT_FALSE (SettingsFileCheck::CheckData (settingsWith (1001).data(), settingsWith (1001).size()).wasOk());

    // A missing file is fine.
    EXPECT_TRUE (SettingsFileCheck::CheckFile (juce::File::getSpecialLocation (juce::File::tempDirectory)
                                                   .getChildFile ("no-such-settings-file")).wasOk());
}
