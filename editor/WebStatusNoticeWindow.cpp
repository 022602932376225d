/*
 * Turns the action messages of the online client and its catalogue into a one-line status text.
 * Each accepted message sets the text and then either fades the strip in with running dots or
 * starts the countdown that hides it. The animation timer refreshes percentage and dots, and the
 * hide timer ends the showing and resets the state that blocks repeated messages and guards a
 * notice. Timers and fades pass through small helpers that choose between the strip's own ones and
 * a set clock.
 */
#include "editor/WebStatusNoticeWindow.h"

#include "core/ActionMessages.h"
#include "online/OxInternet.h"

WebStatusNoticeWindow::WebStatusNoticeWindow (juce::Component* shellComponent)
    : shell (shellComponent)
{
    setName ("WebStatusNoticeWindow");
    setInterceptsMouseClicks (false, false);
    setOpaque (true);
    setVisible (false);
    listen (true);
}

WebStatusNoticeWindow::~WebStatusNoticeWindow()
{
    listen (false);
    stopTimer (animationTimerId);
    stopTimer (hideTimerId);
    // False leaves animated components where they are instead of jumping them to their final
    // state.
    animator.cancelAllAnimations (false);
}

void WebStatusNoticeWindow::listen (bool on)
{
    // The client may be gone before the strip (the last instance released it).
    auto* internet = on ? OxInternet::GetInstance() : OxInternet::GetInstanceIfExists();

    // Registering twice, or removing a registration that was not made, is a no-op, so the
    // destructor may call this unconditionally.
    if (internet == nullptr || listening == on)
        return;

    listening = on;

    internet->ListenToClientAndCatalog (this, on);
}

void WebStatusNoticeWindow::SetClock (Clock* newClock)
{
    // Stopped before the pointer changes, so the stop reaches the time source that started the
    // timers.
    stopStripTimer (animationTimerId);
    stopStripTimer (hideTimerId);
    clock = newClock;
}

//==============================================================================
void WebStatusNoticeWindow::startStripTimer (int timerId, int ms)
{
    if (clock != nullptr)
        clock->startTimer (*this, timerId, ms);
    else
        startTimer (timerId, ms);
}

void WebStatusNoticeWindow::stopStripTimer (int timerId)
{
    if (clock != nullptr)
        clock->stopTimer (*this, timerId);
    else
        stopTimer (timerId);
}

bool WebStatusNoticeWindow::IsTimerActive (int timerId) const
{
    return clock != nullptr ? clock->isTimerRunning (*this, timerId) : isTimerRunning (timerId);
}

void WebStatusNoticeWindow::fadeStripIn()
{
    if (clock != nullptr)
        clock->fadeIn (*this, fadeInMs);
    else
        animator.fadeIn (this, fadeInMs);
}

void WebStatusNoticeWindow::fadeStripOut()
{
    // A proxy image of the strip fades while the strip itself hides at once.
    if (clock != nullptr)
        clock->fadeOut (*this, fadeOutMs);
    else
        animator.fadeOut (this, fadeOutMs);
}

//==============================================================================
void WebStatusNoticeWindow::actionListenerCallback (const juce::String& message)
{
    // A notice is not interrupted; a message that reaches the strip through
    // both broadcasters counts once.
    if (showingNotice || message == lastMessage)
        return;

    // Kept until the hide timer fires; until then an immediate repeat of the same message is
    // ignored.
    lastMessage = message;

    auto* internet = OxInternet::GetInstanceIfExists();
    bool animate = false, finish = false;

    if (message == ActionMessages::CatalogGetInfoSuccess || message == ActionMessages::FullCatalogReceived)
    {
        // With the catalogue already updated nothing is left to wait for, so the strip goes
        // straight to the hide countdown instead of animating.
        const bool updated = internet != nullptr && internet->GetCatalog().IsUpdated();
        displayText = updated ? "Retrieved The Catalog" : "Updating Catalog";
        animate = ! updated;
    }
    else if (message == ActionMessages::CatalogGetInfoFail)
    {
        displayText = "Failed To Sync With The Server..";
        finish = true;
    }
    else if (message == ActionMessages::DownloadingImage)
    {
        displayText = "Downloading Images";
        animate = true;
    }
    else if (message == ActionMessages::DownloadingSound)
    {
        displayText = "Downloading Sound";
        animate = true;
    }
    else if (message == ActionMessages::DownloadingItem)
    {
        if (internet != nullptr)
        {
            const auto name = internet->GetCurrentDownloadName();
            const int queued = internet->GetBatchQueuedCount();

            // The item under way counts as one more than those finished: 2 finished of 5 queued
            // gives "[ 3 / 5 ]". Without a name or a queue the earlier text stays.
            if (name.isNotEmpty() && queued > 0)
                displayText = "Downloading [ " + juce::String (internet->GetBatchFinishedCount() + 1) + " / "
                              + juce::String (queued) + " ] " + name;

            itemId = internet->GetCurrentDownloadID();
        }
        else
        {
            itemId = {};
        }

        animate = true;
    }
    else if (message == ActionMessages::PluginDownloaded)
    {
        animate = true;
    }
    else if (message.contains (ActionMessages::DownloadedFilePrefix))
    {
        displayText = "Finished Downloading";
        finish = true;
    }
    else if (message == ActionMessages::SavedPreset)
    {
        displayText = "Saved";
        animate = true;
        finish = true;
    }

    // Once no product download runs, the id is dropped and the percentage disappears from the
    // text.
    if (itemId.isNotEmpty() && (internet == nullptr || ! internet->IsDownloadingProducts()))
        itemId = {};

    if (animate)
    {
        fadeStripIn();

        // A running animation keeps its dots and rhythm when the next message arrives.
        if (! IsTimerActive (animationTimerId))
        {
            dotCount = 0;
            progressPercent = 0;
            startStripTimer (animationTimerId, animationIntervalMs);
        }

        repaint();
    }
    else
    {
        // Messages that match no case above also end here, with the text unchanged.
        repaint();
        dotCount = 0;
        stopStripTimer (animationTimerId);
        startStripTimer (hideTimerId, hideDelayMs);
    }

    // Ends here unless a download batch still runs; a later message ends it then.
    if (finish && isVisible() && (internet == nullptr || internet->GetBatchQueuedCount() == 0))
    {
        repaint();
        dotCount = 0;
        startStripTimer (hideTimerId, hideDelayMs);
    }
}

void WebStatusNoticeWindow::timerCallback (int timerId)
{
    if (timerId == animationTimerId)
    {
        auto* internet = OxInternet::GetInstanceIfExists();
        // The progress is polled on each tick, and is 0 without an item or a client.
        progressPercent = itemId.isNotEmpty() && internet != nullptr ? internet->GetDownloadProgress (itemId) : 0;
        // The row grows from 0 to 7 dots and then restarts, a cycle of 8 ticks or 4 seconds.
        dotCount = dotCount >= maxDots ? 0 : dotCount + 1;
        repaint();
        return;
    }

    if (timerId == hideTimerId)
    {
        stopStripTimer (animationTimerId);
        // The timers repeat by nature; stopping here makes this one a one-shot.
        stopStripTimer (hideTimerId);
        lastMessage = {};

        // The fade is requested while the strip is still visible, because its proxy image is taken
        // from it.
        if (isVisible())
            fadeStripOut();

        setVisible (false);
        showingNotice = false;
    }
}

void WebStatusNoticeWindow::ShowNotice (const juce::String& text, int milliseconds)
{
    if (! isVisible())
        fadeStripIn();

    showingNotice = true;
    dotCount = 0;
    stopStripTimer (animationTimerId);
    stopStripTimer (hideTimerId);
    // A zero or negative time still gets 1 ms, so the timer fires and the notice ends.
    startStripTimer (hideTimerId, juce::jmax (1, milliseconds));
    displayText = text;
    lastMessage = text;
    repaint();
}

//==============================================================================
juce::String WebStatusNoticeWindow::GetShownText() const
{
    // For example, "Downloading Sound" at 42 percent with 3 dots and an item id reads "Downloading
    // Sound [42%] ...".
    auto text = displayText;

    if (displayText.contains ("Downloading") && itemId.isNotEmpty())
        text << " [" << progressPercent << "%] ";

    return text + juce::String::repeatedString (".", dotCount);
}

void WebStatusNoticeWindow::paint (juce::Graphics& g)
{
    // An opaque component must paint its whole area, as nothing behind it is drawn.
    g.fillAll (juce::Colour (backgroundColour));
    g.setColour (juce::Colour (textColour));
    g.drawText (GetShownText(), 5, 0, getWidth() - 5, getHeight(), juce::Justification::centredLeft, true);
}
