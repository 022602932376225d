// The online client: which web service it talks to, and that it talks to none
// until an address is set.
#include "core/OxPrefs.h"
#include "online/OxInternet.h"

#include "support/ProcessorFactory.h"
#include "support/Singletons.h"
#include "support/TempHome.h"
#include "support/TestHelpers.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

using halden::test::TempHome;

namespace
{
// Writes a settings file into a temporary home, makes two processors there and looks at the shared
// client: its server address, its queued actions and its log lines. With no address under the key
// in use, the client counts as started but queues nothing and logs one line naming that key. The
// settings must be on disk before the first processor is made, and the singletons are reset
// between cases.
const juce::String offLinePrefix ("No web-service address is set (");

// An assertion that fails in here ends this helper but not the test that called it.
void writeSettings (const TempHome& h, const std::vector<std::pair<const char*, const char*>>& values)
{
    juce::XmlElement root ("PROPERTIES");

    for (const auto& [key, value] : values)
    {
        auto* element = root.createNewChildElement ("VALUE");
        element->setAttribute ("name", key);
        element->setAttribute ("val", value);
    }

    ASSERT_TRUE (h.getSettingsFile().getParentDirectory().createDirectory());
    ASSERT_TRUE (root.writeTo (h.getSettingsFile()));
}

int countOffLines (const juce::StringArray& lines)
{
    int count = 0;

    for (const auto& line : lines)
        if (line.startsWith (offLinePrefix))
            ++count;

    return count;
}

class OxInternetTest : public ::testing::Test
{
protected:
    void TearDown() override { halden::test::resetProcessSingletons(); }
};
} // namespace

TEST_F (OxInternetTest, NoRequestIsArmedUntilTheServiceAddressInUseIsSet)
{
    // A loopback address keeps an armed request on this machine.
    const char* const address = "https://127.0.0.1:9";
    const juce::StringArray startActions { "getCatalog", "getNotifications" };

    struct Case
    {
        const char* name;
        std::vector<std::pair<const char*, const char*>> settings;
        juce::String serverURL;
        const char* missingKey;     // nullptr: requests are armed
    };

    // In the third case an address is set, but under the key that UseTestServer turns away from,
    // so the client must not fall back on it.
    const Case cases[] = {
        { "nothing set (the defaults)", {}, {}, "ServiceBaseURL" },
        { "production address", { { "ServiceBaseURL", address } }, address, nullptr },
        { "test server without its address", { { "ServiceBaseURL", address }, { "UseTestServer", "1" } }, {}, "ServiceStagingBaseURL" },
        { "test server with its address", { { "ServiceStagingBaseURL", address }, { "UseTestServer", "1" } }, address, nullptr },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const TempHome h;
        writeSettings (h, c.settings);

        {
            // Both processors share one client, so the start actions are expected once and not
            // twice. The inner block destroys the processors before the singletons are reset.
            auto first = halden::test::makeProcessor();
            auto second = halden::test::makeProcessor();
            auto* internet = OxInternet::GetInstance();

            EXPECT_EQ (internet->GetServerURL(), c.serverURL);
            EXPECT_TRUE (internet->IsStarted());
            EXPECT_EQ (internet->GetQueuedActions(), c.missingKey == nullptr ? startActions : juce::StringArray());

            // Started again (as clearing the cache does): still nothing, and no second line.
            internet->Start (nullptr, nullptr, false);
            EXPECT_EQ (internet->GetQueuedActions().isEmpty(), c.missingKey != nullptr);

            const auto lines = halden::test::logTexts (h);

            if (c.missingKey == nullptr)
            {
                EXPECT_EQ (countOffLines (lines), 0);
            }
            else
            {
                EXPECT_EQ (countOffLines (lines), 1) << lines.joinIntoString ("\n");
                // The array is searched for the whole line, so the right key must be named in it.
                EXPECT_TRUE (lines.contains (offLinePrefix + c.missingKey + "): no online requests are made"))
                    << lines.joinIntoString ("\n");
            }
        }

        halden::test::resetProcessSingletons();
    }
}
