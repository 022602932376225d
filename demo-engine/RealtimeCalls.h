#pragma once

#include "demo-engine/RealtimeCallRecord.h"

class OxHost;

/** TEST ONLY: the host calls of the realtime-calls variant (RealtimeCallRecord.h). */
namespace RealtimeCalls
{
/** The library image's one record. */
HaldenRealtimeCallRecord& Get() noexcept;

/** Audio thread, at the end of a process call: makes one block's host calls.
    Allocates nothing and takes no lock of its own. */
void MakeCalls (OxHost& host) noexcept;
} // namespace RealtimeCalls
