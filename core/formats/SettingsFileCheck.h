#pragma once

#include <juce_core/juce_core.h>

/** Decides whether a settings file may be given to JUCE's PropertiesFile.

    PropertiesFile reads three forms whatever its storage option: JUCE's
    binary form ("PROP", a count, then zero-terminated key and value texts),
    the same zlib-compressed ("CPRP"), and XML (<PROPERTIES> with <VALUE
    name=".." val=".."/> or a child element as the value). It trusts all of
    them, and when it saves as XML it parses every value again to see
    whether it is XML. So a file is refused when:
    - it is larger than maxFileBytes, or its compressed form expands beyond it;
    - it holds more than maxValues values (JUCE looks each key up among those
      before it, so many keys take time growing with the square of their
      number: 40,000 take seconds, 200,000 minutes);
    - a key or value of the binary forms is not well-formed UTF-8, or a value
      fails XmlTextCheck (it would hang or overflow JUCE's parser on saving);
    - the XML form fails XmlTextCheck, or is longer than maxLeadingBytes
      without the root element's start tag ending within them (JUCE first
      reads 8 KB to look at the root element, and its character steps run
      past a character cut at that end);
    - a value of the XML form (a "val" text or a child element's text) fails
      XmlTextCheck.
    A file that JUCE merely cannot read (another root element, plain text)
    is not refused: JUCE ignores it and the defaults apply.

    Any thread; reads the file once.
*/
namespace SettingsFileCheck
{
constexpr juce::int64 maxFileBytes = (juce::int64) 4 << 20;
constexpr size_t maxLeadingBytes = 4096;
constexpr int maxValues = 1000;     // the program writes about 70

/** Ok (also for a missing file), or a failure saying why, for a log line. */
juce::Result CheckFile (const juce::File& file);

/** The same for a file's bytes. */
juce::Result CheckData (const void* data, size_t numBytes);

/** Ok when JUCE may parse the value as XML when it saves the file: it is
    well-formed UTF-8 and passes XmlTextCheck. */
juce::Result CheckValue (const juce::String& value);
} // namespace SettingsFileCheck
