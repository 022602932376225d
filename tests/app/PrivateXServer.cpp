/*
 * Starts Xvfb as a child process and learns through a pipe which display it took. The display name
 * is set only once a number has arrived, and it is also what IsRunning goes by. The destructor
 * asks the process to end and kills it after 5 s.
 */
#include "PrivateXServer.h"

#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

namespace halden::test
{
PrivateXServer::PrivateXServer()
{
    // Xvfb picks a free display and writes its number to the pipe once ready.
    int pipeEnds[2] = { -1, -1 };

    if (::pipe (pipeEnds) != 0)
        return;

    ::fcntl (pipeEnds[0], F_SETFD, FD_CLOEXEC);

    const juce::StringArray argv { "/usr/bin/Xvfb", "-displayfd", juce::String (pipeEnds[1]),
                                   "-screen", "0", juce::String (screenWidth) + "x" + juce::String (screenHeight) + "x24",
                                   "-nolisten", "tcp", "-noreset" };
    // Xvfb inherits the write end. This process closes its own copy right after the start, so that
    // read reports the end of the pipe if Xvfb dies, instead of poll waiting out its 10 s.
    const bool started = server.Start (argv, {});
    ::close (pipeEnds[1]);

    if (started)
    {
        juce::String number;
        pollfd request { pipeEnds[0], POLLIN, 0 };
        char text[16] {};

        while (::poll (&request, 1, 10000) > 0)
        {
            const auto got = ::read (pipeEnds[0], text, sizeof (text) - 1);

            if (got <= 0)
                break;

            number << juce::String (text, (size_t) got);
            std::fill (std::begin (text), std::end (text), 0);

            if (number.containsChar ('\n'))
                break;
        }

        if (number.trim().containsOnly ("0123456789") && number.trim().isNotEmpty())
            displayName = ":" + number.trim();
    }

    ::close (pipeEnds[0]);
}

PrivateXServer::~PrivateXServer()
{
    server.Signal (SIGTERM);

    if (! server.WaitForExit (5000).has_value())
        server.Signal (SIGKILL);
}
} // namespace halden::test
