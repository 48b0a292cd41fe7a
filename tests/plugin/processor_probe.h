#pragma once

#include <chrono>
#include <functional>
#include <thread>

#include "plugin/processor.h"

namespace corvane {

/// Reaches into the processor's render scheduling for tests.
struct ProcessorProbe {
    CorvaneProcessor& processor;
    const RenderStop never = [] { return false; };

    bool renderThreadRunning() const { return processor.isThreadRunning(); }
    void stopRenderThread() { processor.stopRenderThread(); }
    void startRenderThread() { processor.startThread(juce::Thread::Priority::low); }
    /// One pass of the render loop for a pending request, on the calling
    /// thread, as a render thread that is not told to exit.
    void serviceOnce() { serviceOnce(never); }
    /// The same, asking the given test whether to go on where the render
    /// thread asks whether it was told to exit.
    void serviceOnce(const RenderStop& toldToExit) {
        if (processor.renderRequested.exchange(false))
            processor.serviceRenderRequest(toldToExit);
    }
    /// One idle pass on the calling thread, as a render thread that asks
    /// the given test whether it was told to exit.
    void preRenderNeighbours(const RenderStop& toldToExit) { processor.preRenderNeighbours(toldToExit); }
    void preRenderNeighbours() { preRenderNeighbours(never); }
    /// The notifier's check of the texts, at a time of the test's.
    void checkHostTexts(double nowMs) { processor.hostTexts.check(nowMs); }
    bool renderRequested() const { return processor.renderRequested.load(); }
    /// The render thread has finished with every request the audio thread made.
    bool requestsAllServed() const {
        return !processor.renderRequested.load() &&
               processor.requestsServed.load() == processor.requestsMade.load();
    }
    /// The render thread has been told to exit.
    bool toldToExit() const { return processor.threadShouldExit(); }
    /// Sets how long the idle render thread waits before it pre-renders; for
    /// a thread started afterwards.
    void setIdleWait(std::chrono::milliseconds wait) {
        processor.idleWaitMs = static_cast<int>(wait.count());
    }
    bool newIrReady() const { return handOver().responseReady.load(); }
    bool crossfading() const { return handOver().crossfading.load(); }
    bool switching() const { return handOver().crossfading.load() || handOver().waiting.load(); }
    /// The set heard before the last switch still rings.
    bool ringing() const { return handOver().ringing.load(); }
    /// Whether the last block rested on silence.
    bool resting() const { return processor.idling.rests(); }
    /// Resting blocks do their work all the same: the output as if the
    /// processor never rested.
    void neverSkipWork() { processor.idling.skipsWork = false; }
    int currentSet() const { return handOver().currentSet.load(); }
    const RenderRequest& loadedRequest() const { return processor.loadedRequest; }
    const std::vector<RenderCacheEntry>& cache() const { return processor.renderCache; }
    std::vector<RenderCacheEntry>& mutableCache() { return processor.renderCache; }
    /// The length of the response loaded last.
    int expectedIrLength() const { return processor.engineSets.loadedLength(handOver().loadedSet.load()); }
    /// The length of the response the heard set holds.
    int currentIrLength() const { return processor.engineSets.heldLength(currentSet()); }
    /// Whether the heard set holds the response loaded last.
    bool currentSetHoldsInstalled() const {
        return processor.engineSets.heldGeneration(currentSet()) == handOver().installedGeneration.load();
    }
    std::uint64_t installedGeneration() const { return handOver().installedGeneration.load(); }
    bool currentSetHasTwoSources() const { return processor.engineSets.holdsTwoSources(currentSet()); }
    const HandOver& handOver() const { return processor.setSwitch.handOver; }
};

/// Polls a condition until it holds or the time runs out. A condition that
/// plays audio is polled at the pace of the audio it plays, as a host would
/// call: the engines take a response up in their own time, and a load that
/// outlasts two seconds of audio is abandoned.
inline bool eventually(const std::function<bool()>& condition, std::chrono::milliseconds limit,
                       std::chrono::microseconds interval = std::chrono::milliseconds(2)) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < end) {
        if (condition())
            return true;
        std::this_thread::sleep_for(interval);
    }
    return condition();
}

}  // namespace corvane
