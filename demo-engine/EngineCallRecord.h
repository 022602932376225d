#pragma once

/* TEST ONLY: what the framework called on the demo engine.

   The engine library exports "HaldenDemoEngineCalls", which returns a pointer
   to the one record of the loaded library image (every module object made by
   that image writes into it). Tests find the export with dlsym on the image
   the framework loaded and assert on the real calls that crossed the module
   boundary. The framework itself never looks it up.

   Plain C so that a test needs nothing of the engine. The engine writes the
   fields with atomic operations (the process call runs on the audio thread);
   read them with __atomic_load_n, or after the calls have returned. */

#ifdef __cplusplus
extern "C" {
#endif

/* Codes in callOrder: module entries by their position in the module object's
   table, the library exports by the codes below. */
enum
{
    HaldenDemoEngineCall_GetModule = 100,
    HaldenDemoEngineCall_FreeModule = 101,
    HaldenDemoEngineCall_GetAPIVersion = 102
};

enum { HaldenDemoEngineCallOrderSize = 32 };

struct HaldenDemoEngineCallRecord
{
    int getModuleCount;
    int freeModuleCount;
    int initialiseCount;         /* entry 1 */
    int shutDownCount;           /* entry 2 */
    int messageCount;            /* entry 3 */
    int lastMessageCode;         /* entry 3, 0 before the first */
    int saveStateCount;          /* entry 5 */
    int restoreStateCount;       /* entry 6, accepted or not */
    int restoreRejectedCount;    /* entry 6 with bytes that were ignored */
    int undoCount;               /* entry 9 */
    long long processCount;      /* entry 11 */
    long long processedSamples;  /* entry 11: device samples, summed */
    int lastOversampling;        /* entry 11's argument, 0 before the first */
    int setSampleRateCount;      /* entry 15 */
    double lastSampleRate;       /* entry 15's argument, 0 before the first */
    int timerTicks;              /* entry 18 with the engine's timer id */
    int featureLevel;            /* entry 19's argument, 0 before the first */
    int activeVoices;            /* voices sounding at the end of the last block */
    char lastThemeName[32];      /* message 47's theme name, cut to 31 bytes */
    int callOrderCount;          /* how many calls were recorded in callOrder */
    int callOrder[HaldenDemoEngineCallOrderSize]; /* the first calls, in order */
    int undoStepsRecorded;       /* host entry 9 calls the engine made */
    double lastUndoValue;        /* entry 9's value argument, 0 before the first */
    int storeReloadCount;        /* message 49: the key/value store was reloaded */
    int storedStarts;            /* "DemoEngine.starts" as last written or read */

    /* What the last process call (entry 11) read from the host object's
       transport fields, and the SSE control register (MXCSR) it ran with
       (0 where there is none). */
    double seenTempo;
    int seenTimeSigNumerator;
    int seenTimeSigDenominator;
    double seenTimeInSeconds;
    double seenPpqPosition;
    int seenPlaying;
    int seenFloatControl;

    int panicsApplied;           /* panic requests the process call carried out */

    /* The Init button's question (host entry 232) and the answers to module
       questions (message 48: 1.0 yes, 0.0 no, with the question's tag). */
    int questionsAsked;          /* host entry 232 calls the engine made */
    int answersReceived;         /* message 48 */
    double lastAnswerValue;      /* message 48's value, 0 before the first */
    char lastAnswerTag[32];      /* message 48's tag, cut to 31 bytes; empty without one */
    int patchResets;             /* answers that reset the sound to its initial values */
};

/* The exported function's type, for dlsym. */
typedef struct HaldenDemoEngineCallRecord* (*HaldenDemoEngineCallsFunction) (void);

#ifdef __cplusplus
}
#endif
