/*
 * Turns SVG text into shared drawings and counts who holds each one. Get looks for an entry whose
 * address, length and hash all match, and parses the text only when there is none; AddReference
 * and Release then adjust the count by comparing drawing pointers. One static object holds the
 * entries, and a separate process count, together with the entries being empty, decides when that
 * object is deleted. Nothing here locks, so callers must not enter it from two threads at once.
 */
#include "skin/DrawableCache.h"

#include "core/formats/SafeSvgReader.h"

namespace
{
DrawableCache* instance = nullptr;
int processReferenceCount = 0;

// Works one byte at a time and relies on unsigned overflow wrapping modulo 2^64. An empty range
// would return the starting constant, but Get turns size 0 away first.
juce::uint64 hashBytes (const void* data, size_t size) noexcept
{
    // 64-bit FNV-1a.
    juce::uint64 hash = 14695981039346656037ull;
    const auto* bytes = static_cast<const juce::uint8*> (data);

    for (size_t i = 0; i < size; ++i)
        hash = (hash ^ bytes[i]) * 1099511628211ull;

    return hash;
}
} // namespace

//==============================================================================
DrawableCache* DrawableCache::GetInstance()
{
    if (instance == nullptr)
        instance = new DrawableCache();

    return instance;
}

void DrawableCache::AddProcessReference()
{
    GetInstance();
    ++processReferenceCount;
}

void DrawableCache::ReleaseProcessReference()
{
    if (--processReferenceCount < 1)
    {
        // One release too many would take the count below zero; resetting it matters because
        // deleteIfUnused tests for exactly 0.
        processReferenceCount = 0;
        deleteIfUnused();
    }
}

int DrawableCache::GetProcessReferenceCount()
{
    return processReferenceCount;
}

void DrawableCache::deleteIfUnused()
{
    // Image sets that outlive the last instance (the look and feel's, for
    // example) still point at their drawings: the cache stays until they let go.
    if (instance != nullptr && processReferenceCount == 0 && instance->entries.empty())
    {
        delete instance;
        instance = nullptr;
    }
}

DrawableCache::~DrawableCache() = default;

//==============================================================================
juce::Drawable* DrawableCache::Get (const void* svgText, size_t size)
{
    if (svgText == nullptr || size == 0)
        return nullptr;

    auto& entries = GetInstance()->entries;
    const auto hash = hashBytes (svgText, size);

    for (auto& entry : entries)
    {
        // Text changed in place fails on the hash and gets a second entry, while the older drawing
        // stays until its own holders release it.
        if (entry.textKey == svgText && entry.textSize == size && entry.textHash == hash)
        {
            ++entry.referenceCount;
            return entry.drawable.get();
        }
    }

    auto parsed = ParseSvg (svgText, size);

    if (parsed == nullptr)
        return nullptr;

    if (dynamic_cast<juce::DrawableComposite*> (parsed.get()) == nullptr)
    {
        juce::Logger::writeToLog ("SVG refused: the document is not a composite drawing");
        return nullptr;
    }

    Entry entry;
    entry.drawable = std::move (parsed);
    entry.textKey = svgText;
    entry.textSize = size;
    entry.textHash = hash;
    entry.referenceCount = 1;
    // Growing the vector moves the unique_ptr, not the drawing, so pointers handed out earlier
    // stay valid.
    entries.push_back (std::move (entry));
    return entries.back().drawable.get();
}

juce::Drawable* DrawableCache::AddReference (juce::Drawable* drawable)
{
    if (drawable == nullptr || instance == nullptr)
        return nullptr;

    for (auto& entry : instance->entries)
    {
        if (entry.drawable.get() == drawable)
        {
            ++entry.referenceCount;
            return drawable;
        }
    }

    return nullptr;
}

void DrawableCache::Release (juce::Drawable* drawable)
{
    if (drawable == nullptr || instance == nullptr)
        return;

    auto& entries = instance->entries;

    for (auto i = entries.size(); i-- > 0;)
    {
        if (entries[i].drawable.get() == drawable)
        {
            if (--entries[i].referenceCount <= 0)
            {
                entries.erase (entries.begin() + (std::ptrdiff_t) i);
                // This may delete the cache along with the vector that entries refers to, so the
                // loop must not go on; the return below ends it.
                deleteIfUnused();
            }

            return;
        }
    }
}

void DrawableCache::Clear()
{
    // Only the entries go; the cache object and the process count stay as they are.
    if (instance != nullptr)
        instance->entries.clear();
}

int DrawableCache::GetReferenceCount (const juce::Drawable* drawable)
{
    if (drawable == nullptr || instance == nullptr)
        return 0;

    for (auto& entry : instance->entries)
        if (entry.drawable.get() == drawable)
            return entry.referenceCount;

    return 0;
}

int DrawableCache::GetNumEntries()
{
    return instance != nullptr ? (int) instance->entries.size() : 0;
}

//==============================================================================
std::unique_ptr<juce::Drawable> DrawableCache::ParseSvg (const void* svgText, size_t size)
{
    return SafeSvgReader::Parse (svgText, size);
}
