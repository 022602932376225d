/*
 * Decides from a settings file's bytes whether they may be handed on, returning ok or a failure
 * with a reason. CheckFile loads the file and passes the bytes to CheckData, which picks a route
 * by the first four: the binary form goes straight to checkBinary, the compressed form is first
 * inflated under a size cap, and the rest is treated as XML. Both routes end in CheckValue for the
 * single values. Nothing is kept between calls, and size limits come before the work they bound.
 */
#include "core/formats/SettingsFileCheck.h"

#include "core/formats/Utf8Text.h"
#include "core/formats/XmlTextCheck.h"

#include <cstring>
#include <limits>

namespace
{
// JUCE's PropertiesFile markers, as its readInt reads them (little-endian).
const char binaryMarker[] = { 'P', 'R', 'O', 'P' };
// Neither marker array ends in a zero, so they may only be compared over four bytes, not used as C
// strings.
const char compressedMarker[] = { 'C', 'P', 'R', 'P' };

/** Decompresses at most maxFileBytes; false when there is more. A stream
    that breaks off gives what came before, as JUCE's reading does. */
bool inflateBounded (const char* data, size_t numBytes, juce::MemoryBlock& result)
{
    juce::MemoryInputStream compressed (data, numBytes, false);
    juce::GZIPDecompressorInputStream input (compressed);
    // The stream trims the block to the bytes written when it is destroyed, so result has its
    // final size only once this function has returned.
    juce::MemoryOutputStream out (result, false);
    char buffer[16384];

    for (;;)
    {
        const auto read = input.read (buffer, (int) sizeof (buffer));

        if (read <= 0)
            return true;

        // Tested before writing, so the block never holds more than the cap: 256 full buffers make
        // exactly 4,194,304 bytes and pass, and one more byte is refused.
        if ((juce::int64) out.getDataSize() + read > SettingsFileCheck::maxFileBytes)
            return false;

        out.write (buffer, (size_t) read);
    }
}

/** A text read as JUCE's InputStream::readString reads it: up to a zero
    byte or the end. */
juce::String readText (const char* data, size_t numBytes, size_t& pos, bool& wellFormed)
{
    const auto start = pos;

    while (pos < numBytes && data[pos] != 0)
        ++pos;

    // The length leaves out the zero, while pos moves past it: for the bytes a, b, 0, c, 0 the
    // first call gives "ab" and pos 3, the next "c" and pos 5.
    const auto length = pos - start;

    if (pos < numBytes)
        ++pos; // the zero

    wellFormed = Utf8Text::IsValid (data + start, length);
    return Utf8Text::FromBytes (data + start, length);
}

/** JUCE's binary form after its marker: a count, then key and value texts
    while the count lasts and bytes are left. */
juce::Result checkBinary (const char* data, size_t numBytes)
{
    if (numBytes < 4)
        return juce::Result::ok();

    auto count = (int) juce::ByteOrder::littleEndianInt (data);
    size_t pos = 4;
    int numValues = 0;

    // The stored count may promise more than the data holds, so the bytes end the loop too. A key
    // that runs to the end gets an empty value.
    while (--count >= 0 && pos < numBytes)
    {
        if (++numValues > SettingsFileCheck::maxValues)
            return juce::Result::fail ("more than " + juce::String (SettingsFileCheck::maxValues) + " values");

        bool keyWellFormed = false, valueWellFormed = false;
        const auto key = readText (data, numBytes, pos, keyWellFormed);
        const auto value = readText (data, numBytes, pos, valueWellFormed);

        // Comes before the value check because the key is quoted in that check's failure message.
        if (! keyWellFormed || ! valueWellFormed)
            return juce::Result::fail ("a key or value that is not well-formed UTF-8");

        if (auto result = SettingsFileCheck::CheckValue (value); result.failed())
            return juce::Result::fail ("the value of \"" + key + "\" holds " + result.getErrorMessage());
    }

    return juce::Result::ok();
}

juce::Result checkXml (const char* data, size_t numBytes)
{
    size_t rootTagEnd = 0;

    // A value JUCE stores as an element sits two levels down (PROPERTIES,
    // VALUE): every value that passes CheckValue fits.
    if (auto result = XmlTextCheck::Check (data, numBytes, XmlTextCheck::defaultMaxDepth + 2, &rootTagEnd); result.failed())
        return juce::Result::fail ("it holds " + result.getErrorMessage());

    // A rootTagEnd of 0 counts as no start tag found. A 5,000-byte file whose tag ends at 60
    // passes, one ending at 4,097 fails, and a file of up to 4,096 bytes skips this test.
    if (numBytes > SettingsFileCheck::maxLeadingBytes && (rootTagEnd == 0 || rootTagEnd > SettingsFileCheck::maxLeadingBytes))
        return juce::Result::fail ("its first element does not begin within the first "
                                   + juce::String ((int) SettingsFileCheck::maxLeadingBytes) + " bytes");

    // Safe to parse now. The values, as PropertiesFile takes them.
    const auto document = juce::parseXML (juce::String (juce::CharPointer_UTF8 (data), juce::CharPointer_UTF8 (data + numBytes)));

    if (document == nullptr || ! document->hasTagName ("PROPERTIES"))
        return juce::Result::ok();

    int numValues = 0;

    for (auto* element : document->getChildWithTagNameIterator ("VALUE"))
    {
        if (++numValues > SettingsFileCheck::maxValues)
            return juce::Result::fail ("more than " + juce::String (SettingsFileCheck::maxValues) + " values");

        // A child element wins over a "val" attribute when both are present.
        const auto value = element->getFirstChildElement() != nullptr
                               ? element->getFirstChildElement()->toString (juce::XmlElement::TextFormat().singleLine().withoutHeader())
                               : element->getStringAttribute ("val");

        // The check of the whole file saw escaped characters in an attribute as plain text.
        // Parsing has turned them back into markup, so the value needs a check of its own.
        if (auto result = SettingsFileCheck::CheckValue (value); result.failed())
            return juce::Result::fail ("the value of \"" + element->getStringAttribute ("name") + "\" holds "
                                       + result.getErrorMessage());
    }

    return juce::Result::ok();
}
} // namespace

namespace SettingsFileCheck
{
juce::Result CheckFile (const juce::File& file)
{
    if (! file.existsAsFile())
        return juce::Result::ok();

    const auto size = file.getSize();

    // Looks at the size before loading, so an oversized file is not read into memory.
    if (size > maxFileBytes)
        return juce::Result::fail ("it is larger than " + juce::String (maxFileBytes) + " bytes");

    juce::MemoryBlock bytes;

    if (! file.loadFileAsData (bytes))
        return juce::Result::ok(); // unreadable: JUCE cannot read it either

    return CheckData (bytes.getData(), bytes.getSize());
}

juce::Result CheckData (const void* data, size_t numBytes)
{
    if (data == nullptr || numBytes == 0)
        return juce::Result::ok();

    if ((juce::int64) numBytes > maxFileBytes)
        return juce::Result::fail ("it is larger than " + juce::String (maxFileBytes) + " bytes");

    const auto* bytes = static_cast<const char*> (data);

    if (numBytes >= 4 && std::memcmp (bytes, binaryMarker, 4) == 0)
        return checkBinary (bytes + 4, numBytes - 4);

    if (numBytes >= 4 && std::memcmp (bytes, compressedMarker, 4) == 0)
    {
        juce::MemoryBlock expanded;

        if (! inflateBounded (bytes + 4, numBytes - 4, expanded))
            return juce::Result::fail ("its compressed form expands beyond " + juce::String (maxFileBytes) + " bytes");

        // The expanded bytes begin with the count; the marker stands only in front of the
        // compressed data.
        return checkBinary (static_cast<const char*> (expanded.getData()), expanded.getSize());
    }

    return checkXml (bytes, numBytes);
}

juce::Result CheckValue (const juce::String& value)
{
    return XmlTextCheck::Check (value);
}
} // namespace SettingsFileCheck
