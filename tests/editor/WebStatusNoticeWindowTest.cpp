// The online status strip under a stepped clock: what each message of the
// online client and its catalogue shows, the dots and the percentage of a
// running download, the notice that messages cannot interrupt, and the fades.
#include "core/ActionMessages.h"
#include "editor/WebStatusNoticeWindow.h"
#include "online/OxInternet.h"

#include "support/Singletons.h"
#include "support/TempHome.h"
#include "support/TestHelpers.h"

#include <gtest/gtest.h>

#include <map>
#include <vector>

using namespace halden::test;

namespace
{
/** A clock the test steps: timers fire when their time has come, fades end
    at once and are recorded. */
class SteppedClock : public WebStatusNoticeWindow::Clock
{
public:
    // Starting a timer that already runs replaces its entry, so its wait begins anew from the
    // present time.
    void startTimer (WebStatusNoticeWindow&, int id, int ms) override { timers[id] = { now + ms, ms }; }
    void stopTimer (WebStatusNoticeWindow&, int id) override { timers.erase (id); }
    bool isTimerRunning (const WebStatusNoticeWindow&, int id) const override { return timers.count (id) != 0; }

    void fadeIn (WebStatusNoticeWindow& strip, int ms) override
    {
        fades.add ("in " + juce::String (ms));
        strip.setAlpha (1.0f);
        strip.setVisible (true);
    }

    // Hides the strip at once whatever the length; only the fades list keeps the milliseconds
    // asked for. Tests therefore see the strip hidden at the moment a fade out starts, not when it
    // would end.
    void fadeOut (WebStatusNoticeWindow& strip, int ms) override
    {
        fades.add ("out " + juce::String (ms));
        strip.setVisible (false);
    }

    /** Moves time on, firing each due timer in time order (a periodic one
        again every interval). */
    void advance (WebStatusNoticeWindow& strip, int ms)
    {
        const auto end = now + ms;

        for (;;)
        {
            int dueId = -1;
            // One past the end stands for nothing due. Only an earlier time replaces it, so of two
            // timers due together the one with the lower id fires first, as the map is ordered by
            // id.
            juce::int64 dueAt = end + 1;

            for (auto& [id, t] : timers)
                if (t.due <= end && t.due < dueAt)
                    dueId = id, dueAt = t.due;

            if (dueId < 0)
                break;

            now = dueAt;
            // The next due time is set before the callback, because the callback may stop or
            // restart this timer. Done afterwards, the subscript would bring a stopped timer back.
            // With an interval of 0 the timer would stay due and the loop would go on until a
            // callback stopped it.
            timers[dueId].due += timers[dueId].interval;
            strip.timerCallback (dueId);
        }

        now = end;
    }

    struct Timer
    {
        juce::int64 due;
        int interval;
    };

    juce::int64 now = 0;
    std::map<int, Timer> timers;
    juce::StringArray fades;
};

class StatusStripTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        internet = OxInternet::GetInstance();
        strip = std::make_unique<WebStatusNoticeWindow>();
        strip->setSize (700, WebStatusNoticeWindow::height);
        strip->SetClock (&clock);
    }

    void TearDown() override
    {
        // The strip goes while the client and catalogue it hears from still exist, and before the
        // fixture's clock, to which it holds a pointer.
        strip.reset();
        resetProcessSingletons();
    }

    // Calls the listener directly, so the strip has handled the message on return, with no
    // broadcaster or message loop between.
    void say (const juce::String& message) { strip->actionListenerCallback (message); }

    TempHome home;
    OxInternet* internet = nullptr;
    SteppedClock clock;
    std::unique_ptr<WebStatusNoticeWindow> strip;
};

/** One step of a scenario and what the strip shows after it. */
struct Step
{
    const char* message;  // sent when not null
    int advanceMs;        // then the clock moves on this far
    bool visible;
    const char* shown;    // not checked when null
};

// The steps of a scenario run on one strip, so text, timers and visibility carry over from step to
// step. Each scenario gets a fresh fixture.
struct Scenario
{
    const char* name;
    bool catalogueUpdated;
    std::vector<Step> steps;
};

// GoogleTest finds this by argument type, and PrintToStringParamName turns its output into the
// test's name. Scenario names must therefore be unique and hold only letters, digits and
// underscores.
void PrintTo (const Scenario& s, std::ostream* os) { *os << s.name; }

class StripMessages : public StatusStripTest,
                      public ::testing::WithParamInterface<Scenario>
{
};
} // namespace

TEST_P (StripMessages, ShowTheTextTheMessageCallsFor)
{
    const auto& scenario = GetParam();
    internet->GetCatalog().SetUpdated (scenario.catalogueUpdated);
    int index = 0;

    for (const auto& step : scenario.steps)
    {
        if (step.message != nullptr)
            say (step.message);

        // Time moves after the message and before the checks, so an advance of 0 shows what the
        // message does at once.
        clock.advance (*strip, step.advanceMs);
        EXPECT_EQ (strip->isVisible(), step.visible) << "step " << index;

        if (step.shown != nullptr)
            EXPECT_EQ (strip->GetShownText(), juce::String (step.shown)) << "step " << index;

        ++index;
    }
}

// Dots come every 500 ms: 1500 ms gives three, seven are reached at 3500 ms, and the next tick
// starts again from none. The two dots after "Server" belong to the text and stay still. A
// repeated message must not restart the count: two dots at 1000 ms become three at 1500. Hiding
// falls exactly 1000 ms after the message, hence the pairs of 999 and 1. For "Saved" the second
// dot is due at that same millisecond, and the text is left unchecked there.
INSTANTIATE_TEST_SUITE_P (Table, StripMessages,
    ::testing::Values (
        Scenario { "CatalogueFetchAnimatesThenFailureHidesASecondLater", false, {
            { "catalog_getInfo_success", 0, true, "Updating Catalog" },
            { nullptr, 1500, true, "Updating Catalog..." },
            { "catalog_getInfo_fail", 0, true, "Failed To Sync With The Server.." },
            { nullptr, 999, true, "Failed To Sync With The Server.." },
            { nullptr, 1, false, "Failed To Sync With The Server.." } } },
        Scenario { "AnUpdatedCatalogueIsOnlyRetrieved", true, {
            { "full_catalog_received", 0, false, "Retrieved The Catalog" },
            { nullptr, 1000, false, "Retrieved The Catalog" } } },
        Scenario { "FailureWhileHiddenStaysHidden", false, {
            { "catalog_getInfo_fail", 0, false, "Failed To Sync With The Server.." },
            { nullptr, 3000, false, "Failed To Sync With The Server.." } } },
        Scenario { "DotsRunToSevenAndStartAgain", false, {
            { "downloading_image", 0, true, "Downloading Images" },
            { nullptr, 500, true, "Downloading Images." },
            { nullptr, 3000, true, "Downloading Images......." },
            { nullptr, 500, true, "Downloading Images" },
            { nullptr, 500, true, "Downloading Images." } } },
        Scenario { "ARepeatedMessageChangesNothing", false, {
            { "downloading_sound", 1000, true, "Downloading Sound.." },
            { "downloading_sound", 500, true, "Downloading Sound..." } } },
        Scenario { "SavedAnimatesAndHidesASecondLater", false, {
            { "saved_preset", 500, true, "Saved." },
            { nullptr, 499, true, "Saved." },
            { nullptr, 1, false, nullptr } } },
        Scenario { "AFinishedDownloadEndsTheStrip", false, {
            { "downloading_image", 500, true, "Downloading Images." },
            { "downloaded_file_5211", 999, true, "Finished Downloading" },
            { nullptr, 1, false, "Finished Downloading" } } },
        Scenario { "AnUnknownMessageHidesTheStripASecondLater", false, {
            { "downloading_image", 0, true, "Downloading Images" },
            { "something_else", 1000, false, "Downloading Images" } } }),
    ::testing::PrintToStringParamName());

TEST_F (StatusStripTest, ADownloadShowsItsBatchPlaceNameAndPercent)
{
    // Queuing all three products before the first one starts makes the batch size 3. With 101
    // finished and 102 started, the place shown is 2 / 3.
    for (auto id : { "101", "102", "103" })
        internet->QueueProductDownload (id);

    internet->StartProductDownload ("101", "Pads");
    internet->FinishProductDownload ("101");
    internet->StartProductDownload ("102", "Strings");

    // The message carries no product id; the name, place and percentage come from the state set up
    // on the client above.
    say (ActionMessages::DownloadingItem);
    EXPECT_EQ (strip->GetDisplayText(), "Downloading [ 2 / 3 ] Strings");
    EXPECT_EQ (strip->GetItemId(), "102");
    EXPECT_EQ (strip->GetShownText(), "Downloading [ 2 / 3 ] Strings [0%] ");

    internet->SetDownloadProgress ("102", 40);
    clock.advance (*strip, 500);
    EXPECT_EQ (strip->GetShownText(), "Downloading [ 2 / 3 ] Strings [40%] .");

    // Two more ticks take the dots from one to three. They follow the space after the bracket,
    // while the percentage is replaced in place.
    internet->SetDownloadProgress ("102", 75);
    clock.advance (*strip, 1000);
    EXPECT_EQ (strip->GetShownText(), "Downloading [ 2 / 3 ] Strings [75%] ...");

    // While the batch runs, "Saved" stays until a later message ends it.
    say (ActionMessages::SavedPreset);
    // Without a running batch "Saved" would be gone after 1000 ms, so 5000 ms leaves no doubt that
    // it stays.
    clock.advance (*strip, 5000);
    EXPECT_TRUE (strip->isVisible());
    EXPECT_EQ (strip->GetDisplayText(), "Saved");

    // The batch ends: the finished download hides the strip a second later.
    internet->FinishProductDownload ("102");
    internet->StartProductDownload ("103", "Keys");
    internet->FinishProductDownload ("103");
    internet->ProcessFinishedDownloads();
    say ("downloaded_file_103");
    EXPECT_EQ (strip->GetItemId(), "") << "no product downloads any more";
    clock.advance (*strip, 1000);
    EXPECT_FALSE (strip->isVisible());
    EXPECT_EQ (strip->GetLastMessage(), "") << "a repeat after hiding counts again";
}

TEST_F (StatusStripTest, ANoticeHoldsTheStripAgainstOnlineMessagesUntilItsTimeIsUp)
{
    strip->ShowNotice ("Module updated", 10000);
    EXPECT_TRUE (strip->isVisible());
    EXPECT_TRUE (strip->IsShowingNotice());

    for (auto message : { "catalog_getInfo_success", "downloading_item", "downloaded_file_1", "saved_preset" })
    {
        say (message);
        // A full second after each message gives time for the hiding that "downloaded_file_1" or
        // "saved_preset" would otherwise bring, so a message that got through would show here.
        clock.advance (*strip, 1000);
        EXPECT_EQ (strip->GetShownText(), "Module updated") << message;
        EXPECT_TRUE (strip->isVisible()) << message;
    }

    // The loop used 4 x 1000 ms, so these 6000 ms reach the notice's 10000 exactly. The clock ends
    // fades at once, so the strip is hidden now and not 2000 ms later.
    clock.advance (*strip, 6000);
    EXPECT_FALSE (strip->isVisible());
    EXPECT_FALSE (strip->IsShowingNotice());
    // A single fade in shows that no message started another one during the notice.
    EXPECT_EQ (clock.fades, juce::StringArray ({ "in 300", "out 2000" }));

    // Messages count again after the notice.
    say (ActionMessages::DownloadingImage);
    EXPECT_TRUE (strip->isVisible());
}

TEST_F (StatusStripTest, AFileMessageThatComesThroughBothBroadcastersIsHandledOnce)
{
    say (ActionMessages::DownloadingImage);
    clock.advance (*strip, 500);

    // The client and its catalogue both pass it on, through the message loop.
    internet->sendActionMessage ("downloaded_file_42");
    internet->GetCatalog().sendActionMessage ("downloaded_file_42");
    // Action broadcasters deliver asynchronously, so nothing arrives until the loop runs. These
    // 100 ms are real time; the stepped clock stands still, and the strip's second is still wholly
    // ahead.
    pumpMessagesFor (100);

    EXPECT_EQ (strip->GetDisplayText(), "Finished Downloading");
    EXPECT_EQ (clock.fades, juce::StringArray ({ "in 300" }));
    clock.advance (*strip, 1000);
    EXPECT_FALSE (strip->isVisible());
}

TEST_F (StatusStripTest, ItPaintsItsTextOverItsOwnBackgroundAndLetsClicksThrough)
{
    // Both start as true, so a false can only have come from the strip.
    bool clicksSelf = true, clicksChildren = true;
    strip->getInterceptsMouseClicks (clicksSelf, clicksChildren);
    EXPECT_FALSE (clicksSelf);
    EXPECT_TRUE (strip->isOpaque());

    say (ActionMessages::SavedPreset);
    // At scale 1 a picture pixel is a strip pixel, so the coordinates below can be read as
    // positions in the 700 pixel wide strip.
    const auto picture = strip->createComponentSnapshot (strip->getLocalBounds(), true, 1.0f);
    EXPECT_EQ (picture.getPixelAt (650, 8).getARGB(), 0xff141414u) << "the background right of the text";

    // Glyph edges blend into the background: look for a pixel that is
    // mostly the text colour (0xff17b4b4), starting 5 pixels in.
    bool textColourFound = false, textBeforeMargin = false;

    for (int x = 0; x < 60; ++x)
    {
        for (int y = 0; y < WebStatusNoticeWindow::height; ++y)
        {
            const auto c = picture.getPixelAt (x, y);
            // The full text colour has red 23 and green and blue 180, and passes. The background,
            // 20 in each, fails on green. An edge that is seven tenths text has green 132 and
            // passes; one that is half text has 100 and fails.
            const bool text = c.getGreen() >= 0x80 && c.getRed() < 0x30 && std::abs (c.getGreen() - c.getBlue()) <= 6;
            textColourFound = textColourFound || text;
            textBeforeMargin = textBeforeMargin || (text && x < 5);
        }
    }

    EXPECT_TRUE (textColourFound) << "the text is drawn in the strip's colour";
    EXPECT_FALSE (textBeforeMargin);
}
