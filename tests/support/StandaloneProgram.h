#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

namespace halden::test
{
/** Makes the test process count as the standalone program for the object's
    lifetime: a JUCE application object exists (it is never run), which is
    what the product checks. Message thread. */
class ScopedStandaloneProgram
{
public:
    ScopedStandaloneProgram()
    {
        // JUCE only lets an application object be made while a creation
        // function is registered.
        previous = juce::JUCEApplicationBase::createInstance;
        juce::JUCEApplicationBase::createInstance = [] () -> juce::JUCEApplicationBase* { return nullptr; };
        application = std::make_unique<Application>();
    }

    ~ScopedStandaloneProgram()
    {
        application.reset();
        juce::JUCEApplicationBase::createInstance = previous;
    }

private:
    struct Application : public juce::JUCEApplication
    {
        const juce::String getApplicationName() override { return "HaldenTest"; }
        const juce::String getApplicationVersion() override { return "1.0"; }
        void initialise (const juce::String&) override {}
        void shutdown() override {}
    };

    juce::JUCEApplicationBase::CreateInstanceFunction previous = nullptr;
    std::unique_ptr<Application> application;

    JUCE_DECLARE_NON_COPYABLE (ScopedStandaloneProgram)
};
} // namespace halden::test
