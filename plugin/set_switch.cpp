#include "plugin/set_switch.h"

#include <algorithm>
#include <cmath>

namespace corvane {

namespace {

constexpr double crossfadeSeconds = 0.12;
/// A loaded set that does not take its response up within this time is given up.
constexpr double maxWaitSeconds = 2.0;
/// A ringing set a new response was loaded into fades out this fast: slow
/// enough not to click, fast enough that the switch hardly waits.
constexpr double fadeOutSeconds = 0.03;
/// The ring ends once a window of its output is this far below its loudest window.
constexpr double ringFloor = 1e-9;  // -90 dB
constexpr double windowSeconds = 0.01;

}  // namespace

void SetSwitch::prepare(double sampleRate) {
    step = static_cast<float>(1.0 / std::max(crossfadeSeconds * sampleRate, 1.0));
    fadeOutStep = static_cast<float>(1.0 / std::max(fadeOutSeconds * sampleRate, 1.0));
    maxWaitSamples = static_cast<int>(std::ceil(maxWaitSeconds * sampleRate));
    windowSamples = std::max(1, static_cast<int>(std::lround(windowSeconds * sampleRate)));
}

void SetSwitch::reset(int heardSet) {
    handOver.currentSet = heardSet;
    handOver.loadedSet = heardSet;
    handOver.responseReady = false;
    handOver.waiting = false;
    handOver.crossfading = false;
    handOver.ringing = false;
    position = 1.0f;
    correlation = 0.0f;
    waitSamples = 0;
    fadingOut = false;
}

void SetSwitch::beginBlock() noexcept {
    if (!handOver.responseReady.load())
        return;
    if (handOver.ringing.load()) {
        fadingOut = true;
        return;
    }
    // The render thread loads the next response only once this one is no
    // longer waited for: the wait is marked before the hand-over is cleared.
    handOver.waiting = true;
    waitSamples = 0;
    handOver.responseReady = false;
}

void SetSwitch::awaitLoadedSet(std::uint64_t loadedSetGeneration, int currentSetLength,
                               int numSamples) noexcept {
    if (!handOver.waiting.load())
        return;
    if (loadedSetGeneration == handOver.installedGeneration.load()) {
        // Crossfading is marked before waiting is cleared: the render thread
        // never sees the other set free in between.
        handOver.crossfading = true;
        handOver.currentSet = handOver.loadedSet.load();
        handOver.waiting = false;
        position = 0.0f;
        // A response with a bad sample correlates as NaN, which no clamp
        // catches: it would make every sample of the fade NaN.
        const float r = handOver.correlation.load();
        correlation = std::isnan(r) ? 0.0f : r;
        ringGain = 1.0f;
        fadingOut = false;
        ringLeft = currentSetLength;
        windowFill = 0;
        windowEnergy = 0.0;
        loudestWindow = 0.0;
    } else if ((waitSamples += numSamples) > maxWaitSamples) {
        // The response stays in the loaded set unheard; the current one plays on.
        handOver.waiting = false;
    }
}

void SetSwitch::splitInput(juce::AudioBuffer<float>& current, juce::AudioBuffer<float>& other,
                           int numSamples) noexcept {
    float* left = current.getWritePointer(0);
    float* right = current.getWritePointer(1);
    float* otherLeft = other.getWritePointer(0);
    float* otherRight = other.getWritePointer(1);
    int i = 0;
    if (handOver.crossfading.load()) {
        const float r = std::clamp(correlation, -0.95f, 1.0f);
        for (; i < numSamples && position < 1.0f; ++i) {
            position = std::min(1.0f, position + step);
            const float angle = position * 1.5707964f;
            const float c = std::cos(angle);
            const float s = std::sin(angle);
            // Keeps the power constant for two responses correlated by r; for
            // equal responses the two inputs add up to the input itself.
            const float k = 1.0f / std::sqrt(std::max(2.0f * r * c * s + 1.0f, 0.05f));
            const float toOther = position < 1.0f ? k * c : 0.0f;
            const float toCurrent = position < 1.0f ? k * s : 1.0f;
            otherLeft[i] = toOther * left[i];
            otherRight[i] = toOther * right[i];
            left[i] *= toCurrent;
            right[i] *= toCurrent;
        }
    }
    inputGoneFrom = i;
    std::fill(otherLeft + i, otherLeft + numSamples, 0.0f);
    std::fill(otherRight + i, otherRight + numSamples, 0.0f);
}

void SetSwitch::mixOutputs(juce::AudioBuffer<float>& current, const juce::AudioBuffer<float>& other,
                           int numSamples) noexcept {
    float* left = current.getWritePointer(0);
    float* right = current.getWritePointer(1);
    const float* otherLeft = other.getReadPointer(0);
    const float* otherRight = other.getReadPointer(1);
    bool ended = false;
    for (int i = 0; i < numSamples && !ended; ++i) {
        const float l = otherLeft[i];
        const float r = otherRight[i];
        left[i] += ringGain * l;
        right[i] += ringGain * r;

        const bool inputGone = i >= inputGoneFrom;
        const auto dl = static_cast<double>(l);
        const auto dr = static_cast<double>(r);
        windowEnergy += dl * dl + dr * dr;
        if (++windowFill == windowSamples) {
            loudestWindow = std::max(loudestWindow, windowEnergy);
            ended = inputGone && windowEnergy <= loudestWindow * ringFloor;
            windowFill = 0;
            windowEnergy = 0.0;
        }
        if (inputGone && --ringLeft <= 0)
            ended = true;
        if (fadingOut && (ringGain -= fadeOutStep) <= 0.0f)
            ended = true;
    }

    if (handOver.crossfading.load() && position >= 1.0f) {
        // Ringing is marked before crossfading is cleared, as above.
        handOver.ringing = true;
        handOver.crossfading = false;
    }
    if (ended)
        endRing();
}

void SetSwitch::endRing() noexcept {
    handOver.ringing = false;
    fadingOut = false;
}

}  // namespace corvane
