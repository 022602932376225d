/*
 * Keeps one brightness level and paints it, either as a shaded ellipse or with pictures, while a
 * polling timer switches that level for blinks and flashes. Flash, Blink and StopBlinking first
 * cancel a queued change and then call their lower-case counterparts. Calls from other threads are
 * posted to the update queue instead, and TSLedTimerChange::Apply later enters those same
 * counterparts directly. The level, the toggle times and the gradients belong to the message
 * thread; the clock pointer is atomic because it may be read from others.
 */
#include "widgets/OxLED.h"

#include "core/container/OxContainer.h"
#include "core/OxUtils.h"
#include "widgets/ThreadSafeBrenmarkComponentManager.h"

#include <atomic>
#include <cmath>

namespace
{
std::atomic<OxLED::Clock> ledClock { nullptr };

// Positions of the four colour stops of both shadings.
constexpr double stopPositions[] = { 0.0, 0.45, 0.75, 1.0 };

// The lit shading: each stop is the colour with this saturation, then this brightness.
constexpr float onSaturations[] = { 0.36f, 0.62f, 1.0f, 1.0f };
// Pale and bright in the middle, full colour further out, dark towards the rim.
constexpr float onBrightnesses[] = { 0.95f, 1.0f, 0.88f, 0.44f };

// The unlit shading: greys of these brightnesses.
constexpr float offBrightnesses[] = { 0.45f, 0.5f, 0.38f, 0.0f };

constexpr float thinnestOutline = 0.1f;
// A width of 20 gives an outline of 3; below a width of about 0.67 the minimum of 0.1 takes over.
constexpr float outlinePerWidth = 0.15f;

void setStops (juce::ColourGradient& gradient, const juce::Colour (&colours)[4])
{
    // The gradients are reused on a colour change, so stops of the previous colour have to go
    // first.
    gradient.clearColours();

    for (size_t i = 0; i < 4; ++i)
        gradient.addColour (stopPositions[i], colours[i]);
}

// Times of the millisecond counter, compared across its wrap: true when
// time a is before time b.
bool isBefore (juce::uint32 a, juce::uint32 b) noexcept
{
    // With a = 0xfffffff0 and b = 0x10 the difference reads as -32, so a is before b although its
    // number is larger. This holds for times less than 2^31 ms apart, about 24 days.
    return (juce::int32) (a - b) < 0;
}

bool loadPicture (StateImageSet& set, const void* data, int size)
{
    // Without data the set is left untouched, so callers that want it empty must clear it
    // themselves.
    if (data == nullptr || size <= 0)
        return false;

    if (OxUtils::IsSvgData (data, size))
        return set.LoadSvg (StateImageSet::normalState, data, (size_t) size, 1.0f, juce::Uuid::null());

    return set.LoadBitmap (data, (size_t) size, StateImageSet::normalState, true, 1.0f, juce::Uuid::null());
}
} // namespace

//==============================================================================
bool TSLedTimerChange::Apply()
{
    // Works on the latched copy, since posted may be rewritten from another thread. A target that
    // is not an LED is passed over, and the answer is still true.
    if (auto* led = dynamic_cast<OxLED*> (GetTarget()))
    {
        // Without dropping what another thread posted since the latch: newer.
        switch (latched.action)
        {
            case flash: led->flash (latched.first); break;
            case blink: led->blink (latched.first, latched.second); break;
            case stop:  led->stopBlinking(); break;
            case none:  break;
        }
    }

    return true;
}

//==============================================================================
void OxLED::SetClock (Clock clock) noexcept
{
    ledClock = clock;
}

juce::uint32 OxLED::Now() noexcept
{
    // Read once into a local, so a SetClock with null between the test and the call cannot lead to
    // a null call.
    if (auto clock = ledClock.load())
        return clock();

    return juce::Time::getMillisecondCounter();
}

OxLED::OxLED (OxCore* o)
    : OxForwardingComponent (o)
{
    onImages.SetOwner (this);
    offImages.SetOwner (this);
    onImages.SetCacheScaledImages (true);
    offImages.SetCacheScaledImages (true);

    onGradient.isRadial = offGradient.isRadial = true;
    // Fills both gradients with the default colour, so an LED that never gets a colour or pictures
    // still has something to paint.
    SetColour (drawnColour);

    if (auto* queue = GetUpdateQueue())
        queue->Register (timerChange);

    UpdateMouseInterception();
}

OxLED::~OxLED()
{
    // No tick and no queued change may reach an LED that is being destroyed, so both sources are
    // shut off here, before the members go.
    stopTimer (blinkTimerId);

    if (auto* queue = GetUpdateQueue())
        queue->Withdraw (timerChange);
}

//==============================================================================
void OxLED::SetColour (juce::uint32 argb)
{
    // Pictures loaded earlier stay in memory but are not painted until LoadImages or SetImageData
    // clears this flag again.
    isDrawn = true;
    drawnColour = argb;
    updateDrawnGeometry();

    const juce::Colour colour (argb);
    juce::Colour lit[4], unlit[4];

    for (size_t i = 0; i < 4; ++i)
    {
        // Saturation and brightness are both replaced, so just the hue and alpha of the colour
        // count: a bright and a dark red give the same lit shading.
        lit[i] = colour.withSaturation (onSaturations[i]).withBrightness (onBrightnesses[i]);
        unlit[i] = juce::Colour (0xff808080).withSaturation (0.0f).withBrightness (offBrightnesses[i]);
    }

    setStops (onGradient, lit);
    setStops (offGradient, unlit);
    Repaint ({}, false);
}

void OxLED::updateDrawnGeometry()
{
    // Made for the LED's current size; resized() makes it again, so an LED
    // created before it has a size still shows its shading.
    const auto width = (float) getWidth();
    const auto height = (float) getHeight();
    const auto t = juce::jmax (thinnestOutline, outlinePerWidth * width);
    outlineThickness = t;

    // The middle of the rectangle that paint fills: for a width of 20, t is 3 and the centre 3 +
    // 14 / 2 = 10. The limits at 0 matter while the LED has no size yet.
    const juce::Point<float> centre (t + juce::jmax (0.0f, width - 2.0f * t) / 2.0f,
                                     t + juce::jmax (0.0f, height - 2.0f * t) / 2.0f);

    onGradient.point1 = offGradient.point1 = centre;
    // The second point is the top left corner, and its distance from the centre sets the
    // gradient's radius, about 14.1 for 20 x 20.
    onGradient.point2 = offGradient.point2 = {};
}

//==============================================================================
void OxLED::Flash (int ms)
{
    cancelPendingTimerChange();
    flash (ms);
}

void OxLED::Blink (int periodMs, int onMs)
{
    // Invalid arguments change nothing, also not a running flash, which still
    // ends off at its time.
    if (periodMs <= 0 || onMs <= 0)
        return;

    cancelPendingTimerChange();
    blink (periodMs, onMs);
}

void OxLED::StopBlinking()
{
    cancelPendingTimerChange();
    stopBlinking();
}

void OxLED::cancelPendingTimerChange()
{
    // A change still queued from another thread is older than this one.
    if (auto* queue = GetUpdateQueue())
        queue->Cancel (timerChange);
}

void OxLED::flash (int ms)
{
    isFlashing = true;
    // A negative time wraps to a moment already past, so the LED goes off on the first tick, as it
    // does for 0.
    nextToggleTime = Now() + (juce::uint32) ms;
    stopTimer (blinkTimerId);
    // This overwrites the settings of a running blink, which therefore does not resume after the
    // flash.
    onTime = blinkPeriod = ms;
    SetValue (onLevel, true, false, false);
    // A timer interval has to be at least 1 ms. A tick that comes before nextToggleTime is ignored
    // and the timer runs on.
    startTimer (blinkTimerId, juce::jmax (1, ms));
}

void OxLED::blink (int periodMs, int onMs)
{
    // Repeated because a queued change arrives here without passing through Blink, and the modulo
    // below divides by the period.
    if (periodMs <= 0 || onMs <= 0)
        return;

    isFlashing = false;

    // A period of 200 with an on-time of 500 blinks with 199; an on-time equal to the period is
    // kept.
    if (onMs > periodMs)
        onMs = periodMs - 1;

    blinkPeriod = periodMs;
    onTime = onMs;
    stopTimer (blinkTimerId);

    // Periods start at whole multiples of the period, the same for every LED.
    const auto now = Now();
    // At time 10530 with a period of 400 and an on-time of 100, the period began at 10400. The LED
    // should have gone off at 10500, so the first poll turns it off, and it comes on again at
    // 10800.
    const auto periodStart = now - now % (juce::uint32) periodMs;
    nextToggleTime = periodStart + (juce::uint32) onMs;
    nextPeriodStart = periodStart + (juce::uint32) periodMs;

    SetValue (onLevel, true, false, false);
    startTimer (blinkTimerId, blinkPollMs);
}

void OxLED::stopBlinking()
{
    stopTimer (blinkTimerId);
    // A zero leaves onLevel alone, so the next flash or blink uses the brightness from before.
    SetValue (0.0, true, false, false);
}

void OxLED::FlashThreadSafe (int ms)
{
    if (IsMessageThread())
        Flash (ms);
    else
        postTimerChange ({ TSLedTimerChange::flash, ms, 0 });
}

void OxLED::BlinkThreadSafe (int periodMs, int onMs)
{
    if (IsMessageThread())
        Blink (periodMs, onMs);
    else if (periodMs > 0 && onMs > 0) // nothing to replace a pending change with
        postTimerChange ({ TSLedTimerChange::blink, periodMs, onMs });
}

void OxLED::StopBlinkingThreadSafe()
{
    if (IsMessageThread())
        StopBlinking();
    else
        postTimerChange ({ TSLedTimerChange::stop, 0, 0 });
}

void OxLED::postTimerChange (TSLedTimerChange::Data change)
{
    // Replaces a change that is posted but not yet latched: a flash followed at once by a stop
    // arrives as the stop alone. Without a queue the request is dropped.
    if (auto* queue = GetUpdateQueue())
        queue->Post (timerChange, [change] (TSLedTimerChange& u) { u.posted = change; });
}

void OxLED::SetImageData (const void* offData, int offSize, const void* onData, int onSize)
{
    isDrawn = false;
    // Both sets are emptied first because loadPicture does not touch a set when there is no data,
    // and the old picture would stay.
    offImages.Clear();
    onImages.Clear();

    const bool offLoaded = loadPicture (offImages, offData, offSize);
    loadPicture (onImages, onData, onSize);

    // If the off picture fails to load, the LED keeps its present size.
    if (offLoaded)
        setSize (offImages.GetFullBounds().getWidth(), offImages.GetFullBounds().getHeight());

    Repaint ({}, false);
}

//==============================================================================
void OxLED::DeleteSelf()
{
    // The LED may be gone when this function returns, so nothing may use it afterwards.
    OxComponent::DeleteSelf();

    // Out of the registry before it goes, so no other thread finds it half destroyed.
    if (auto* container = GetContainer())
        container->DeleteControl (this);
    else
        delete this;
}

void OxLED::LoadImages (SkinDescription& skin)
{
    levelImages.clear();
    isDrawn = false;

    onImages.LoadFromSkin (skin, "led");
    offImages.LoadFromSkin (skin, "ledOff");

    // Pictures that do not load leave no gap in the row.
    for (int n = 1; n <= skin.GetSectionCount() - 2; ++n)
    {
        // Two sections are taken off the count for the on and off pictures, so a skin with five
        // tries led_1 to led_3. If led_2 fails, led_3 takes the second place.
        auto set = std::make_unique<StateImageSet> (this);

        if (set->LoadFromSkin (skin, "led_" + juce::String (n)))
            levelImages.push_back (std::move (set));
    }
}

void OxLED::SetValue (double value, bool, bool, bool)
{
    if (! IsMessageThread())
        return;

    // Not-a-number is tested first, since jlimit's comparisons would let it through.
    const auto newLevel = std::isnan (value) ? 0.0 : juce::jlimit (0.0, 1.0, value);
    const bool changed = newLevel != level;
    level = newLevel;

    // Zero is never stored, so onLevel always lights the LED. A lamp dimmed to 0.3 and then
    // switched off flashes at 0.3.
    if (newLevel != 0.0)
        onLevel = newLevel;

    if (changed)
        Repaint ({}, false);
}

//==============================================================================
void OxLED::paint (juce::Graphics& g)
{
    if (isDrawn)
    {
        const auto t = outlineThickness;
        // The outline is stroked centred on this edge, reaching t / 2 to either side, so the inset
        // of t keeps it inside the component.
        const juce::Rectangle<float> ellipse (t, t, juce::jmax (0.0f, (float) getWidth() - 2.0f * t),
                                              juce::jmax (0.0f, (float) getHeight() - 2.0f * t));
        g.setGradientFill (level < drawnOnThreshold ? offGradient : onGradient);
        g.fillEllipse (ellipse);
        g.setColour (juce::Colours::black);
        g.drawEllipse (ellipse, t);
        return;
    }

    const auto n = (int) levelImages.size();

    if (n > 0)
    {
        // The row off, led_1 .. led_n, on divides the brightness evenly.
        const auto index = juce::jmin (n + 1, (int) ((n + 2) * level));

        // Three intermediate pictures make five bands: level 0.19 gives 0 (off), 0.5 gives 2 (the
        // second picture), and 1.0 gives 5, capped to 4 (on).
        if (index <= 0)
            offImages.Draw (g, StateImageSet::normalState);
        else if (index == n + 1)
            onImages.Draw (g, StateImageSet::normalState);
        else
            levelImages[(size_t) index - 1]->Draw (g, StateImageSet::normalState);

        return;
    }

    if (level <= 0.0)
    {
        offImages.Draw (g, StateImageSet::normalState);
    }
    else if (level >= 1.0)
    {
        onImages.Draw (g, StateImageSet::normalState);
    }
    else
    {
        // Each picture gets a layer so that it fades as a whole: level 0.25 draws off at 0.75 and
        // then on at 0.25 over it.
        g.beginTransparencyLayer ((float) (1.0 - level));
        offImages.Draw (g, StateImageSet::normalState);
        g.endTransparencyLayer();

        g.beginTransparencyLayer ((float) level);
        onImages.Draw (g, StateImageSet::normalState);
        g.endTransparencyLayer();
    }
}

void OxLED::resized()
{
    updateDrawnGeometry();
}

void OxLED::timerCallback (int timerId)
{
    if (timerId != blinkTimerId)
        return;

    const auto now = Now();

    if (isBefore (now, nextToggleTime))
        return;

    // The phase is read from the level itself. If the value is set to 0 in an on phase, the next
    // toggle therefore turns the LED on.
    const bool wasOn = level != 0.0;

    if (isFlashing)
    {
        // A flash ends off, also when the value was set to 0 meanwhile.
        level = 0.0;
        stopTimer (blinkTimerId);
    }
    else if (wasOn)
    {
        level = 0.0;
        // The next time comes from the schedule and not from now, so the delay of a late poll does
        // not add up over the periods.
        nextToggleTime = nextPeriodStart;
    }
    else
    {
        level = onLevel;
        // Set before nextPeriodStart moves on, as it counts from the period just beginning. With a
        // period of 400, an on-time of 50 and a start at 10800, the LED goes off at 10900 because
        // of the minimum of 100, and the next period starts at 11200.
        nextToggleTime = nextPeriodStart + (juce::uint32) juce::jmax (onTime, shortestOnMs);
        nextPeriodStart += (juce::uint32) blinkPeriod;
    }

    // The level is switched even while the LED is hidden, so it appears in the right phase when
    // shown. A flash whose value was already 0 needs no repaint.
    if (OxUtils::IsShownInWindow (*this) && (level != 0.0) != wasOn)
        repaint();
}
