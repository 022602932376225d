#include "core/module/OutputStage.h"

#if defined (__SSE2__) || defined (_M_X64)
 #include <emmintrin.h>
 #define HALDEN_OUTPUT_STAGE_SSE2 1
#endif

namespace
{
// The left and the right record of a stereo port run in the two lanes of one
// register: the same multiplies, additions and subtractions in the same order
// as ChannelLevelFilter::Process (after the write's own scaling by 0.2), each
// lane rounded as the scalar step is, so the results are the same to the bit.
// The feedback path stays one multiply and one subtraction per sample for
// both records together.
enum Lane { laneB0, laneB1, laneB2, laneA1, laneA2, laneX1, laneX2, laneY1, laneY2 };

void loadLanes (double* lanes, const ChannelLevelFilter& left, const ChannelLevelFilter& right) noexcept
{
    const double values[2][9] = {
        { left.b0, left.b1, left.b2, left.a1, left.a2, left.x1, left.x2, left.y1, left.y2 },
        { right.b0, right.b1, right.b2, right.a1, right.a2, right.x1, right.x2, right.y1, right.y2 }
    };

    for (int i = 0; i < 9; ++i)
    {
        lanes[2 * i] = values[0][i];
        lanes[2 * i + 1] = values[1][i];
    }
}

void storeLanes (const double* lanes, ChannelLevelFilter& left, ChannelLevelFilter& right) noexcept
{
    left.x1 = lanes[2 * laneX1];
    right.x1 = lanes[2 * laneX1 + 1];
    left.x2 = lanes[2 * laneX2];
    right.x2 = lanes[2 * laneX2 + 1];
    left.y1 = lanes[2 * laneY1];
    right.y1 = lanes[2 * laneY1 + 1];
    left.y2 = lanes[2 * laneY2];
    right.y2 = lanes[2 * laneY2 + 1];
}

#if HALDEN_OUTPUT_STAGE_SSE2
inline void store (float* outL, float* outR, int at, __m128d y) noexcept
{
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

// Kept writes [from, to) through both records held in lanes.
template <typename Sample>
void filterLanes (double* lanes, const double* values, const int* index, int from, int to,
                  Sample* outL, Sample* outR) noexcept
{
    const __m128d inScale = _mm_set1_pd (0.2);
    const __m128d outScale = _mm_set1_pd (5.0);
    const __m128d b0 = _mm_load_pd (lanes + 2 * laneB0);
    const __m128d b1 = _mm_load_pd (lanes + 2 * laneB1);
    const __m128d b2 = _mm_load_pd (lanes + 2 * laneB2);
    const __m128d a1 = _mm_load_pd (lanes + 2 * laneA1);
    const __m128d a2 = _mm_load_pd (lanes + 2 * laneA2);
    __m128d x1 = _mm_load_pd (lanes + 2 * laneX1);
    __m128d x2 = _mm_load_pd (lanes + 2 * laneX2);
    __m128d y1 = _mm_load_pd (lanes + 2 * laneY1);
    __m128d y2 = _mm_load_pd (lanes + 2 * laneY2);

    for (int i = from; i < to; ++i)
    {
        // The write's own scaling, then the filter step's.
        const __m128d xs = _mm_mul_pd (inScale, _mm_mul_pd (inScale, _mm_load_pd (values + 2 * i)));
        const __m128d rest = _mm_sub_pd (_mm_add_pd (_mm_add_pd (_mm_mul_pd (b0, xs), _mm_mul_pd (b1, x1)),
                                                     _mm_mul_pd (b2, x2)),
                                         _mm_mul_pd (a2, y2));
        const __m128d y = _mm_sub_pd (rest, _mm_mul_pd (a1, y1));
        x2 = x1;
        x1 = xs;
        y2 = y1;
        y1 = y;

        const int at = index[i];

        if (at >= 0)
            store (outL, outR, at, _mm_mul_pd (outScale, y));
    }

    _mm_store_pd (lanes + 2 * laneX1, x1);
    _mm_store_pd (lanes + 2 * laneX2, x2);
    _mm_store_pd (lanes + 2 * laneY1, y1);
    _mm_store_pd (lanes + 2 * laneY2, y2);
}
#else
template <typename Sample>
void filterLanes (double* lanes, const double* values, const int* index, int from, int to,
                  Sample* outL, Sample* outR) noexcept
{
    ChannelLevelFilter filters[2];

    for (int side = 0; side < 2; ++side)
    {
        auto& f = filters[side];
        f.b0 = lanes[2 * laneB0 + side];
        f.b1 = lanes[2 * laneB1 + side];
        f.b2 = lanes[2 * laneB2 + side];
        f.a1 = lanes[2 * laneA1 + side];
        f.a2 = lanes[2 * laneA2 + side];
        f.x1 = lanes[2 * laneX1 + side];
        f.x2 = lanes[2 * laneX2 + side];
        f.y1 = lanes[2 * laneY1 + side];
        f.y2 = lanes[2 * laneY2 + side];
    }

    for (int i = from; i < to; ++i)
    {
        const double yl = filters[0].Process (0.2 * values[2 * i]);
        const double yr = filters[1].Process (0.2 * values[2 * i + 1]);
        const int at = index[i];

        if (at >= 0)
        {
            if (outL != nullptr)
                outL[at] = (Sample) yl;

            if (outR != nullptr)
                outR[at] = (Sample) yr;
        }
    }

    for (int side = 0; side < 2; ++side)
    {
        lanes[2 * laneX1 + side] = filters[side].x1;
        lanes[2 * laneX2 + side] = filters[side].x2;
        lanes[2 * laneY1 + side] = filters[side].y1;
        lanes[2 * laneY2 + side] = filters[side].y2;
    }
}
#endif
} // namespace

OutputStage::OutputStage (ChannelLevelFilter* filtersL, ChannelLevelFilter* filtersR)
    : bankL (filtersL),
      bankR (filtersR),
      pending (std::make_unique<Pending[]> ((size_t) PortTable::numPorts))
{
}

OutputStage::~OutputStage() = default;

void OutputStage::Open (const PortTable& table, juce::AudioBuffer<float>& buffer) noexcept
{
    Close();
    floats = &buffer;
    openBlock (table, buffer);
}

void OutputStage::Open (const PortTable& table, juce::AudioBuffer<double>& buffer) noexcept
{
    Close();
    doubles = &buffer;
    openBlock (table, buffer);
}

template <typename Sample>
void OutputStage::openBlock (const PortTable& table, juce::AudioBuffer<Sample>& buffer) noexcept
{
    ports = &table;
    numSamples = buffer.getNumSamples();
    auto* const* channels = buffer.getArrayOfWritePointers();
    const int numChannels = buffer.getNumChannels();

    for (int port = 0; port < PortTable::numPorts; ++port)
    {
        const int first = table.firstOutputChannel[port];
        const bool hasRight = table.outputChannels[port] >= 2;
        layout[port] = ! ModulePorts::IsUsablePort (table, false, port) ? unusable : hasRight ? stereo : mono;
        outL[port] = first >= 0 && first < numChannels ? channels[first] : nullptr;
        outR[port] = hasRight && first >= 0 && first + 1 < numChannels ? channels[first + 1] : nullptr;
        pending[(size_t) port].lanesLoaded = false;
    }

    open = true;
}

void OutputStage::Close() noexcept
{
    Flush();
    open = false;
    floats = nullptr;
    doubles = nullptr;
    ports = nullptr;
    numSamples = 0;
}

void OutputStage::Flush() noexcept
{
    if (! IsOpen())
        return;

    for (int port = 0; port < PortTable::numPorts; ++port)
        if (pending[(size_t) port].count > 0)
            flushPort (port);
}

void OutputStage::flushPort (int port) noexcept
{
    if (floats != nullptr)
        filterKept<float> (port);
    else if (doubles != nullptr)
        filterKept<double> (port);

    auto& kept = pending[(size_t) port];
    kept.count = 0;
    kept.filtered = 0;
}

void OutputStage::filterStep (int port) noexcept
{
    auto& kept = pending[(size_t) port];

    if (! kept.lanesLoaded)
    {
        loadLanes (kept.lanes, bankL[port], bankR[port]);
        kept.lanesLoaded = true;
    }

    if (floats != nullptr)
        filterLanes (kept.lanes, kept.values, kept.index, kept.filtered, kept.count,
                     static_cast<float*> (outL[port]), static_cast<float*> (outR[port]));
    else
        filterLanes (kept.lanes, kept.values, kept.index, kept.filtered, kept.count,
                     static_cast<double*> (outL[port]), static_cast<double*> (outR[port]));

    kept.filtered = kept.count;
}

template <typename Sample>
void OutputStage::filterKept (int port) noexcept
{
    auto& kept = pending[(size_t) port];
    auto* const left = static_cast<Sample*> (outL[port]);
    auto* const right = static_cast<Sample*> (outR[port]);

    if (layout[port] == stereo)
    {
        // The rest of the kept writes, then the records' state goes back:
        // the filters may change once the writes are through them.
        if (! kept.lanesLoaded)
            loadLanes (kept.lanes, bankL[port], bankR[port]);

        filterLanes (kept.lanes, kept.values, kept.index, kept.filtered, kept.count, left, right);
        storeLanes (kept.lanes, bankL[port], bankR[port]);
        kept.lanesLoaded = false;
        return;
    }

    // A mono port runs its left record only. The record is worked on in a
    // local copy (the buffer's samples cannot then alias its state) and
    // stored back after the pass.
    auto filter = bankL[port];

    for (int i = 0; i < kept.count; ++i)
    {
        const double y = filter.Process (0.2 * kept.values[2 * i]);
        const int at = kept.index[i];

        if (at >= 0 && left != nullptr)
            left[at] = (Sample) y;
    }

    bankL[port] = filter;
}
