/*
 * Holds the input-side stages. MonoDetection judges from each block's mid and side energy whether
 * the input is mono, then ramps a per-sample blend value towards 1 or 0. clearNonFinite zeroes NaN
 * and infinite samples. PreDelay delays the wet pair by a smoothed number of samples and leaves
 * its line untouched while the delay rests at half a sample or less. Both classes need prepare
 * before process, which sizes the blend buffer and the delay line.
 */
#include "plugin/input_stages.h"

#include <algorithm>
#include <cmath>

namespace corvane {

namespace {

constexpr double blendSeconds = 0.05;
constexpr double smoothingSeconds = 0.05;

}  // namespace

void MonoDetection::prepare(double sampleRate, int maximumBlockSize) {
    blendValues.assign(static_cast<std::size_t>(std::max(maximumBlockSize, 0)), 0.0f);
    // Detection needs 50 ms of mono input: 2400 samples at 48000 Hz.
    samplesToDetect = static_cast<int>(sampleRate * blendSeconds);
    // At 48 kHz the blend moves by 1/2400 per sample, so a full swing takes 50 ms; the floor of
    // one sample keeps the step at most 1.
    blendStep = static_cast<float>(1.0 / std::max(blendSeconds * sampleRate, 1.0));
    reset();
}

void MonoDetection::reset() noexcept {
    detected = false;
    monoSamples = 0;
    blendValue = 0.0f;
}

void MonoDetection::process(const juce::AudioBuffer<float>& input, int numSamples, bool watching) noexcept {
    if (watching) {
        double mid = 0.0, side = 0.0;
        const float* left = input.getReadPointer(0);
        const float* right = input.getReadPointer(1);
        for (int i = 0; i < numSamples; ++i) {
            const double l = static_cast<double>(left[i]);
            const double r = static_cast<double>(right[i]);
            const double sum = l + r;
            const double difference = l - r;
            mid += sum * sum;
            side += difference * difference;
        }
        // Blocks too quiet to judge leave the decision as it is.
        if (mid > numSamples * 4e-9) {
            // Side below a millionth of mid counts as mono, and above 1e-5 of it clears the
            // decision; between the two, the count and the decision hold, so a level near the
            // border does not flip back and forth.
            if (side < mid * 1e-6) {
                // Counted up to the detection only: hours of mono input would
                // take the count past the range of an int.
                monoSamples = std::min(monoSamples + numSamples, samplesToDetect);
                if (monoSamples >= samplesToDetect)
                    detected = true;
            } else if (side > mid * 1e-5) {
                monoSamples = 0;
                detected = false;
            }
        }
    }

    const float target = detected ? 1.0f : 0.0f;
    // The ramp runs even when not watching, so a blend already under way still reaches its target.
    for (int i = 0; i < numSamples; ++i) {
        if (blendValue < target)
            blendValue = std::min(target, blendValue + blendStep);
        else if (blendValue > target)
            blendValue = std::max(target, blendValue - blendStep);
        blendValues[static_cast<std::size_t>(i)] = blendValue;
    }
}

void clearNonFinite(juce::AudioBuffer<float>& buffer, int numChannels, int numSamples) noexcept {
    for (int channel = 0; channel < std::min(numChannels, buffer.getNumChannels()); ++channel) {
        float* samples = buffer.getWritePointer(channel);
        for (int i = 0; i < numSamples; ++i)
            if (!std::isfinite(samples[i]))
                samples[i] = 0.0f;
    }
}

void PreDelay::prepare(const juce::dsp::ProcessSpec& spec) {
    line.prepare(spec);
    // Room for 0.3 s plus 8 samples of margin: 14408 samples at 48 kHz.
    line.setMaximumDelayInSamples(static_cast<int>(0.3 * spec.sampleRate) + 8);
    line.reset();
    smoother.reset(spec.sampleRate, smoothingSeconds);
}

void PreDelay::reset() noexcept {
    line.reset();
    idle = true;
}

void PreDelay::process(juce::AudioBuffer<float>& wet, int numSamples, float delaySamples) noexcept {
    smoother.setTargetValue(delaySamples);
    // Once the smoother has arrived at half a sample or less, the line is bypassed and only the
    // smoother's clock moves on.
    if (smoother.getTargetValue() <= 0.5f && !smoother.isSmoothing()) {
        smoother.skip(numSamples);
        idle = true;
        return;
    }
    if (idle) {
        // The line was neither written nor read meanwhile: what it holds is
        // from the last time the pre-delay was on.
        line.reset();
        idle = false;
    }
    float* left = wet.getWritePointer(0);
    float* right = wet.getWritePointer(1);
    for (int i = 0; i < numSamples; ++i) {
        // The delay is set per sample, so a changed delay glides over 50 ms; each channel is
        // pushed before it is popped.
        line.setDelay(smoother.getNextValue());
        line.pushSample(0, left[i]);
        left[i] = line.popSample(0);
        line.pushSample(1, right[i]);
        right[i] = line.popSample(1);
    }
}

}  // namespace corvane
