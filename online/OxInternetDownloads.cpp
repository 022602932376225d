// The online client's download state, image queue and notification list as
// the editor reads them, and the catalogue's image cache.
#include "online/OxInternet.h"

#include "core/OxPrefs.h"
#include "core/SafeFileIO.h"

// A product counts as downloading while it waits, while it holds a slot, and after it has finished
// until ProcessFinishedDownloads clears the finished list. A caller polling this method therefore
// gets true until that call is made.
bool OxInternet::IsDownloadingProducts() const
{
    const juce::ScopedLock sl (downloadLock);
    return ! productQueue.isEmpty() || ! finishedDownloads.isEmpty() || ! activeSlots.isEmpty();
}

bool OxInternet::IsDownloading (const juce::String& productId) const
{
    const juce::ScopedLock sl (downloadLock);

    for (auto& slot : activeSlots)
        if (slot.productId == productId)
            return true;

    return false;
}

// The current download is the first slot, the one started earliest of those still active. The ID
// stays available at 100 percent, while GetCurrentDownloadName is already empty then.
juce::String OxInternet::GetCurrentDownloadID() const
{
    const juce::ScopedLock sl (downloadLock);
    return activeSlots.isEmpty() ? juce::String() : activeSlots.getReference (0).productId;
}

juce::String OxInternet::GetCurrentDownloadName() const
{
    const juce::ScopedLock sl (downloadLock);

    if (activeSlots.isEmpty() || activeSlots.getReference (0).progress >= 100)
        return {};

    return activeSlots.getReference (0).productName;
}

int OxInternet::GetDownloadProgress (const juce::String& productId) const
{
    const juce::ScopedLock sl (downloadLock);

    for (auto& slot : activeSlots)
        if (slot.productId == productId)
            return slot.progress;

    // With no active slot there is nothing left to measure, so the answer is 100. This covers a
    // finished product, an unknown ID and one still waiting in the queue; IsDownloading tells
    // whether a slot exists.
    return 100;
}

int OxInternet::GetBatchQueuedCount() const
{
    const juce::ScopedLock sl (downloadLock);
    return batchQueued;
}

int OxInternet::GetBatchFinishedCount() const
{
    const juce::ScopedLock sl (downloadLock);
    return batchFinished;
}

void OxInternet::QueueProductDownload (const juce::String& productId)
{
    const juce::ScopedLock sl (downloadLock);

    // A repeated request for a waiting product must not raise batchQueued, or the batch total
    // would exceed the number of downloads in the queue.
    if (productQueue.contains (productId))
        return;

    productQueue.add (productId);
    ++batchQueued;
}

void OxInternet::StartProductDownload (const juce::String& productId, const juce::String& productName)
{
    const juce::ScopedLock sl (downloadLock);
    // Both lists change under one lock, so no reader sees the product in neither of them.
    // batchQueued stays as it is, since it counts the whole batch and not what is still waiting.
    productQueue.removeString (productId);
    activeSlots.add ({ productId, productName, 0 });
}

void OxInternet::SetDownloadProgress (const juce::String& productId, int percent)
{
    const juce::ScopedLock sl (downloadLock);

    for (auto& slot : activeSlots)
        if (slot.productId == productId)
            slot.progress = juce::jlimit (0, 100, percent);
}

void OxInternet::FinishProductDownload (const juce::String& productId)
{
    const juce::ScopedLock sl (downloadLock);

    // Counting down keeps the remaining indexes valid when a slot is removed.
    for (int i = activeSlots.size(); --i >= 0;)
    {
        if (activeSlots.getReference (i).productId == productId)
        {
            activeSlots.remove (i);
            finishedDownloads.add (productId);
            ++batchFinished;
        }
    }
}

// For example, with A and B queued the counts are 2 queued and 0 finished. Once A has finished
// this call leaves them at 2 and 1, because B is still to come; after B has finished it sets both
// to 0.
void OxInternet::ProcessFinishedDownloads()
{
    const juce::ScopedLock sl (downloadLock);
    finishedDownloads.clear();

    // The batch ends once nothing of it is left to fetch.
    if (productQueue.isEmpty() && activeSlots.isEmpty())
        batchQueued = batchFinished = 0;
}

void OxInternet::DownloadImage (const juce::String& imageId)
{
    const juce::ScopedLock sl (downloadLock);
    // Removing the ID first keeps it in the queue once and moves a repeated request to the front,
    // so the image asked for last comes first.
    imageQueue.removeString (imageId);
    imageQueue.insert (0, imageId);
}

juce::StringArray OxInternet::GetImageQueue() const
{
    const juce::ScopedLock sl (downloadLock);
    return imageQueue;
}

// The copy is made while the lock is held, so the caller can walk it while other threads add or
// remove notifications.
juce::Array<ServerNotification> OxInternet::GetNotifications() const
{
    const juce::ScopedLock sl (downloadLock);
    return notifications;
}

void OxInternet::AddNotification (const ServerNotification& notification)
{
    const juce::ScopedLock sl (downloadLock);
    notifications.add (notification);
}

void OxInternet::MarkNotificationRead (const juce::String& notificationId)
{
    const juce::ScopedLock sl (downloadLock);

    for (int i = notifications.size(); --i >= 0;)
        if (notifications.getReference (i).id == notificationId)
            notifications.remove (i);

    // The mark is recorded even when no notification in the list had this ID.
    readMarks.add (notificationId);
}

juce::StringArray OxInternet::GetNotificationsMarkedRead() const
{
    const juce::ScopedLock sl (downloadLock);
    return readMarks;
}

//==============================================================================
juce::File Catalog::GetImageFolder() const
{
    {
        // The lock covers just the read of imageFolder and is released before the preferences and
        // GetFolder are called.
        const juce::ScopedLock sl (lock);

        if (imageFolder.isNotEmpty())
            return juce::File (imageFolder);
    }

    return juce::File (GetFolder ("Images", OxPrefs::getInstance()->IsSharedMachineMode() ? 1 : 0));
}

// With checkOnly the answer is whether the file exists: it is not decoded, image is left alone and
// no download is requested. Otherwise false means that image is null and, if the client exists,
// that the ID now heads its image queue.
bool Catalog::GetProductImage (const juce::String& imageId, juce::Image& image, bool checkOnly)
{
    if (imageId.isEmpty())
        return false;

    // The id comes from the server: it names a file in the image folder and nothing else.
    if (imageId.containsAnyOf ("/\\") || imageId == "." || imageId == ".." || imageId.containsChar (0))
    {
        juce::Logger::writeToLog ("Catalog: image id refused: " + imageId.substring (0, 64));
        return false;
    }

    const auto file = GetImageFolder().getChildFile (imageId + ".png");

    if (checkOnly)
        return file.existsAsFile();

    juce::MemoryBlock data;
    const auto read = SafeFileIO::ReadFile (file, maxImageBytes, data);

    if (read.wasOk())
        image = juce::ImageFileFormat::loadFrom (data.getData(), data.getSize());
    else
        image = {};

    if (image.isValid())
        return true;

    // A file that is simply not cached yet is the normal case and is not logged. One that exists
    // but cannot be read or decoded is logged, then requested again like a missing one.
    if (file.existsAsFile())
        juce::Logger::writeToLog ("Catalog: cached image not loaded: " + file.getFileName()
                                  + (read.failed() ? " (" + read.getErrorMessage() + ")" : juce::String()));

    if (auto* internet = OxInternet::GetInstance())
        internet->DownloadImage (imageId);

    return false;
}
