#pragma once

#include "core/OxHost.h"

#include <utility>

/** Calls a host entry through the host object's table of operations.

    OxHost is declared final, so a plain call such as host->StartTimer (...)
    may be compiled as a direct call to the framework's own function: a symbol
    that the separately loaded engine cannot link against. A call through a
    pointer to member always goes through the object's table, by the entry's
    position, which is what the module contract fixes. (The engine links with
    --no-undefined, so a call that ever resolved to a symbol would fail the
    build rather than the load.) Any thread the entry allows. */
template <typename Entry, typename... Args>
inline decltype (auto) CallHost (OxHost* host, Entry entry, Args&&... args)
{
    return (host->*entry) (std::forward<Args> (args)...);
}
