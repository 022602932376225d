#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>
#include <vector>

/** The process-wide cache of drawings parsed from SVG text, shared by every
    image set (and the few other places that show SVG art) so that each text is
    parsed once while anything shows it.

    Entries are keyed by the address of the SVG text and its length: the same
    bytes at another address make a second entry. The content is checked too
    (a hash of the bytes), so a text freed and replaced by a different one at
    the same address is parsed anew rather than answered with the old drawing.
    Only drawings whose root is a composite drawing (what an <svg> root gives)
    are cached; anything else is refused.

    Each entry counts the holders of its drawing; the last Release deletes it.
    Instances of the plug-in hold process references (AddProcessReference);
    the cache object goes when the last process reference is released and no
    drawing is held any more.

    SVG text from outside goes through ParseSvg (SafeSvgReader), which refuses
    what would make JUCE's SVG parser crash, hang or read files.

    Message thread only (or a thread that holds the message manager's lock,
    such as the OpenGL render thread while it paints).
*/
class DrawableCache
{
public:
    //==============================================================================
    /** The cache, created empty on first use. */
    static DrawableCache* GetInstance();

    /** Creates the cache when missing and adds one process reference (one per
        instance core). */
    static void AddProcessReference();

    /** Drops one process reference. At zero the cache is deleted with every
        drawing it holds; when image sets still hold drawings, those stay valid
        and the cache goes with the last Release instead. */
    static void ReleaseProcessReference();

    static int GetProcessReferenceCount();

    //==============================================================================
    /** The drawing parsed from the SVG text at that address, with one more
        reference on it: an entry for this text gains a reference; otherwise the
        text is parsed (ParseSvg) and kept with one reference when it gives a
        composite drawing. Null for text that does not parse to one (logged).
        Every non-null result is balanced by one Release. */
    static juce::Drawable* Get (const void* svgText, size_t size);

    /** One more reference on a drawing from the cache; returns it, or null when
        it is not in the cache. */
    static juce::Drawable* AddReference (juce::Drawable* drawable);

    /** One reference less; at zero the drawing is deleted and its entry
        removed. A drawing that is not in the cache is ignored. */
    static void Release (juce::Drawable* drawable);

    /** Deletes every entry, whoever holds it. Only for shutting down when
        nothing shows a cached drawing any more. */
    static void Clear();

    /** The reference count of a cached drawing, 0 when it is not cached. */
    static int GetReferenceCount (const juce::Drawable* drawable);

    /** The number of cached drawings (0 when the cache does not exist). */
    static int GetNumEntries();

    //==============================================================================
    /** Parses SVG text from any source into a drawing through
        SafeSvgReader::Parse (see there): null, with a log line, for text that
        is not an <svg> document or would be unsafe to hand to JUCE's SVG
        parser. Message thread. */
    static std::unique_ptr<juce::Drawable> ParseSvg (const void* svgText, size_t size);

    ~DrawableCache();

private:
    DrawableCache() = default;

    struct Entry
    {
        std::unique_ptr<juce::Drawable> drawable;
        const void* textKey = nullptr;
        size_t textSize = 0;
        juce::uint64 textHash = 0;
        int referenceCount = 0;
    };

    static void deleteIfUnused();

    std::vector<Entry> entries;

    JUCE_DECLARE_NON_COPYABLE (DrawableCache)
};
