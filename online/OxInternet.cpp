/*
 * Holds the single client object, its reference count and the choice of server address. The owners
 * pair AddReference with ReleaseReference, and Start then queues the first actions if an address
 * is set. The client owns the catalogue, so both are deleted together.
 */
#include "online/OxInternet.h"

#include "core/OxPrefs.h"

#include <utility>

namespace
{
OxInternet* instance = nullptr;
int referenceCount = 0;
} // namespace

OxInternet* OxInternet::GetInstance()
{
    // Creating the client here leaves the count at 0, so it stays until a later ReleaseReference
    // brings the count below 1.
    if (instance == nullptr)
        instance = new OxInternet();

    return instance;
}

int OxInternet::AddReference()
{
    GetInstance();
    return ++referenceCount;
}

void OxInternet::ReleaseReference()
{
    if (--referenceCount < 1)
    {
        // A release without a matching reference would make the count negative; setting it to 0
        // keeps the next AddReference at 1.
        referenceCount = 0;
        delete instance;
        instance = nullptr;
    }
}

int OxInternet::GetReferenceCount() noexcept
{
    return referenceCount;
}

juce::String OxInternet::GetMachineName()
{
    auto name = juce::SystemStats::getComputerName();
    const auto length = name.length();

    // "STUDIO (2)" has 10 characters with the brackets at 7 and 9, so three are dropped and trim
    // removes the space left over. A longer suffix such as "(12)" does not match and stays.
    if (length >= 5 && name[length - 3] == '(' && name[length - 1] == ')')
        name = name.dropLastCharacters (3);

    return name.trim();
}

OxInternet::OxInternet()
{
    // The base addresses are settings of the product.
    if (auto* prefs = OxPrefs::getInstance())
    {
        // Copied once at creation, so later changes to these settings do not reach an existing
        // client. The test-server switch is read on each call of GetServerURL.
        productionBaseURL = prefs->serviceBaseURL;
        stagingBaseURL = prefs->serviceStagingBaseURL;
    }
}

OxInternet::~OxInternet() = default;

juce::String OxInternet::GetServerURL() const
{
    return useTestServer.load() ? stagingBaseURL : productionBaseURL;
}

void OxInternet::Start (OxCore*, juce::WeakReference<juce::Component> editor, bool)
{
    editorHandle = editor;
    // Emptied first, so a second Start does not queue the same actions twice.
    queuedActions.clear();
    started = true;

    // No address is built in: a program nobody configured sends nothing anywhere.
    if (! HasServerURL())
    {
        // The exchange returns the old flag and sets it in one go, so repeated starts log the
        // reason once.
        if (! std::exchange (loggedWhyOffline, true))
            juce::Logger::writeToLog ("No web-service address is set ("
                                      + juce::String (useTestServer.load() ? "ServiceStagingBaseURL" : "ServiceBaseURL")
                                      + "): no online requests are made");

        return;
    }

    queuedActions.addArray ({ "getCatalog", "getNotifications" });
}

juce::StringArray OxInternet::GetQueuedActions() const
{
    return queuedActions;
}

void OxInternet::ListenToClientAndCatalog (juce::ActionListener* listener, bool on)
{
    if (on)
    {
        // The client and the catalogue are separate broadcasters, so a listener has to be added to
        // and removed from both.
        addActionListener (listener);
        catalog.addActionListener (listener);
    }
    else
    {
        removeActionListener (listener);
        catalog.removeActionListener (listener);
    }
}

OxInternet* OxInternet::GetInstanceIfExists() noexcept
{
    return instance;
}
