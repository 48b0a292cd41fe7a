#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

namespace corvane {

/// Watches for the silence in which the reverb stops working. Once the host's
/// input has been exact zeros for so long that every stage holds nothing but
/// silence (the engines at rest, the pre-delay's and the dry path's lines
/// empty, no setting ramping, no switch running), a silent block would come
/// out as exact zeros and leave every state as it was: such blocks are
/// skipped, with only the clocks moved on, and the first sound is heard as if
/// the work had been done all along. This class keeps what the processor
/// cannot ask the framework's stages: how long the input, and the signal into
/// the pre-delay, have been silent, and how long the mix and the pre-delay
/// have held their settings.
class Idling {
public:
    enum class Step {
        /// Something still sounds or moves: the block is worked through.
        working,
        /// The first block of a rest: the caller clears what only decays.
        settling,
        /// Later blocks of the rest.
        resting,
    };

    void prepare(double sampleRate);
    void reset() noexcept;

    /// Audio thread, at the start of each block: watches the host's input
    /// channels and the settings whose ramps run inside the framework's stages.
    void watchBlock(const juce::AudioBuffer<float>& input, int numChannels, int numSamples, float mix,
                    float preDelaySamples) noexcept;
    /// Audio thread, in a block that is worked through: watches the signal
    /// going into the pre-delay.
    void watchPreDelayInput(const juce::AudioBuffer<float>& wet, int numSamples) noexcept;
    /// Whether this block's input is silent and what this class watches is at rest.
    bool quiet() const noexcept;
    /// Audio thread: the block's step, given whether the processor's own
    /// stages are at rest too.
    Step next(bool stagesAtRest, int numSamples) noexcept;

    /// Whether the last block rested.
    bool rests() const noexcept { return resting; }

    /// Whether resting blocks skip their work. Tests turn it off to compare
    /// the output with the work done throughout; they still settle.
    bool skipsWork = true;

private:
    static void extend(int& run, int silentSamples, int numSamples) noexcept;
    /// Follows a setting; whether it had held long enough before this block
    /// for its ramp to have ended.
    bool hold(float& setting, int& held, float value, int numSamples) noexcept;

    /// Silence long enough for the pre-delay's line (0.3 s at most) and the
    /// dry path's (512 samples), and ramps (50 ms) well ended.
    int silenceNeeded = 48000;
    int settledNeeded = 4800;
    bool blockSilent = false;
    int inputSilence = 0;
    int preDelaySilence = 0;
    float mix = -1.0f;
    float preDelay = -1.0f;
    int mixHeld = 0;
    int preDelayHeld = 0;
    bool mixSettled = false;
    bool preDelaySettled = false;
    bool resting = false;
};

}  // namespace corvane
