#pragma once

#include "ChildProgram.h"

namespace halden::test
{
/** An X server (Xvfb) of one test alone, so the windows of the programs the
    test starts neither meet nor take the focus from the windows of other
    tests running at the same time. The screen is 1280 x 800. Message thread. */
class PrivateXServer
{
public:
    static constexpr int screenWidth = 1280;
    static constexpr int screenHeight = 800;

    /** Starts the server and waits until it takes connections. */
    PrivateXServer();

    /** Ends the server. */
    ~PrivateXServer();

    bool IsRunning() const noexcept { return displayName.isNotEmpty(); }

    /** ":<n>", for DISPLAY; empty when the server did not start. */
    juce::String GetDisplayName() const { return displayName; }

private:
    ChildProgram server;
    juce::String displayName;

    JUCE_DECLARE_NON_COPYABLE (PrivateXServer)
};
} // namespace halden::test
