#pragma once

#include <juce_graphics/juce_graphics.h>

/** The process-wide budget for pictures decoded from outside data (module
    resources, skins, files): the image readers allocate their images here, so
    that a module's pictures cannot exhaust memory. An image is charged its
    pixel memory when it is made and the charge is given back when its pixels
    are deleted (when the last Image sharing them goes). Any thread; the
    account is atomic.
*/
namespace PixelBudget
{
/** The budget when none was set: 512 MB of decoded pixels. */
constexpr juce::int64 defaultBudgetBytes = juce::int64 (512) << 20;

/** A new image of that format and size charged to the budget, or an invalid
    Image (with a log line "Image refused: ...") when the budget cannot take
    it. Pixels start cleared (transparent or black) when clear is set. */
juce::Image MakeImage (juce::Image::PixelFormat format, int width, int height, bool clear);

/** The pixel memory an image of that format and size takes. */
juce::int64 BytesFor (juce::Image::PixelFormat format, int width, int height) noexcept;

/** Reserves bytes for a decoder's own working memory while it runs (false,
    with a log line, when the budget cannot take them); Release gives them
    back. */
bool Reserve (juce::int64 bytes);
void Release (juce::int64 bytes) noexcept;

/** Bytes charged now. */
juce::int64 GetBytesInUse() noexcept;

/** The budget; SetBudget changes it (for tests; images already made keep
    their charge). */
juce::int64 GetBudget() noexcept;
void SetBudget (juce::int64 bytes) noexcept;
} // namespace PixelBudget
