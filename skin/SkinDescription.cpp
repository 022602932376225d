/*
 * Turns a skin's value tree into answers for the widgets: sections and entries by name or index,
 * with texts repaired and numbers clamped on the way out. LoadById fetches and parses the bytes,
 * then passes the tree to LoadTree, which reads id and sections before it takes acquisitions on
 * the stored resources. The list of acquired ids mirrors those acquisitions, so that Clear, a
 * reload and the destructor give back just what was taken. Entry lookups read the shared tree anew
 * at each call, so changes made to it show at once.
 */
#include "skin/SkinDescription.h"

#include "core/formats/SafeValueTreeReader.h"
#include "core/formats/Utf8Text.h"
#include "skin/ResourceManager.h"

#include <cmath>
#include <limits>

namespace
{
const juce::Identifier skinType ("skin");
const juce::Identifier sectionsType ("Sections");
const juce::Identifier idProperty ("ID");
const juce::Identifier typeProperty ("Type");
const juce::Identifier dataProperty ("Data");

// The texts a skin holds are read through Utf8Text::Repair: a tree may have
// been built from bytes nobody checked, and JUCE's parsing of ill-formed
// UTF-8 (Uuid, addTokens) reads past the text.
juce::String textOf (const juce::var& value)
{
    // (JUCE's text of a NaN converts it to int on the way.)
    if (value.isDouble() && ! std::isfinite ((double) value))
        return {};

    return Utf8Text::Repair (value.toString());
}

// Widgets read skin values with var's conversions, and JUCE converts a double
// outside the int range (or not a number) to int with undefined behaviour:
// such a value is handed out clamped to the int range (not a number: 0).
juce::var intSafe (const juce::var& value)
{
    if (! value.isDouble())
        return value;

    const auto number = (double) value;

    // Not a number has to be caught before the clamp: comparisons with it are false, so jlimit
    // would hand it back unchanged. Other values stay doubles: 2.5 keeps its fraction, and 1e12
    // becomes 2147483647.0.
    if (std::isnan (number))
        return 0.0;

    return juce::jlimit ((double) std::numeric_limits<int>::min(), (double) std::numeric_limits<int>::max(), number);
}

juce::Uuid uuidOf (const juce::ValueTree& node)
{
    return juce::Uuid (textOf (node.getProperty (idProperty)));
}

// The leading integer of a text (spaces, an optional sign, digits), held
// within the int range; 0 when there are no digits.
int leadingInt (const juce::String& text)
{
    auto t = text.getCharPointer();

    while (t.isWhitespace())
        ++t;

    const bool negative = *t == '-';

    if (*t == '-' || *t == '+')
        ++t;

    juce::int64 value = 0;

    while (t.isDigit())
    {
        // The running value stops at 2147483648, one past the largest int, so a long run of digits
        // cannot overflow 64 bits and -2147483648 can still be reached. The final clamp brings a
        // positive 2147483648 down to 2147483647. The text "  -12px" gives -12, since the loop
        // ends at the first character that is no digit.
        value = juce::jmin<juce::int64> (value * 10 + (t.getAndAdvance() - '0'), (juce::int64) std::numeric_limits<int>::max() + 1);
    }

    if (negative)
        value = -value;

    return (int) juce::jlimit<juce::int64> (std::numeric_limits<int>::min(), std::numeric_limits<int>::max(), value);
}
} // namespace

SkinDescription::SkinDescription()
    : tree (skinType)
{
    tree.setProperty (idProperty, juce::String::repeatedString ("0", 32), nullptr);
    sections = juce::ValueTree (sectionsType);
    tree.appendChild (sections, nullptr);
}

SkinDescription::~SkinDescription()
{
    releaseAcquired (acquired);
}

//==============================================================================
bool SkinDescription::LoadById (const juce::Uuid& skinId)
{
    auto* resource = ResourceManager::GetInstance()->FindResource (skinId, false);

    if (resource == nullptr || resource->GetType() != BrenResource::skinType)
    {
        Clear();
        return tree.isValid();
    }

    const auto& bytes = resource->GetData();
    const auto skinTree = SafeValueTreeReader::ReadFromData (bytes.getData(), bytes.getSize(), SafeValueTreeReader::Budgets::moduleFile);

    if (! skinTree.isValid())
    {
        juce::Logger::writeToLog ("SkinDescription: skin " + skinId.toDashedString() + " is not readable; the current skin stays");
        return false;
    }

    LoadTree (skinTree);
    // LoadTree's own answer is set aside: a tree with a null "ID" has still been loaded, so this
    // answers true where LoadTree gave false.
    return tree.isValid();
}

bool SkinDescription::LoadTree (const juce::ValueTree& skinTree)
{
    if (! skinTree.isValid())
        return false;

    // The new acquisitions come first: the previous skin may hold the last
    // one on a resource the new skin names too.
    auto previous = std::move (acquired);
    // AcquireResources then fills the list for the new skin alone. For a resource named once by
    // each skin, this object's acquisitions go from one to two and back to one, without touching
    // zero.
    acquired.clear();

    tree = skinTree;
    id = uuidOf (tree);
    name = textOf (tree.getProperty ("Name"));
    ParseDefaultSize (tree, defaultWidth, defaultHeight);
    sections = tree.getChildWithName (sectionsType);

    AcquireResources();
    releaseAcquired (previous);
    return IsValid();
}

void SkinDescription::Clear()
{
    releaseAcquired (acquired);

    if (id.isNull())
        return;

    id = juce::Uuid::null();

    // The tree may be shared with its loader: start a new one rather than
    // emptying that one.
    tree = juce::ValueTree (skinType);
    sections = {};
}

// Gives back one acquisition per element, so an id listed twice is released twice. The list is
// emptied even when there is no manager left, so a second call does nothing.
void SkinDescription::releaseAcquired (juce::Array<juce::Uuid>& acquiredIds)
{
    if (acquiredIds.isEmpty())
        return;

    // The manager is not created here: a skin destroyed during shutdown must not bring a new store
    // to life.
    if (auto* manager = ResourceManager::GetInstanceWithoutCreating())
        for (const auto& resourceId : acquiredIds)
            manager->ReleaseResource (resourceId);

    acquiredIds.clear();
}

void SkinDescription::AcquireResources()
{
    if (id.isNull())
        return;

    auto* manager = ResourceManager::GetInstance();

    const auto acquire = [&] (const juce::Uuid& resourceId)
    {
        // Only ids the lookup found are recorded, so one that was not in the store is not released
        // later.
        if (! resourceId.isNull() && manager->FindResource (resourceId, true) != nullptr)
            acquired.add (resourceId);
    };

    acquire (id);

    for (const auto& section : sections)
        for (const auto& entry : section)
            acquire (uuidOf (entry));
}

// Walks the tree as AcquireResources does but looks the resources up afresh, so one that entered
// the store after loading is listed although the skin holds no acquisition on it. The pointers
// added are borrowed.
void SkinDescription::ApplyResources (juce::Array<BrenResource*>& used) const
{
    auto* manager = ResourceManager::GetInstance();

    const auto add = [&] (const juce::Uuid& resourceId)
    {
        if (resourceId.isNull())
            return;

        if (auto* resource = manager->FindResource (resourceId, false))
            used.addIfNotAlreadyThere (resource);
    };

    add (id);

    for (const auto& section : sections)
        for (const auto& entry : section)
            add (uuidOf (entry));
}

//==============================================================================
int SkinDescription::GetSectionCount() const
{
    return sections.getNumChildren();
}

juce::String SkinDescription::GetSectionName (int index) const
{
    const auto section = sections.getChild (index);
    return section.isValid() ? section.getType().toString() : juce::String();
}

int SkinDescription::GetEntryCount (int sectionIndex) const
{
    return sections.getChild (sectionIndex).getNumChildren();
}

int SkinDescription::FindImage (const juce::String& sectionName) const
{
    for (int i = 0; i < sections.getNumChildren(); ++i)
        if (sections.getChild (i).getType().toString() == sectionName)
            return i;

    return -1;
}

juce::ValueTree SkinDescription::GetEntry (const juce::String& section, const juce::String& entry) const
{
    // A juce::Identifier may not be made from an empty text, so empty names end here. A missing
    // section needs no test: looking for a child in an invalid tree gives another invalid tree.
    if (section.isEmpty() || entry.isEmpty())
        return {};

    return sections.getChildWithName (section).getChildWithName (entry);
}

juce::Uuid SkinDescription::GetEntryId (int sectionIndex, int entryIndex) const
{
    return uuidOf (sections.getChild (sectionIndex).getChild (entryIndex));
}

juce::Uuid SkinDescription::GetResourceId (const juce::String& section, const juce::String& entry) const
{
    return uuidOf (GetEntry (section, entry));
}

int SkinDescription::GetType (const juce::String& section, const juce::String& entry) const
{
    const auto node = GetEntry (section, entry);
    // The text goes in unrepaired because ParseEntryType repairs it. A type stored as a number
    // works too: 2 becomes the text "2" and then colorEntry.
    return node.isValid() ? ParseEntryType (node.getProperty (typeProperty).toString()) : (int) noEntry;
}

juce::var SkinDescription::GetData (const juce::String& section, const juce::String& entry) const
{
    return intSafe (GetEntry (section, entry).getProperty (dataProperty));
}

juce::var SkinDescription::GetProperty (const juce::String& section, const juce::String& entry, const juce::String& property) const
{
    if (property.isEmpty())
        return {};

    return intSafe (GetEntry (section, entry).getProperty (property));
}

juce::var SkinDescription::GetSkinProperty (const juce::String& propertyName) const
{
    if (propertyName.isEmpty())
        return {};

    return intSafe (tree.getProperty (propertyName));
}

//==============================================================================
int SkinDescription::ParseEntryType (const juce::String& typeText)
{
    // The position in this list is the EntryType value, so the order must match the enum.
    static const char* const names[] = { "", "image", "color", "data", "audio" };

    const auto text = Utf8Text::Repair (typeText);

    for (int i = 0; i < (int) juce::numElementsInArray (names); ++i)
        if (text == names[i])
            return i;

    // "3" gives 3, while "7" is out of range and "Image", with a capital, has no digits: both give
    // noEntry.
    const int number = leadingInt (text);
    return number >= noEntry && number <= audioEntry ? number : (int) noEntry;
}

bool SkinDescription::ParseDefaultSize (const juce::ValueTree& skinTree, int& width, int& height)
{
    juce::String text;

    // The first spelling that holds text decides, even if that text proves unusable: "640,480,2"
    // has three tokens and answers false without a look at defaultWidth and defaultHeight.
    for (auto* key : { "defaultSize", "DefaultSize", "defaultsize" })
    {
        text = textOf (skinTree.getProperty (key));

        if (text.isNotEmpty())
            break;
    }

    if (text.isNotEmpty())
    {
        juce::StringArray tokens;
        tokens.addTokens (text, ",", "\"");

        if (tokens.size() != 2)
            return false;

        width = leadingInt (tokens[0]);
        height = leadingInt (tokens[1]);
        return true;
    }

    const auto widthText = textOf (skinTree.getProperty ("defaultWidth"));
    const auto heightText = textOf (skinTree.getProperty ("defaultHeight"));
    const juce::String digits ("0123456789");

    // containsOnly is true for an empty text, so emptiness is tested separately. Digits beyond the
    // int range pass, and leadingInt holds them at 2147483647.
    if (widthText.isEmpty() || heightText.isEmpty() || ! widthText.containsOnly (digits) || ! heightText.containsOnly (digits))
        return false;

    width = leadingInt (widthText);
    height = leadingInt (heightText);
    return true;
}
