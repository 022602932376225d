#pragma once

#include "demo-engine/EngineCallRecord.h"

/** The engine's side of the test-only call record (EngineCallRecord.h).
    Every function is lock-free and safe from any thread, the audio thread
    included. */
namespace EngineCalls
{
/** The library image's one record. */
HaldenDemoEngineCallRecord& Get() noexcept;

/** Appends a call code to the call order, unless it repeats the code recorded
    last (so a run of process calls shows once) or the order is full. */
void RecordCall (int code) noexcept;

void Increment (int& field) noexcept;
void Add (long long& field, long long amount) noexcept;
void Store (int& field, int value) noexcept;

/** Copies a text into a fixed field, cut to fit (message thread only). */
void StoreText (char* field, int size, const char* text) noexcept;
void Store (double& field, double value) noexcept;
} // namespace EngineCalls
