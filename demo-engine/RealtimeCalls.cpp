/*
 * Drives a fixed pattern of host calls from a block counter, so the same block number and target
 * index give the same arguments. The record is shared with whoever fills in its targets and hooks,
 * and the counter moves on only after both hooks and the calls between them.
 */
#include "demo-engine/RealtimeCalls.h"

#include "core/module/OxHost.h"

namespace RealtimeCalls
{
namespace
{
HaldenRealtimeCallRecord record {};

// MPE dimension 1 (the module's first expression).
constexpr int expressionDimension = 1;
} // namespace

HaldenRealtimeCallRecord& Get() noexcept
{
    return record;
}

void MakeCalls (OxHost& host) noexcept
{
    const auto block = __atomic_load_n (&record.blocks, __ATOMIC_RELAXED);

    if (record.beforeCalls != nullptr)
        record.beforeCalls();

    host.ApplyLookupString (HaldenRealtimePanelSkin (block));
    const auto expression = HaldenRealtimeExpression (block);
    host.ApplyNoteExpression (expressionDimension, HaldenRealtimeExpressionChannel (block), expression, expression, false);

    // Caps the count at the array's size; a negative count simply skips the loop.
    const int numTargets = record.numTargets < HaldenRealtimeMaxTargets ? record.numTargets : HaldenRealtimeMaxTargets;

    for (int k = 0; k < numTargets; ++k)
    {
        const int id = record.targets[k];
        host.SetControlValue (id, HaldenRealtimeValue (block, k), false);
        host.SetControlSkin (id, HaldenRealtimeSkin (block, k));
        host.SetControlEnabled (id, HaldenRealtimeEnabled (block, k) != 0);
        host.SetControlVisible (id, HaldenRealtimeVisible (block, k) != 0);
        host.SetControlPosition (id, HaldenRealtimeX (block, k), HaldenRealtimeY (block, k));
    }

    if (record.afterCalls != nullptr)
        record.afterCalls();

    // Release order lets a reader that acquires the new count also see the writes made before it.
    __atomic_store_n (&record.blocks, block + 1, __ATOMIC_RELEASE);
}
} // namespace RealtimeCalls
