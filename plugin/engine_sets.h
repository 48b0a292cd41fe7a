#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <atomic>
#include <cstdint>

#include "convolution/convolver.h"
#include "plugin/render_cache.h"

namespace corvane {

/// The two engine sets: the one heard, and the idle one a new response is
/// loaded into. Each is one convolver whose form follows the response it
/// holds: two channels convolve the wet pair channel by channel; six (a stereo
/// input on a stage) take three feeds (left, right, and their mean for the
/// centre source), each transformed once, into the stage pair and the centre
/// pair, blended per sample by the mono detection.
class EngineSets {
public:
    static constexpr int setCount = 2;

    void prepare(int maximumBlockSize);
    /// With no audio running: silences both sets' history.
    void reset() noexcept;

    /// Render thread, or the message thread with no audio running: loads a
    /// response into a set, held from the audio thread's next use of the set.
    /// Transforms the response: takes a while, never on the audio thread.
    void load(int set, const RenderCacheEntry& entry, std::uint64_t generation);
    /// Render thread: frees the responses the audio thread has let go.
    void collectRetired();

    /// The audio thread, or the message thread with no audio running: takes
    /// up what was loaded into the set.
    void takeUp(int set) noexcept;
    /// Audio thread: convolves the two wet channels in place with a set,
    /// which first takes up what was loaded into it unless told not to.
    void process(int set, juce::AudioBuffer<float>& wet, const float* monoBlend, int numSamples,
                 bool takeUpLoaded = true) noexcept;
    /// Audio thread: the set's engine is at rest (Convolver::atRest).
    bool atRest(int set) const noexcept;
    /// Audio thread, while the set is at rest: numSamples of silence through
    /// it, without the work.
    void skipSilence(int set, int numSamples) noexcept;

    /// Any thread: the generation and length of the response a set holds.
    std::uint64_t heldGeneration(int set) const noexcept;
    int heldLength(int set) const noexcept;
    /// Any thread: the length of the response last loaded into a set.
    int loadedLength(int set) const noexcept { return loadedLengths[set].load(); }
    /// Audio thread: whether the set holds a response of two stage sources.
    bool holdsTwoSources(int set) const noexcept;

private:
    Convolver engines[setCount];
    std::atomic<int> loadedLengths[setCount]{0, 0};
    /// Left, right and centre.
    juce::AudioBuffer<float> feeds;
    /// The stage pair, then the centre pair.
    juce::AudioBuffer<float> outputs;
};

}  // namespace corvane
