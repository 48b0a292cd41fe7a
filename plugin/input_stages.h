#pragma once

#include <juce_dsp/juce_dsp.h>

#include <vector>

namespace corvane {

/// Watches a stereo input for mono content: after 50 ms of it the engine sets
/// blend from their two stage sources to their centre source, and back when
/// the sides differ again, each way over 50 ms.
class MonoDetection {
public:
    void prepare(double sampleRate, int maximumBlockSize);
    void reset() noexcept;
    /// Looks at the first two channels when watching (a stereo input on a
    /// stage) and fills the blend of each sample of the block.
    void process(const juce::AudioBuffer<float>& input, int numSamples, bool watching) noexcept;
    /// Per sample of the last block: 0 for the stage sources, 1 for the centre one.
    const float* blend() const noexcept { return blendValues.data(); }

private:
    std::vector<float> blendValues;
    int samplesToDetect = 2400;
    bool detected = false;
    int monoSamples = 0;
    float blendValue = 0.0f;
    float blendStep = 0.0f;
};

/// Takes every non-finite sample of the first channels as 0: one such sample
/// would otherwise sound through the whole length of the response.
void clearNonFinite(juce::AudioBuffer<float>& buffer, int numChannels, int numSamples) noexcept;

/// Delays the two wet channels before the engines, smoothed over 50 ms. While
/// the delay is 0 the line is left alone, and cleared when it is used again.
class PreDelay {
public:
    void prepare(const juce::dsp::ProcessSpec& spec);
    /// Empties the delay line.
    void reset() noexcept;
    void process(juce::AudioBuffer<float>& wet, int numSamples, float delaySamples) noexcept;

private:
    juce::dsp::DelayLine<float, juce::dsp::DelayLineInterpolationTypes::Linear> line{96000};
    juce::SmoothedValue<float> smoother{0.0f};
    bool idle = true;
};

}  // namespace corvane
