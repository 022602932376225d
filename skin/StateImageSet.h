#pragma once

#include "skin/BrenResource.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>
#include <optional>

class BrenmarkGLManager;
class SkinDescription;

/** The pictures of one visual element of a control (a knob's dial, a
    button's face, a jack, a panel background) for the four interaction states,
    as bitmaps or SVG drawings, and the drawing of the right one into a
    rectangle.

    Two layers: the full layer (skin images without suffix) and the
    low-quality layer (skin images named with "-low-quality", bitmaps only).
    SVG drawings always go to the full layer. While both layers hold pictures,
    the low-quality one is drawn whenever the control's physical size (its
    size on screen times the display scale) does not exceed the low-quality
    picture in both dimensions; otherwise the full one.

    A state without a picture falls back to the normal picture; a missing
    disabled picture is shown as the normal one dimmed by black at alpha 76.

    Bitmaps are decoded once per content (shared by all sets, of every
    instance, showing the same bytes while any of them holds the picture):
    BMP by BmpReader, PNG, JPEG and GIF by SafeImageReader. A PNG or JPEG
    picture of a resource (LoadFromSkin, LoadResource) whose header reads well
    is only sized when it is loaded, and decoded when it is first drawn or
    asked for (GetImage, GetImageCell), so a panel built without an editor
    decodes nothing; a picture that then fails to decode is logged ("Image
    refused") and drawn as missing. Pictures from bare bytes (LoadBitmap,
    SetStateImage) and every picture of an owner rendering through OpenGL are
    decoded at once. SVG drawings come from the shared DrawableCache. Each
    slot holds the resource acquisition its picture came with and releases it
    when cleared; a load that fails releases it at once.

    Optionally (SetCacheScaledImages) a slot keeps an image pre-rendered at
    the control's physical pixel size, reused while the control's size on
    screen stays within one pixel.

    When the owner's instance renders through OpenGL, every bitmap the set
    holds is queued with the instance's BrenmarkGLManager for upload as a
    texture, and queued for deletion when the set drops it (the image's heap
    cell identifies it); the owner's OwnerControl supplies the manager.

    Message thread only, or the OpenGL render thread while it holds the
    message manager's lock (painting).
*/
class StateImageSet
{
public:
    /** State indices; a set knows them by these names in skins. */
    enum State
    {
        normalState = 0,
        hoverState = 1,
        pushedState = 2,
        disabledState = 3
    };

    static constexpr int numStates = 4;

    /** "normal", "hover", "pushed", "disabled"; empty for other indices. */
    static juce::String GetStateName (int state);

    /** The section suffix of the low-quality layer: "-low-quality". */
    static const char* const lowQualitySuffix;

    /** Alpha (of 255) of the black that dims a missing disabled picture. */
    static constexpr juce::uint8 disabledOverlayAlpha = 76;

    //==============================================================================
    /** What a set asks of the control that shows it. The control base
        implements it; a set finds it by a dynamic cast of its owner
        component, and without it works as a plain picture (no textures, no
        cache images). Message thread (and the OpenGL render thread while it
        paints).
    */
    class OwnerControl
    {
    public:
        virtual ~OwnerControl() = default;

        /** The texture manager of the owner's instance when it renders through
            OpenGL; null otherwise (no uploads are queued then). This is the
            hook through which the OpenGL path mirrors the set's bitmaps. */
        virtual BrenmarkGLManager* GetGLManager() const = 0;

        /** True when the owner's instance has an editor (cache images are
            made only then). */
        virtual bool HasEditor() const = 0;

        /** The editor's zoom: the mean of the absolute x and y scale of the
            control container's transform (1.0 without one) times the same
            measure of the editor shell's transform. See TransformScale. */
        virtual float GetEditorScale() const = 0;
    };

    /** The mean of the absolute x and y scale of a transform (1.0 for the
        identity). Any thread. */
    static float TransformScale (const juce::AffineTransform& transform) noexcept;

    //==============================================================================
    /** The display scale used for the layer choice and the cache images:
        by default the scale factor of the main display (the first marked as
        main; 1.0 when there is none). A source set here replaces it (tests,
        hosts that know better); an empty function restores the default.
        Message thread. */
    static void SetDisplayScaleSource (std::function<double()> source);

    /** The current display scale (see SetDisplayScaleSource). */
    static double GetDisplayScale();

    //==============================================================================
    /** A set without owner. */
    StateImageSet();

    /** A set shown by the owner component (whose size is the default draw
        area); a non-empty art name loads built-in art (SetName). */
    explicit StateImageSet (juce::Component* owner, const juce::String& artName = {});

    /** Copies the pictures of both layers: the same decoded images (new
        cells, queued for upload), the same drawings (one more cache
        reference each), one more resource acquisition for each slot's
        resource; also the loaded flags, fitToArea and the picture bounds. Not
        copied: cache images, owner, cacheScaledImages, roundDisabledOverlay,
        the size override. */
    StateImageSet (const StateImageSet& other);
    StateImageSet& operator= (const StateImageSet& other);

    /** Clears every slot, releasing what they hold. */
    ~StateImageSet();

    void SetOwner (juce::Component* newOwner);
    juce::Component* GetOwner() const noexcept { return owner.getComponent(); }

    //==============================================================================
    /** Clears the set, then loads built-in art of that name: "jackplatter"
        (the normal state of the full layer). Other names leave it empty.
        Returns whether a normal picture is loaded. */
    bool SetName (const juce::String& artName);

    /** Clears the set, then loads every state of the image imageName from the
        skin: the section imageName into the full layer and the section
        imageName + "-low-quality" into the low-quality layer, each state from
        its entry ("normal", "hover", "pushed", "disabled") of type image. A
        picture is found by the entry's resource Uuid in the ResourceManager
        (taking an acquisition), else read from the file named by the entry's
        "Data" (ResourceManager::FindImageFile). SVG goes to the full layer
        even from a "-low-quality" section; bitmaps only from type-1 resources.
        Returns true when the image exists in the skin and any picture loaded. */
    bool LoadFromSkin (const SkinDescription& skin, const juce::String& imageName);

    /** Loads a resource's picture (SVG into the full layer, a bitmap into the
        chosen layer) as the normal state. The caller has taken one acquisition
        for resourceId (null Uuid: none), which the slot now owns. False for a
        null resource. */
    bool LoadResource (BrenResource* resource, bool fullLayer, float opacity, const juce::Uuid& resourceId);

    /** LoadResource with a resource found in the ResourceManager (taking an
        acquisition); false when there is none. */
    bool LoadResourceById (const juce::Uuid& id, bool fullLayer, float opacity);

    /** SVG text or encoded bitmap bytes (not copied; SVG text must outlive the
        set, see DrawableCache) as the picture of a state of the full layer,
        opacity 1.0, no resource. */
    bool SetStateImage (const void* data, size_t size, int state);

    /** A ready image as the normal picture of the full layer (its size
        becomes the full layer's picture size). The slot owns the acquisition
        for resourceId. A null image clears the slot (releasing resourceId) and
        returns false. */
    bool SetImage (const juce::Image& image, const juce::Uuid& resourceId);

    /** SVG text as the picture of a state of the full layer; the full layer's
        picture size becomes the drawing's view box. The slot owns the
        acquisition for resourceId; a failed load releases it. */
    bool LoadSvg (int state, const void* svgText, size_t size, float opacity, const juce::Uuid& resourceId);

    /** Encoded bitmap bytes (BMP, PNG, JPEG, GIF) as the picture of a state of
        a layer; the layer's picture size becomes the image's. The slot owns
        the acquisition for resourceId; a failed load releases it. */
    bool LoadBitmap (const void* data, size_t size, int state, bool fullLayer, float opacity, const juce::Uuid& resourceId);

    //==============================================================================
    /** Clears all eight slots; the loaded flags fall (bounds and options stay). */
    void Clear();

    /** Drops every cache image of both layers. */
    void ReleaseScaledImages();

    /** Keeps physical-resolution cache images while on; off drops them. */
    void SetCacheScaledImages (bool shouldCache);
    bool GetCacheScaledImages() const noexcept { return cacheScaledImages; }

    void SetFitToArea (bool shouldFit) noexcept { fitToArea = shouldFit; }
    bool GetFitToArea() const noexcept { return fitToArea; }

    /** Draws the disabled overlay as an ellipse instead of a rectangle. */
    void SetRoundDisabledOverlay (bool round) noexcept { roundDisabledOverlay = round; }

    /** While on, the bounds' width and height replace the layer's picture size
        in the scale computation. */
    void SetSizeOverride (bool on, juce::Rectangle<int> bounds) noexcept;

    //==============================================================================
    /** Draws the picture of the state (falling back to the normal one) into
        the area (default: the owner's bounds at 0, 0), optionally turned by
        angle radians about the area's centre; a missing disabled picture
        gets the dimming overlay. Nothing is drawn while neither layer holds a
        picture. */
    void Draw (juce::Graphics& g, int state, bool rotate = false, float angle = 0.0f,
               std::optional<juce::Rectangle<int>> area = std::nullopt);

    /** Draws the normal state, upright, clipped to the rectangle. */
    void DrawClipped (juce::Rectangle<int> clip, juce::Graphics& g,
                      std::optional<juce::Rectangle<int>> area = std::nullopt);

    //==============================================================================
    bool IsFullLoaded() const noexcept { return fullLoaded; }
    bool IsLowLoaded() const noexcept { return lowLoaded; }
    bool IsLoaded() const noexcept { return fullLoaded || lowLoaded; }

    /** Picture size of each layer: (0, 0, width, height) of the last bitmap
        loaded into it, or the rounded view box of its SVG drawing. */
    juce::Rectangle<int> GetFullBounds() const noexcept { return fullBounds; }
    juce::Rectangle<int> GetLowBounds() const noexcept { return lowBounds; }

    /** Whether the slot of that state and layer holds a picture (no fallback). */
    bool HasPicture (int state, bool fullLayer) const noexcept;
    bool IsBitmap (int state, bool fullLayer) const noexcept;

    /** The slot's decoded bitmap (a shared handle; decoded now when it was
        not yet), or an invalid Image. */
    juce::Image GetImage (int state, bool fullLayer) const;

    /** The address of the slot's image cell (decoded now when it was not
        yet), as queued with the texture manager; null when the slot holds no
        bitmap. */
    const juce::Image* GetImageCell (int state, bool fullLayer) const;

    /** Whether the slot holds a bitmap not decoded yet. */
    bool IsAwaitingDecode (int state, bool fullLayer) const noexcept;

    /** The slot's SVG drawing (owned by the DrawableCache), or null. */
    juce::Drawable* GetDrawable (int state) const noexcept;

    /** The slot's cache image (a shared handle), or an invalid Image. */
    juce::Image GetScaledImage (int state, bool fullLayer) const;

    /** The resource the slot holds an acquisition on (null Uuid when none). */
    juce::Uuid GetResourceId (int state, bool fullLayer) const noexcept;

    float GetOpacity (int state, bool fullLayer) const noexcept;

private:
    struct Slot
    {
        bool loaded = false;
        bool isBitmap = false;
        std::unique_ptr<juce::Image> image;       // the cell identifies it to the texture manager
        juce::ReferenceCountedObjectPtr<BrenResource> encoded; // a bitmap decoded when first needed
        std::unique_ptr<juce::Image> scaledImage; // physical-resolution cache image
        juce::Drawable* drawable = nullptr;       // one DrawableCache reference
        float opacity = 1.0f;
        juce::Uuid resourceId = juce::Uuid::null();
    };

    Slot* getSlot (int state, bool fullLayer) noexcept;
    const Slot* getSlot (int state, bool fullLayer) const noexcept;

    void clearSlot (Slot& slot);
    void releaseScaledImage (Slot& slot);
    bool loadImageData (Slot& slot, const void* data, size_t size);
    bool loadResourceBitmap (BrenResource& resource, int state, bool fullLayer, float opacity, const juce::Uuid& resourceId);
    bool decodeSlot (Slot& slot) const;
    void copyFrom (const StateImageSet& other);

    OwnerControl* getOwnerControl() const noexcept;
    void queueUpload (const juce::Image* cell) const;
    void queueDelete (const juce::Image* cell) const;

    juce::Rectangle<int> getOwnerScreenBounds (juce::Rectangle<int> fallback) const;
    void makeScaledImage (Slot& slot, juce::AffineTransform pictureTransform, double displayScale);

    static void releaseResource (const juce::Uuid& id);
    static juce::Rectangle<int> getDrawableBounds (const juce::Drawable& drawable);

    juce::Component::SafePointer<juce::Component> owner;
    OwnerControl* ownerControl = nullptr;

    Slot full[numStates];
    Slot low[numStates];

    bool fullLoaded = false, lowLoaded = false;
    juce::Rectangle<int> fullBounds, lowBounds;
    bool fitToArea = true;
    bool cacheScaledImages = false;
    bool roundDisabledOverlay = false;
    bool sizeOverride = false;
    juce::Rectangle<int> overrideBounds;
    juce::Rectangle<int> cachedScreenBounds;
};
