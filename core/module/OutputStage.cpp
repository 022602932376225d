/*
 * Runs the low-pass over the output values kept for each port, one pass per port, and stores the
 * results in the open block. Open closes the previous block, then notes the buffer, the port table
 * and the usable ports. Flush sends each port with kept values through flushPort and filterPort,
 * which picks the paired or the single-channel loop. The filter records carry their history from
 * one pass to the next. Close flushes before it lets go of the buffer, so the buffer and table
 * given to Open must stay alive until then.
 */
#include "core/module/OutputStage.h"

#if defined (__SSE2__) || defined (_M_X64)
 #include <emmintrin.h>
 #define HALDEN_OUTPUT_STAGE_SSE2 1
#endif

namespace
{
#if HALDEN_OUTPUT_STAGE_SSE2
// The left and the right record of a stereo port run in the two lanes of one
// register: the same multiplies, additions and subtractions in the same order
// as ChannelLevelFilter::Process, each lane rounded as the scalar step is, so
// the results are the same to the bit. The feedback path stays one multiply
// and one subtraction per sample for both records together.
inline __m128d lanes (double left, double right) noexcept { return _mm_set_pd (right, left); }

inline void store (float* outL, float* outR, int at, __m128d y) noexcept
{
    // Both lanes are narrowed at once into the two low floats; the shuffle below brings the right
    // one down to where it can be extracted.
    const __m128 f = _mm_cvtpd_ps (y);

    if (outL != nullptr)
        outL[at] = _mm_cvtss_f32 (f);

    if (outR != nullptr)
        outR[at] = _mm_cvtss_f32 (_mm_shuffle_ps (f, f, 1));
}

inline void store (double* outL, double* outR, int at, __m128d y) noexcept
{
    if (outL != nullptr)
        _mm_storel_pd (outL + at, y);

    if (outR != nullptr)
        _mm_storeh_pd (outR + at, y);
}

// values holds left and right in turn, and index[i] is the sample position of pair i. When several
// pairs share a position, each store overwrites the one before, so the last filtered value stays.
template <typename Sample>
void filterLanes (ChannelLevelFilter& left, ChannelLevelFilter& right,
                  const double* values, const int* index, int count,
                  Sample* outL, Sample* outR) noexcept
{
    // Applied twice per value: a module value of 10 becomes 2 at the block's level and 0.4 inside
    // the filter. If the filter passes it unchanged, outScale brings 0.4 back to 2 for the buffer.
    const __m128d inScale = _mm_set1_pd (0.2);
    const __m128d outScale = _mm_set1_pd (5.0);
    const __m128d b0 = lanes (left.b0, right.b0);
    const __m128d b1 = lanes (left.b1, right.b1);
    const __m128d b2 = lanes (left.b2, right.b2);
    const __m128d a1 = lanes (left.a1, right.a1);
    const __m128d a2 = lanes (left.a2, right.a2);
    __m128d x1 = lanes (left.x1, right.x1);
    __m128d x2 = lanes (left.x2, right.x2);
    __m128d y1 = lanes (left.y1, right.y1);
    __m128d y2 = lanes (left.y2, right.y2);

    // The aligned load requires values to start on a 16-byte boundary.
    for (int i = 0; i < count; ++i)
    {
        // The write's own scaling, then the filter step's.
        const __m128d xs = _mm_mul_pd (inScale, _mm_mul_pd (inScale, _mm_load_pd (values + 2 * i)));
        // Sums the terms that do not need the newest output, leaving a1 * y1 for the next step.
        // Regrouping the terms would change the rounding and break the exact match with the scalar
        // filter.
        const __m128d rest = _mm_sub_pd (_mm_add_pd (_mm_add_pd (_mm_mul_pd (b0, xs), _mm_mul_pd (b1, x1)),
                                                     _mm_mul_pd (b2, x2)),
                                         _mm_mul_pd (a2, y2));
        const __m128d y = _mm_sub_pd (rest, _mm_mul_pd (a1, y1));
        // The older slot is filled before the newer one is overwritten; the other order would lose
        // a sample of history.
        x2 = x1;
        x1 = xs;
        y2 = y1;
        y1 = y;

        const int at = index[i];

        // A negative index still advances the filter state but writes nothing.
        if (at >= 0)
            store (outL, outR, at, _mm_mul_pd (outScale, y));
    }

    // The low lane goes back to the left record and the high lane to the right, so the next pass
    // continues from this history.
    left.x1 = _mm_cvtsd_f64 (x1);
    right.x1 = _mm_cvtsd_f64 (_mm_unpackhi_pd (x1, x1));
    left.x2 = _mm_cvtsd_f64 (x2);
    right.x2 = _mm_cvtsd_f64 (_mm_unpackhi_pd (x2, x2));
    left.y1 = _mm_cvtsd_f64 (y1);
    right.y1 = _mm_cvtsd_f64 (_mm_unpackhi_pd (y1, y1));
    left.y2 = _mm_cvtsd_f64 (y2);
    right.y2 = _mm_cvtsd_f64 (_mm_unpackhi_pd (y2, y2));
}
#endif

// Two independent recursions in one loop: the processor overlaps them.
template <typename Sample>
[[maybe_unused]] void filterScalar (ChannelLevelFilter& left, ChannelLevelFilter& right,
                   const double* values, const int* index, int count,
                   Sample* outL, Sample* outR) noexcept;

template <typename Sample>
void filterScalar (ChannelLevelFilter& left, ChannelLevelFilter& right,
                   const double* values, const int* index, int count,
                   Sample* outL, Sample* outR) noexcept
{
    auto filterL = left;
    auto filterR = right;

    for (int i = 0; i < count; ++i)
    {
        // Process does its own scaling in and out, so just the write's 0.2 is applied here.
        const double yl = filterL.Process (0.2 * values[2 * i]);
        const double yr = filterR.Process (0.2 * values[2 * i + 1]);
        const int at = index[i];

        if (at >= 0)
        {
            if (outL != nullptr)
                outL[at] = (Sample) yl;

            if (outR != nullptr)
                outR[at] = (Sample) yr;
        }
    }

    left = filterL;
    right = filterR;
}
} // namespace

// The banks are held as plain pointers and must stay valid while passes run; the pending store is
// owned and allocated once, here.
OutputStage::OutputStage (ChannelLevelFilter* filtersL, ChannelLevelFilter* filtersR)
    : bankL (filtersL),
      bankR (filtersR),
      pending (std::make_unique<Pending[]> ((size_t) PortTable::numPorts))
{
}

OutputStage::~OutputStage() = default;

void OutputStage::Open (const PortTable& table, juce::AudioBuffer<float>& buffer) noexcept
{
    // Values still pending belong to the previous buffer, so they are flushed before the pointer
    // changes.
    Close();
    floats = &buffer;
    openBlock (table, buffer.getNumSamples());
}

void OutputStage::Open (const PortTable& table, juce::AudioBuffer<double>& buffer) noexcept
{
    Close();
    doubles = &buffer;
    openBlock (table, buffer.getNumSamples());
}

void OutputStage::openBlock (const PortTable& table, int blockSamples) noexcept
{
    ports = &table;
    numSamples = blockSamples;

    for (int port = 0; port < PortTable::numPorts; ++port)
        usable[port] = ModulePorts::IsUsablePort (table, false, port);

    open = true;
}

void OutputStage::Close() noexcept
{
    // Must come first: the pass still needs the buffer and the table that are cleared below.
    Flush();
    open = false;
    floats = nullptr;
    doubles = nullptr;
    ports = nullptr;
    numSamples = 0;
}

void OutputStage::Flush() noexcept
{
    // filterPort reads the table through ports, which is null once a block is closed.
    if (! IsOpen())
        return;

    for (int port = 0; port < PortTable::numPorts; ++port)
        if (pending[(size_t) port].count > 0)
            flushPort (port);
}

template <typename Sample>
void OutputStage::filterPair (ChannelLevelFilter& left, ChannelLevelFilter& right, const Pending& kept,
                              int count, Sample* outL, Sample* outR) noexcept
{
#if HALDEN_OUTPUT_STAGE_SSE2
    filterLanes (left, right, kept.values, kept.index, count, outL, outR);
#else
    filterScalar (left, right, kept.values, kept.index, count, outL, outR);
#endif
}

void OutputStage::flushPort (int port) noexcept
{
    // Close clears both pointers and each Open sets one, so at most one is non-null here.
    if (floats != nullptr)
        filterPort (port, *floats);
    else if (doubles != nullptr)
        filterPort (port, *doubles);

    // Emptied after the pass so that the same values are not filtered a second time by the next
    // flush.
    pending[(size_t) port].count = 0;
}

template <typename Sample>
void OutputStage::filterPort (int port, juce::AudioBuffer<Sample>& buffer) noexcept
{
    auto& kept = pending[(size_t) port];
    const int count = kept.count;
    const int first = ports->firstOutputChannel[port];
    const bool hasRight = ports->outputChannels[port] >= 2;
    const int numChannels = buffer.getNumChannels();

    // A usable port's write marks the block as holding data.
    auto* const* channels = buffer.getArrayOfWritePointers();
    // A channel the buffer lacks gives a null pointer, and the filters run without storing it.
    // With first = 2 and three channels in the buffer, a stereo port writes its left side to
    // channel 2 and drops the right.
    Sample* const outL = first < numChannels ? channels[first] : nullptr;
    Sample* const outR = hasRight && first + 1 < numChannels ? channels[first + 1] : nullptr;

    // The records are worked on in registers or local copies (the buffer's
    // samples cannot then alias their state) and stored back after the pass.
    if (hasRight)
    {
        filterPair (bankL[port], bankR[port], kept, count, outL, outR);
        return;
    }

    // A mono port uses the left value of each pair; the right value is ignored and the record in
    // bankR stays as it was.
    auto filterL = bankL[port];

    for (int i = 0; i < count; ++i)
    {
        const double yl = filterL.Process (0.2 * kept.values[2 * i]);
        const int at = kept.index[i];

        if (at >= 0 && outL != nullptr)
            outL[at] = (Sample) yl;
    }

    bankL[port] = filterL;
}
