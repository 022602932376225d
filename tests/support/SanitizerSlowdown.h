#pragma once

namespace halden::test
{
/** Roughly how many times slower the code of this build runs than that of
    an ordinary build: ThreadSanitizer instruments every memory access,
    AddressSanitizer every load and store and every allocation. For
    the time windows and waits of tests that depend on how much real work
    fits into them; never to lengthen a sleep. */
#if defined(__SANITIZE_THREAD__)
constexpr int sanitizerSlowdown = 10;
#elif defined(__SANITIZE_ADDRESS__)
constexpr int sanitizerSlowdown = 3;
#else
constexpr int sanitizerSlowdown = 1;
#endif
} // namespace halden::test
