/*
 * Keeps a list of image sets as frames and paints one of them, moving along the list on a timer
 * when animated. Frames come from a skin, a resource or a memory block, and are added through
 * appendFrame, which also refreshes the atomic count other threads read. Start and Resume run the
 * timer; each tick calls Step, which first adopts a waiting delay, then moves the index by the
 * current mode and repaints if it changed. Apart from the count and the index, the state is
 * unguarded and belongs to the message thread.
 */
#include "widgets/OxImage.h"

#include "core/container/OxContainer.h"
#include "core/formats/GifFrames.h"
#include "core/OxUtils.h"
#include "skin/BrenResource.h"
#include "skin/ResourceManager.h"

OxImage::OxImage (OxCore* o, bool animation)
    : OxForwardingComponent (o), isAnimation (animation)
{
    // Clicks reach what lies beneath until mouse forwarding is switched on.
    UpdateMouseInterception();
}

OxImage::~OxImage()
{
    // The timer base is destroyed after the frames, so the ticks are ended here first.
    stopTimer();
}

//==============================================================================
void OxImage::appendFrame (std::unique_ptr<StateImageSet> frame)
{
    frames.add (frame.release());
    frameListChanged();
}

void OxImage::ClearFrames()
{
    // The frame index keeps its value and may now lie past the end. paint copes with that, because
    // OwnedArray gives null for an index outside the list.
    frames.clear();
    frameListChanged();
}

// The result tells whether the bytes are a GIF, not whether frames came of them: a GIF that yields
// no pictures still returns true, so the callers do not go on to load it as something else.
bool OxImage::appendGifFrames (const void* data, size_t size, const juce::Uuid& firstFrameResource)
{
    if (! GifFrames::LooksLikeGif (data, size))
        return false;

    juce::Array<juce::Image> pictures;
    // The stream reads the caller's bytes in place (false means no copy), so they must stay valid
    // until decoding is done.
    juce::MemoryInputStream stream (data, size, false);
    decodeGifFrames (stream, pictures);

    for (int i = 0; i < pictures.size(); ++i)
    {
        auto frame = std::make_unique<StateImageSet> (this);

        // An empty picture leaves an empty frame, which draws nothing (and
        // gives back the acquisition it was handed).
        frame->SetImage (pictures.getReference (i), i == 0 ? firstFrameResource : juce::Uuid::null());
        appendFrame (std::move (frame));
    }

    // The acquisition was the first frame's; without frames nobody holds it.
    if (pictures.isEmpty() && ! firstFrameResource.isNull())
        ResourceManager::GetInstance()->ReleaseResource (firstFrameResource);

    return true;
}

void OxImage::AddFromResource (const juce::Uuid& resourceId)
{
    if (resourceId.isNull())
        return;

    // The acquisition asked for here is handed on in either case below: to the first GIF frame or
    // to the single image set.
    auto* resource = ResourceManager::GetInstance()->FindResource (resourceId, true);

    if (resource == nullptr)
        return;

    const auto& bytes = resource->GetData();

    if (appendGifFrames (bytes.getData(), bytes.getSize(), resourceId))
        return;

    // The set owns the acquisition (and gives it back when the load fails).
    auto frame = std::make_unique<StateImageSet> (this);
    frame->LoadResource (resource, true, 1.0f, resourceId);
    appendFrame (std::move (frame));
}

void OxImage::AddFromMemory (const void* data, size_t size)
{
    if (! appendGifFrames (data, size, juce::Uuid::null()))
    {
        // Decoded pictures are shared by the address and contents of their
        // bytes, so a later block at the same address is never mistaken for
        // this one.
        auto frame = std::make_unique<StateImageSet> (this);
        frame->LoadBitmap (data, size, StateImageSet::normalState, true, 1.0f, juce::Uuid::null());
        appendFrame (std::move (frame));
    }

    Repaint ({}, false);
}

//==============================================================================
void OxImage::SetFrameIndex (int index)
{
    const int count = frames.size();
    // The empty list needs its own case because jlimit requires an upper limit no lower than 0.
    // With 5 frames, 9 becomes 4 and -3 becomes 0.
    frameIndex = count == 0 ? -1 : juce::jlimit (0, count - 1, index);
    Repaint ({}, false);
}

void OxImage::SetFrameDelay (int ms, bool applyNow)
{
    // Stored in both cases, so a Resume before the next tick already uses the new delay.
    frameDelay = ms;

    if (applyNow)
    {
        // A stopped timer is not started by a new delay. The flag reset below also drops an older
        // delay still waiting for a tick.
        if (isTimerRunning())
            startTimer (ms);

        hasPendingDelay = false;
    }
    else
    {
        hasPendingDelay = true;
        pendingDelay = ms;
    }
}

void OxImage::Resume (bool loop)
{
    isLooping = loop;
    stopTimer();
    startTimer (frameDelay);
    Repaint ({}, false);
}

void OxImage::Start (int mode, bool loop, int intervalMs, int startFrame)
{
    const int count = frames.size();

    if (startFrame >= count)
        startFrame = count - 1;

    animationMode = mode;
    isLooping = loop;

    // With 4 frames, a start frame of 9 has already become 3; a negative one becomes 3 here and 0
    // in the other modes.
    if (mode == backward || mode == pingPongStartingBackward)
    {
        direction = -1;

        if (startFrame < 0)
            startFrame = count - 1;
    }
    else
    {
        direction = 1;

        if (startFrame < 0)
            startFrame = 0;
    }

    frameIndex = startFrame;

    // JUCE's timers take 1 ms for anything shorter.
    stopTimer();
    startTimer (juce::jmax (1, intervalMs));
    Repaint ({}, false);
}

void OxImage::Step()
{
    // Takes effect on the first step after SetFrameDelay left it waiting, and replaces whatever
    // interval the timer was started with.
    if (hasPendingDelay)
    {
        frameDelay = pendingDelay;

        if (isTimerRunning())
            startTimer (frameDelay);

        hasPendingDelay = false;
    }

    const int n = frames.size();
    // Worked on as a copy and stored once at the end, since other threads read frameIndex and
    // should not see the values in between.
    int index = frameIndex.load();

    switch (animationMode)
    {
        case forward:
            // With 3 frames, looping shows 0, 1, 2, 0. Played once, the step after frame 2 keeps
            // it and stops the timer.
            if (++index >= n)
            {
                index = n - 1;

                if (isLooping)
                    index = 0;
                else
                    stopTimer();
            }
            break;

        case backward:
            if (--index < 0)
            {
                index = 0;

                if (isLooping)
                    index = n - 1;
                else
                    stopTimer();
            }
            break;

        case pingPongStartingBackward:
            // Looping over 3 frames from the last shows 2, 1, 0, 0, 1, 2, 2: each turn keeps the
            // end frame for one more step. Played once, the run ends at frame 0 without coming
            // back.
            index += direction;

            if (index >= n)
            {
                direction = -direction;
                index = n - 1;
            }
            else if (index < 0)
            {
                // The end of a cycle.
                if (isLooping)
                    direction = -direction;
                else
                    stopTimer();

                index = 0;
            }
            break;

        case pingPongStartingForward:
            index += direction;

            if (index >= n)
            {
                // The end of a cycle.
                if (! isLooping)
                    stopTimer();

                // Turned even when the timer has just been stopped, so a later Resume moves back
                // toward the first frame.
                direction = -direction;
                index = n - 1;
            }
            else if (index < 0)
            {
                direction = -direction;
                index = 0;
            }
            break;

        // SetMode and Start accept any int; an unknown mode keeps the frame while the timer runs
        // on.
        default:
            break;
    }

    // A step that keeps the frame (a ping-pong turning, the end of a run)
    // changes nothing on the screen.
    if (frameIndex.exchange (index) == index)
        return;

    // Nothing is lost by skipping the repaint while hidden: the index is stored, so the next paint
    // shows the right frame.
    if (OxUtils::IsShownInWindow (*this))
        repaint();
}

void OxImage::timerCallback()
{
    Step();
}

//==============================================================================
void OxImage::DeleteSelf()
{
    OxComponent::DeleteSelf();
    // No tick should arrive once the image is handed over for deletion. Without a container it
    // deletes itself, so nothing may follow that.
    stopTimer();

    // Out of the registry before it goes, so no other thread finds it half destroyed.
    if (auto* container = GetContainer())
        container->DeleteControl (this);
    else
        delete this;
}

void OxImage::CollectUsedResources (juce::Array<BrenResource*>& used)
{
    auto* resources = ResourceManager::GetInstance();

    for (auto* frame : frames)
    {
        // GIF frames after the first carry a null id and are skipped. The lookup below passes
        // false, unlike AddFromResource, as nothing here would give an acquisition back.
        const auto id = frame->GetResourceId (StateImageSet::normalState, true);

        if (id.isNull())
            continue;

        if (auto* resource = resources->FindResource (id, false))
            used.addIfNotAlreadyThere (resource);
    }

    OxComponent::CollectUsedResources (used);
}

void OxImage::LoadImages (SkinDescription& skin)
{
    // Frames added from resources or memory go as well; the list then holds the skin's pictures
    // alone.
    ClearFrames();

    if (! isAnimation)
    {
        auto frame = std::make_unique<StateImageSet> (this);
        frame->LoadFromSkin (skin, "image");
        appendFrame (std::move (frame));
        return;
    }

    for (int i = 0;; ++i)
    {
        const auto name = "frame" + juce::String (i);

        // The first missing number ends the list: with "frame0", "frame1" and "frame3" in the
        // skin, two frames are loaded.
        if (skin.FindImage (name) < 0)
            break;

        auto frame = std::make_unique<StateImageSet> (this);
        frame->LoadFromSkin (skin, name);
        appendFrame (std::move (frame));
    }
}

//==============================================================================
void OxImage::paint (juce::Graphics& g)
{
    // A still image ignores the frame index and shows its first frame. An index outside the list,
    // such as the -1 set when there are no frames, gives null below and draws nothing.
    const int index = isAnimation ? frameIndex.load() : 0;

    if (auto* frame = frames[index])
        frame->Draw (g, StateImageSet::normalState);
}

