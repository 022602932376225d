// The baseline of the instantiate benchmark: a bare JUCE synthesizer plug-in
// as JUCE's own examples make one. Eight sine voices of juce::Synthesiser, a
// gain parameter, and an editor with a slider for the gain and an on-screen
// keyboard. Nothing of Halden is in it.

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_audio_utils/juce_audio_utils.h>

#include <cmath>

namespace
{
// Accepts every note and channel, so this one sound serves the whole synthesiser.
struct SineSound final : public juce::SynthesiserSound
{
    bool appliesToNote (int) override { return true; }
    bool appliesToChannel (int) override { return true; }
};

class SineVoice final : public juce::SynthesiserVoice
{
public:
    bool canPlaySound (juce::SynthesiserSound* sound) override { return dynamic_cast<SineSound*> (sound) != nullptr; }

    void startNote (int note, float velocity, juce::SynthesiserSound*, int) override
    {
        phase = 0.0;
        // At full velocity a voice peaks at 0.15, so eight voices reach at most 1.2, or 0.84 after
        // the default gain of 0.7.
        level = velocity * 0.15;
        tail = 0.0;
        // Phase advance per sample in radians: note 69 (440 Hz) at 44100 Hz gives about 0.0627.
        // The sample rate must have been set through prepareToPlay before a note starts.
        step = juce::MathConstants<double>::twoPi * juce::MidiMessage::getMidiNoteInHertz (note) / getSampleRate();
    }

    void stopNote (float, bool allowTailOff) override
    {
        // The first release starts the fade. A release without tail-off, or a second one during
        // the fade, ends the voice at once.
        if (allowTailOff && tail == 0.0)
            tail = 1.0;
        else
            clear();
    }

    void pitchWheelMoved (int) override {}
    void controllerMoved (int, int) override {}

    void renderNextBlock (juce::AudioBuffer<float>& out, int start, int numSamples) override
    {
        // A step of zero marks an idle voice.
        if (step == 0.0)
            return;

        for (int i = start; i < start + numSamples; ++i)
        {
            // A tail of zero means the note is still held, so it counts as full level and not as
            // silence.
            const auto sample = (float) (std::sin (phase) * level * (tail > 0.0 ? tail : 1.0));

            for (int ch = 0; ch < out.getNumChannels(); ++ch)
                out.addSample (ch, i, sample);

            phase += step;

            // The first test keeps held notes out of the fade. From 1.0, the factor falls to 0.005
            // after 528 samples, about 12 ms at 44.1 kHz.
            if (tail > 0.0 && (tail *= 0.99) <= 0.005)
            {
                clear();
                // Needed because clear() resets tail to zero, which the loop would take as a held
                // note at full level.
                break;
            }
        }
    }

private:
    void clear()
    {
        // Tells the synthesiser that the voice is free for another note.
        clearCurrentNote();
        step = 0.0;
        tail = 0.0;
    }

    double phase = 0.0, step = 0.0, level = 0.0, tail = 0.0;
};

class BareSynthEditor final : public juce::AudioProcessorEditor
{
public:
    BareSynthEditor (juce::AudioProcessor& processor, juce::RangedAudioParameter& gain, juce::MidiKeyboardState& keys)
        : AudioProcessorEditor (processor),
          attachment (gain, slider),
          keyboard (keys, juce::MidiKeyboardComponent::horizontalKeyboard)
    {
        slider.setSliderStyle (juce::Slider::RotaryHorizontalVerticalDrag);
        slider.setTextBoxStyle (juce::Slider::TextBoxBelow, false, 80, 20);
        label.setText ("Gain", juce::dontSendNotification);
        label.attachToComponent (&slider, false);
        addAndMakeVisible (slider);
        addAndMakeVisible (keyboard);
        setSize (600, 300);
    }

    void paint (juce::Graphics& g) override
    {
        g.fillAll (getLookAndFeel().findColour (juce::ResizableWindow::backgroundColourId));
        g.setColour (juce::Colours::white);
        g.setFont (20.0f);
        g.drawFittedText ("Bare Synth", getLocalBounds().removeFromTop (40), juce::Justification::centred, 1);
    }

    void resized() override
    {
        // At 600 by 300 the margins and title leave 580 by 240; the keyboard takes the lower 100,
        // and the slider is centred in the remaining 580 by 140.
        auto area = getLocalBounds().reduced (10);
        area.removeFromTop (40);
        keyboard.setBounds (area.removeFromBottom (100));
        slider.setBounds (area.withSizeKeepingCentre (120, 120));
    }

private:
    juce::Slider slider;
    juce::Label label;
    // Must stay declared after slider: it is built on the slider and has to be destroyed before
    // it.
    juce::SliderParameterAttachment attachment;
    juce::MidiKeyboardComponent keyboard;
};

class BareSynthProcessor final : public juce::AudioProcessor
{
public:
    BareSynthProcessor()
        : AudioProcessor (BusesProperties().withOutput ("Output", juce::AudioChannelSet::stereo(), true))
    {
        // addParameter hands ownership to the processor base class, so this pointer is only for
        // access and is not deleted here.
        gain = new juce::AudioParameterFloat (juce::ParameterID { "gain", 1 }, "Gain", 0.0f, 1.0f, 0.7f);
        addParameter (gain);

        // The synthesiser owns the voices and the sound it is given.
        for (int i = 0; i < 8; ++i)
            synth.addVoice (new SineVoice());

        synth.addSound (new SineSound());
    }

    const juce::String getName() const override { return "BareSynth"; }
    bool acceptsMidi() const override { return true; }
    bool producesMidi() const override { return false; }
    double getTailLengthSeconds() const override { return 0.0; }

    void prepareToPlay (double sampleRate, int) override { synth.setCurrentPlaybackSampleRate (sampleRate); }
    void releaseResources() override {}

    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override
    {
        const juce::ScopedNoDenormals noDenormals;
        // Runs before rendering, as it adds the on-screen keyboard's notes to the MIDI buffer and
        // shows incoming notes on the keyboard.
        keys.processNextMidiBuffer (midi, 0, buffer.getNumSamples(), true);
        // The voices add to the buffer, so whatever it held before must be cleared first.
        buffer.clear();
        synth.renderNextBlock (buffer, midi, 0, buffer.getNumSamples());
        buffer.applyGain (gain->get());
    }

    bool hasEditor() const override { return true; }
    // The editor refers to the processor's gain and key state, so it must be deleted before the
    // processor.
    juce::AudioProcessorEditor* createEditor() override { return new BareSynthEditor (*this, *gain, keys); }

    int getNumPrograms() override { return 1; }
    int getCurrentProgram() override { return 0; }
    void setCurrentProgram (int) override {}
    const juce::String getProgramName (int) override { return {}; }
    void changeProgramName (int, const juce::String&) override {}

    void getStateInformation (juce::MemoryBlock& dest) override
    {
        // Replaces the block's contents with the four bytes of the plain gain value, which
        // setStateInformation reads back.
        juce::MemoryOutputStream (dest, false).writeFloat (gain->get());
    }

    void setStateInformation (const void* data, int size) override
    {
        // A state too short to hold a float leaves the gain as it is.
        if (size >= 4)
            *gain = juce::MemoryInputStream (data, (size_t) size, false).readFloat();
    }

private:
    juce::Synthesiser synth;
    juce::MidiKeyboardState keys;
    juce::AudioParameterFloat* gain = nullptr;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (BareSynthProcessor)
};
} // namespace

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    // The caller takes ownership of the new processor.
    return new BareSynthProcessor();
}
