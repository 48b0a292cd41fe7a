#include "plugin/idling.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <limits>

namespace corvane {

namespace {

/// Whether every sample is zero, either sign: a test of all the bits at once,
/// which the compiler runs on the vector units (silence is what rests, and is
/// looked at whole).
bool allZero(const float* samples, int numSamples) noexcept {
    std::uint32_t bits = 0;
    for (int i = 0; i < numSamples; ++i)
        bits |= std::bit_cast<std::uint32_t>(samples[i]);
    return (bits & 0x7fffffffu) == 0;
}

/// The silent samples at the end of the first channels of a block.
int trailingSilence(const juce::AudioBuffer<float>& buffer, int numChannels, int numSamples) noexcept {
    int silent = numSamples;
    for (int channel = 0; channel < std::min(numChannels, buffer.getNumChannels()); ++channel) {
        const float* samples = buffer.getReadPointer(channel);
        if (allZero(samples, numSamples))
            continue;
        // Sound ends near the end of a block that has it: a short look back.
        int run = 0;
        while (run < silent && samples[numSamples - 1 - run] == 0.0f)
            ++run;
        silent = run;
    }
    return silent;
}

}  // namespace

void Idling::prepare(double sampleRate) {
    silenceNeeded = std::max(1024, static_cast<int>(sampleRate));
    settledNeeded = std::max(1, static_cast<int>(0.1 * sampleRate));
    reset();
}

void Idling::reset() noexcept {
    blockSilent = false;
    inputSilence = 0;
    preDelaySilence = 0;
    mix = -1.0f;
    preDelay = -1.0f;
    mixHeld = 0;
    preDelayHeld = 0;
    mixSettled = false;
    preDelaySettled = false;
    resting = false;
}

void Idling::extend(int& run, int silentSamples, int numSamples) noexcept {
    run = silentSamples == numSamples
              ? std::min(run, std::numeric_limits<int>::max() - numSamples) + numSamples
              : silentSamples;
}

void Idling::watchBlock(const juce::AudioBuffer<float>& input, int numChannels, int numSamples, float newMix,
                        float preDelaySamples) noexcept {
    const int silent = trailingSilence(input, numChannels, numSamples);
    blockSilent = silent == numSamples;
    extend(inputSilence, silent, numSamples);
    mixSettled = hold(mix, mixHeld, newMix, numSamples);
    preDelaySettled = hold(preDelay, preDelayHeld, preDelaySamples, numSamples);
}

bool Idling::hold(float& setting, int& held, float value, int numSamples) noexcept {
    // A setting that moves starts a ramp in the block it moves in.
    if (setting != value) {
        setting = value;
        held = 0;
    }
    const bool settled = held >= settledNeeded;
    held = std::min(held, std::numeric_limits<int>::max() - numSamples) + numSamples;
    return settled;
}

void Idling::watchPreDelayInput(const juce::AudioBuffer<float>& wet, int numSamples) noexcept {
    extend(preDelaySilence, trailingSilence(wet, 2, numSamples), numSamples);
}

bool Idling::quiet() const noexcept {
    return blockSilent && inputSilence >= silenceNeeded && preDelaySilence >= silenceNeeded && mixSettled &&
           preDelaySettled;
}

Idling::Step Idling::next(bool stagesAtRest, int numSamples) noexcept {
    if (!stagesAtRest || !quiet()) {
        resting = false;
        return Step::working;
    }
    if (skipsWork)
        // What the skipped pre-delay would have taken in.
        extend(preDelaySilence, numSamples, numSamples);
    const bool settling = !resting;
    resting = true;
    return settling ? Step::settling : Step::resting;
}

}  // namespace corvane
