#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "support/allocation_trap.h"
#include "support/lock_trap.h"
#include "support/message_pump.h"

namespace corvane::testing {

/// +24 dBFS: no output may reach it for a full-scale input.
inline constexpr float peakLimit = 15.848932f;

/// Sets a parameter as a host does for a user's edit on its message thread.
void edit(juce::AudioProcessorParameter& parameter, float normalised);

/// A host's audio thread: plays full-scale noise through a processor in
/// blocks of the given sizes in turn, at about four times real time, with the
/// allocation and lock traps armed in every call of the processor's
/// processBlock, from its first block to its last. Keeps the peak and energy
/// of the output.
class AudioThread {
public:
    struct Settings {
        double sampleRate = 48000.0;
        std::vector<int> blockSizes{512};
        /// Every this many blocks one of the first `automated` parameters is
        /// set to a random value from the audio thread, as a host plays
        /// automation; 0 for none.
        int automationEvery = 0;
        int automated = 0;
    };

    AudioThread(juce::AudioProcessor& processor, Settings settings);
    ~AudioThread();
    AudioThread(const AudioThread&) = delete;
    AudioThread& operator=(const AudioThread&) = delete;

    void stop();

    long blocks() const { return blockCount.load(); }
    long samples() const { return sampleCount.load(); }
    /// Sum of squares of every output sample so far.
    double energy() const { return outputEnergy.load(); }
    float peak() const { return outputPeak.load(); }
    bool allFinite() const { return finite.load(); }

    /// Pumps messages until the thread has played the given number of blocks more.
    void playFor(long more) const;

    /// What the traps caught on the thread; valid after stop().
    const std::vector<AllocationSite>& allocations() const { return allocationSites; }
    const std::vector<LockSite>& locks() const { return lockSites; }

private:
    void run();

    juce::AudioProcessor& processor;
    const Settings settings;
    std::atomic<bool> running{true};
    std::atomic<long> blockCount{0};
    std::atomic<long> sampleCount{0};
    std::atomic<double> outputEnergy{0.0};
    std::atomic<float> outputPeak{0.0f};
    std::atomic<bool> finite{true};
    std::vector<AllocationSite> allocationSites;
    std::vector<LockSite> lockSites;
    std::thread thread;
};

/// The locks accepted on audio threads, printed with the test's output when
/// it goes.
class LockTally {
public:
    LockTally() = default;
    LockTally(const LockTally&) = delete;
    LockTally& operator=(const LockTally&) = delete;
    ~LockTally();

    /// Takes the thread's locks in; `where` names the side a site lies on.
    void add(const AudioThread& audio, const std::function<std::string(const LockSite&)>& where);

private:
    long blocks = 0;
    std::map<std::string, int> counts;
};

/// The output stayed finite and below +24 dBFS, nothing that `counts`
/// accepts allocated or released memory in processBlock, and no lock was
/// taken there but those `accepted` names (none unless given).
void expectSoundAndRealtimeSafe(const AudioThread& audio,
                                const std::function<bool(const AllocationSite&)>& counts,
                                const std::function<bool(const LockSite&)>& accepted = {});

}  // namespace corvane::testing
