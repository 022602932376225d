/*
 * Keeps a control's pictures per state in two layers, full and low quality, and draws the one that
 * fits. A slot holds either a drawing from DrawableCache or a bitmap, which may stay encoded until
 * Draw or an image getter needs it; decoded pixels are shared between sets by content. The slot
 * also owns the resource acquisition whose id the loading calls hand it, and clearSlot gives
 * everything back. Draw picks the layer by physical size, falls back to the normal state and may
 * leave a cache image for the next paint. Bitmap cells are reported to the owner's OpenGL manager
 * as they come and go.
 */
#include "skin/StateImageSet.h"

#include "core/formats/BmpReader.h"
#include "core/formats/SafeImageReader.h"
#include "core/OxUtils.h"
#include "skin/BrenmarkGLManager.h"
#include "skin/BrenResource.h"
#include "skin/BuiltInArt.h"
#include "skin/DrawableCache.h"
#include "skin/ResourceManager.h"
#include "skin/SkinDescription.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

namespace
{
std::function<double()>& displayScaleSource()
{
    static std::function<double()> source;
    return source;
}

// Cache images larger than this on a side are not made (the picture is then
// drawn directly, as without caching).
constexpr int maxScaledImageSide = 16384;

juce::uint64 hashBytes (const void* data, size_t size) noexcept
{
    // 64-bit FNV-1a over 8-byte words (then the bytes left): the key of a
    // picture's content, computed before each decode it may save.
    juce::uint64 hash = 14695981039346656037ull ^ (juce::uint64) size;
    const auto* bytes = static_cast<const juce::uint8*> (data);
    size_t i = 0;

    for (; i + 8 <= size; i += 8)
    {
        // memcpy reads the word at any alignment. A block of 20 bytes takes two words here and
        // four single bytes below. The word's value follows the machine's byte order, which does
        // not matter because hashes are compared only within the process.
        juce::uint64 word;
        std::memcpy (&word, bytes + i, sizeof (word));
        hash = (hash ^ word) * 1099511628211ull;
    }

    for (; i < size; ++i)
        hash = (hash ^ bytes[i]) * 1099511628211ull;

    return hash;
}

//==============================================================================
/** Decoded bitmaps shared by every set, of every instance, keyed by the
    content of the encoded data (its length, a hash, then the bytes compared),
    so that instances holding the same pictures at different addresses decode
    them once. Each entry keeps its encoded bytes to compare against: the
    resource they belong to, or a copy of bare bytes. An entry goes when
    nothing but the cache holds its image any more. Message thread. */
class DecodedImages
{
public:
    // Searches linearly with the cheapest test first: memcmp runs only when length and hash agree,
    // so both blocks are equally long. The image handed back shares its pixels with the cached
    // one. A refused picture leaves no entry, so asking again decodes and logs again.
    static juce::Image Decode (const void* data, size_t size, BrenResource* source = nullptr)
    {
        auto& entries = get();
        const auto hash = hashBytes (data, size);

        for (auto& entry : entries)
            if (entry.size == size && entry.hash == hash && std::memcmp (entry.bytes(), data, size) == 0)
                return entry.image;

        juce::String reason;
        juce::Image image;

        if (BmpReader::IsBmp (data, size))
        {
            image = BmpReader::Decode (data, size, &reason);
        }
        else
        {
            image = SafeImageReader::Decode (data, size);
            reason = "not a readable PNG, JPEG or GIF picture";
        }

        if (! image.isValid())
        {
            juce::Logger::writeToLog ("Image refused (" + juce::String ((juce::int64) size) + " bytes): " + reason);
            return {};
        }

        Entry entry;
        entry.size = size;
        entry.hash = hash;
        entry.image = image;

        // The resource's bytes when they are the ones decoded, else a copy.
        if (source != nullptr && source->GetData().getData() == data && source->GetData().getSize() == size)
            entry.source = source;
        else
            entry.copy = juce::MemoryBlock (data, size);

        entries.push_back (std::move (entry));
        return image;
    }

    // A reference count of one means that the cache is the last holder. Callers must drop their
    // own image first, as clearSlot does; otherwise the entry stays until a later call.
    static void DiscardUnused()
    {
        auto& entries = get();
        entries.erase (std::remove_if (entries.begin(), entries.end(),
                                       [] (const Entry& e) { return e.image.getReferenceCount() <= 1; }),
                       entries.end());
    }

private:
    struct Entry
    {
        size_t size = 0;
        juce::uint64 hash = 0;
        juce::Image image;
        BrenResource::Ptr source;
        juce::MemoryBlock copy;

        // Just one of source and copy is filled. The comparison runs over the size recorded at
        // decoding, so a source resource has to keep its data unchanged while the entry lives.
        const void* bytes() const noexcept { return source != nullptr ? source->GetData().getData() : copy.getData(); }
    };

    static std::vector<Entry>& get()
    {
        static std::vector<Entry> entries;
        return entries;
    }
};
} // namespace

//==============================================================================
const char* const StateImageSet::lowQualitySuffix = "-low-quality";

juce::String StateImageSet::GetStateName (int state)
{
    // The order must follow the state constants. The texts are also the entry names LoadFromSkin
    // asks the skin for, so changing one changes which entries are found.
    static const char* const names[numStates] = { "normal", "hover", "pushed", "disabled" };
    return juce::isPositiveAndBelow (state, numStates) ? juce::String (names[state]) : juce::String();
}

// Scaling x by 2 and y by 4 gives 3; a plain quarter turn gives 1, although mat00 and mat11 are
// then 0.
float StateImageSet::TransformScale (const juce::AffineTransform& transform) noexcept
{
    // The lengths of the transformed unit vectors: the x and y scale, also
    // when the transform turns.
    const auto xScale = std::hypot (transform.mat00, transform.mat10);
    const auto yScale = std::hypot (transform.mat01, transform.mat11);
    return (xScale + yScale) * 0.5f;
}

void StateImageSet::SetDisplayScaleSource (std::function<double()> source)
{
    displayScaleSource() = std::move (source);
}

double StateImageSet::GetDisplayScale()
{
    if (auto& source = displayScaleSource())
        return source();

    if (auto* display = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay())
        return display->scale;

    return 1.0;
}

//==============================================================================
StateImageSet::StateImageSet() = default;

StateImageSet::StateImageSet (juce::Component* newOwner, const juce::String& artName)
{
    SetOwner (newOwner);

    if (artName.isNotEmpty())
        SetName (artName);
}

StateImageSet::StateImageSet (const StateImageSet& other)
{
    copyFrom (other);
}

StateImageSet& StateImageSet::operator= (const StateImageSet& other)
{
    // copyFrom starts with Clear, which would wipe the source of a self-assignment.
    if (this != &other)
        copyFrom (other);

    return *this;
}

StateImageSet::~StateImageSet()
{
    Clear();
}

void StateImageSet::SetOwner (juce::Component* newOwner)
{
    owner = newOwner;
    ownerControl = dynamic_cast<OwnerControl*> (newOwner);
}

StateImageSet::OwnerControl* StateImageSet::getOwnerControl() const noexcept
{
    return owner != nullptr ? ownerControl : nullptr;
}

// Takes references of its own for what it copies, so the two sets can be cleared in either order.
// Cache images stay behind, to be made again by drawing, and this set keeps its own owner.
void StateImageSet::copyFrom (const StateImageSet& other)
{
    Clear();

    for (int layer = 0; layer < 2; ++layer)
    {
        const bool isFull = layer == 0;

        for (int state = 0; state < numStates; ++state)
        {
            const auto& source = *other.getSlot (state, isFull);
            auto& slot = *getSlot (state, isFull);

            slot.isBitmap = source.isBitmap;
            slot.opacity = source.opacity;

            if (source.image != nullptr)
            {
                // A new cell that shares the pixels: the OpenGL manager is told about cells by
                // address, and each set reports its own.
                slot.image = std::make_unique<juce::Image> (*source.image);
                queueUpload (slot.image.get());
            }

            slot.encoded = source.encoded;

            if (source.drawable != nullptr)
                slot.drawable = DrawableCache::AddReference (source.drawable);

            // A drawing the cache no longer has (it was cleared) is not copied.
            slot.loaded = source.loaded && (slot.image != nullptr || slot.encoded != nullptr || slot.drawable != nullptr);

            // The id is noted only if the acquisition succeeded, so clearSlot will not release one
            // this set did not take.
            if (! source.resourceId.isNull()
                && ResourceManager::GetInstance()->FindResource (source.resourceId, true) != nullptr)
                slot.resourceId = source.resourceId;
        }
    }

    fullLoaded = other.fullLoaded;
    lowLoaded = other.lowLoaded;
    fitToArea = other.fitToArea;
    fullBounds = other.fullBounds;
    lowBounds = other.lowBounds;
}

//==============================================================================
StateImageSet::Slot* StateImageSet::getSlot (int state, bool fullLayer) noexcept
{
    if (! juce::isPositiveAndBelow (state, numStates))
        return nullptr;

    return fullLayer ? &full[state] : &low[state];
}

const StateImageSet::Slot* StateImageSet::getSlot (int state, bool fullLayer) const noexcept
{
    return const_cast<StateImageSet*> (this)->getSlot (state, fullLayer);
}

// Does nothing without an owner control or a manager. The cell's address is passed on, so cells
// are heap objects that stay put, and queueDelete has to get the same address before the cell is
// freed.
void StateImageSet::queueUpload (const juce::Image* cell) const
{
    if (auto* control = getOwnerControl())
        if (auto* manager = control->GetGLManager())
            manager->QueueUpload (cell);
}

void StateImageSet::queueDelete (const juce::Image* cell) const
{
    if (auto* control = getOwnerControl())
        if (auto* manager = control->GetGLManager())
            manager->QueueDelete (cell);
}

void StateImageSet::releaseResource (const juce::Uuid& id)
{
    // After the last instance the store may be gone, and its resources with it.
    if (! id.isNull())
        if (auto* manager = ResourceManager::GetInstanceWithoutCreating())
            manager->ReleaseResource (id);
}

void StateImageSet::releaseScaledImage (Slot& slot)
{
    if (slot.scaledImage != nullptr)
    {
        queueDelete (slot.scaledImage.get());
        slot.scaledImage.reset();
    }
}

// The order matters: the manager gets the cell's address before reset frees it, and DiscardUnused
// runs after the reset, when the cache may have become the last holder. Assigning a fresh Slot
// drops encoded and restores the defaults. fullLoaded and lowLoaded are left alone, because other
// states of the layer may still hold pictures.
void StateImageSet::clearSlot (Slot& slot)
{
    if (slot.drawable != nullptr)
        DrawableCache::Release (slot.drawable);

    if (slot.image != nullptr)
    {
        queueDelete (slot.image.get());
        slot.image.reset();
        DecodedImages::DiscardUnused();
    }

    releaseScaledImage (slot);
    releaseResource (slot.resourceId);
    slot = Slot();
}

void StateImageSet::Clear()
{
    for (auto& slot : full)
        clearSlot (slot);

    for (auto& slot : low)
        clearSlot (slot);

    fullLoaded = false;
    lowLoaded = false;
}

void StateImageSet::ReleaseScaledImages()
{
    for (auto& slot : full)
        releaseScaledImage (slot);

    for (auto& slot : low)
        releaseScaledImage (slot);
}

void StateImageSet::SetCacheScaledImages (bool shouldCache)
{
    cacheScaledImages = shouldCache;

    if (! shouldCache)
        ReleaseScaledImages();
}

void StateImageSet::SetSizeOverride (bool on, juce::Rectangle<int> bounds) noexcept
{
    sizeOverride = on;
    overrideBounds = bounds;
}

juce::Rectangle<int> StateImageSet::getDrawableBounds (const juce::Drawable& drawable)
{
    // The content area, an SVG's view box for example, includes the margins around the shapes; the
    // bounds of the shapes alone would be tighter and would change the scaling.
    if (auto* composite = dynamic_cast<const juce::DrawableComposite*> (&drawable))
        return composite->getContentArea().toNearestInt();

    return drawable.getDrawableBounds().toNearestInt();
}

//==============================================================================
bool StateImageSet::SetName (const juce::String& artName)
{
    Clear();

    const auto art = BuiltInArt::Find (artName);

    if (art.text != nullptr)
        LoadSvg (normalState, art.text, art.size, 1.0f, juce::Uuid::null());

    const auto& fullNormal = full[normalState];
    const auto& lowNormal = low[normalState];

    if (fullNormal.loaded)
    {
        fullLoaded = true;
        fullBounds = fullNormal.isBitmap ? fullNormal.image->getBounds() : getDrawableBounds (*fullNormal.drawable);
    }

    if (lowNormal.loaded)
    {
        lowLoaded = true;
        lowBounds = lowNormal.isBitmap ? lowNormal.image->getBounds() : getDrawableBounds (*lowNormal.drawable);
    }

    return fullNormal.loaded || lowNormal.loaded;
}

bool StateImageSet::LoadFromSkin (const SkinDescription& skin, const juce::String& imageName)
{
    Clear();

    if (skin.FindImage (imageName) < 0)
        return false;

    bool anyLoaded = false;

    for (const bool fullPass : { true, false })
    {
        // For "back" the two passes read the sections "back" and "back-low-quality".
        const auto section = fullPass ? imageName : imageName + lowQualitySuffix;

        for (int state = 0; state < numStates; ++state)
        {
            const auto entry = GetStateName (state);

            if (skin.GetType (section, entry) != SkinDescription::imageEntry)
                continue;

            const auto id = skin.GetResourceId (section, entry);

            if (id.isNull())
                continue;

            auto* manager = ResourceManager::GetInstance();
            // The acquisition taken here has to end up in a slot or be given back; the loaders
            // below do one or the other.
            auto* resource = manager->FindResource (id, true);

            if (resource == nullptr)
            {
                const auto fileName = skin.GetData (section, entry).toString();

                if (fileName.isNotEmpty())
                    resource = manager->FindImageFile (fileName, id);

                if (resource == nullptr)
                    continue;
            }

            const auto& data = resource->GetData();

            if (OxUtils::IsSvgBlock (data))
            {
                // The load stands to the left of the ||, so it runs even when an earlier state has
                // already loaded.
                anyLoaded = LoadSvg (state, data.getData(), data.getSize(), 1.0f, id) || anyLoaded;
            }
            else if (resource->GetType() == BrenResource::imageType)
            {
                anyLoaded = loadResourceBitmap (*resource, state, fullPass, 1.0f, id) || anyLoaded;
            }
            else
            {
                // Not a picture: the acquisition just taken goes back.
                releaseResource (id);
            }
        }
    }

    return anyLoaded;
}

bool StateImageSet::LoadResource (BrenResource* resource, bool fullLayer, float opacity, const juce::Uuid& resourceId)
{
    if (resource == nullptr)
        return false;

    // LoadSvg clears only the full layer, so a picture in the low layer has to go here. If the
    // slot held this same resource, the acquisition the caller took beforehand keeps it in place.
    clearSlot (*getSlot (normalState, fullLayer));

    const auto& data = resource->GetData();

    if (OxUtils::IsSvgBlock (data))
        return LoadSvg (normalState, data.getData(), data.getSize(), opacity, resourceId);

    return loadResourceBitmap (*resource, normalState, fullLayer, opacity, resourceId);
}

bool StateImageSet::LoadResourceById (const juce::Uuid& id, bool fullLayer, float opacity)
{
    auto* resource = ResourceManager::GetInstance()->FindResource (id, true);

    if (resource == nullptr)
        return false;

    return LoadResource (resource, fullLayer, opacity, id);
}

bool StateImageSet::SetStateImage (const void* data, size_t size, int state)
{
    // IsSvgData takes an int length, so a larger size is cut to the largest int instead of
    // wrapping round. Bare bytes belong to no resource, hence the null ids.
    if (OxUtils::IsSvgData (data, (int) juce::jmin (size, (size_t) std::numeric_limits<int>::max())))
        return LoadSvg (state, data, size, 1.0f, juce::Uuid::null());

    return LoadBitmap (data, size, state, true, 1.0f, juce::Uuid::null());
}

// Takes over the acquisition behind resourceId even when the image is not valid: it is then
// released and the slot stays empty.
bool StateImageSet::SetImage (const juce::Image& image, const juce::Uuid& resourceId)
{
    auto& slot = full[normalState];
    clearSlot (slot);

    if (! image.isValid())
    {
        releaseResource (resourceId);
        return false;
    }

    slot.loaded = true;
    slot.isBitmap = true;
    slot.image = std::make_unique<juce::Image> (image);
    slot.resourceId = resourceId;
    fullLoaded = true;
    fullBounds = image.getBounds();
    queueUpload (slot.image.get());
    return true;
}

// Drawings go to the full layer, whichever layer the caller was filling. The slot takes over the
// acquisition behind resourceId, and both failure paths release it. fullBounds is one value for
// the whole layer, so the picture loaded last sets it: a 40 by 20 normal followed by a 44 by 22
// hover leaves 44 by 22.
bool StateImageSet::LoadSvg (int state, const void* svgText, size_t size, float opacity, const juce::Uuid& resourceId)
{
    auto* slot = getSlot (state, true);

    if (slot == nullptr)
    {
        releaseResource (resourceId);
        return false;
    }

    clearSlot (*slot);

    auto* drawable = DrawableCache::Get (svgText, size);

    if (drawable == nullptr)
    {
        releaseResource (resourceId);
        return false;
    }

    slot->loaded = true;
    slot->isBitmap = false;
    slot->drawable = drawable;
    slot->opacity = opacity;
    slot->resourceId = resourceId;
    fullLoaded = true;
    fullBounds = getDrawableBounds (*drawable);
    return true;
}

bool StateImageSet::LoadBitmap (const void* data, size_t size, int state, bool fullLayer, float opacity, const juce::Uuid& resourceId)
{
    auto* slot = getSlot (state, fullLayer);

    if (slot == nullptr)
    {
        releaseResource (resourceId);
        return false;
    }

    clearSlot (*slot);

    // The slot is already empty here, so a refused picture leaves none at all, not the previous
    // one.
    if (! loadImageData (*slot, data, size))
    {
        releaseResource (resourceId);
        return false;
    }

    slot->opacity = opacity;
    slot->resourceId = resourceId;
    (fullLayer ? fullLoaded : lowLoaded) = true;
    (fullLayer ? fullBounds : lowBounds) = slot->image->getBounds();
    return true;
}

// Decides between decoding now and noting only the size. An empty size means now: either the owner
// has an OpenGL manager, or the header gave no size, and then an unreadable picture is refused at
// once. A deferred picture answers true before its pixels have been tried.
bool StateImageSet::loadResourceBitmap (BrenResource& resource, int state, bool fullLayer, float opacity,
                                        const juce::Uuid& resourceId)
{
    const auto& data = resource.GetData();
    auto* control = getOwnerControl();

    // Pictures for OpenGL are uploaded as they load: decoded now.
    const auto size = control != nullptr && control->GetGLManager() != nullptr
                          ? juce::Rectangle<int>()
                          : SafeImageReader::ReadSize (data.getData(), data.getSize());

    if (size.isEmpty())
        return LoadBitmap (data.getData(), data.getSize(), state, fullLayer, opacity, resourceId);

    auto* slot = getSlot (state, fullLayer);

    if (slot == nullptr)
    {
        releaseResource (resourceId);
        return false;
    }

    // Sized now from the header; the slot's acquisition keeps the bytes.
    clearSlot (*slot);
    slot->loaded = true;
    slot->isBitmap = true;
    slot->encoded = &resource;
    slot->opacity = opacity;
    slot->resourceId = resourceId;
    (fullLayer ? fullLoaded : lowLoaded) = true;
    (fullLayer ? fullBounds : lowBounds) = size;
    return true;
}

// Answers whether the slot has an image. encoded is taken out before decoding, so a picture is
// tried only once and later calls return at the first test; the local source keeps the resource
// alive meanwhile. After a failure the slot still holds its acquisition until clearSlot, while
// Draw treats the state as missing. It is const so that the const getters can decode on demand.
bool StateImageSet::decodeSlot (Slot& slot) const
{
    if (slot.image != nullptr || slot.encoded == nullptr)
        return slot.image != nullptr;

    const auto source = std::move (slot.encoded);
    slot.encoded = nullptr;
    const auto& data = source->GetData();
    auto image = DecodedImages::Decode (data.getData(), data.getSize(), source.get());

    // Logged by the decoder; the picture is missing from now on.
    if (! image.isValid())
    {
        slot.loaded = false;
        slot.isBitmap = false;
        return false;
    }

    slot.image = std::make_unique<juce::Image> (image);
    queueUpload (slot.image.get());
    return true;
}

bool StateImageSet::loadImageData (Slot& slot, const void* data, size_t size)
{
    if (data == nullptr || size == 0)
    {
        juce::Logger::writeToLog ("Image refused: no data");
        return false;
    }

    auto image = DecodedImages::Decode (data, size);

    if (! image.isValid())
        return false;

    slot.loaded = true;
    slot.isBitmap = true;
    slot.image = std::make_unique<juce::Image> (image);
    queueUpload (slot.image.get());
    return true;
}

//==============================================================================
juce::Rectangle<int> StateImageSet::getOwnerScreenBounds (juce::Rectangle<int> fallback) const
{
    if (auto* component = owner.getComponent())
        return component->localAreaToGlobal (component->getLocalBounds());

    return fallback;
}

// Works in steps: choose the layer, decode the state's picture if needed, fall back to the normal
// state, then draw the cache image or the picture itself through a transform. Without givenArea
// and without an owner the area is empty.
void StateImageSet::Draw (juce::Graphics& g, int state, bool rotate, float angle, std::optional<juce::Rectangle<int>> givenArea)
{
    if (! fullLoaded && ! lowLoaded)
        return;

    if (! juce::isPositiveAndBelow (state, numStates))
        state = normalState;

    auto* ownerComponent = owner.getComponent();
    const auto area = givenArea ? *givenArea
                                : (ownerComponent != nullptr ? ownerComponent->getLocalBounds() : juce::Rectangle<int>());
    const double displayScale = GetDisplayScale();

    // Layer choice: the low-quality pictures while the control's physical
    // size does not exceed them.
    bool useFull = fullLoaded;
    bool hiRes = false;

    if (fullLoaded && lowLoaded)
    {
        const auto screen = getOwnerScreenBounds (area);
        int physicalWidth = screen.getWidth();
        int physicalHeight = screen.getHeight();

        if (displayScale != 1.0)
        {
            physicalWidth = (int) (physicalWidth * displayScale);
            physicalHeight = (int) (physicalHeight * displayScale);
        }

        // Both sides must exceed the low picture. With a 50 by 50 low picture, a control of 40 by
        // 40 at display scale 1.5 measures 60 by 60 and gets the full layer, while 40 by 30
        // measures 60 by 45 and stays with the low one. When only one layer is loaded hiRes
        // remains false, which matters for the transform below.
        hiRes = physicalWidth > lowBounds.getWidth() && physicalHeight > lowBounds.getHeight();
        useFull = hiRes;
    }

    auto* layer = useFull ? full : low;
    auto pictureBounds = sizeOverride ? overrideBounds : (useFull ? fullBounds : lowBounds);

    auto* slot = &layer[state];

    // A picture not decoded yet is decoded now; one that fails to decode
    // counts as missing.
    if (slot->loaded && slot->isBitmap)
        decodeSlot (*slot);

    if (! slot->loaded)
    {
        // state keeps its value, because the dimming at the end still has to know that disabled
        // was asked for.
        slot = &layer[normalState];

        if (slot->loaded && slot->isBitmap)
            decodeSlot (*slot);
    }

    if (slot->loaded)
    {
        bool drawn = false;

        // A cache image made at this size is drawn as it is. It holds the
        // upright picture, so a turned one is always drawn directly.
        if (slot->scaledImage != nullptr && ! rotate)
        {
            // Only sizes are compared, so moving the control keeps the cache. One pixel of
            // difference is let through: 121 still matches 120, 122 does not. Without an owner
            // there is no size to compare, and the image is used as it is.
            const auto screen = getOwnerScreenBounds (area);

            if (ownerComponent == nullptr
                || (std::abs (screen.getWidth() - cachedScreenBounds.getWidth()) <= 1
                    && std::abs (screen.getHeight() - cachedScreenBounds.getHeight()) <= 1))
            {
                g.drawImage (*slot->scaledImage, area.toFloat());
                drawn = true;
            }
            else
            {
                // cachedScreenBounds serves all slots, so after a change of size every cache image
                // of the set goes, not just this state's.
                ReleaseScaledImages();
            }
        }

        if (! drawn)
        {
            // An area 60 wide and a picture 120 wide give 0.5. A picture without width or height
            // gets 1 instead of a division by zero.
            const float sx = pictureBounds.getWidth() > 0 ? (float) area.getWidth() / (float) pictureBounds.getWidth() : 1.0f;
            const float sy = pictureBounds.getHeight() > 0 ? (float) area.getHeight() / (float) pictureBounds.getHeight() : 1.0f;

            // The picture's own coordinates with its top-left corner at 0, 0
            // (an SVG view box may start elsewhere).
            juce::AffineTransform origin;

            if (! slot->isBitmap)
            {
                const auto viewBox = getDrawableBounds (*slot->drawable);
                origin = juce::AffineTransform::translation ((float) -viewBox.getX(), (float) -viewBox.getY());
            }

            juce::AffineTransform transform = origin;

            if (slot->isBitmap)
            {
                // With fitToArea a bitmap fills the area. Otherwise a full-layer one chosen by
                // size is halved at display scale 1, so 80 by 80 appears as 40 by 40 whatever the
                // area, and fills the area at other scales. In the remaining case it is drawn at
                // its own size.
                if (fitToArea)
                    transform = juce::AffineTransform::scale (sx, sy);
                else if (hiRes)
                    transform = displayScale == 1.0 ? juce::AffineTransform::scale (0.5f) : juce::AffineTransform::scale (sx, sy);
            }
            else if ((fitToArea || hiRes) && (sx != 1.0f || sy != 1.0f))
            {
                // The shift comes first and the scaling after it: a view box starting at 10, 5
                // moves to 0, 0, a point that scaling leaves in place. In the other order the
                // corner would miss 0, 0.
                transform = origin.scaled (sx, sy);
            }

            // Turns about the area's centre while the area's corner still counts as 0, 0, so this
            // has to come before the shift to givenArea.
            if (rotate)
                transform = transform.rotated (angle, (float) area.getWidth() * 0.5f, (float) area.getHeight() * 0.5f);

            if (givenArea)
                transform = transform.translated ((float) area.getX(), (float) area.getY());

            if (slot->isBitmap)
            {
                if (! g.isClipEmpty())
                    g.drawImageTransformed (*slot->image, transform);
            }
            else
            {
                slot->drawable->draw (g, slot->opacity, transform);
            }

            // The cache image is made after this paint, for the next one to use. It leaves out the
            // shift to givenArea, since drawImage places it there. An editor is required because
            // its scale goes into the image's size. A bitmap that needs no scaling gets no cache
            // image.
            if (cacheScaledImages && ! rotate)
            {
                if (auto* control = getOwnerControl(); control != nullptr && control->HasEditor())
                {
                    if (! slot->isBitmap)
                        makeScaledImage (*slot, origin.scaled (sx, sy), displayScale);
                    else if (sx != 1.0f || sy != 1.0f)
                        makeScaledImage (*slot, juce::AffineTransform::scale (sx, sy), displayScale);
                }
            }
        }
    }

    // A missing disabled picture: the normal one dimmed.
    if (state == disabledState && ! layer[disabledState].loaded)
    {
        // The test looked at the disabled slot itself, since slot may point at the normal one by
        // now. Decoding has been tried at this point, so a disabled picture that failed to decode
        // is dimmed as well.
        g.setColour (juce::Colours::black.withAlpha (disabledOverlayAlpha));

        if (roundDisabledOverlay)
            g.fillEllipse (area.toFloat());
        else
            g.fillRect (area);
    }
}

void StateImageSet::makeScaledImage (Slot& slot, juce::AffineTransform pictureTransform, double displayScale)
{
    auto* ownerComponent = owner.getComponent();
    auto* control = getOwnerControl();

    if (ownerComponent == nullptr || control == nullptr)
        return;

    const auto scale = (double) control->GetEditorScale() * displayScale;
    const int width = (int) (ownerComponent->getWidth() * scale);
    const int height = (int) (ownerComponent->getHeight() * scale);

    // Released before the size test, so a size out of range leaves no cache image and the slot
    // goes on being drawn directly.
    releaseScaledImage (slot);

    if (width < 1 || height < 1 || width > maxScaledImageSide || height > maxScaledImageSide)
        return;

    juce::Image image (juce::Image::ARGB, width, height, true);

    {
        // This Graphics ends with the block, so its drawing is complete before the image is stored
        // and queued for upload.
        juce::Graphics cacheGraphics (image);
        const auto transform = pictureTransform.scaled ((float) scale);

        if (slot.isBitmap && slot.image != nullptr)
            cacheGraphics.drawImageTransformed (*slot.image, transform);
        else
            slot.drawable->draw (cacheGraphics, 1.0f, transform);
    }

    slot.scaledImage = std::make_unique<juce::Image> (image);
    cachedScreenBounds = getOwnerScreenBounds (ownerComponent->getLocalBounds());
    queueUpload (slot.scaledImage.get());
}

void StateImageSet::DrawClipped (juce::Rectangle<int> clip, juce::Graphics& g, std::optional<juce::Rectangle<int>> area)
{
    // The saved state puts the caller's clip region back on return. The picture is laid out over
    // the whole area, and only the part inside clip shows.
    juce::Graphics::ScopedSaveState saved (g);
    g.reduceClipRegion (clip);
    Draw (g, normalState, false, 0.0f, area);
}

//==============================================================================
bool StateImageSet::HasPicture (int state, bool fullLayer) const noexcept
{
    // A picture still encoded counts too, so the answer can turn false once decoding has failed.
    auto* slot = getSlot (state, fullLayer);
    return slot != nullptr && slot->loaded;
}

bool StateImageSet::IsBitmap (int state, bool fullLayer) const noexcept
{
    auto* slot = getSlot (state, fullLayer);
    return slot != nullptr && slot->loaded && slot->isBitmap;
}

// May decode although it is const: the cast gives decodeSlot a slot it can fill. The image
// returned shares the slot's pixels, and is invalid for a drawing or a bad state.
juce::Image StateImageSet::GetImage (int state, bool fullLayer) const
{
    auto* slot = const_cast<StateImageSet*> (this)->getSlot (state, fullLayer);

    if (slot != nullptr)
        decodeSlot (*slot);

    return slot != nullptr && slot->image != nullptr ? *slot->image : juce::Image();
}

// Hands out the cell itself, whose address queueUpload passes to the manager. The slot owns it, so
// the pointer must not be used after the slot is cleared or loaded anew.
const juce::Image* StateImageSet::GetImageCell (int state, bool fullLayer) const
{
    auto* slot = const_cast<StateImageSet*> (this)->getSlot (state, fullLayer);

    if (slot != nullptr)
        decodeSlot (*slot);

    return slot != nullptr ? slot->image.get() : nullptr;
}

// decodeSlot empties encoded before it tries, so this turns false after the first attempt, failed
// or not.
bool StateImageSet::IsAwaitingDecode (int state, bool fullLayer) const noexcept
{
    auto* slot = getSlot (state, fullLayer);
    return slot != nullptr && slot->loaded && slot->encoded != nullptr && slot->image == nullptr;
}

// Asks only the full layer, where LoadSvg puts drawings. The pointer is borrowed: the slot's
// reference in DrawableCache stands behind it until the slot is cleared.
juce::Drawable* StateImageSet::GetDrawable (int state) const noexcept
{
    auto* slot = getSlot (state, true);
    return slot != nullptr ? slot->drawable : nullptr;
}

// Makes nothing itself: the image is invalid until a draw has left a cache image in the slot.
juce::Image StateImageSet::GetScaledImage (int state, bool fullLayer) const
{
    auto* slot = getSlot (state, fullLayer);
    return slot != nullptr && slot->scaledImage != nullptr ? *slot->scaledImage : juce::Image();
}

// Null also for a picture that came from bare bytes or built-in art.
juce::Uuid StateImageSet::GetResourceId (int state, bool fullLayer) const noexcept
{
    auto* slot = getSlot (state, fullLayer);
    return slot != nullptr ? slot->resourceId : juce::Uuid::null();
}

float StateImageSet::GetOpacity (int state, bool fullLayer) const noexcept
{
    auto* slot = getSlot (state, fullLayer);
    return slot != nullptr ? slot->opacity : 1.0f;
}
