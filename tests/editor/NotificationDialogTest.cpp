// The server notification box of an editor: it waits for its picture in the
// catalogue's image cache, lays the text out under it, marks the notification
// read once, and opens its link only as a web address through xdg-open with
// an argument vector.
#include "core/ActionMessages.h"
#include "core/OxCore.h"
#include "editor/GuiManager.h"
#include "editor/NotificationDialog.h"
#include "editor/SafeDialog.h"
#include "online/OxInternet.h"

#include "support/LogCapture.h"
#include "support/ProcessorFactory.h"
#include "support/Singletons.h"
#include "support/TempHome.h"
#include "support/TestHelpers.h"
#include "support/TestServices.h"

#include <gtest/gtest.h>

#include <cstdlib>

using namespace halden::test;

namespace
{
// Fixture and tests that drive the box through its whole life without a network: a test writes a
// PNG into the cache folder or leaves it out, shows a notification through the GuiManager or on a
// box of its own, then plays the download message by hand and pumps the message loop. Results are
// read from the box, from the OxInternet singleton's lists and from the link opener passed in with
// the services. The singleton is process-wide, so TearDown has to reset it or one test's queue and
// read marks would reach the next.
class NotificationTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The opener has to be in the services before the processor is made from them. A failed
        // ASSERT here skips the test body, but TearDown still runs, and resetting a null processor
        // is harmless.
        InstanceServices services;
        services.links = links;
        processor = makeProcessor (services);
        ASSERT_NE (processor, nullptr);
        gui()->setSize (900, 600);
        internet = OxInternet::GetInstance();
    }

    void TearDown() override
    {
        // The processor goes before the singletons, so the editor is destroyed while the objects
        // it uses still exist.
        processor.reset();
        resetProcessSingletons();
    }

    GuiManager* gui() const { return processor->GetCore()->GetGuiManager(); }

    /** A picture in the image cache, as the online client stores it. */
    void cacheImage (const juce::String& imageId, int width, int height)
    {
        juce::Image picture (juce::Image::ARGB, width, height, true);
        juce::Graphics (picture).fillAll (juce::Colours::orange);
        const auto file = internet->GetCatalog().GetImageFolder().getChildFile (imageId + ".png");
        ASSERT_TRUE (file.getParentDirectory().createDirectory());
        // A juce::FileOutputStream appends to an existing file, so a leftover picture of the same
        // id would stay in front of the new one. The stream closes when the helper returns, which
        // means the file is complete before a test announces it.
        file.deleteFile();
        juce::FileOutputStream out (file);
        ASSERT_TRUE (out.openedOk());
        ASSERT_TRUE (juce::PNGImageFormat().writeImageToStream (picture, out));
    }

    ServerNotification makeNotification (const juce::String& id, const juce::String& imageId, const juce::String& text)
    {
        ServerNotification n;
        n.id = id;
        n.title = "News " + id;
        n.text = text;
        n.imageId = imageId;
        n.link = "https://example.org/news/" + id;
        return n;
    }

    void clickPicture (NotificationDialog& box, juce::Point<float> where)
    {
        auto* picture = box.GetImageComponent();
        ASSERT_NE (picture, nullptr);
        const auto now = juce::Time::getCurrentTime();
        // The event names the picture as its component, so the position is relative to the
        // picture's top left corner, not the box's. It goes straight to mouseUp, with no real
        // mouse and no message loop, and the outcome can be checked on return.
        const juce::MouseEvent e (juce::Desktop::getInstance().getMainMouseSource(), where, {},
                                  juce::MouseInputSource::defaultPressure, 0.0f, 0.0f, 0.0f, 0.0f,
                                  picture, picture, now, where, now, 1, false);
        box.mouseUp (e);
    }

    TempHome home;
    std::unique_ptr<OxpluginAudioProcessor> processor;
    OxInternet* internet = nullptr;
    std::shared_ptr<TestLinkOpener> links = std::make_shared<TestLinkOpener>();
    // A reference to the opener's own list, so it shows each new link without being refreshed. It
    // must stay declared after links, because members are initialised in declaration order.
    const juce::StringArray& launched = links->opened;
};
} // namespace

TEST_F (NotificationTest, ACachedPictureOpensTheBoxSizedToThePictureAndItsText)
{
    cacheImage ("img7", 400, 200);
    const auto n = makeNotification ("n7", "img7", "A new collection is out.\nTry it today.");
    internet->AddNotification (n);

    // No message loop runs in this test: with the picture already cached, the box has to open
    // within this call.
    gui()->ShowServerNotifications();
    auto* box = gui()->GetNotificationDialog();
    ASSERT_NE (box, nullptr);
    ASSERT_NE (box->GetFrame(), nullptr);
    EXPECT_TRUE (box->GetFrame()->IsOpen());
    EXPECT_EQ (box->GetFrame()->GetTitle(), "News n7");
    EXPECT_EQ (box->GetFrame()->GetDialogId(), "notificationDlg");
    EXPECT_EQ (box->GetFrame()->GetOwner(), gui());

    // The 400 pixel picture has 5 pixels on each side, which makes 410. The text starts at 5 + 200
    // + 5 = 210.
    EXPECT_EQ (box->getWidth(), 410);
    EXPECT_EQ (box->GetImageComponent()->getBounds(), juce::Rectangle<int> (5, 5, 400, 200));
    const auto& text = box->GetDescription();
    EXPECT_TRUE (text.isVisible());
    EXPECT_EQ (text.getY(), 210);
    EXPECT_EQ (text.getWidth(), 400);
    EXPECT_EQ (text.getText(), n.text);
    EXPECT_EQ (box->getHeight(), 200 + 10 + text.getHeight()) << "two lines of text and the margins";
    EXPECT_GT (text.getHeight(), 15 + 2 * 10);

    // Read once: it leaves the list, and the service hears of it once.
    EXPECT_TRUE (internet->GetNotifications().isEmpty());
    EXPECT_EQ (internet->GetNotificationsMarkedRead(), juce::StringArray ({ "n7" }));
}

TEST_F (NotificationTest, WithoutTextTheBoxIsJustThePicture)
{
    cacheImage ("plain", 300, 120);
    NotificationDialog box (processor->GetCore());
    box.Show (gui(), makeNotification ("n1", "plain", {}));

    EXPECT_FALSE (box.GetDescription().isVisible());
    EXPECT_EQ (box.getWidth(), 310);
    // Without text the 10 pixels of vertical margin go too, so the height is the picture's own
    // 120, while the width still adds 10 to 300.
    EXPECT_EQ (box.getHeight(), 120);
}

TEST_F (NotificationTest, AMissingPictureIsRequestedAndTheBoxWaitsForItsOwnImage)
{
    // Another request is queued first, so finding img2 at index 0 below proves that it was put in
    // front and not just added to an empty queue.
    internet->DownloadImage ("other");
    internet->AddNotification (makeNotification ("n2", "img2", "Hello"));

    gui()->ShowServerNotifications();
    auto* box = gui()->GetNotificationDialog();
    ASSERT_NE (box, nullptr);
    EXPECT_EQ (box->GetFrame(), nullptr) << "not shown before its picture";
    EXPECT_TRUE (box->IsWaitingForImage());
    EXPECT_EQ (internet->GetImageQueue()[0], "img2") << "asked for at the front of the queue";
    EXPECT_EQ (internet->GetImageQueue().size(), 2);

    // Another picture arrives: still waiting.
    cacheImage ("other", 10, 10);
    internet->sendActionMessage (ActionMessages::DownloadedImagePrefix + "other");
    // Action messages are delivered through the message loop, so nothing reaches the box until it
    // is pumped.
    pumpMessagesFor (50);
    EXPECT_EQ (box->GetFrame(), nullptr);
    EXPECT_TRUE (box->IsWaitingForImage());

    // Its own picture arrives: the box opens and stops listening.
    cacheImage ("img2", 64, 32);
    internet->sendActionMessage (ActionMessages::DownloadedImagePrefix + "img2");
    pumpMessagesFor (50);
    ASSERT_NE (box->GetFrame(), nullptr);
    EXPECT_TRUE (box->GetFrame()->IsOpen());
    EXPECT_FALSE (box->IsWaitingForImage());
    // 64 + 10. The other picture, 10 pixels wide, would have given 20, so this also shows that the
    // right one was loaded.
    EXPECT_EQ (box->getWidth(), 74);

    // The same message again opens nothing more and marks nothing more.
    internet->sendActionMessage (ActionMessages::DownloadedImagePrefix + "img2");
    pumpMessagesFor (50);
    EXPECT_EQ (internet->GetNotificationsMarkedRead(), juce::StringArray ({ "n2" }));
}

TEST_F (NotificationTest, APictureThatArrivesUnreadableIsLoggedAndNotShown)
{
    NotificationDialog box (processor->GetCore());
    box.Show (gui(), makeNotification ("n3", "broken", "Text"));
    ASSERT_TRUE (box.IsWaitingForImage());

    const auto file = internet->GetCatalog().GetImageFolder().getChildFile ("broken.png");
    ASSERT_TRUE (file.getParentDirectory().createDirectory());
    // The file exists under the expected name, so the failure comes from decoding it and not from
    // a missing file.
    ASSERT_TRUE (file.replaceWithText ("not a picture"));

    LogCapture log;
    // The message is written out here instead of being built from DownloadedImagePrefix, so a
    // changed prefix value would make this test fail.
    internet->sendActionMessage ("downloaded_image_broken");
    pumpMessagesFor (50);

    EXPECT_TRUE (log.contains ("Image downloaded - but problem loading it?"));
    EXPECT_EQ (box.GetFrame(), nullptr);
    EXPECT_FALSE (box.IsWaitingForImage());
    EXPECT_TRUE (internet->GetNotificationsMarkedRead().isEmpty()) << "stays unread on the service";
}

TEST_F (NotificationTest, AClosedBoxDoesNotOpenWhenItsPictureArrivesLater)
{
    NotificationDialog box (processor->GetCore());
    box.Show (gui(), makeNotification ("n4", "late", "Text"));
    ASSERT_TRUE (box.IsWaitingForImage());

    // Called directly, because the box has no frame yet that could be closed.
    EXPECT_TRUE (box.OnDialogClosed (NotificationDialog::dialogId));
    EXPECT_FALSE (box.IsWaitingForImage());

    // The picture is valid and in place, so the only thing keeping the box shut is that it no
    // longer waits.
    cacheImage ("late", 20, 20);
    internet->sendActionMessage ("downloaded_image_late");
    pumpMessagesFor (50);
    EXPECT_EQ (box.GetFrame(), nullptr);
}

TEST_F (NotificationTest, ImageIdsThatAreNotPlainFileNamesLoadNothingAndAskForNothing)
{
    juce::Image picture;

    // An empty id, parent folders and both kinds of slash: joined to the image folder, such ids
    // could name something other than a picture directly inside it.
    for (auto id : { "", "../settings", "a/b", "..", "a\\b" })
    {
        EXPECT_FALSE (internet->GetCatalog().GetProductImage (id, picture, false)) << id;
        EXPECT_FALSE (picture.isValid()) << id;
    }

    EXPECT_TRUE (internet->GetImageQueue().isEmpty());
}

TEST_F (NotificationTest, AClickOnThePictureOpensTheLinkAndAClickBesideItDoesNot)
{
    cacheImage ("img5", 100, 50);
    NotificationDialog box (processor->GetCore());
    box.Show (gui(), makeNotification ("n5", "img5", {}));

    clickPicture (box, { 10.0f, 10.0f });
    EXPECT_EQ (launched, juce::StringArray ({ "https://example.org/news/n5" }));

    // The picture is 100 by 50, so x = 150 lies to its right while y = 10 is still within its
    // height.
    clickPicture (box, { 150.0f, 10.0f });
    EXPECT_EQ (launched.size(), 1) << "a release outside the picture";
}

TEST_F (NotificationTest, OnlyPlainWebAddressesAreOpened)
{
    struct Case
    {
        const char* link;
        bool opened;
    };

    const Case cases[] = {
        { "https://example.org/a?b=c", true },
        { "HTTP://example.org", true },
        { "http://example.org/$(id);'id'&x=*y", true },
        { "http://example.org/`id`|y", false },
        { "file:///etc/passwd", false },
        { "javascript:alert(1)", false },
        { "ftp://example.org", false },
        { "https://exa mple.org", false },
        { "https://example.org/\n--help", false },
        { "http:///etc/passwd", false },
        { "https://", false },
        { "", false },
        { "-https://example.org", false },
    };

    for (const auto& c : cases)
        EXPECT_EQ (NotificationDialog::IsWebLink (c.link), c.opened) << c.link;
}

TEST_F (NotificationTest, TheBrowserGetsTheLinkAsOneArgumentWithoutAShell)
{
    // A stand-in xdg-open first on the PATH writes its arguments to a file.
    const auto bin = home.getHome().getChildFile ("bin");
    ASSERT_TRUE (bin.createDirectory());
    const auto record = home.getHome().getChildFile ("opened.txt");
    const auto opener = bin.getChildFile ("xdg-open");
    // The script prints the argument count, then each argument on its own line. It is written
    // without a byte order mark and with plain line feeds, since the system must find "#!" as the
    // very first bytes.
    ASSERT_TRUE (opener.replaceWithText ("#!/bin/sh\nprintf '%s\\n' \"$#\" \"$@\" > '" + record.getFullPathName() + "'\n", false, false, "\n"));
    ASSERT_TRUE (opener.setExecutePermission (true));

    // Copied into a String because setenv may invalidate the pointer that getenv returned.
    const juce::String oldPath (std::getenv ("PATH"));
    setenv ("PATH", (bin.getFullPathName() + ":" + oldPath).toRawUTF8(), 1);
    links->native = true;

    const juce::String link ("https://example.org/x?a=$(touch%20pwned)&b=';id;'&c=*");
    NotificationDialog box (processor->GetCore());
    // The result is kept and asserted only after PATH is restored: a failing ASSERT returns at
    // once and would leave the changed PATH to later tests.
    const bool started = box.OpenLink (link);
    // Had this one been launched too, it would overwrite the record with a different link.
    EXPECT_FALSE (box.OpenLink ("file:///etc/passwd"));

    // The opener runs as a separate process. Its shell creates the file before printf fills it, so
    // existence alone is not enough to wait for.
    pumpMessagesUntil ([&] { return record.existsAsFile() && record.loadFileAsString().isNotEmpty(); }, 5000);
    setenv ("PATH", oldPath.toRawUTF8(), 1);

    ASSERT_TRUE (started);
    juce::StringArray lines;
    lines.addLines (record.loadFileAsString().trimEnd());
    // One line for the count and one for the link. A link split into several arguments would give
    // more lines, and one expanded by a shell would differ from the original text.
    ASSERT_EQ (lines.size(), 2) << lines.joinIntoString ("|");
    EXPECT_EQ (lines[0], "1") << "one argument";
    EXPECT_EQ (lines[1], link);
    EXPECT_FALSE (juce::File::getCurrentWorkingDirectory().getChildFile ("pwned").exists());
}
