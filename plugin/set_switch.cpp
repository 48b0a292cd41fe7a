#include "plugin/set_switch.h"

#include <algorithm>
#include <cmath>

namespace corvane {

namespace {

constexpr double crossfadeSeconds = 0.12;
/// A loaded set that does not take its response up within this time is given up.
constexpr double maxWaitSeconds = 2.0;

}  // namespace

void SetSwitch::prepare(double sampleRate) {
    step = static_cast<float>(1.0 / std::max(crossfadeSeconds * sampleRate, 1.0));
    maxWaitSamples = static_cast<int>(std::ceil(maxWaitSeconds * sampleRate));
}

void SetSwitch::reset(int heardSet) {
    handOver.currentSet = heardSet;
    handOver.loadedSet = heardSet;
    handOver.responseReady = false;
    handOver.waiting = false;
    handOver.crossfading = false;
    position = 1.0f;
    correlation = 0.0f;
    waitSamples = 0;
}

void SetSwitch::beginBlock() noexcept {
    // The render thread loads the next response only once this one is no
    // longer waited for: the wait is marked before the hand-over is cleared.
    if (handOver.responseReady.load()) {
        handOver.waiting = true;
        waitSamples = 0;
        handOver.responseReady = false;
    }
}

void SetSwitch::process(juce::AudioBuffer<float>& current, const juce::AudioBuffer<float>& loaded,
                        int numSamples, std::uint64_t loadedSetGeneration) noexcept {
    if (handOver.crossfading.load()) {
        const float r = std::clamp(correlation, -0.95f, 1.0f);
        float* left = current.getWritePointer(0);
        float* right = current.getWritePointer(1);
        const float* nextLeft = loaded.getReadPointer(0);
        const float* nextRight = loaded.getReadPointer(1);
        for (int i = 0; i < numSamples; ++i) {
            position = std::min(1.0f, position + step);
            const float angle = position * 1.5707964f;
            const float c = std::cos(angle);
            const float s = std::sin(angle);
            // Keeps the power constant for two responses correlated by r.
            const float k = 1.0f / std::sqrt(std::max(2.0f * r * c * s + 1.0f, 0.05f));
            left[i] = k * (s * nextLeft[i] + c * left[i]);
            right[i] = k * (s * nextRight[i] + c * right[i]);
        }
        if (position >= 1.0f) {
            handOver.currentSet = handOver.loadedSet.load();
            handOver.crossfading = false;
        }
        return;
    }

    if (!handOver.waiting.load())
        return;
    if (loadedSetGeneration == handOver.installedGeneration.load()) {
        // Crossfading is marked before waiting is cleared: the render thread
        // never sees the idle set free in between.
        handOver.crossfading = true;
        handOver.waiting = false;
        position = 0.0f;
        // A response with a bad sample correlates as NaN, which no clamp
        // catches: it would make every sample of the fade NaN.
        const float r = handOver.correlation.load();
        correlation = std::isnan(r) ? 0.0f : r;
    } else if ((waitSamples += numSamples) > maxWaitSamples) {
        // The response stays in the loaded set unheard; the current one plays on.
        handOver.waiting = false;
    }
}

}  // namespace corvane
