#pragma once

namespace halden::test
{
/** A bare X server (Xvfb without a window manager) lacks the window-manager
    atoms that JUCE looks up without creating them, and the first desktop
    window then fails with BadAtom. This interns them on a connection of its
    own, which stays open so the server does not reset and drop them. Call it
    before JUCE connects to the display; does nothing without DISPLAY or
    libX11. */
void internWindowManagerAtoms();
} // namespace halden::test
