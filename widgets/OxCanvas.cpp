#include "widgets/OxCanvas.h"

#include "core/container/OxContainer.h"
#include "core/module/ModuleInterface.h"

#include <climits>
#include <cstring>

namespace
{
// A factor times a coordinate or size, kept within int.
int scaled (int value, int factor) noexcept
{
    return (int) juce::jlimit ((juce::int64) INT_MIN, (juce::int64) INT_MAX, (juce::int64) value * factor);
}
} // namespace

OxCanvas::OxCanvas (OxCore* o, int width, int height)
    : OxForwardingComponent (o),
      creationWidth (width),
      creationHeight (height)
{
    setBounds (0, 0, juce::jmax (0, width), juce::jmax (0, height));

    // The module takes the mouse of its canvas from the start.
    mouseForwarding = true;
    UpdateMouseInterception();
}

bool OxCanvas::IsReadablePicture (const ModuleImage* shown) noexcept
{
    if (shown == nullptr || shown->pixels == nullptr)
        return false;

    if (shown->width <= 0 || shown->height <= 0 || shown->width > maxPictureSide || shown->height > maxPictureSide)
        return false;

    return (juce::int64) shown->lineStride >= (juce::int64) shown->width * 4;
}

void OxCanvas::SetHalfScale (bool half)
{
    halfScale = half;
    applyTransform();
}

void OxCanvas::applyTransform()
{
    setTransform (halfScale ? juce::AffineTransform::scale (0.5f) : juce::AffineTransform());
}

void OxCanvas::DeleteSelf()
{
    OxComponent::DeleteSelf();

    // Out of the registry before it goes, so no other thread finds it half destroyed.
    if (auto* container = GetContainer())
        container->DeleteControl (this);
    else
        delete this;
}

void OxCanvas::SetSize (int width, int height)
{
    setBounds (getX(), getY(), width, height);
    applyTransform();

    // Laid out at twice the size, shown at the size asked for.
    if (halfScale)
        setBounds (getX(), getY(), scaled (width, 2), scaled (height, 2));
}

void OxCanvas::SetPosition (int x, int y)
{
    // Off the message thread the base queues the move, which comes back here.
    if (! IsMessageThread())
    {
        OxComponent::SetPosition (x, y);
        return;
    }

    const int factor = halfScale ? 2 : 1;
    setBounds (scaled (x, factor), scaled (y, factor), getWidth(), getHeight());
}

void OxCanvas::paint (juce::Graphics& g)
{
    auto* control = GetModuleControl();

    if (control == nullptr)
        return;

    const auto clip = g.getClipBounds();

    if (clip.isEmpty())
        return;

    // Only the canvas entry binds a canvas to a module control object, and
    // it takes only a canvas's object.
    const auto* shown = static_cast<ModuleCanvasControl*> (control)->PaintCanvas (clip.getX(), clip.getY(), clip.getRight(), clip.getBottom());

    if (! IsReadablePicture (shown))
        return;

    // Only what lies both in the picture and in the region is copied and drawn.
    const int width = juce::jmin (shown->width, clip.getWidth());
    const int height = juce::jmin (shown->height, clip.getHeight());

    if (picture.getWidth() < width || picture.getHeight() < height)
    {
        picture = juce::Image (juce::Image::ARGB, juce::jmax (width, picture.getWidth()), juce::jmax (height, picture.getHeight()),
                               false, juce::SoftwareImageType());
        ++imageAllocations;
    }

    {
        const juce::Image::BitmapData data (picture, 0, 0, width, height, juce::Image::BitmapData::writeOnly);

        for (int row = 0; row < height; ++row)
            std::memcpy (data.getLinePointer (row), shown->pixels + (size_t) row * (size_t) shown->lineStride, (size_t) width * 4);
    }

    g.drawImage (picture, clip.getX(), clip.getY(), width, height, 0, 0, width, height);
}

