// The services an instance is handed: what a test gives is used, every slot
// it leaves empty is native, and two instances never share what they were
// given.
#include "core/InstanceServices.h"
#include "core/OxCore.h"
#include "core/OxpluginAudioProcessor.h"
#include "editor/NotificationDialog.h"
#include "support/ProcessorFactory.h"
#include "support/Singletons.h"
#include "support/TempHome.h"
#include "support/TestServices.h"

#include <gtest/gtest.h>

using namespace halden::test;

namespace
{
// WithNativeDefaults hands back a filled set, and comparing the pointers shows that the given
// opener is kept, not wrapped or replaced. The casts give null for an empty slot as well as for
// another type, so one check covers both.
TEST (InstanceServices, EmptySlotsGetTheNativeImplementationsAndGivenOnesAreKept)
{
    InstanceServices given;
    auto links = std::make_shared<TestLinkOpener>();
    given.links = links;

    const auto filled = given.WithNativeDefaults();
    EXPECT_EQ (filled.links, links);
    EXPECT_NE (dynamic_cast<NativePrompts*> (filled.prompts.get()), nullptr);
    EXPECT_NE (dynamic_cast<NativeFileChoosers*> (filled.files.get()), nullptr);
    EXPECT_NE (dynamic_cast<NativeCollectionArchives*> (filled.archives.get()), nullptr);
    EXPECT_NE (dynamic_cast<NativePointerAndScreen*> (filled.pointer.get()), nullptr);
    // This slot is checked only for being filled, not for its type.
    EXPECT_NE (filled.menus, nullptr);
    EXPECT_NE (dynamic_cast<NativeWebTransport*> (filled.web.get()), nullptr);
}

TEST (InstanceServices, TheNativeWebTransportSendsNothingAndSaysSo)
{
    NativeWebTransport transport;
    WebTransport::Request request;
    // A loopback address keeps the request on this machine even if a transport did try to send it.
    request.address = juce::URL ("http://127.0.0.1:9/never");

    const auto response = transport.Send (request);
    EXPECT_FALSE (response.sent);
    EXPECT_EQ (response.status, 0);
    EXPECT_TRUE (response.body.isEmpty());
    EXPECT_TRUE (response.error.isNotEmpty());
}

class TwoInstances : public ::testing::Test
{
protected:
    // The processors go before the singletons are reset, so neither outlives that shared state.
    // The fixture's members, with the temporary home, are destroyed only after this returns.
    void TearDown() override
    {
        first.reset();
        second.reset();
        resetProcessSingletons();
    }

    // The slots left empty here stay null in the returned set.
    static InstanceServices withLinks (std::shared_ptr<LinkOpener> links)
    {
        InstanceServices services;
        services.links = std::move (links);
        return services;
    }

    TempHome home;
    std::shared_ptr<TestLinkOpener> firstLinks = std::make_shared<TestLinkOpener>();
    std::shared_ptr<TestLinkOpener> secondLinks = std::make_shared<TestLinkOpener>();
    std::unique_ptr<OxpluginAudioProcessor> first, second;
};

TEST_F (TwoInstances, EachOpensLinksThroughItsOwnServices)
{
    first = makeProcessor (withLinks (firstLinks));
    second = makeProcessor (withLinks (secondLinks));
    ASSERT_NE (first, nullptr);
    ASSERT_NE (second, nullptr);

    // The dialogs are locals, so they are gone before TearDown destroys the processors whose cores
    // they were given.
    NotificationDialog firstBox (first->GetCore());
    NotificationDialog secondBox (second->GetCore());
    // The second instance opens first. If both shared one opener, a single list would hold both
    // links and the whole-array comparisons below would fail.
    EXPECT_TRUE (secondBox.OpenLink ("https://example.org/second"));
    EXPECT_TRUE (firstBox.OpenLink ("https://example.org/first"));

    EXPECT_EQ (firstLinks->opened, juce::StringArray ("https://example.org/first"));
    EXPECT_EQ (secondLinks->opened, juce::StringArray ("https://example.org/second"));
}
} // namespace
