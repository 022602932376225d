#pragma once

/** Attack, decay, sustain, release amplitude envelope, 0 to 1.

    The attack rises in a straight line; decay and release fall
    exponentially, each covering 99% of its way in its time. A new note
    starts its attack from the current level, so a retriggered or stolen
    voice does not click. Audio thread, no allocation. */
class AdsrEnvelope
{
public:
    enum class Stage
    {
        idle,
        attack,
        decay,
        release
    };

    /** Per-sample steps for one block (the same for every voice). */
    struct Rates
    {
        double attackStep = 1.0;
        double decayCoefficient = 0.0;
        double sustain = 1.0;
        double releaseCoefficient = 0.0;
    };

    /** Times in seconds, sustain 0 to 1. */
    static Rates MakeRates (double attack, double decay, double sustain, double release,
                            double sampleRate) noexcept;

    /** Level below which a releasing envelope ends. */
    static constexpr double silence = 1.0e-4;

    void NoteOn() noexcept { stage = Stage::attack; }
    void NoteOff() noexcept;
    void Reset() noexcept
    {
        stage = Stage::idle;
        level = 0.0;
    }

    double Next (const Rates& rates) noexcept;

    Stage GetStage() const noexcept { return stage; }
    double GetLevel() const noexcept { return level; }
    bool IsActive() const noexcept { return stage != Stage::idle; }

private:
    Stage stage = Stage::idle;
    double level = 0.0;
};
