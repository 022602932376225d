// Names the module hands to host entries, read in place: what counts as text,
// and the entries that take names doing nothing with anything else.

#include "core/container/OxContainer.h"
#include "core/module/ModuleName.h"
#include "core/module/OxHost.h"
#include "core/OxCore.h"
#include "support/DemoEngine.h"
#include "support/ProcessorFactory.h"
#include "support/TempHome.h"
#include "support/TestControl.h"
#include "support/TestHelpers.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace halden::test;

TEST (ModuleNameTest, OnlyBoundedWellFormedUtf8CountsAsText)
{
    struct Case
    {
        const char* name;
        std::string bytes; // zero-terminated when read
        bool valid;
    };

    const Case cases[] = {
        { "empty",                        "",                          true },
        { "ASCII",                        "knob-dark",                 true },
        { "two-byte characters",          "\xc3\xa9t\xc3\xa9",         true },
        { "a four-byte character",        "\xf0\x9f\x8e\xb9",          true },
        { "a lead byte at the end",       "abc\xc3",                   false },
        { "a lead byte before ASCII",     "\xe0(x",                    false },
        { "a stray continuation byte",    "a\x80",                     false },
        { "a byte that never starts one", "\xff",                      false },
        { "a five-byte form",             "\xf8\x88\x80\x80\x80",      false },
        { "beyond U+10FFFF",              "\xf4\x90\x80\x80",          false },
        { "as long as allowed",           std::string ((size_t) ModuleName::maxBytes, 'a'), true },
        { "one byte too long",            std::string ((size_t) ModuleName::maxBytes + 1, 'a'), false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const ModuleName name (c.bytes.c_str());
        EXPECT_EQ (name.IsValid(), c.valid);

        if (c.valid)
            EXPECT_EQ (juce::String (name.Get().text), juce::String (juce::CharPointer_UTF8 (c.bytes.c_str())));
        else
            EXPECT_TRUE (name.Get().isEmpty());
    }

    EXPECT_FALSE (ModuleName (nullptr).IsValid());

    // A text without its end is read no further than the limit and one byte.
    const std::vector<char> unterminated ((size_t) ModuleName::maxBytes + 1, 'b');
    EXPECT_FALSE (ModuleName (unterminated.data()).IsValid());
}

TEST (ModuleNameTest, EntriesTakingNamesIgnoreWhatIsNotText)
{
    TempHome home;
    installModuleFile (home, demoModuleFile());
    auto processor = makeProcessor();
    auto* core = processor->GetCore();
    auto* host = core->GetHost();
    auto* container = core->GetContainer();
    ASSERT_NE (host, nullptr);

    // The demo module's dial, listed for the test control's skin type under a
    // name with a two-byte character.
    const auto dial = container->TranslateThroughLookup ("knob", "dial");
    ASSERT_FALSE (dial.isNull());
    const juce::String name (juce::CharPointer_UTF8 ("r\xc3\xa9glage"));
    container->AddLookupEntry (dial.toString(), name, "knob");

    auto* control = new TestControl (core);
    control->SetName ("c");
    container->AddControl (control);
    container->addAndMakeVisible (control);

    const auto panelSkin = container->GetSkin().GetId();

    for (const char* notText : { "r\xc3", "\xff", static_cast<const char*> (nullptr) })
    {
        host->SetControlSkin (control->GetId(), notText);
        host->ApplyLookupString (notText);
    }

    EXPECT_TRUE (control->GetCurrentSkinName().isEmpty());
    EXPECT_TRUE (control->GetSkin().GetId().isNull());
    EXPECT_EQ (container->GetSkin().GetId(), panelSkin);

    // The same entry with the name as text applies it.
    host->SetControlSkin (control->GetId(), "r\xc3\xa9glage");
    EXPECT_EQ (control->GetCurrentSkinName(), name);
    EXPECT_EQ (control->GetSkin().GetId(), dial);
}
