#include <algorithm>
#include <cmath>

#include "catalogue/spaces.h"
#include "plugin/processor.h"
#include "plugin/requested_response.h"

namespace corvane {

namespace {

constexpr int renderWaitMs = 200;
constexpr int crossfadeWaitMs = 5;

/// Neighbour offsets in the order they are pre-rendered.
constexpr int neighbourOffsets[] = {+1, -1, +2, -2, +3, -3};

}  // namespace

void CorvaneProcessor::run() {
    const ExitCheck toldToExit = [this] { return threadShouldExit(); };
    while (!threadShouldExit()) {
        const bool woken = renderEvent.wait(renderWaitMs);
        engineSets.collectRetired();
        if (threadShouldExit())
            return;
        if (renderRequested.exchange(false))
            serviceRenderRequest(toldToExit);
        else if (!woken)
            preRenderNeighbours(toldToExit);
    }
}

void CorvaneProcessor::serviceRenderRequest(const ExitCheck& toldToExit) {
    const auto request = makeRenderRequest();
    if (request == lastRenderedRequest)
        return;
    lastRenderedRequest = request;

    auto* entry = findCachedResponse(request);
    if (entry == nullptr)
        entry = renderResponse(request, toldToExit);

    // A newer request wins: the finished entry stays cached, unloaded.
    if (entry == nullptr || renderRequested.load() || toldToExit())
        return;
    if (installResponse(*entry, &toldToExit))
        setSwitch.handOver.responseReady = true;
}

void CorvaneProcessor::preRenderNeighbours(const ExitCheck& toldToExit) {
    const auto stop = [&] { return toldToExit() || renderRequested.load(); };

    for (int offset : neighbourOffsets) {
        if (stop())
            return;
        auto neighbour = lastRenderedRequest;
        neighbour.spaceIndex += offset;
        if (isValidSpaceIndex(neighbour.spaceIndex) && findCachedResponse(neighbour) == nullptr)
            renderResponse(neighbour, toldToExit);
    }

    const long step = std::lround(lastRenderedRequest.distance * 32.0f);
    for (int offset : neighbourOffsets) {
        if (stop())
            return;
        const long position = step + offset;
        if (position < 0 || position > 32)
            continue;
        auto neighbour = lastRenderedRequest;
        neighbour.distance = static_cast<float>(position) * 0.03125f;
        if (findCachedResponse(neighbour) == nullptr)
            renderResponse(neighbour, toldToExit);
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

RenderCacheEntry* CorvaneProcessor::renderResponse(const RenderRequest& request,
                                                   const ExitCheck& toldToExit) {
    // A render takes seconds at most, but longer than the stop's time-out on a
    // busy machine: it is abandoned rather than let the thread be killed.
    auto response = renderRequestedResponse(request, toldToExit);
    if (toldToExit())
        return nullptr;
    renderCache.push_back(makeCacheEntry(request, response, ++cacheClock));
    pruneCache(renderCache);
    for (auto& entry : renderCache)
        if (entry.request == request)
            return &entry;
    return &renderCache.back();
}

bool CorvaneProcessor::installResponse(const RenderCacheEntry& entry, const ExitCheck* toldToExit) {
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
    tailLengthSeconds = response.getNumSamples() / std::max(entry.request.sampleRate, 1.0);

    const int target = fromRenderThread ? 1 - handOver.currentSet.load() : handOver.currentSet.load();
    engineSets.load(target, entry, ++loadCount);
    handOver.loadedSet = target;
    handOver.installedGeneration = loadCount;

    float correlation = 0.0f;
    if (hasLoadedIr)
        if (const auto* previous = findCachedResponse(loadedRequest))
            correlation = responseCorrelation(previous->response, response);
    handOver.correlation = correlation;

    loadedRequest = entry.request;
    hasLoadedIr = true;
    return true;
}

}  // namespace corvane
