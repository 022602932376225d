// The oversampled output path filtered a block at a time: the same samples
// and the same filter state as filtering every write on its own, for the
// port layouts, the suppress flag, sample indices outside the block, more
// writes than one pass holds, a factor change in the middle of the module's
// call, and the demo engine's oversampled sound.

#include "core/ChannelLevelFilter.h"
#include "core/module/ModulePorts.h"
#include "core/module/OutputStage.h"
#include "core/module/OxHost.h"
#include "core/OxCore.h"
#include "core/OxpluginAudioProcessor.h"
#include "support/DemoEngine.h"
#include "support/NeutralModule.h"
#include "support/ProcessorFactory.h"
#include "support/TempHome.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

using namespace halden::test;

namespace
{
// Port 0: stereo on channels 0 and 1; port 1: mono on channel 2; port 2: a
// stereo bus whose second channel the buffer lacks (channel 3 of 4 is its
// first); port 3: no channels; port 4 claims a channel beyond the total.
PortTable testPorts()
{
    PortTable ports;
    ports.outputChannels[0] = 2;
    ports.firstOutputChannel[0] = 0;
    ports.outputChannels[1] = 1;
    ports.firstOutputChannel[1] = 2;
    ports.outputChannels[2] = 2;
    ports.firstOutputChannel[2] = 3;
    ports.outputChannels[4] = 1;
    ports.firstOutputChannel[4] = 9;
    ports.totalOutputChannels = 5;
    return ports;
}

struct Banks
{
    ChannelLevelFilter left[PortTable::numPorts];
    ChannelLevelFilter right[PortTable::numPorts];

    void Design (double factor)
    {
        for (int p = 0; p < PortTable::numPorts; ++p)
        {
            left[p].DesignForOversampling (factor);
            right[p].DesignForOversampling (factor);
        }
    }
};

struct WriteCall
{
    int port;
    double left, right;
    std::int64_t index;
    bool suppressed;
};

/** Writes of a module running at factor over numSamples samples: each sample
    written factor times to the ports given, plus writes outside the block
    and suppressed ones when asked. */
std::vector<WriteCall> makeWrites (int numSamples, int factor, std::initializer_list<int> ports,
                                   bool strayIndices, bool suppressSome)
{
    std::vector<WriteCall> writes;
    juce::Random random (0x51a9e);

    for (int i = 0; i < numSamples; ++i)
    {
        for (int k = 0; k < factor; ++k)
        {
            for (const int port : ports)
            {
                WriteCall w;
                w.port = port;
                w.left = 5.0 * (random.nextDouble() * 2.0 - 1.0);
                w.right = 5.0 * (random.nextDouble() * 2.0 - 1.0);
                w.index = i;
                w.suppressed = suppressSome && (i / 7) % 3 == 1;

                if (strayIndices && i % 13 == 5)
                    w.index = (i % 2 == 0) ? -1 - i : numSamples + i;

                writes.push_back (w);
            }
        }
    }

    return writes;
}

template <typename Sample>
bool sameBits (const juce::AudioBuffer<Sample>& a, const juce::AudioBuffer<Sample>& b)
{
    if (a.getNumChannels() != b.getNumChannels() || a.getNumSamples() != b.getNumSamples())
        return false;

    for (int ch = 0; ch < a.getNumChannels(); ++ch)
        if (std::memcmp (a.getReadPointer (ch), b.getReadPointer (ch), sizeof (Sample) * (size_t) a.getNumSamples()) != 0)
            return false;

    return true;
}

bool sameBits (const ChannelLevelFilter& a, const ChannelLevelFilter& b)
{
    return std::memcmp (&a, &b, sizeof (ChannelLevelFilter)) == 0;
}

/** The writes through the stage (one block, opened and closed) and, for the
    reference, each filtered and written on its own; the buffers and the
    filters' state must agree to the bit. */
template <typename Sample>
void expectSameAsEveryWriteOnItsOwn (const std::vector<WriteCall>& writes, int numSamples, double factor)
{
    const auto ports = testPorts();
    Banks staged, reference;
    staged.Design (factor);
    reference.Design (factor);

    juce::AudioBuffer<Sample> stagedBuffer (4, numSamples), referenceBuffer (4, numSamples);
    stagedBuffer.clear();
    referenceBuffer.clear();

    OutputStage stage (staged.left, staged.right);
    stage.Open (ports, stagedBuffer);
    ASSERT_TRUE (stage.IsOpen());

    for (const auto& w : writes)
    {
        stage.Write (w.port, w.left, w.right, w.index, w.suppressed);

        ModulePorts::OutputFilters filters;
        filters.bankL = reference.left;
        filters.bankR = reference.right;
        filters.oversamplingInteger = (int) factor;
        filters.suppressFilteredOutput = w.suppressed;
        ModulePorts::WriteOutputSample (ports, &referenceBuffer, w.index, w.port, w.left, w.right, filters);
    }

    stage.Close();
    EXPECT_FALSE (stage.IsOpen());

    EXPECT_TRUE (sameBits (stagedBuffer, referenceBuffer));
    EXPECT_GT (stagedBuffer.getMagnitude (0, numSamples), 0.0f);
    EXPECT_EQ (stagedBuffer.hasBeenCleared(), referenceBuffer.hasBeenCleared());

    for (int p = 0; p < PortTable::numPorts; ++p)
    {
        EXPECT_TRUE (sameBits (staged.left[p], reference.left[p])) << "port " << p << " left";
        EXPECT_TRUE (sameBits (staged.right[p], reference.right[p])) << "port " << p << " right";
    }
}
} // namespace

//==============================================================================
TEST (OutputStage, KeptWritesComeOutAsEveryWriteFilteredOnItsOwn)
{
    struct Case
    {
        const char* name;
        int numSamples;
        int factor;
        std::initializer_list<int> ports;
        bool strayIndices, suppressSome, doublePrecision;
    };

    const Case cases[] =
    {
        { "stereo port, factor 2",                          64,  2, { 0 },             false, false, false },
        { "mono port, factor 4",                            64,  4, { 1 },             false, false, false },
        { "a stereo port missing its right channel",        64,  2, { 2 },             false, false, false },
        { "ports without channels or beyond the total",     32,  2, { 0, 3, 4, 8, -1 }, false, false, false },
        { "indices outside the block",                      64,  2, { 0, 1 },          true,  false, false },
        { "suppressed writes run the filters only",         64,  4, { 0, 1 },          false, true,  false },
        { "more writes than one pass holds",                512, 4, { 0, 1, 2 },       true,  true,  false },
        { "double precision",                               300, 3, { 0, 1 },          true,  true,  true },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto writes = makeWrites (c.numSamples, c.factor, c.ports, c.strayIndices, c.suppressSome);

        if (c.doublePrecision)
            expectSameAsEveryWriteOnItsOwn<double> (writes, c.numSamples, c.factor);
        else
            expectSameAsEveryWriteOnItsOwn<float> (writes, c.numSamples, c.factor);
    }
}

TEST (OutputStage, WritesOutsideAnOpenBlockAreIgnoredAndFlushWithoutABlockDoesNothing)
{
    const auto ports = testPorts();
    Banks banks;
    banks.Design (2.0);
    const auto before = banks.left[0];

    OutputStage stage (banks.left, banks.right);
    EXPECT_FALSE (stage.IsOpen());
    stage.Flush();
    stage.Close();
    EXPECT_TRUE (sameBits (banks.left[0], before));

    // A block opened again starts empty: what the last one kept was written there.
    juce::AudioBuffer<float> first (2, 8), second (2, 8);
    first.clear();
    second.clear();
    const PortTable stereo = [] { PortTable p; p.outputChannels[0] = 2; p.totalOutputChannels = 2; return p; }();
    stage.Open (stereo, first);
    stage.Write (0, 1.0, 1.0, 3, false);
    stage.Open (stereo, second);
    stage.Close();
    EXPECT_NE (first.getSample (0, 3), 0.0f);
    EXPECT_EQ (second.getMagnitude (0, 8), 0.0f);
}

//==============================================================================
namespace
{
/** Writes a known signal at every internal sample through host entry 2 and,
    halfway through the block, asks for a module factor through entry 231,
    as a module that switches its own oversampling does. */
class FactorSwitchingModule final : public NeutralModule
{
public:
    explicit FactorSwitchingModule (OxHost& h) : host (h) {}

    void Process (int numSamples, juce::MidiBuffer*, int oversampling) override
    {
        for (int i = 0; i < numSamples; ++i)
        {
            if (i == numSamples / 2 && switchTo > 0)
                host.SetModuleOversampling (switchTo);

            host.currentSample = i;

            for (int k = 0; k < juce::jmax (1, oversampling); ++k)
            {
                const double v = signal (next++);
                host.SetOutputSample (0, v, -0.5 * v);
            }
        }
    }

    static double signal (int n) { return 4.0 * std::sin (0.37 * n) + 0.5 * std::cos (1.9 * n); }

    OxHost& host;
    int switchTo = 0;
    int next = 0;
};
} // namespace

TEST (OutputStageInTheBlock, AFactorChangeInTheModulesCallFiltersEarlierWritesAsTheyWereDesigned)
{
    TempHome home;
    auto processor = makeProcessor();
    auto* core = processor->GetCore();
    ASSERT_TRUE (core->CreateHost (8));
    auto* host = core->GetHost();
    FactorSwitchingModule module (*host);
    core->module = &module;

    constexpr int numSamples = 64;
    processor->prepareToPlay (48000.0, numSamples);
    processor->SetQualityFactor (2);
    module.switchTo = 2; // quality 2 x module 2: factor 4 from the middle of the block on

    juce::AudioBuffer<float> buffer (2, numSamples);
    buffer.clear();
    juce::MidiBuffer midi;
    processor->processBlock (buffer, midi);
    core->module = nullptr;

    ASSERT_EQ (processor->GetEffectiveFactor(), 4.0);

    // The same writes filtered one at a time, the filters redesigned at the switch.
    ChannelLevelFilter left, right;
    left.DesignForOversampling (2.0);
    right.DesignForOversampling (2.0);
    juce::AudioBuffer<float> expected (2, numSamples);
    expected.clear();
    int n = 0;

    for (int i = 0; i < numSamples; ++i)
    {
        if (i == numSamples / 2)
        {
            left.DesignForOversampling (4.0);
            right.DesignForOversampling (4.0);
        }

        // The module's call was made with factor 2: two writes per sample throughout.
        for (int k = 0; k < 2; ++k)
        {
            const double v = FactorSwitchingModule::signal (n++);
            expected.setSample (0, i, (float) left.Process (0.2 * v));
            expected.setSample (1, i, (float) right.Process (0.2 * (-0.5 * v)));
        }
    }

    EXPECT_TRUE (sameBits (buffer, expected));
    EXPECT_TRUE (sameBits (processor->GetOutputFilter (0, 0), left));
    EXPECT_TRUE (sameBits (processor->GetOutputFilter (1, 0), right));
}

//==============================================================================
namespace
{
/** Plays middle C from a prepared instance's first block on at 48 kHz in
    blocks of 480 samples, both channels. With direct, each block calls the
    engine's process entry itself with the block's buffer in place (no stage
    open: host entry 2 filters and writes every sample at once), as the
    processor's block did before it filtered a block at a time. */
std::vector<float> renderOversampledNote (OxpluginAudioProcessor& processor, int blocks, bool direct)
{
    constexpr int blockSize = 480;
    processor.prepareToPlay (48000.0, blockSize);
    auto* core = processor.GetCore();
    auto* host = core->GetHost();
    std::vector<float> out;
    juce::AudioBuffer<float> buffer (2, blockSize);
    const int factor = (int) processor.GetEffectiveFactor();

    for (int b = 0; b < blocks; ++b)
    {
        juce::MidiBuffer midi;

        if (b == 0)
            midi.addEvent (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100), 0);

        buffer.clear();

        if (direct)
        {
            const juce::ScopedNoDenormals noDenormals;
            host->numInputChannels = processor.getTotalNumInputChannels();
            host->numOutputChannels = processor.getTotalNumOutputChannels();
            core->ports.totalOutputChannels = host->numOutputChannels;
            core->currentFloatBuffer = &buffer;
            core->module->Process (blockSize, &midi, factor);
            core->currentFloatBuffer = nullptr;
            host->midiOutput->clear();
        }
        else
        {
            processor.processBlock (buffer, midi);
        }

        for (int ch = 0; ch < 2; ++ch)
            out.insert (out.end(), buffer.getReadPointer (ch), buffer.getReadPointer (ch) + blockSize);
    }

    return out;
}
} // namespace

TEST (OutputStageInTheBlock, TheDemoEngineOversampledSoundsTheSameToTheBitAsFilteredAtEveryWrite)
{
    TempHome home;
    installModuleFile (home, demoModuleFile());
    auto processor = makeProcessor();
    ASSERT_NE (processor, nullptr);
    ASSERT_TRUE (processor->GetCore()->HasModule());

    for (const int factor : { 2, 4 })
    {
        SCOPED_TRACE ("factor " + std::to_string (factor));
        processor->SetQualityFactor (factor);
        ASSERT_EQ (processor->GetCore()->oversamplingInteger, factor);

        const auto everyWrite = renderOversampledNote (*processor, 20, true);
        const auto blockPass = renderOversampledNote (*processor, 20, false);

        ASSERT_EQ (everyWrite.size(), blockPass.size());
        EXPECT_EQ (std::memcmp (everyWrite.data(), blockPass.data(), everyWrite.size() * sizeof (float)), 0);

        float peak = 0.0f;

        for (const auto s : blockPass)
            peak = std::max (peak, std::abs (s));

        EXPECT_GT (peak, 0.01f) << "the note sounds";
    }
}
