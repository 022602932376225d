#pragma once

#include "skin/StateImageSet.h"
#include "widgets/OxForwardingComponent.h"

#include <atomic>

/** The picture control the module creates with host entry 111: a still image
    or an animation.

    Its pictures are a list of frames, each an image set: from the skin
    ("image" for a still image; "frame0", "frame1", ... for an animation), from
    resources (a GIF gives all its frames, see GifFrames) and from memory
    blocks. A still image shows its first frame; an animation the frame at its
    index, stepped by its timer in one of four modes (forward, backward,
    ping-pong starting backward, ping-pong starting forward), once or looping.

    It ignores the mouse (clicks reach what lies beneath) until mouse
    forwarding is switched on; then the mouse is forwarded to the module. The
    wheel is swallowed.

    Message thread, except GetFrameCount and GetFrameIndex, which any thread
    may read. The host entries bring changes from other threads to the
    message thread.
*/
class OxImage : public OxForwardingComponent,
                public juce::SettableTooltipClient,
                public juce::Timer
{
public:
    enum Mode
    {
        forward = 0,
        backward = 1,
        pingPongStartingBackward = 2,
        pingPongStartingForward = 3
    };

    static constexpr int defaultFrameDelayMs = 15;

    /** Message thread. The owner may be null (a bare image). */
    OxImage (OxCore* owner, bool isAnimation);
    ~OxImage() override;

    //==============================================================================
    // Frames. Message thread.

    /** Deletes every frame. No repaint; the timer keeps its state. */
    void ClearFrames();

    /** Appends the frames of a resource: every frame of a GIF (the first
        holding the resource, the others none), otherwise one image set loaded
        from it as SVG or bitmap (appended also when it does not load).
        Nothing for a null id or one that names no resource. No repaint. */
    void AddFromResource (const juce::Uuid& resourceId);

    /** Appends the frames of encoded bytes (read during the call, not kept):
        every frame of a GIF, otherwise one image set holding the bytes
        decoded as a bitmap (appended also when they do not decode). Repaints. */
    void AddFromMemory (const void* data, size_t size);

    /** Any thread. */
    int GetFrameCount() const noexcept { return frameCount.load(); }
    int GetFrameIndex() const noexcept { return frameIndex.load(); }

    /** The frame at an index, or null. */
    StateImageSet* GetFrame (int index) const noexcept { return frames[index]; }

    //==============================================================================
    // Animation. Message thread.

    /** The shown frame: index limited to 0..count - 1 (-1 without frames); repaints. */
    void SetFrameIndex (int index);

    /** The delay used by Resume. applyNow restarts a running timer with it
        at once; otherwise the next tick does. */
    void SetFrameDelay (int ms, bool applyNow);

    /** (Re)starts the timer with the frame delay, looping or not; frame,
        mode and direction are kept. Repaints. */
    void Resume (bool loop);

    /** Only the mode changes (the direction stays). */
    void SetMode (int mode) noexcept { animationMode = mode; }

    /** Starts at startFrame (at or past the count: the last frame; negative:
        the last frame for the modes that begin backward, else the first) in
        that mode, stepping every intervalMs (at least 1); the frame delay
        stays. Repaints. */
    void Start (int mode, bool loop, int intervalMs, int startFrame);

    /** One step of the animation, as the timer makes it. */
    void Step();

    bool IsAnimation() const noexcept { return isAnimation; }
    int GetMode() const noexcept { return animationMode; }
    int GetDirection() const noexcept { return direction; }
    bool IsLooping() const noexcept { return isLooping; }
    int GetFrameDelay() const noexcept { return frameDelay; }
    bool HasPendingDelay() const noexcept { return hasPendingDelay; }

    //==============================================================================
    // OxComponent

    void DeleteSelf() override;
    void CollectUsedResources (juce::Array<BrenResource*>& used) override;
    void LoadImages (SkinDescription& skin) override;
    juce::String GetSkinType() override { return isAnimation ? "animation" : "image"; }

    //==============================================================================
    // juce::Component, juce::Timer

    void paint (juce::Graphics&) override;
    void timerCallback() override;

    void mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails&) override {}

private:
    void appendFrame (std::unique_ptr<StateImageSet> frame);
    bool appendGifFrames (const void* data, size_t size, const juce::Uuid& firstFrameResource);
    void frameListChanged() noexcept { frameCount = frames.size(); }

    const bool isAnimation;
    juce::OwnedArray<StateImageSet> frames;
    std::atomic<int> frameCount { 0 }; // read by host entries on any thread
    std::atomic<int> frameIndex { 0 }; // read by host entries on any thread
    int direction = 1;
    int animationMode = forward;
    bool isLooping = false;
    int frameDelay = defaultFrameDelayMs;
    bool hasPendingDelay = false;
    int pendingDelay = 0;

    JUCE_DECLARE_NON_COPYABLE (OxImage)
};
