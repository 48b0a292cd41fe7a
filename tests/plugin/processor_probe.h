#pragma once

#include <chrono>
#include <functional>
#include <thread>

#include "plugin/processor.h"

namespace corvane {

/// Reaches into the processor's render scheduling for tests.
struct ProcessorProbe {
    CorvaneProcessor& processor;
    const CorvaneProcessor::ExitCheck never = [] { return false; };

    bool renderThreadRunning() const { return processor.isThreadRunning(); }
    void stopRenderThread() { processor.stopRenderThread(); }
    void startRenderThread() { processor.startThread(juce::Thread::Priority::low); }
    /// One pass of the render loop for a pending request, on the calling
    /// thread, as a render thread that is not told to exit.
    void serviceOnce() {
        if (processor.renderRequested.exchange(false))
            processor.serviceRenderRequest(never);
    }
    void preRenderNeighbours() { processor.preRenderNeighbours(never); }
    bool renderRequested() const { return processor.renderRequested.load(); }
    bool newIrReady() const { return processor.newIrReady.load(); }
    bool crossfading() const { return processor.crossfading; }
    bool switching() const { return processor.crossfading || processor.waitingForNewIr; }
    int currentSet() const { return processor.currentSet.load(); }
    const RenderRequest& loadedRequest() const { return processor.loadedRequest; }
    const RenderRequest& lastRenderedRequest() const { return processor.lastRenderedRequest; }
    const std::vector<RenderCacheEntry>& cache() const { return processor.renderCache; }
    int expectedIrLength() const { return processor.expectedIrLength.load(); }
    int currentIrLength() const {
        return processor.mainEngines[processor.currentSet.load()].getCurrentIRSize();
    }
    bool currentSetHasTwoSources() const {
        return processor.setHasTwoSources[processor.currentSet.load()].load();
    }
};

/// Polls a condition until it holds or the time runs out. A condition that
/// plays audio is polled at the pace of the audio it plays, as a host would
/// call: the engines take a response up in their own time, and a load that
/// outlasts two seconds of blocks is abandoned.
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
