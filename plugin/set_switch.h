#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <atomic>
#include <cstdint>

namespace corvane {

/// What the render thread and the audio thread tell each other about a new
/// response. Each field has one writer, named beside it; prepareToPlay, with
/// no audio running and the render thread stopped, may write any of them.
struct HandOver {
    // Written by the render thread.
    /// The set the last response was loaded into.
    std::atomic<int> loadedSet{1};
    /// The generation of the last response loaded.
    std::atomic<std::uint64_t> installedGeneration{0};
    /// Correlation between the last response loaded and the one before it.
    std::atomic<float> correlation{0.0f};

    // Set by the render thread when a response is loaded, cleared by the audio
    // thread as it starts waiting for the set to hold it.
    std::atomic<bool> responseReady{false};

    // Written by the audio thread.
    /// The set that is heard.
    std::atomic<int> currentSet{0};
    /// Feeding the loaded set until it holds the installed generation.
    std::atomic<bool> waiting{false};
    /// Crossfading from the current set into the loaded one.
    std::atomic<bool> crossfading{false};

    /// Whether the audio thread may still feed the idle set (the render
    /// thread loads nothing into it meanwhile).
    bool idleSetInUse() const { return responseReady.load() || waiting.load() || crossfading.load(); }
};

/// The switch between the two engine sets: waits until the loaded set holds
/// the response installed last, then crossfades into it over 120 ms with the
/// gain compensated for the two responses' correlation.
class SetSwitch {
public:
    void prepare(double sampleRate);
    /// With no audio running: the given set is heard and no switch is pending.
    void reset(int heardSet);

    /// Audio thread, at the start of a block: starts waiting for a response
    /// the render thread has loaded.
    void beginBlock() noexcept;
    /// Whether both sets run in this block.
    bool feedsBothSets() const noexcept { return handOver.waiting.load() || handOver.crossfading.load(); }
    int currentSet() const noexcept { return handOver.currentSet.load(); }
    int loadedSet() const noexcept { return handOver.loadedSet.load(); }

    /// Audio thread, after the sets have run: crossfades the loaded set's
    /// output into the current set's while a switch runs, and starts a switch
    /// once the loaded set holds the installed generation.
    void process(juce::AudioBuffer<float>& current, const juce::AudioBuffer<float>& loaded, int numSamples,
                 std::uint64_t loadedSetGeneration) noexcept;

    HandOver handOver;

private:
    float position = 1.0f;
    float step = 0.0f;
    float correlation = 0.0f;
    /// Samples since the wait for the loaded set began, and the limit: two
    /// seconds of audio whatever the host's block size.
    int waitSamples = 0;
    int maxWaitSamples = 96000;
};

}  // namespace corvane
