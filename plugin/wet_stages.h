#pragma once

#include <juce_dsp/juce_dsp.h>

#include "catalogue/spaces.h"

namespace corvane {

/// Asymmetric soft saturation of the wet signal, voiced by the space.
class CharacterSaturation {
public:
    /// Bends both channels by tanh around a bias that grows with the drive;
    /// does nothing for a drive of 1e-4 or less. Silence stays silence.
    void process(const juce::dsp::AudioBlock<float>& block, double drive) noexcept;
};

/// The drive of the character stage: "character" times the space's own drive.
double characterDrive(float character, const SpaceRow& row);

/// Holds the reverb tail: records the wet signal into a two-second ring and,
/// when frozen, plays the latest recording as a loop read by two
/// raised-cosine heads half a loop apart, so the loop point never clicks.
class Freeze {
public:
    /// Sizes and clears the ring for the rate.
    void prepare(double sampleRate);

    /// Empties the ring and releases the loop.
    void reset() noexcept;

    /// Records or loops two channels in place; the loop is taken at the first
    /// block with freezeOn once more than 1024 samples have been recorded.
    /// A non-finite sample is recorded as 0.
    void process(const juce::dsp::AudioBlock<float>& block, bool freezeOn) noexcept;

    /// Whether silence passes unchanged: no loop plays or fades.
    bool atRest(bool freezeOn) const noexcept;
    /// Records numSamples of silence, as process would, without the work.
    void skip(int numSamples) noexcept;

private:
    /// Two channels of (int)(2 × rate) + 8 samples of the wet signal.
    juce::AudioBuffer<float> freezeBuffer;
    /// Where the next recorded sample goes.
    int freezeWritePos = 0;
    /// Samples recorded since the ring was emptied, at most its length.
    int freezeRecorded = 0;
    /// Length of the loop in samples; 0 before the first freeze.
    int freezeLoopLength = 0;
    /// Ring position of the loop's first sample.
    int freezeLoopStart = 0;
    /// Position of the first head within the loop.
    int freezeLoopPhase = 0;
    /// The loop is playing and nothing is recorded.
    bool frozen = false;
    /// Share of the loop in the output, ramping between 0 and 1.
    float freezeMix = 0.0f;
    /// Per-sample change of freezeMix: 30 ms for a full sweep.
    float freezeMixStep = 0.0f;
};

/// Slow pitch drift of the tail: a sine-modulated delay of 2 to 2.5 ms.
class TailModulation {
public:
    /// Prepares the delay line for two channels and resets it.
    void prepare(const juce::dsp::ProcessSpec& spec);

    /// Clears the delay line and restarts the oscillator.
    void reset() noexcept;

    /// Delays two channels in place; a depth below 0.05 percent skips the
    /// stage, and the line is cleared when it is taken up again.
    void process(const juce::dsp::AudioBlock<float>& block, float depthPercent, float rateHz) noexcept;

    /// Whether silence passes unchanged: skipped, or the line holds silence only.
    bool atRest(float depthPercent) const noexcept;
    /// numSamples of silence while at rest, without the work: the oscillator
    /// moves on as process would move it.
    void skip(int numSamples, float depthPercent, float rateHz) noexcept;

private:
    /// The modulated delay, third-order Lagrange interpolation.
    juce::dsp::DelayLine<float, juce::dsp::DelayLineInterpolationTypes::Lagrange3rd> modulationDelayLine{
        8192};
    /// Oscillator phase, 0..1.
    double modulationPhase = 0.0;
    /// Skipped in the last block: the line holds audio from before then.
    bool idle = true;
    /// Silent samples at the end of what the line took in.
    int silentRun = 0;
    /// The rate the stage was prepared for.
    double sampleRate = 48000.0;
};

/// Low cut (high-pass) and high cut (low-pass), 12 dB per octave, with their
/// corner frequencies smoothed and applied once per block.
class CutFilters {
public:
    /// Prepares both filters for two channels and settles the smoothers.
    void prepare(const juce::dsp::ProcessSpec& spec);

    /// Clears the filter states; the corner frequencies carry on.
    void reset() noexcept;

    /// Filters two channels in place. A filter at its end of the range
    /// (low cut at lowCutOffHz or below, high cut at highCutOffHz or above) does not
    /// run and keeps its state; a filter made non-finite by a non-finite
    /// sample is cleared at the end of the block.
    void process(const juce::dsp::AudioBlock<float>& block, float lowCutHz, float highCutHz) noexcept;

    /// Whether neither corner frequency ramps, nor would with these settings.
    bool atRest(float lowCutHz, float highCutHz) const noexcept;

private:
    /// The low cut: high-pass state-variable filter.
    juce::dsp::StateVariableTPTFilter<float> lowCutFilter;
    /// The high cut: low-pass state-variable filter.
    juce::dsp::StateVariableTPTFilter<float> highCutFilter;
    /// Low cut frequency in hertz, ramped over 50 ms.
    juce::SmoothedValue<float> lowCutSmoother{20.0f};
    /// High cut frequency in hertz, ramped over 50 ms.
    juce::SmoothedValue<float> highCutSmoother{20000.0f};
    /// The rate the filters were prepared for.
    double sampleRate = 48000.0;
};

/// Stereo width by mid/side: 0 is mono, 1 unchanged, 2 doubles the side.
class Width {
public:
    /// Sets the 50 ms ramp for the rate and settles on the target.
    void prepare(double sampleRate) noexcept;

    /// Scales the side signal of two channels in place.
    void process(const juce::dsp::AudioBlock<float>& block, float width) noexcept;

    /// Whether the width does not ramp, nor would with this setting.
    bool atRest(float width) const noexcept;

private:
    /// The width factor, ramped over 50 ms.
    juce::SmoothedValue<float> widthSmoother{1.0f};
};

/// Feeds each side, low-passed at 700 Hz, into the other, as loudspeakers
/// reach both ears.
class Crossfeed {
public:
    /// Sets the low-pass for the rate and clears its states.
    void prepare(double sampleRate) noexcept;

    /// Clears the low-pass states.
    void reset() noexcept;

    /// Crossfeeds two channels in place; below 0.5 percent the stage is
    /// skipped and the low-pass states keep their values. States made
    /// non-finite by a non-finite sample are cleared at the end of the block.
    void process(const juce::dsp::AudioBlock<float>& block, float crossfeedPercent) noexcept;

private:
    /// Low-passed left channel.
    float crossfeedLeft = 0.0f;
    /// Low-passed right channel.
    float crossfeedRight = 0.0f;
    /// One-pole coefficient of the 700 Hz low-pass.
    float crossfeedCoeff = 0.0f;
};

/// Lowers the reverb while the dry input plays: up to "duck" dB, linearly
/// over the 6 dB of input level above the threshold.
class Ducker {
public:
    /// Sets the detector and gain coefficients for the rate and resets.
    void prepare(double newSampleRate) noexcept;

    /// Clears the detector and returns the gain to unity.
    void reset() noexcept;

    /// Scales two wet channels in place, driven by the peak of the dry input
    /// channels. Below 0.05 dB of ducking the detector stops and the gain
    /// recovers to unity with the 5 ms coefficient, applied until it passes 0.999.
    /// A detector made non-finite by an infinite input is cleared at the end of the block.
    void process(const juce::dsp::AudioBlock<float>& block,
                 const juce::dsp::AudioBlock<const float>& dryInput, float duckDb, float thresholdDb,
                 float releaseMs) noexcept;

    /// Whether silence, wet and dry, would leave the gain as it is, with the
    /// detector as it is or cleared.
    bool atRest(float duckDb, float thresholdDb, float releaseMs) const noexcept;
    /// Clears the detector, which decays toward zero on silence.
    void clearDetector() noexcept;

private:
    /// One sample of the detector and the gain for the dry input's peak.
    void follow(float peak, float duckDb, float thresholdDb, float release, float& envelope,
                float& gain) const noexcept;
    float releaseCoefficient(float releaseMs) const noexcept;

    /// Peak envelope of the dry input.
    float duckEnvelope = 0.0f;
    /// Gain applied to the wet signal.
    float duckGain = 1.0f;
    /// Envelope coefficient while the input rises: 2 ms.
    float duckAttack = 0.0f;
    /// Envelope coefficient while the input falls: 50 ms.
    float duckDetectorRelease = 0.0f;
    /// Gain coefficient while the gain falls, and for the recovery: 5 ms.
    float duckGainAttack = 0.0f;
    /// The rate the coefficients were made for.
    double sampleRate = 48000.0;
};

/// The parameter values the wet stages read once per block.
struct WetStageSettings {
    /// Drive of the character stage (characterDrive); 0 when the legacy model is heard.
    double characterDrive = 0.0;
    /// "freeze" is on.
    bool freeze = false;
    /// "tailmod", percent.
    float tailModulation = 0.0f;
    /// "tailmodrate", hertz.
    float tailModulationRate = 0.3f;
    /// "lowcut", hertz.
    float lowCut = 20.0f;
    /// "highcut", hertz.
    float highCut = 20000.0f;
    /// "width", factor.
    float width = 1.0f;
    /// "crossfeed", percent.
    float crossfeed = 0.0f;
    /// "duck", decibels of reduction.
    float duck = 0.0f;
    /// "duckthreshold", decibels.
    float duckThreshold = -30.0f;
    /// "duckrelease", milliseconds.
    float duckRelease = 300.0f;
};

/// The seven wet stages in their order: character, freeze, tail modulation,
/// cut filters, width, crossfeed, ducking.
class WetStages {
public:
    /// Prepares every stage for the rate and two channels.
    void prepare(const juce::dsp::ProcessSpec& spec);

    /// Clears the low and high cut filters; every other state is kept.
    void resetFilters() noexcept;

    /// Runs the stages on the two wet channels in place; the dry input drives
    /// the ducker.
    void process(const juce::dsp::AudioBlock<float>& wet, const juce::dsp::AudioBlock<const float>& dryInput,
                 const WetStageSettings& settings) noexcept;

    /// Whether silence, wet and dry, passes every stage unchanged with these
    /// settings once clearDecayed has run: no setting ramps, no loop plays,
    /// the lines hold silence and the ducker holds still.
    bool atRest(const WetStageSettings& settings) const noexcept;
    /// Clears the states that decay toward zero without ever reaching it (the
    /// cut filters', the crossfeed's and the ducker's detector): once the
    /// input has long been silent they hold nothing a later sound could be
    /// heard with.
    void clearDecayed() noexcept;
    /// numSamples of silence while at rest, without the work: the freeze
    /// ring and the modulation's oscillator move on as processing would.
    void skip(int numSamples, const WetStageSettings& settings) noexcept;

private:
    // The stages, in processing order.
    CharacterSaturation character;
    Freeze freeze;
    TailModulation tailModulation;
    CutFilters cutFilters;
    Width width;
    Crossfeed crossfeed;
    Ducker ducker;
};

}  // namespace corvane
