// OxContainer: the panel's display. Background art from the module's skin
// (or the shared tile while there is none), the design size the module asks
// for, fitted to the screen, and the layout of the loading animation.

#include "core/container/OxContainer.h"

#include "core/OxCore.h"
#include "editor/GuiManager.h"
#include "editor/OxToolbar.h"
#include "widgets/EightiesAnimation.h"

namespace
{
constexpr int tileSize = 100;

// The key under which the tile is shared through juce::ImageCache.
constexpr juce::int64 tileHashCode = 0x48616c64656e5431; // "HaldenT1"

// Room the fitted editor leaves to the screen's edges.
constexpr int fitMarginWidth = 15;
constexpr int fitMarginHeight = 30;

// The tile: a dark purple diamond lattice whose lines run through the
// midpoints of the tile's edges, so neighbouring tiles join seamlessly. Each
// diamond glows faintly towards its centre and holds a fainter inner diamond.
// Symmetric about both centre lines.
juce::Image makeTileImage()
{
    juce::Image image (juce::Image::ARGB, tileSize, tileSize, false);
    const juce::Colour base (0xff170e1f);
    const juce::Colour glow (0xff2a1838);
    const juce::Colour inner (0xff301d42);
    const juce::Colour line (0xff452a5e);
    const float half = tileSize * 0.5f;

    juce::Image::BitmapData pixels (image, juce::Image::BitmapData::writeOnly);

    for (int y = 0; y < tileSize; ++y)
    {
        for (int x = 0; x < tileSize; ++x)
        {
            const float dx = std::abs ((float) x + 0.5f - half);
            const float dy = std::abs ((float) y + 0.5f - half);

            // 0 at a diamond's centre (the tile's centre or a corner), half on its outline.
            const float fromCentre = juce::jmin (dx + dy, 2.0f * half - (dx + dy));

            const float glowAmount = 1.0f - fromCentre / half;
            const float innerAmount = juce::jlimit (0.0f, 1.0f, 1.0f - std::abs (fromCentre - half * 0.5f));
            const float lineAmount = juce::jlimit (0.0f, 1.0f, 1.5f - std::abs (fromCentre - half));

            const auto colour = base.interpolatedWith (glow, glowAmount * glowAmount)
                                    .interpolatedWith (inner, innerAmount * 0.6f)
                                    .interpolatedWith (line, lineAmount);

            pixels.setPixelColour (x, y, colour);
        }
    }

    return image;
}
} // namespace

//==============================================================================
juce::Image OxContainer::GetTileImage()
{
    auto image = juce::ImageCache::getFromHashCode (tileHashCode);

    if (! image.isValid())
    {
        image = makeTileImage();
        juce::ImageCache::addImageToCache (image, tileHashCode);
    }

    return image;
}

void OxContainer::paint (juce::Graphics& g)
{
    if (background.IsLoaded())
    {
        background.Draw (g, StateImageSet::normalState, false, 0.0f, getLocalBounds());
        return;
    }

    // The tile repeats from the container's origin over whatever is to be painted.
    g.setFillType (juce::FillType (tile, juce::AffineTransform()));
    g.setOpacity (1.0f);
    g.fillAll();
}

void OxContainer::resized()
{
    if (loadingAnimation != nullptr)
        loadingAnimation->setSize (getWidth(), getHeight());
}

void OxContainer::mouseMove (const juce::MouseEvent&)
{
    // Hovering over the bare panel matters only to patch cables, which this
    // product does not have.
}

void OxContainer::timerCallback (int timerId)
{
    if (timerId == propertiesTimerId)
        CheckPluginPropertiesFile();
}

//==============================================================================
juce::Uuid OxContainer::LookupResourceId (const juce::String& skinName)
{
    // The container's skin names are resource ids in text form.
    return juce::Uuid (skinName);
}

void OxContainer::LoadImages (SkinDescription& skinDescription)
{
    background.Clear();

    // "back" is the normal picture (the low-quality layer), "back hi-res" the
    // high-resolution one (the full layer); each only when the store has it.
    struct Key
    {
        const char* name;
        bool fullLayer;
    };

    for (const auto& key : { Key { "back", false }, Key { "back hi-res", true } })
    {
        const auto id = skinDescription.GetResourceId ("background", key.name);

        if (! id.isNull())
            background.LoadResourceById (id, key.fullLayer, 1.0f);
    }

    repaint();
}

//==============================================================================
juce::Point<int> OxContainer::FitToUserArea (int fullWidth, int fullHeight, juce::Rectangle<int> userArea)
{
    const int fitWidth = userArea.getWidth() - fitMarginWidth;
    const int fitHeight = userArea.getHeight() - fitMarginHeight;

    if (fullWidth <= 0 || fullHeight <= 0)
        return { fullWidth, fullHeight };

    if (fullWidth <= userArea.getWidth() && fullHeight <= fitHeight)
        return { fullWidth, fullHeight };

    // The height the full width would give, and the width the full height
    // would give, in floating point so that the aspect ratio survives.
    const int heightAtFitWidth = (int) ((double) fitWidth * (double) fullHeight / (double) fullWidth);

    if (fitHeight < heightAtFitWidth)
        return { (int) ((double) fullWidth * (double) fitHeight / (double) fullHeight), fitHeight };

    return { fitWidth, heightAtFitWidth };
}

void OxContainer::SetInitialSize (int width, int height)
{
    if (! acceptsInitialSize)
        return;

    juce::Logger::writeToLog ("Setting plugin content size to " + juce::String (width) + " x " + juce::String (height));

    designBounds = { 0, 0, width, height };
    int newWidth = width, newHeight = height;

    if (const auto* display = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay())
    {
        const auto userArea = display->userArea;

        if (width > userArea.getWidth() || height > userArea.getHeight() - fitMarginHeight)
        {
            int fullWidth = width, fullHeight = height;

            if (auto* gui = core.GetGuiManager())
            {
                if (gui->showingTab.load())
                    fullWidth += GuiManager::tabPanelWidth;

                if (gui->IsToolbarAttached())
                    fullHeight += OxToolbar::height;
            }

            const auto fitted = FitToUserArea (fullWidth, fullHeight, userArea);
            newWidth = fitted.x;
            newHeight = fitted.y;

            juce::Logger::writeToLog ("OxContainer::SetInitialSize() Initial show and fx window was bigger than screen -> resizing to "
                                      + juce::String (newWidth) + " x " + juce::String (newHeight));
        }
    }

    setSize (newWidth, newHeight);

    // The limits follow the request, whatever the fitting did.
    minimumSize = { (int) ((juce::int64) width * 45 / 100), (int) ((juce::int64) height * 45 / 100) };
    maximumSize = { (int) ((juce::int64) width * 170 / 100), (int) ((juce::int64) height * 170 / 100) };

    sendActionMessage ("Plugin_Initial_Resize");
}
