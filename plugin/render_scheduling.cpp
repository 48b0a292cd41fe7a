#include <algorithm>
#include <chrono>
#include <cmath>
#include <new>

#include "catalogue/spaces.h"
#include "parameters/render_steps.h"
#include "plugin/processor.h"
#include "plugin/requested_response.h"

namespace corvane {

namespace {

constexpr int crossfadeWaitMs = 5;
/// How long an offline block waits for a render and its hand-over.
constexpr std::chrono::seconds offlineWaitLimit{60};

/// Neighbour offsets in the order they are pre-rendered.
constexpr int neighbourOffsets[] = {+1, -1, +2, -2, +3, -3};

}  // namespace

void CorvaneProcessor::run() {
    const RenderStop toldToExit = [this] { return threadShouldExit(); };
    while (!threadShouldExit()) {
        const bool woken = renderWake.wait(idleWaitMs);
        if (threadShouldExit())
            return;
        bool serving = false;
        std::uint64_t served = 0;
        try {
            engineSets.collectRetired();
            if (renderRequested.exchange(false)) {
                serving = true;
                served = requestsMade.load();
                serviceRenderRequest(toldToExit);
            } else if (!woken) {
                preRenderNeighbours(toldToExit);
            }
        } catch (...) {
            // Whatever failed (out of memory for this render, most likely),
            // the response loaded before plays on and the thread takes up the
            // next request: an exception left to end the thread would leave
            // every later change unheard.
        }
        if (serving) {
            requestsServed = served;
            requestServed.signal();
        }
    }
}

void CorvaneProcessor::awaitRequestedResponse() {
    // Offline, a change is heard at the block it is made in, as nearly as the
    // switch allows: the audio waits for the render and its hand-over. While
    // a switch runs, the render thread waits for it to end, so the audio goes
    // on until then.
    const auto end = std::chrono::steady_clock::now() + offlineWaitLimit;
    while (isThreadRunning() && !threadShouldExit() && std::chrono::steady_clock::now() < end) {
        if (setSwitch.handOver.idleSetInUse())
            return;
        if (!renderRequested.load() && requestsServed.load() == requestsMade.load())
            return;
        requestServed.wait(crossfadeWaitMs);
    }
}

void CorvaneProcessor::serviceRenderRequest(const RenderStop& toldToExit) {
    // What was installed last is heard, or on its way: a request is compared
    // with that, so that a change back to it while another render ran (A, B,
    // A) is not taken as done.
    const auto request = makeRenderRequest();
    if (hasLoadedIr && request == loadedRequest)
        return;

    auto* entry = findCachedResponse(request);
    if (entry == nullptr)
        entry = renderResponse(request, toldToExit);

    // A newer request wins: the finished entry stays cached, unloaded.
    if (entry == nullptr || renderRequested.load() || toldToExit())
        return;
    if (!installResponse(*entry, &toldToExit))
        return;
    setSwitch.handOver.responseReady = true;
    // After the hand-over, so that measuring never delays it.
    decayCurves.publish(measureDecayCurves(entry->response, entry->request.sampleRate));
}

void CorvaneProcessor::preRenderNeighbours(const RenderStop& toldToExit) {
    // A room of the user's own has no neighbours: the space and the distance
    // do not change its response.
    if (loadedRequest.room)
        return;
    // What the pass keeps: the nearest spaces, then the nearest distance
    // steps, in the order they are rendered, and the loaded response.
    std::vector<RenderRequest> kept;
    for (int offset : neighbourOffsets) {
        auto neighbour = loadedRequest;
        neighbour.spaceIndex += offset;
        if (isValidSpaceIndex(neighbour.spaceIndex))
            kept.push_back(neighbour);
    }
    const long step = std::lround(loadedRequest.distance * distanceSteps);
    for (int offset : neighbourOffsets) {
        const long position = step + offset;
        if (position < 0 || position > static_cast<long>(distanceSteps))
            continue;
        auto neighbour = loadedRequest;
        neighbour.distance = static_cast<float>(position) / distanceSteps;
        kept.push_back(neighbour);
    }
    const auto neighbourCount = kept.size();
    if (hasLoadedIr)
        kept.push_back(loadedRequest);

    // A newer request stops the neighbour's render where it is: the change is
    // rendered at once instead of after a response nobody has asked for.
    const RenderStop stop = [&toldToExit, this] { return toldToExit() || renderRequested.load(); };
    for (std::size_t i = 0; i < neighbourCount; ++i) {
        if (stop())
            return;
        if (findCachedResponse(kept[i]) != nullptr)
            continue;
        // When the cache is full of this setting's neighbours, a render would
        // evict one of them, and the next pass would render that one again:
        // the pass ends here rather than re-render without end.
        if (!roomForAnother(renderCache, kept))
            return;
        renderResponse(kept[i], stop, kept);
    }
}

RenderCacheEntry* CorvaneProcessor::findCachedResponse(const RenderRequest& request) {
    for (auto& entry : renderCache)
        if (entry.request == request) {
            entry.lastUse = ++cacheClock;
            return &entry;
        }
    return nullptr;
}

RenderCacheEntry* CorvaneProcessor::renderResponse(const RenderRequest& request, const RenderStop& stop,
                                                   std::span<const RenderRequest> spared) {
    // A render takes seconds at most, but longer than the stop's time-out on a
    // busy machine: it is abandoned rather than let the thread be killed. A
    // stopped render gives no channels, and is not cached.
    auto response = renderRequestedResponse(request, stop);
    if (response.channels.empty())
        return nullptr;
    renderCache.push_back(makeCacheEntry(request, response, ++cacheClock));
    pruneCache(renderCache, hasLoadedIr ? &loadedRequest : nullptr, spared);
    for (auto& entry : renderCache)
        if (entry.request == request)
            return &entry;
    return &renderCache.back();
}

bool CorvaneProcessor::installResponse(const RenderCacheEntry& entry, const RenderStop* toldToExit) {
    const bool fromRenderThread = toldToExit != nullptr;
    auto& handOver = setSwitch.handOver;
    // The audio thread runs the loaded set from the hand-over until the
    // crossfade into it ends; a response loaded meanwhile would replace the
    // one being faded in: the load waits, however long the audio takes, and
    // gives way to a newer request or to the thread's exit.
    if (fromRenderThread) {
        while (handOver.idleSetInUse()) {
            if ((*toldToExit)() || renderRequested.load())
                return false;
            wait(crossfadeWaitMs);
        }
    }

    const auto& response = entry.response;
    float correlation = 0.0f;
    if (hasLoadedIr)
        if (const auto* previous = findCachedResponse(loadedRequest))
            correlation = responseCorrelation(previous->response, response);

    const int target = fromRenderThread ? 1 - handOver.currentSet.load() : handOver.currentSet.load();
    engineSets.load(target, entry, ++loadCount);
    handOver.loadedSet = target;
    handOver.installedGeneration = loadCount;
    handOver.correlation = correlation;
    // Told last, just before the hand-over: a host that sees the new tail
    // hears the new response within a block.
    tailLengthSeconds = response.getNumSamples() / std::max(entry.request.sampleRate, 1.0);

    loadedRequest = entry.request;
    hasLoadedIr = true;
    return true;
}

}  // namespace corvane
