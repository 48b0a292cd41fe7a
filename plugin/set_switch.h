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
    /// The set that hears the input (from the start of a switch, the loaded one).
    std::atomic<int> currentSet{0};
    /// Waiting for the loaded set to hold the installed generation.
    std::atomic<bool> waiting{false};
    /// Moving the input from the set heard before into the current one.
    std::atomic<bool> crossfading{false};
    /// The set heard before rings on what it heard, its input gone.
    std::atomic<bool> ringing{false};

    /// Whether a switch is pending or moving the input over: the render
    /// thread loads nothing into the other set meanwhile. A set that only
    /// rings may be loaded; it takes its new response up once it has faded out.
    bool idleSetInUse() const { return responseReady.load() || waiting.load() || crossfading.load(); }
};

/// The switch between the two engine sets. It waits until the loaded set
/// holds the response installed last, then moves the input over to it in
/// 120 ms, the gains compensated for the two responses' correlation: from
/// then on the loaded set hears the input and builds its own tail, while the
/// set heard before rings on what it heard, summed into the output, until its
/// output has fallen 90 dB below the loudest it gave since the switch began,
/// or for its response's length at most. A response loaded into the ringing
/// set meanwhile waits: the ring fades out over 30 ms first, and then the
/// switch into it begins. So no more than two sets ever run.
class SetSwitch {
public:
    void prepare(double sampleRate);
    /// With no audio running: the given set is heard and no switch is pending.
    void reset(int heardSet);

    /// Audio thread, at the start of a block: starts waiting for a response
    /// the render thread has loaded, or fades the ringing set it was loaded
    /// into out first.
    void beginBlock() noexcept;
    /// Whether the loaded set is awaited: it should take its response up.
    bool awaitingLoadedSet() const noexcept { return handOver.waiting.load(); }
    /// Audio thread, while awaiting: starts the switch once the loaded set
    /// holds the installed generation. The current set's response length
    /// bounds its ring.
    void awaitLoadedSet(std::uint64_t loadedSetGeneration, int currentSetLength, int numSamples) noexcept;

    /// Whether the other set runs in this block, beside the current one.
    bool feedsBothSets() const noexcept { return handOver.crossfading.load() || handOver.ringing.load(); }
    int currentSet() const noexcept { return handOver.currentSet.load(); }
    int loadedSet() const noexcept { return handOver.loadedSet.load(); }
    /// The set heard before the last switch. While it runs it takes nothing
    /// up: a response loaded into it waits for the end of the ring.
    int otherSet() const noexcept { return 1 - handOver.currentSet.load(); }

    /// Audio thread, before the sets run, while both do: splits the wet
    /// input between the current set (in place) and the other one.
    void splitInput(juce::AudioBuffer<float>& current, juce::AudioBuffer<float>& other,
                    int numSamples) noexcept;
    /// Audio thread, after the sets have run: adds the other set's output to
    /// the current one's, watches it decay, and frees it when it has.
    void mixOutputs(juce::AudioBuffer<float>& current, const juce::AudioBuffer<float>& other,
                    int numSamples) noexcept;

    HandOver handOver;

private:
    void endRing() noexcept;

    float position = 1.0f;
    float step = 0.0f;
    float correlation = 0.0f;
    /// Samples since the wait for the loaded set began, and the limit: two
    /// seconds of audio whatever the host's block size.
    int waitSamples = 0;
    int maxWaitSamples = 96000;

    /// In the block being run: the first sample the other set hears nothing of.
    int inputGoneFrom = 0;
    /// The ring: its gain (below 1 while fading out), the fade's step, the
    /// samples it may still last, and its output's energy per window.
    float ringGain = 1.0f;
    float fadeOutStep = 0.0f;
    bool fadingOut = false;
    std::int64_t ringLeft = 0;
    int windowSamples = 480;
    int windowFill = 0;
    double windowEnergy = 0.0;
    double loudestWindow = 0.0;
};

}  // namespace corvane
