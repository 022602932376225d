#pragma once

/* TEST ONLY: the demo engine's realtime-calls variant ("realtime-calls.module").

   After rendering each block, that engine's process call makes the host
   calls a module makes on its audio thread: entry 5 (the panel's skin by
   name) and entry 10 (one MPE expression value) once, and for every target
   control entries 19 (value), 25 (skin by name), 26 (enabled), 27 (visible)
   and 28 (position). What block number b sends to target k follows from the
   functions below, so a test knows what the panel shows after the last block.

   The library exports "HaldenRealtimeCalls", which returns the library
   image's one record. A test fills in the targets and the hooks before the
   first block and reads "blocks" after the last. Plain C, as the call record
   (EngineCallRecord.h). */

#ifdef __cplusplus
extern "C" {
#endif

enum { HaldenRealtimeMaxTargets = 32 };

struct HaldenRealtimeCallRecord
{
    int numTargets;                         /* control ids in targets; the rest is ignored */
    int targets[HaldenRealtimeMaxTargets];
    void (*beforeCalls) (void);             /* on the audio thread, right before a block's host calls (may be null) */
    void (*afterCalls) (void);              /* right after them (may be null) */
    long long blocks;                       /* blocks that made the calls; the next block's number */
};

typedef struct HaldenRealtimeCallRecord* (*HaldenRealtimeCallsFunction) (void);

/* What block b sends. */
static inline const char* HaldenRealtimePanelSkin (long long b)         { return (b & 1) != 0 ? "background-light" : "background"; }
static inline int HaldenRealtimeExpressionChannel (long long b)         { return (int) (b % 16); }
static inline double HaldenRealtimeExpression (long long b)             { return (double) (b % 5) / 4.0; }
static inline double HaldenRealtimeValue (long long b, int k)           { return (double) ((b + k) % 10); }
static inline const char* HaldenRealtimeSkin (long long b, int k)       { return ((b + k) & 1) != 0 ? "realtime-\xc3\xa9t\xc3\xa9" : "realtime-winter"; }
static inline int HaldenRealtimeEnabled (long long b, int k)            { return (b + k) % 3 != 0; }
static inline int HaldenRealtimeVisible (long long b, int k)            { return (b + k) % 4 != 0; }
static inline int HaldenRealtimeX (long long b, int k)                  { return (int) ((b * 7 + k) % 300); }
static inline int HaldenRealtimeY (long long b, int k)                  { return (int) ((b + 3 * k) % 200); }

#ifdef __cplusplus
}
#endif
