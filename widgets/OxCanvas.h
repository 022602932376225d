#pragma once

#include "widgets/OxForwardingComponent.h"

class ModuleCanvasControl;
struct ModuleImage;

/** A rectangle the module paints itself (host entries 194 to 197).

    Whenever JUCE repaints a region of it, the canvas asks its module control
    object (ModuleCanvasControl entry 52) for a picture of exactly that region,
    in the canvas's own coordinates, and draws it with its top-left corner at
    the region's. The picture's pixels are copied into an image the canvas
    keeps and reuses (it grows only when a larger picture arrives). A missing
    or empty picture draws nothing; a picture of another size than the region
    is drawn clipped to the region and never read past its own pixels.

    In half scale the canvas is laid out at twice its on-screen size and shown
    through a transform of scale 0.5, so the module paints at twice the
    resolution: SetSize and SetPosition take on-screen sizes and positions.

    Mouse forwarding is on from the start. Message thread, except Repaint
    and SetPosition (any thread, through the update queue).
*/
class OxCanvas : public OxForwardingComponent
{
public:
    /** Message thread. A canvas of that size at (0, 0); the owner may be null. */
    OxCanvas (OxCore* owner, int width, int height);

    /** Message thread: the transform (scale 0.5 or none); the bounds stay. */
    void SetHalfScale (bool half);
    bool IsHalfScale() const noexcept { return halfScale; }

    int GetCreationWidth() const noexcept { return creationWidth; }
    int GetCreationHeight() const noexcept { return creationHeight; }

    /** Largest side of a picture the canvas takes, in pixels. */
    static constexpr int maxPictureSide = 16384;

    /** Whether a picture can be read: pixels, a positive size within
        maxPictureSide, and rows at least a row of pixels apart. */
    static bool IsReadablePicture (const ModuleImage* picture) noexcept;

    // The control base.
    void DeleteSelf() override;
    void SetSize (int width, int height) override;
    void SetPosition (int x, int y) override;

    void paint (juce::Graphics&) override;

    void mouseEnter (const juce::MouseEvent&) override {}
    void mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails&) override {}

    /** Tests: how often the kept image was made anew. */
    int GetImageAllocations() const noexcept { return imageAllocations; }

private:
    void applyTransform();

    int creationWidth, creationHeight;
    bool halfScale = false;
    juce::Image picture;
    int imageAllocations = 0;

    JUCE_DECLARE_NON_COPYABLE (OxCanvas)
};
