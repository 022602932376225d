#include "PanelBenchmarks.h"

#include "BenchContext.h"
#include "StandInAudioThread.h"
#include "core/container/OxContainer.h"
#include "core/module/OxHost.h"
#include "core/OxCore.h"
#include "demo-engine/PanelLayout.h"
#include "editor/GuiManager.h"
#include "skin/StateImageSet.h"
#include "widgets/OxComponent.h"
#include "widgets/ThreadSafeBrenmarkComponentManager.h"

#include <benchmark/benchmark.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <cmath>
#include <functional>
#include <vector>

namespace PanelBenchmarks
{
namespace
{
// Every control moves between two values each iteration, a third and two
// thirds of the way along its travel (the waveform switch: its second and
// third position), so every iteration moves every control.
constexpr std::array<double, 2> proportions { 1.0 / 3.0, 2.0 / 3.0 };

// In the update benchmark the values of the blocks before the last one of a
// drain period come this much (of the travel) short of the last one.
constexpr double blockProportionStep = 0.002;

//==============================================================================
/** The panel of the context's panel processor, the image it is painted into
    and the display scale it is painted at (the display scale source answers
    it while the panel lives). Message thread. */
class Panel
{
public:
    Panel (BenchContext& context, int displayScale)
        : scale ((float) displayScale)
    {
        StateImageSet::SetDisplayScaleSource ([displayScale] { return (double) displayScale; });

        auto* core = context.GetPanelProcessor().GetCore();
        container = core != nullptr ? core->GetContainer() : nullptr;
        host = core != nullptr ? core->GetHost() : nullptr;
        auto* gui = core != nullptr ? core->GetGuiManager() : nullptr;
        queue = gui != nullptr ? &gui->GetUpdateQueue() : nullptr;

        if (container == nullptr || host == nullptr || queue == nullptr)
        {
            problem = "the panel processor has no container, host object or update queue";
            return;
        }

        if (container->getWidth() != PanelLayout::width || container->getHeight() != PanelLayout::height)
        {
            problem = "the panel is not at its design size (" + juce::String (container->getWidth()) + " x "
                      + juce::String (container->getHeight()) + ")";
            return;
        }

        container->ForEachControl ([this] (OxComponent& control)
        {
            auto* component = control.GetComponent();

            // The value controls (knobs, slider, switch): the ones a value set moves.
            bool isValueControl = false;

            for (int i = 0; i < PanelLayout::numValueControls; ++i)
                isValueControl = isValueControl || control.GetName() == PanelLayout::controls[i].name;

            if (isValueControl && component != nullptr && component != container && component->isVisible())
            {
                controls.push_back (&control);
                dirtyRegion.add (container->getLocalArea (component, component->getLocalBounds()));
            }
        });

        if ((int) controls.size() != PanelLayout::numValueControls)
        {
            problem = "the panel shows " + juce::String ((int) controls.size()) + " value controls, not "
                      + juce::String (PanelLayout::numValueControls);
            return;
        }

        for (size_t set = 0; set < proportions.size(); ++set)
            for (auto* control : controls)
                values[set].push_back (control->ProportionToValue (proportions[set]));

        for (size_t i = 0; i < controls.size(); ++i)
        {
            if (values[0][i] == values[1][i])
            {
                problem = "control " + controls[i]->GetName() + " shows one value for both value sets";
                return;
            }
        }

        image = juce::Image (juce::Image::ARGB, (int) std::ceil (container->getWidth() * scale),
                             (int) std::ceil (container->getHeight() * scale), true);
    }

    ~Panel()
    {
        // Nothing of this run is left for the instance's own timer.
        if (queue != nullptr)
            queue->timerCallback();

        StateImageSet::SetDisplayScaleSource ({});
    }

    /** Empty when the panel is as the benchmarks expect; the reason otherwise. */
    const juce::String& GetProblem() const noexcept { return problem; }

    /** Paints the region (panel coordinates) of the panel as a window's
        repaint does: the region's physical pixels cleared, then a software
        context clipped to them and scaled by the display scale, handed to the
        panel's paintEntireComponent. */
    void Paint (const juce::RectangleList<int>& region)
    {
        juce::RectangleList<int> physical;

        for (const auto& r : region)
            physical.add (r.toFloat().transformedBy (juce::AffineTransform::scale (scale)).getSmallestIntegerContainer());

        physical.clipTo (image.getBounds());

        for (const auto& r : physical)
            image.clear (r);

        auto context = container->getLookAndFeel().createGraphicsContext (image, {}, physical);
        context->addTransform (juce::AffineTransform::scale (scale));
        juce::Graphics g (*context);
        container->paintEntireComponent (g, true);
    }

    void PaintWhole() { Paint (juce::RectangleList<int> (container->getLocalBounds())); }

    /** Message thread: shows one of the two value sets on every control, as
        a value the module set does (the controls repaint themselves). */
    void ShowValues (size_t set)
    {
        for (size_t i = 0; i < controls.size(); ++i)
            controls[i]->SetValueFromModule (values[set][i]);
    }

    /** Message thread: every control shows the value set's values. */
    bool ShowsValues (size_t set) const
    {
        for (size_t i = 0; i < controls.size(); ++i)
            if (std::abs (controls[i]->GetValue() - values[set][i]) > 1e-9 * juce::jmax (1.0, std::abs (values[set][i])))
                return false;

        return true;
    }

    /** True when the painted image shows an opaque panel at every control's centre. */
    bool LooksPainted() const
    {
        for (const auto& r : dirtyRegion)
            if (image.getPixelAt ((int) (r.getCentreX() * scale), (int) (r.getCentreY() * scale)).getAlpha() != 255)
                return false;

        return true;
    }

    const float scale;
    OxContainer* container = nullptr;
    OxHost* host = nullptr;
    ThreadSafeBrenmarkComponentManager* queue = nullptr;
    std::vector<OxComponent*> controls;
    std::array<std::vector<double>, proportions.size()> values;

    /** The union of the controls' bounds: what a change of every control repaints. */
    juce::RectangleList<int> dirtyRegion;

private:
    juce::Image image;
    juce::String problem;
};

bool usable (benchmark::State& state, const Panel& panel)
{
    if (panel.GetProblem().isEmpty())
        return true;

    state.SkipWithError (panel.GetProblem().toRawUTF8());
    return false;
}

void checkPainted (benchmark::State& state, const Panel& panel)
{
    if (! state.error_occurred() && ! panel.LooksPainted())
        state.SkipWithError ("the painted panel is not opaque where its controls are");
}

//==============================================================================
// The whole panel at a display scale, cold (every control moved) or warm.
void paint (benchmark::State& state, BenchContext& context)
{
    const bool cold = state.range (1) != 0;
    Panel panel (context, (int) state.range (0));

    if (! usable (state, panel))
        return;

    size_t set = 0;
    panel.ShowValues (set);
    panel.PaintWhole();

    for (auto _ : state)
    {
        if (cold)
        {
            state.PauseTiming();
            set = 1 - set;
            panel.ShowValues (set);
            state.ResumeTiming();
        }

        panel.PaintWhole();
    }

    checkPainted (state, panel);
}

// 50 ms of value updates from the stand-in audio thread: the drain and the
// repaint of the controls' region.
void update (benchmark::State& state, BenchContext& context)
{
    const int blocks = BlocksPerDrain ((int) state.range (0));
    Panel panel (context, 1);

    if (! usable (state, panel))
        return;

    // blockValues[set][block][control]: each block of a drain period a new
    // value on every control, the last block's being the value set's own.
    std::array<std::vector<std::vector<double>>, proportions.size()> blockValues;
    std::vector<int> ids;

    for (auto* control : panel.controls)
        ids.push_back (control->GetId());

    for (size_t set = 0; set < proportions.size(); ++set)
    {
        for (int block = 0; block < blocks; ++block)
        {
            std::vector<double> row;

            for (size_t i = 0; i < panel.controls.size(); ++i)
                row.push_back (block == blocks - 1
                                   ? panel.values[set][i]
                                   : panel.controls[i]->ProportionToValue (proportions[set] - (blocks - 1 - block) * blockProportionStep));

            blockValues[set].push_back (std::move (row));
        }
    }

    size_t set = 0;
    panel.ShowValues (set);
    panel.PaintWhole();

    StandInAudioThread audio (*panel.queue);
    auto& host = *panel.host;

    const std::function<void()> postBlocks = [&]
    {
        for (const auto& row : blockValues[set])
            for (size_t i = 0; i < ids.size(); ++i)
                host.SetControlValue (ids[i], row[i], false);
    };

    juce::int64 drainTicks = 0;

    for (auto _ : state)
    {
        state.PauseTiming();
        set = 1 - set;
        audio.Run (postBlocks);

        if (panel.queue->GetNumPending() != (int) ids.size())
        {
            state.SkipWithError ("the queue does not hold one pending update per control");
            break;
        }

        state.ResumeTiming();

        const auto drainStart = juce::Time::getHighResolutionTicks();
        panel.queue->timerCallback();
        drainTicks += juce::Time::getHighResolutionTicks() - drainStart;

        panel.Paint (panel.dirtyRegion);
    }

    state.counters[drainCounter] = benchmark::Counter (juce::Time::highResolutionTicksToSeconds (drainTicks) * 1.0e6,
                                                       benchmark::Counter::kAvgIterations);

    if (! state.error_occurred() && ! panel.ShowsValues (set))
        state.SkipWithError ("a control does not show the last value posted for it");

    checkPainted (state, panel);
}

// The baseline: the same region repainted with nothing pending.
void dirtyPaint (benchmark::State& state, BenchContext& context)
{
    Panel panel (context, 1);

    if (! usable (state, panel))
        return;

    panel.ShowValues (0);
    panel.PaintWhole();

    for (auto _ : state)
        panel.Paint (panel.dirtyRegion);

    checkPainted (state, panel);
}
} // namespace

int BlocksPerDrain (int blockSize)
{
    const int samples = (int) std::lround (48000.0 * drainPeriodMs / 1000.0);
    return blockSize > 0 ? (samples + blockSize - 1) / blockSize : 0;
}

juce::String PaintKey (int scale, bool cold)
{
    return juce::String (paintVariant) + "/scale:" + juce::String (scale) + "/cold:" + (cold ? "1" : "0");
}

juce::String UpdateKey (int blockSize)
{
    return juce::String (updateVariant) + "/blockSize:" + juce::String (blockSize);
}

juce::String DirtyPaintKey()
{
    return dirtyPaintVariant;
}

void Register (BenchContext& context, int repetitions)
{
    std::vector<benchmark::internal::Benchmark*> runs;

    for (const int scale : scales)
        for (const int cold : { 1, 0 })
            runs.push_back (benchmark::RegisterBenchmark (paintVariant, [&context] (benchmark::State& s) { paint (s, context); })
                                ->Args ({ scale, cold })
                                ->ArgNames ({ "scale", "cold" }));

    for (const int blockSize : blockSizes)
        runs.push_back (benchmark::RegisterBenchmark (updateVariant, [&context] (benchmark::State& s) { update (s, context); })
                            ->Arg (blockSize)
                            ->ArgNames ({ "blockSize" }));

    runs.push_back (benchmark::RegisterBenchmark (dirtyPaintVariant, [&context] (benchmark::State& s) { dirtyPaint (s, context); }));

    for (auto* b : runs)
        b->Unit (benchmark::kMicrosecond)
            ->Repetitions (repetitions)
            ->ReportAggregatesOnly (true);
}
} // namespace PanelBenchmarks
