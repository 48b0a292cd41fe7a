/*
 * The wet signal's processing after the reverb: seven stages, each changing two channels in place,
 * run in a fixed order by WetStages::process. Each stage keeps its own state, and prepare must run
 * before process because ring sizes, ramps and coefficients depend on the sample rate. atRest,
 * clearDecayed and skip let a caller pass long silence without the work: atRest asks whether
 * silence would come out unchanged, clearDecayed zeroes states that only approach zero, and skip
 * moves the freeze ring and the modulation oscillator on as processing would. Several stages clear
 * their own state once a non-finite sample has made it non-finite.
 */
#include "plugin/wet_stages.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "catalogue/spaces.h"
#include "parameters/signal_limits.h"

namespace corvane {

namespace {
constexpr float kTwoPi = juce::MathConstants<float>::twoPi;
// Ramp length of the cut-frequency and width smoothers.
constexpr double kSmootherRampSeconds = 0.05;

/// Per-sample coefficient of a one-pole smoother with the given time constant.
float timeConstantCoefficient(double seconds, double sampleRate) {
    // Used as y = (y - x) · c + x, so a larger c is slower; for 2 ms at 48 kHz, τ·fs = 96 and c =
    // exp(-1/96) ≈ 0.9896.
    return static_cast<float>(std::exp(-1.0 / (seconds * sampleRate)));
}

/// Moves value toward target by step without passing it.
float rampToward(float value, float target, float step) {
    // A step that would overshoot lands exactly on the target, so value == target stays put. For
    // example, 0.98 toward 1 by 0.05 gives 1.
    return value < target ? std::min(value + step, target) : std::max(value - step, target);
}

/// Whether a smoothed value neither ramps nor would start to for the value.
bool settledAt(const juce::SmoothedValue<float>& smoother, float value) noexcept {
    return !smoother.isSmoothing() && juce::approximatelyEqual(smoother.getTargetValue(), value);
}

/// The silent samples at the end of a block of two channels.
int trailingSilence(const float* left, const float* right, int numSamples) noexcept {
    int silent = 0;
    // Counts back from the last sample and stops at the first one that is not zero in either
    // channel; an all-silent block gives numSamples.
    while (silent < numSamples && left[numSamples - 1 - silent] == 0.0f &&
           right[numSamples - 1 - silent] == 0.0f)
        ++silent;
    return silent;
}

/// Runs a filter on a block and clears it when its state has gone non-finite.
/// A non-finite state makes every later output non-finite, and a finite last
/// output means a finite state, so the block's last sample tells.
void processRecovering(juce::dsp::StateVariableTPTFilter<float>& filter,
                       const juce::dsp::AudioBlock<float>& block) noexcept {
    // The copy is a view of the same samples, so the filter writes into the caller's audio.
    auto view = block;
    filter.process(juce::dsp::ProcessContextReplacing<float>(view));
    const size_t n = block.getNumSamples();
    // The two last samples are summed so that one test catches a NaN or infinity in either
    // channel.
    if (n > 0 && !std::isfinite(block.getSample(0, static_cast<int>(n - 1)) +
                                block.getSample(1, static_cast<int>(n - 1))))
        filter.reset();
}
}  // namespace

void CharacterSaturation::process(const juce::dsp::AudioBlock<float>& block, double drive) noexcept {
    // Zero input maps to zero output for any drive (the offset cancels it), so skipping here
    // changes nothing for silence.
    if (drive <= 1e-4)
        return;
    // Worked for drive 1: scale 0.35, bias 0.25, bias/scale ≈ 0.714 and offset ≈ 0.613. Small
    // signals get a gain of about 0.62, positive swings flatten toward about +0.135 and negative
    // ones toward about −0.565, which makes the curve asymmetric.
    const double scale = 0.35 / drive;
    const double bias = 0.25 * drive;
    const double offset = std::tanh(bias / scale);
    // Only channels 0 and 1 are touched; the block must hold at least two.
    for (size_t channel = 0; channel < 2; ++channel) {
        auto* samples = block.getChannelPointer(channel);
        for (size_t i = 0; i < block.getNumSamples(); ++i) {
            const auto x = static_cast<double>(samples[i]);
            samples[i] = static_cast<float>((std::tanh((x + bias) / scale) - offset) * scale);
        }
    }
}

double characterDrive(float character, const SpaceRow& row) {
    return static_cast<double>(character) * row.characterDrive;
}

void Freeze::prepare(double sampleRate) {
    // At 48 kHz the ring is 96008 samples.
    freezeBuffer.setSize(2, static_cast<int>(2.0 * sampleRate) + 8);
    // At 48 kHz a full sweep takes 1440 samples, a step of about 0.000694. The max keeps a very
    // low rate from dividing by zero.
    freezeMixStep = 1.0f / static_cast<float>(std::max(0.03 * sampleRate, 1.0));
    reset();
}

void Freeze::reset() noexcept {
    freezeBuffer.clear();
    freezeWritePos = 0;
    freezeRecorded = 0;
    freezeLoopLength = 0;
    freezeLoopStart = 0;
    freezeLoopPhase = 0;
    frozen = false;
    freezeMix = 0.0f;
}

void Freeze::process(const juce::dsp::AudioBlock<float>& block, bool freezeOn) noexcept {
    const int ringLength = freezeBuffer.getNumSamples();
    // The loop is captured only on the change into frozen. With freezeOn set but 1024 samples or
    // fewer recorded, recording goes on and the capture is tried again next block.
    if (freezeOn && !frozen && freezeRecorded > 1024) {
        freezeLoopLength = std::min(freezeRecorded, ringLength - 1);
        // The double modulo wraps a negative difference. With ring 96008, writePos 500 and length
        // 96007: -95507 % 96008 = -95507, plus 96008 gives 501, so the loop starts at the oldest
        // recorded sample.
        freezeLoopStart = ((freezeWritePos - freezeLoopLength) % ringLength + ringLength) % ringLength;
        freezeLoopPhase = 0;
        frozen = true;
    }
    // The loop's length and start are kept, so after release it still plays while freezeMix fades
    // to 0.
    if (!freezeOn)
        frozen = false;

    auto* left = block.getChannelPointer(0);
    auto* right = block.getChannelPointer(1);
    auto* ringLeft = freezeBuffer.getWritePointer(0);
    auto* ringRight = freezeBuffer.getWritePointer(1);
    for (size_t i = 0; i < block.getNumSamples(); ++i) {
        // While frozen the ring is not written, so the loop's content stays fixed.
        if (!frozen) {
            // A non-finite sample in the ring would play for as long as a loop holds it.
            ringLeft[freezeWritePos] = std::isfinite(left[i]) ? left[i] : 0.0f;
            ringRight[freezeWritePos] = std::isfinite(right[i]) ? right[i] : 0.0f;
            freezeWritePos = (freezeWritePos + 1) % ringLength;
            freezeRecorded = std::min(freezeRecorded + 1, ringLength);
        }
        freezeMix = rampToward(freezeMix, frozen ? 1.0f : 0.0f, freezeMixStep);

        // A loop length of 0 means nothing has been captured yet; the signal passes through
        // untouched.
        if (freezeMix > 0.0f && freezeLoopLength > 0) {
            const int loopLength = freezeLoopLength;
            const int p = freezeLoopPhase;
            // The second head runs half a loop ahead. For an even length its window is the first
            // one's complement, so the two weights sum to 1, and each head is silent (weight 0) at
            // its own seam.
            const int q = (p + loopLength / 2) % loopLength;
            const float wp =
                0.5f - 0.5f * std::cos(kTwoPi * static_cast<float>(p) / static_cast<float>(loopLength));
            const float wq =
                0.5f - 0.5f * std::cos(kTwoPi * static_cast<float>(q) / static_cast<float>(loopLength));
            const int readP = (freezeLoopStart + p) % ringLength;
            const int readQ = (freezeLoopStart + q) % ringLength;
            const float loopLeft = wp * ringLeft[readP] + wq * ringLeft[readQ];
            const float loopRight = wp * ringRight[readP] + wq * ringRight[readQ];
            // Crossfades the live signal and the loop by freezeMix.
            left[i] = freezeMix * loopLeft + (1.0f - freezeMix) * left[i];
            right[i] = freezeMix * loopRight + (1.0f - freezeMix) * right[i];
            freezeLoopPhase = (p + 1) % loopLength;
        }
    }
}

bool Freeze::atRest(bool freezeOn) const noexcept {
    return !freezeOn && !frozen && freezeMix == 0.0f;
}

void Freeze::skip(int numSamples) noexcept {
    const int ringLength = freezeBuffer.getNumSamples();
    // At most one ring's length needs zeroing, written in two spans around the wrap. With ring 10,
    // writePos 7 and 5 samples: 7..9, then 0..1, and writePos becomes 2.
    const int silent = std::min(numSamples, ringLength);
    const int beforeWrap = std::min(silent, ringLength - freezeWritePos);
    for (int channel = 0; channel < 2; ++channel) {
        auto* ring = freezeBuffer.getWritePointer(channel);
        std::fill_n(ring + freezeWritePos, beforeWrap, 0.0f);
        std::fill_n(ring, silent - beforeWrap, 0.0f);
    }
    // Reducing numSamples first keeps the sum from overflowing.
    freezeWritePos = (freezeWritePos + numSamples % ringLength) % ringLength;
    // Equals min(freezeRecorded + k, ringLength) with k = min(numSamples, ringLength), written so
    // the sum cannot overflow.
    freezeRecorded = std::min(freezeRecorded, ringLength - std::min(numSamples, ringLength)) +
                     std::min(numSamples, ringLength);
}

void TailModulation::prepare(const juce::dsp::ProcessSpec& spec) {
    sampleRate = spec.sampleRate;
    modulationDelayLine.prepare(spec);
    reset();
}

void TailModulation::reset() noexcept {
    modulationDelayLine.reset();
    modulationPhase = 0.0;
    // Marks the line as clear, so the next active block starts its silent count afresh.
    idle = true;
}

void TailModulation::process(const juce::dsp::AudioBlock<float>& block, float depthPercent,
                             float rateHz) noexcept {
    if (depthPercent < 0.05f) {
        idle = true;
        return;
    }
    // Coming back from being skipped, the line is cleared and counted as already a full line of
    // silence.
    if (idle) {
        // What the line last heard is long gone from the tail.
        modulationDelayLine.reset();
        idle = false;
        silentRun = modulationDelayLine.getMaximumDelayInSamples() + 2;
    }
    const int n = static_cast<int>(block.getNumSamples());
    const int silent = trailingSilence(block.getChannelPointer(0), block.getChannelPointer(1), n);
    // A fully silent block extends the run, saturating below INT_MAX. Otherwise the run restarts
    // at the block's trailing silence; for example, a 512-sample block ending in 100 zeros gives
    // 100.
    silentRun = silent == n ? std::min(silentRun, std::numeric_limits<int>::max() - n) + n : silent;
    // The sine's amplitude in samples: at 100 percent it is maxTailModulationMs milliseconds at
    // the stage's rate.
    const float depth = depthPercent * 0.01f * maxTailModulationMs * 0.001f * static_cast<float>(sampleRate);
    // The delay swings between 2 and 2 + 2·depth samples and never goes below 2.
    const float centre = depth + 2.0f;
    // Phase step per sample: 0.3 Hz at 48 kHz is 6.25e-6.
    const double increment = static_cast<double>(rateHz) / sampleRate;
    auto* left = block.getChannelPointer(0);
    auto* right = block.getChannelPointer(1);
    for (size_t i = 0; i < block.getNumSamples(); ++i) {
        const float delay =
            static_cast<float>(std::sin(juce::MathConstants<double>::twoPi * modulationPhase)) * depth +
            centre;
        modulationDelayLine.setDelay(delay);
        modulationDelayLine.pushSample(0, left[i]);
        modulationDelayLine.pushSample(1, right[i]);
        left[i] = modulationDelayLine.popSample(0);
        right[i] = modulationDelayLine.popSample(1);
        modulationPhase += increment;
        // A single subtraction keeps the phase in [0, 1) while the rate is below the sample rate.
        if (modulationPhase >= 1.0)
            modulationPhase -= 1.0;
    }
}

bool TailModulation::atRest(float depthPercent) const noexcept {
    // The line's whole length of silence: whatever it is read at gives zeros.
    return depthPercent < 0.05f || (!idle && silentRun >= modulationDelayLine.getMaximumDelayInSamples() + 2);
}

void TailModulation::skip(int numSamples, float depthPercent, float rateHz) noexcept {
    if (depthPercent < 0.05f) {
        idle = true;
        return;
    }
    // The line's positions move together and it holds zeros: only the phase
    // tells, and it moves by the same additions as in process.
    const double increment = static_cast<double>(rateHz) / sampleRate;
    for (int i = 0; i < numSamples; ++i) {
        modulationPhase += increment;
        if (modulationPhase >= 1.0)
            modulationPhase -= 1.0;
    }
    // Silence only lengthens the run, with the same saturation as in process.
    silentRun = std::min(silentRun, std::numeric_limits<int>::max() - numSamples) + numSamples;
}

void CutFilters::prepare(const juce::dsp::ProcessSpec& spec) {
    sampleRate = spec.sampleRate;
    lowCutFilter.prepare(spec);
    lowCutFilter.setType(juce::dsp::StateVariableTPTFilterType::highpass);
    highCutFilter.prepare(spec);
    highCutFilter.setType(juce::dsp::StateVariableTPTFilterType::lowpass);
    // Sets the 50 ms ramp and snaps each smoother to its current target.
    lowCutSmoother.reset(sampleRate, kSmootherRampSeconds);
    highCutSmoother.reset(sampleRate, kSmootherRampSeconds);
}

void CutFilters::reset() noexcept {
    lowCutFilter.reset();
    highCutFilter.reset();
}

void CutFilters::process(const juce::dsp::AudioBlock<float>& block, float lowCutHz,
                         float highCutHz) noexcept {
    lowCutSmoother.setTargetValue(std::clamp(lowCutHz, 20.0f, 20000.0f));
    highCutSmoother.setTargetValue(std::clamp(highCutHz, 20.0f, 20000.0f));
    const int n = static_cast<int>(block.getNumSamples());
    // One corner frequency per block: take one step, then skip the rest, so the ramp advances by
    // the block's length. At 48 kHz the 50 ms ramp is 2400 samples, about 4.7 blocks of 512.
    const float lowCut = lowCutSmoother.getNextValue();
    const float highCut = highCutSmoother.getNextValue();
    lowCutSmoother.skip(n - 1);
    highCutSmoother.skip(n - 1);

    // Below 40 kHz a corner can lie above Nyquist, where the filter is unstable.
    const float highestCutoff = static_cast<float>(0.49 * sampleRate);
    // A filter that does not run keeps its state, and that state is used again when it next runs.
    if (lowCut > lowCutOffHz) {
        lowCutFilter.setCutoffFrequency(std::min(lowCut, highestCutoff));
        processRecovering(lowCutFilter, block);
    }
    if (highCut < highCutOffHz) {
        highCutFilter.setCutoffFrequency(std::min(highCut, highestCutoff));
        processRecovering(highCutFilter, block);
    }
}

bool CutFilters::atRest(float lowCutHz, float highCutHz) const noexcept {
    return settledAt(lowCutSmoother, std::clamp(lowCutHz, 20.0f, 20000.0f)) &&
           settledAt(highCutSmoother, std::clamp(highCutHz, 20.0f, 20000.0f));
}

void Width::prepare(double sampleRate) noexcept {
    widthSmoother.reset(sampleRate, kSmootherRampSeconds);
}

void Width::process(const juce::dsp::AudioBlock<float>& block, float width) noexcept {
    widthSmoother.setTargetValue(width);
    auto* left = block.getChannelPointer(0);
    auto* right = block.getChannelPointer(1);
    for (size_t i = 0; i < block.getNumSamples(); ++i) {
        const float w = widthSmoother.getNextValue();
        // With w = 0 both channels become the mid (mono); with w = 1, left = (l+r)/2 + (l−r)/2 =
        // l, unchanged.
        const float mid = (left[i] + right[i]) * 0.5f;
        const float side = (left[i] - right[i]) * 0.5f * w;
        left[i] = mid + side;
        right[i] = mid - side;
    }
}

bool Width::atRest(float width) const noexcept {
    return settledAt(widthSmoother, width);
}

void Crossfeed::prepare(double sampleRate) noexcept {
    // 4398.22971502571 is 2π × 700 Hz.
    crossfeedCoeff = static_cast<float>(1.0 - std::exp(-4398.22971502571 / sampleRate));
    reset();
}

void Crossfeed::reset() noexcept {
    crossfeedLeft = 0.0f;
    crossfeedRight = 0.0f;
}

void Crossfeed::process(const juce::dsp::AudioBlock<float>& block, float crossfeedPercent) noexcept {
    const float amount = crossfeedPercent * 0.01f;
    if (amount < 0.005f)
        return;
    // Offsets the added level: full crossfeed scales by 1/√1.35 ≈ 0.861.
    const float compensation = 1.0f / std::sqrt(1.0f + 0.35f * amount * amount);
    auto* left = block.getChannelPointer(0);
    auto* right = block.getChannelPointer(1);
    for (size_t i = 0; i < block.getNumSamples(); ++i) {
        const float l = left[i];
        const float r = right[i];
        // Each side's low-pass is updated first, then fed into the opposite channel.
        crossfeedLeft += (l - crossfeedLeft) * crossfeedCoeff;
        crossfeedRight += (r - crossfeedRight) * crossfeedCoeff;
        left[i] = (l + amount * crossfeedRight) * compensation;
        right[i] = (r + amount * crossfeedLeft) * compensation;
    }
    // A non-finite sample would keep the low-passes non-finite for good.
    if (!std::isfinite(crossfeedLeft + crossfeedRight))
        reset();
}

void Ducker::prepare(double newSampleRate) noexcept {
    sampleRate = newSampleRate;
    duckAttack = timeConstantCoefficient(0.002, sampleRate);
    duckDetectorRelease = timeConstantCoefficient(0.05, sampleRate);
    duckGainAttack = timeConstantCoefficient(0.005, sampleRate);
    reset();
}

void Ducker::reset() noexcept {
    duckEnvelope = 0.0f;
    duckGain = 1.0f;
}

void Ducker::process(const juce::dsp::AudioBlock<float>& block,
                     const juce::dsp::AudioBlock<const float>& dryInput, float duckDb, float thresholdDb,
                     float releaseMs) noexcept {
    auto* left = block.getChannelPointer(0);
    auto* right = block.getChannelPointer(1);
    const size_t n = block.getNumSamples();

    if (duckDb < 0.05f) {
        // Ducking switched off: the gain recovers, then stops being applied.
        for (size_t i = 0; i < n && duckGain < 0.999f; ++i) {
            duckGain = (duckGain - 1.0f) * duckGainAttack + 1.0f;
            left[i] *= duckGain;
            right[i] *= duckGain;
        }
        return;
    }

    const float release = releaseCoefficient(releaseMs);
    // The peak covers every dry channel, however many; with none it stays 0 and the gain recovers.
    const size_t inputs = dryInput.getNumChannels();
    for (size_t i = 0; i < n; ++i) {
        float peak = 0.0f;
        for (size_t channel = 0; channel < inputs; ++channel)
            peak =
                std::max(peak, std::abs(dryInput.getSample(static_cast<int>(channel), static_cast<int>(i))));
        follow(peak, duckDb, thresholdDb, release, duckEnvelope, duckGain);
        left[i] *= duckGain;
        right[i] *= duckGain;
    }
    // An infinite input sample leaves the detector non-finite, and ducking
    // would never engage again; the gain follows finite targets only.
    if (!std::isfinite(duckEnvelope))
        duckEnvelope = 0.0f;
}

float Ducker::releaseCoefficient(float releaseMs) const noexcept {
    // Release times below 0.1 ms are raised to 0.1 ms.
    return timeConstantCoefficient(static_cast<double>(std::max(releaseMs, 0.1f)) * 0.001, sampleRate);
}

void Ducker::follow(float peak, float duckDb, float thresholdDb, float release, float& envelope,
                    float& gain) const noexcept {
    // The detector rises with the 2 ms coefficient and falls with the 50 ms one.
    envelope = (envelope - peak) * (peak > envelope ? duckAttack : duckDetectorRelease) + peak;
    const float level = juce::Decibels::gainToDecibels(envelope);
    // Example: threshold −30 dB, level −27 dB and duck 12 dB give 3/6 × 12 = 6 dB of reduction, a
    // target gain of about 0.501.
    const float reduction = std::clamp((level - thresholdDb) / 6.0f, 0.0f, 1.0f) * duckDb;
    const float target = juce::Decibels::decibelsToGain(-reduction);
    // The gain falls toward the target with the 5 ms coefficient and rises with the user's
    // release.
    gain = (gain - target) * (gain > target ? duckGainAttack : release) + target;
}

bool Ducker::atRest(float duckDb, float thresholdDb, float releaseMs) const noexcept {
    if (duckDb < 0.05f)
        return duckGain >= 0.999f;
    // The gain holds still for a silent sample, and would with the detector
    // cleared too: what is left in the detector reduces nothing.
    const float release = releaseCoefficient(releaseMs);
    float envelope = duckEnvelope, gain = duckGain;
    follow(0.0f, duckDb, thresholdDb, release, envelope, gain);
    float clearedEnvelope = 0.0f, clearedGain = duckGain;
    follow(0.0f, duckDb, thresholdDb, release, clearedEnvelope, clearedGain);
    // Exact equality, so a gain still creeping toward its target is not at rest.
    return gain == duckGain && clearedGain == duckGain;
}

void Ducker::clearDetector() noexcept {
    duckEnvelope = 0.0f;
}

void WetStages::prepare(const juce::dsp::ProcessSpec& spec) {
    freeze.prepare(spec.sampleRate);
    tailModulation.prepare(spec);
    cutFilters.prepare(spec);
    width.prepare(spec.sampleRate);
    crossfeed.prepare(spec.sampleRate);
    ducker.prepare(spec.sampleRate);
}

void WetStages::resetFilters() noexcept {
    cutFilters.reset();
}

// The order sets what each stage hears: freeze records the saturated signal, and ducking acts on
// everything, loop and modulated tail included.
void WetStages::process(const juce::dsp::AudioBlock<float>& wet,
                        const juce::dsp::AudioBlock<const float>& dryInput,
                        const WetStageSettings& settings) noexcept {
    character.process(wet, settings.characterDrive);
    freeze.process(wet, settings.freeze);
    tailModulation.process(wet, settings.tailModulation, settings.tailModulationRate);
    cutFilters.process(wet, settings.lowCut, settings.highCut);
    width.process(wet, settings.width);
    crossfeed.process(wet, settings.crossfeed);
    ducker.process(wet, dryInput, settings.duck, settings.duckThreshold, settings.duckRelease);
}

bool WetStages::atRest(const WetStageSettings& settings) const noexcept {
    // Character and crossfeed are left out: character maps zero to zero, and crossfeed with
    // cleared states (clearDecayed) outputs silence for silence.
    return freeze.atRest(settings.freeze) && tailModulation.atRest(settings.tailModulation) &&
           cutFilters.atRest(settings.lowCut, settings.highCut) && width.atRest(settings.width) &&
           ducker.atRest(settings.duck, settings.duckThreshold, settings.duckRelease);
}

void WetStages::clearDecayed() noexcept {
    // Resetting these cannot be heard once the tail has long been silent, while the ring, the
    // delay line, the smoothers and the ducker's gain are kept.
    cutFilters.reset();
    crossfeed.reset();
    ducker.clearDetector();
}

void WetStages::skip(int numSamples, const WetStageSettings& settings) noexcept {
    // Only the freeze ring and the modulation oscillator move with time on silence; the other
    // stages would not change.
    freeze.skip(numSamples);
    tailModulation.skip(numSamples, settings.tailModulation, settings.tailModulationRate);
}

}  // namespace corvane
