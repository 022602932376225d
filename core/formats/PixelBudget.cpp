/*
 * Keeps one atomic count of the bytes held by decoded pictures and refuses new ones that would
 * pass the budget. MakeImage reserves before it allocates and attaches a listener, which releases
 * the same amount when the pixels are deleted. Both sides compute it with BytesFor, so the two
 * always cancel out.
 */
#include "core/formats/PixelBudget.h"

#include <atomic>

namespace
{
std::atomic<juce::int64> bytesInUse { 0 };
std::atomic<juce::int64> budget { PixelBudget::defaultBudgetBytes };

/** Gives an image's charge back when its pixels are deleted. One object for
    the whole process, never destroyed, so that images that outlive static
    destruction still find it. */
class ReleaseOnDelete : public juce::ImagePixelData::Listener
{
public:
    void imageDataChanged (juce::ImagePixelData*) override {}

    // Format and size are all that is needed to work out the charge again, so nothing is stored
    // per image.
    void imageDataBeingDeleted (juce::ImagePixelData* data) override
    {
        PixelBudget::Release (PixelBudget::BytesFor (data->pixelFormat, data->width, data->height));
    }

    static ReleaseOnDelete& get()
    {
        static auto* const instance = new ReleaseOnDelete();
        return *instance;
    }
};

juce::String megabytes (juce::int64 bytes)
{
    return juce::String ((double) bytes / (1024.0 * 1024.0), 1) + " MB";
}
} // namespace

namespace PixelBudget
{
juce::int64 BytesFor (juce::Image::PixelFormat format, int width, int height) noexcept
{
    // As JUCE's software images: rows padded to 4 bytes.
    const juce::int64 pixelStride = format == juce::Image::RGB ? 3 : (format == juce::Image::ARGB ? 4 : 1);
    // Rounds up to a multiple of 4: an RGB row of 5 pixels has 15 bytes and takes 16.
    const auto lineStride = (pixelStride * juce::jmax (1, width) + 3) & ~(juce::int64) 3;
    return lineStride * juce::jmax (1, height);
}

bool Reserve (juce::int64 bytes)
{
    auto current = bytesInUse.load();

    // When another thread changes the count first, the exchange fails and reloads current, so the
    // limit is tested again with the new value.
    do
    {
        if (bytes < 0 || current + bytes > budget.load())
        {
            juce::Logger::writeToLog ("Image refused: decoding it needs " + megabytes (bytes) + ", beyond the budget for decoded pictures ("
                                      + megabytes (current) + " of " + megabytes (budget.load()) + " in use)");
            return false;
        }
    }
    while (! bytesInUse.compare_exchange_weak (current, current + bytes));

    return true;
}

void Release (juce::int64 bytes) noexcept
{
    bytesInUse -= bytes;
}

juce::Image MakeImage (juce::Image::PixelFormat format, int width, int height, bool clear)
{
    if (width <= 0 || height <= 0)
        return {};

    const auto bytes = BytesFor (format, width, height);

    if (! Reserve (bytes))
        return {};

    juce::Image image (format, width, height, clear, juce::SoftwareImageType());

    // Without pixel data there is nothing whose deletion could return the charge, so it is given
    // back at once.
    if (auto* data = image.getPixelData())
        data->listeners.add (&ReleaseOnDelete::get());
    else
        Release (bytes);

    return image;
}

juce::int64 GetBytesInUse() noexcept
{
    return bytesInUse.load();
}

juce::int64 GetBudget() noexcept
{
    return budget.load();
}

void SetBudget (juce::int64 bytes) noexcept
{
    budget = bytes;
}
} // namespace PixelBudget
