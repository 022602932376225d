// The validating conversion from outside bytes to juce::String.

#include "core/formats/Utf8Text.h"

#include <gtest/gtest.h>

#include <sys/mman.h>
#include <unistd.h>

#include <cstring>
#include <string>

namespace
{
// Gives the bytes up to the first zero, so the tests compare exact encodings and not JUCE's
// decoded characters.
std::string rawBytes (const juce::String& s)
{
    return std::string (s.toRawUTF8());
}

/** Checks what JUCE's own routines rely on: the decoded length and the byte
    count agree, and the usual operations stay inside the string. */
void expectSafeForJuce (const juce::String& s, const std::string& what)
{
    const auto* raw = s.toRawUTF8();
    // Valid by JUCE's measure alone would not be enough, since that accepts an overlong zero. The
    // later check through Utf8Text::IsValid is the stricter of the two.
    EXPECT_TRUE (juce::CharPointer_UTF8::isValidString (raw, (int) std::strlen (raw))) << what;
    // getNumBytesAsUTF8 adds up what the decoded characters need, while strlen counts the stored
    // bytes. A sequence that decodes to something shorter or to an early end makes the two differ.
    EXPECT_EQ (s.getNumBytesAsUTF8(), std::strlen (raw)) << what;
    EXPECT_TRUE (Utf8Text::IsValid (raw, std::strlen (raw))) << what;
    (void) s.trim();
    (void) s.toLowerCase();
    // The results of these calls are not compared. They run so that each routine walks the whole
    // string once, quotes and separators included.
    juce::StringArray tokens;
    tokens.addTokens (s, ",", "\"");
}

/** Bytes that end exactly at the end of a readable page: reading one byte
    further faults. */
class PageEnd
{
public:
    explicit PageEnd (const std::string& bytes)
    {
        pageSize = (size_t) ::sysconf (_SC_PAGESIZE);
        // Two neighbouring pages are mapped readable and writable, then access to the second is
        // taken away. That page is the barrier that turns a read past the text into a crash of the
        // test.
        auto* mapped = ::mmap (nullptr, 2 * pageSize, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        EXPECT_NE (mapped, MAP_FAILED);
        base = static_cast<char*> (mapped);
        ::mprotect (base + pageSize, pageSize, PROT_NONE);
        // With a page of 4096 bytes and a text of 11, start is base + 4085 and the last byte lies
        // at base + 4095. The text must fit in one page, or start would fall before base.
        start = base + pageSize - bytes.size();
        std::memcpy (start, bytes.data(), bytes.size());
    }

    // The object owns the mapping, so the pointer from get() must not outlive it.
    ~PageEnd() { ::munmap (base, 2 * pageSize); }

    // The text has no terminator. Callers must pass its length along, as strlen would run into the
    // barrier page.
    const char* get() const { return start; }

private:
    size_t pageSize = 0;
    char* base = nullptr;
    char* start = nullptr;
};
} // namespace

TEST (Utf8Text, WellFormedTextIsKeptAndIllFormedSequencesAreReplaced)
{
    const std::string fffd ("\xef\xbf\xbd");

    struct Case
    {
        const char* what;
        std::string input;
        std::string expected;
    };

    // The expected counts follow one rule: bytes that begin a possible sequence become one
    // replacement together, and a byte that cannot continue one gets its own. E2 82 before 'x' is
    // a proper beginning, so it gives one; E0 80 80-style overlong forms fail at the second byte,
    // so E0 80 AF gives three. Some literals are split, as in "a\xac" "b", because a following hex
    // digit would be read as part of the escape.
    const Case cases[] = {
        { "ASCII", "plain text", "plain text" },
        { "two, three and four byte forms", "\xc3\xa9 \xe2\x82\xac \xf0\x9f\x8e\xb9", "\xc3\xa9 \xe2\x82\xac \xf0\x9f\x8e\xb9" },
        { "highest scalar value", "\xf4\x8f\xbf\xbf", "\xf4\x8f\xbf\xbf" },
        { "a zero byte ends the text", std::string ("ab\0cd", 5), "ab" },
        { "empty", "", "" },
        { "stray continuation byte", "a\xac" "b", "a" + fffd + "b" },
        { "Latin-1 a-grave then a space", "caf\xe0 au lait", "caf" + fffd + " au lait" },
        { "lead bytes C0, E0, F0, F8 before ASCII", "\xc0 \xe0 \xf0 \xf8 ", fffd + " " + fffd + " " + fffd + " " + fffd + " " },
        { "overlong zero", "\xc0\x80" "abc", fffd + fffd + "abc" },
        { "overlong three-byte form", "\xe0\x80\xaf", fffd + fffd + fffd },
        { "surrogate", "\xed\xa0\x80", fffd + fffd + fffd },
        { "beyond U+10FFFF", "\xf4\x90\x80\x80", fffd + fffd + fffd + fffd },
        { "five-byte form", "\xf8\x88\x80\x80\x80", fffd + fffd + fffd + fffd + fffd },
        { "cut three-byte form is one replacement", "\xe2\x82" "x", fffd + "x" },
        { "cut at the end", "ab\xf0\x9f\x8e", "ab" + fffd },
        { "FC then zero (a host state's value)", std::string ("\xfc\0", 2), fffd },
        { "B7 repeated", "\xb7\xb7\xb7", fffd + fffd + fffd },
        { "FF", "\xff", fffd },
    };

    for (const auto& c : cases)
    {
        // The size goes in explicitly, so the row with an inner zero really offers five bytes and
        // the conversion itself has to stop after "ab".
        const auto converted = Utf8Text::FromBytes (c.input.data(), c.input.size());
        EXPECT_EQ (rawBytes (converted), c.expected) << c.what;
        expectSafeForJuce (converted, c.what);

        // Validity is derived from the row: text that comes back unchanged must be valid, and
        // anything altered or cut must not be. "plain text" equals its expected value, whereas
        // "ab\0cd" shrinks to "ab" and so counts as ill-formed.
        const bool wellFormed = c.input == c.expected && c.input.find ('\0') == std::string::npos;
        EXPECT_EQ (Utf8Text::IsValid (c.input.data(), c.input.size()), wellFormed) << c.what;

        // The same bytes as a String made elsewhere without a check.
        const auto unchecked = c.input.empty() ? juce::String()
                                               : juce::String (juce::CharPointer_UTF8 (c.input.data()),
                                                               juce::CharPointer_UTF8 (c.input.data() + c.input.size()));
        // Repair must reach the same result from a String as FromBytes does from the raw bytes, so
        // one expected column serves both.
        EXPECT_EQ (rawBytes (Utf8Text::Repair (unchecked)), c.expected) << c.what;
    }

    // A null pointer yields the empty string even when the length beside it claims ten bytes.
    EXPECT_EQ (Utf8Text::FromBytes (nullptr, 10), juce::String());
    EXPECT_EQ (Utf8Text::FromModuleText (nullptr), juce::String());
}

TEST (Utf8Text, JuceAcceptsOverlongFormsThatBreakItsOwnCopy)
{
    // Why the check is stricter than CharPointer_UTF8::isValidString: that
    // accepts an overlong zero, which JUCE decodes as the end of the text.
    const char overlong[] = "\xc0\x80" "abc";
    // The 5 covers C0, 80 and the three letters, without the literal's terminator.
    EXPECT_TRUE (juce::CharPointer_UTF8::isValidString (overlong, 5));
    EXPECT_FALSE (Utf8Text::IsValid (overlong, 5));
}

TEST (Utf8Text, NothingPastTheGivenLengthIsRead)
{
    // Each text ends at the end of a readable page, without a terminator.
    const std::pair<std::string, std::string> cases[] = {
        { "module text", "module text" },
        { "cut \xe2\x82", "cut \xef\xbf\xbd" },
        { "\xf0", "\xef\xbf\xbd" },
    };

    for (const auto& [bytes, expected] : cases)
    {
        // A new mapping for each row puts that row's last byte right against the barrier. For
        // "\xf0", a lead byte that announces three more, looking for any of them would already
        // fault.
        const PageEnd page (bytes);
        EXPECT_EQ (rawBytes (Utf8Text::FromBytes (page.get(), bytes.size())), expected);
        // The limit equals the text's size here, so the search for a terminator has to stop at the
        // limit and not one byte later.
        EXPECT_EQ (rawBytes (Utf8Text::FromModuleText (page.get(), bytes.size())), expected);
        EXPECT_EQ (Utf8Text::IsValid (page.get(), bytes.size()), bytes == expected);
    }
}

TEST (Utf8Text, ModuleTextIsCutAtTheLimit)
{
    // All the characters are ASCII, so the cut falls between characters and the result has exactly
    // the limit's number of bytes, with no replacement added.
    std::string longText (Utf8Text::maxModuleTextBytes + 100, 'x');
    EXPECT_EQ (Utf8Text::FromModuleText (longText.c_str()).getNumBytesAsUTF8(), Utf8Text::maxModuleTextBytes);
    // The second argument is a limit in bytes, and text beyond it is dropped without an error.
    EXPECT_EQ (Utf8Text::FromModuleText ("short", 3), "sho");

    // A four-byte character cut by the limit becomes one replacement.
    EXPECT_EQ (rawBytes (Utf8Text::FromModuleText ("ab\xf0\x9f\x8e\xb9", 4)), "ab\xef\xbf\xbd");
}
