// The host object: the image and animation block (entries 111 to 122).
//
// The entries that change the image (its frames, the frame shown, the
// animation's timer and settings) run on the message thread: at once there,
// otherwise posted in call order, looking the image up again. The getters
// answer at once on any thread. An id that names no image makes an entry do
// nothing (getters answer 0).

#include "core/module/OxHost.h"

#include "core/module/WidgetEntries.h"
#include "widgets/OxImage.h"

namespace
{
template <typename Function>
void changeImage (OxCore* core, int id, Function change)
{
    WidgetEntries::ChangeWidget<OxImage> (core, id, change);
}

void addByName (OxCore* core, int id, const char* name, bool replace)
{
    const auto key = WidgetEntries::ModuleText (name);

    changeImage (core, id, [key, replace] (OxImage& image)
    {
        auto* container = image.GetContainer();
        const auto resourceId = container != nullptr ? container->TranslateThroughLookup (key, "image") : juce::Uuid::null();

        if (replace)
            image.ClearFrames();

        image.AddFromResource (resourceId);
    });
}
} // namespace

int OxHost::CreateImage (ModuleControl* control, int isAnimation)                                     // 111
{
    if (! WidgetEntries::CanCreateControl (core, control))
        return -1;

    return WidgetEntries::AddCreatedControl (core, std::make_unique<OxImage> (core, isAnimation != 0), control);
}

void OxHost::SetImageByName (int id, const char* name)                                               // 112
{
    addByName (core, id, name, true);
}

void OxHost::AddImageByName (int id, const char* name)                                               // 113
{
    addByName (core, id, name, false);
}

void OxHost::AddImageFromMemory (int id, const void* data, int length)                               // 114
{
    // A negative length or a missing block adds nothing.
    if (data == nullptr || length < 0)
        return;

    // The call's own copy: the module may free its block once the entry returns.
    juce::MemoryBlock block (data, (size_t) length);

    changeImage (core, id, [block = std::move (block)] (OxImage& image)
    {
        image.AddFromMemory (block.getData(), block.getSize());
    });
}

void OxHost::ClearImages (int id)                                                                    // 115
{
    changeImage (core, id, [] (OxImage& image) { image.ClearFrames(); });
}

int OxHost::GetImageFrameCount (int id)                                                              // 116
{
    return WidgetEntries::ReadWidget<OxImage> (core, id, 0, [] (OxImage& image) { return image.GetFrameCount(); });
}

void OxHost::SetImageFrame (int id, int index)                                                       // 117
{
    changeImage (core, id, [index] (OxImage& image) { image.SetFrameIndex (index); });
}

int OxHost::GetImageFrame (int id)                                                                   // 118
{
    return WidgetEntries::ReadWidget<OxImage> (core, id, 0, [] (OxImage& image) { return image.GetFrameIndex(); });
}

void OxHost::SetAnimationDelay (int id, int ms, bool applyNow)                                       // 119
{
    changeImage (core, id, [ms, applyNow] (OxImage& image) { image.SetFrameDelay (ms, applyNow); });
}

void OxHost::ResumeAnimation (int id, bool loop)                                                     // 120
{
    changeImage (core, id, [loop] (OxImage& image) { image.Resume (loop); });
}

void OxHost::SetAnimationMode (int id, int mode)                                                     // 121
{
    changeImage (core, id, [mode] (OxImage& image) { image.SetMode (mode); });
}

void OxHost::StartAnimation (int id, int mode, bool loop, int intervalMs, int startFrame)           // 122
{
    changeImage (core, id, [=] (OxImage& image) { image.Start (mode, loop, intervalMs, startFrame); });
}
