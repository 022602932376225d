/*
 * Keeps one call record per library image and updates it with atomic operations, apart from
 * StoreText, which writes plain bytes. The counters use relaxed ordering, so a reader can't infer
 * the order of two fields from their values.
 */
#include "demo-engine/EngineCalls.h"

namespace EngineCalls
{
namespace
{
HaldenDemoEngineCallRecord record {};
int lastRecordedCode = 0;
} // namespace

HaldenDemoEngineCallRecord& Get() noexcept
{
    return record;
}

void RecordCall (int code) noexcept
{
    // Only direct repeats are dropped: 11, 11, 2, 11 is kept as 11, 2, 11.
    if (__atomic_exchange_n (&lastRecordedCode, code, __ATOMIC_RELAXED) == code)
        return;

    int count = __atomic_load_n (&record.callOrderCount, __ATOMIC_RELAXED);

    do
    {
        if (count >= HaldenDemoEngineCallOrderSize)
            return;
    }
    // A failed exchange reloads count, so the bound is checked again before the retry. Success
    // reserves the slot for this thread alone.
    while (! __atomic_compare_exchange_n (&record.callOrderCount, &count, count + 1, true,
                                          __ATOMIC_RELAXED, __ATOMIC_RELAXED));

    __atomic_store_n (&record.callOrder[count], code, __ATOMIC_RELEASE);
}

void Increment (int& field) noexcept
{
    __atomic_fetch_add (&field, 1, __ATOMIC_RELAXED);
}

void Add (long long& field, long long amount) noexcept
{
    __atomic_fetch_add (&field, amount, __ATOMIC_RELAXED);
}

void Store (int& field, int value) noexcept
{
    __atomic_store_n (&field, value, __ATOMIC_RELAXED);
}

void Store (double& field, double value) noexcept
{
    __atomic_store (&field, &value, __ATOMIC_RELAXED);
}
} // namespace EngineCalls

namespace EngineCalls
{
void StoreText (char* field, int size, const char* text) noexcept
{
    int i = 0;

    for (; text != nullptr && text[i] != 0 && i < size - 1; ++i)
        field[i] = text[i];

    // The terminator is always written, so size must be at least 1; a null text leaves an empty
    // string.
    field[i] = 0;
}
} // namespace EngineCalls
