/*
 * Opens its own X connection through a libX11 loaded at run time and creates a fixed list of atoms
 * on the server. If the library, a needed function or the display is absent, it returns without
 * effect.
 */
#include "support/WindowManagerAtoms.h"

#include <cstdlib>
#include <dlfcn.h>
#include <initializer_list>

namespace halden::test
{
void internWindowManagerAtoms()
{
    // Kept for the life of the process: it holds the connection open and makes later calls return
    // at once.
    static void* display = nullptr;

    if (display != nullptr || std::getenv ("DISPLAY") == nullptr)
        return;

    auto* x11 = ::dlopen ("libX11.so.6", RTLD_NOW | RTLD_LOCAL);

    if (x11 == nullptr)
        return;

    using OpenDisplay = void* (*) (const char*);
    using InternAtom = unsigned long (*) (void*, const char*, int);
    using Sync = int (*) (void*, int);
    auto openDisplay = reinterpret_cast<OpenDisplay> (::dlsym (x11, "XOpenDisplay"));
    auto internAtom = reinterpret_cast<InternAtom> (::dlsym (x11, "XInternAtom"));
    auto sync = reinterpret_cast<Sync> (::dlsym (x11, "XSync"));

    if (openDisplay == nullptr || internAtom == nullptr)
        return;

    display = openDisplay (nullptr);

    if (display == nullptr)
        return;

    // The last argument, 0, asks the server to create an atom that does not exist yet.
    for (auto* name : { "WM_PROTOCOLS", "WM_TAKE_FOCUS", "WM_DELETE_WINDOW", "WM_CHANGE_STATE", "WM_STATE",
                        "_NET_WM_PING", "_NET_WM_WINDOW_TYPE", "_NET_WM_WINDOW_TYPE_NORMAL",
                        "_NET_WM_STATE", "_NET_WM_STATE_HIDDEN" })
        internAtom (display, name, 0);

    if (sync != nullptr)
        sync (display, 0);
}
} // namespace halden::test
