#pragma once

namespace halden::test
{
/** Deletes the process-wide settings store and online client whatever their
    reference counts, so the next test starts as a fresh process would (the
    next instance is a first instance again). Message thread. */
void resetProcessSingletons();
} // namespace halden::test
