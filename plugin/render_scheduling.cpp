#include <algorithm>
#include <cmath>

#include "catalogue/spaces.h"
#include "plugin/processor.h"
#include "plugin/requested_response.h"

namespace corvane {

namespace {

constexpr int renderWaitMs = 200;
constexpr int crossfadeWaitMs = 5;
constexpr int loadWaitRounds = 2000;

/// Neighbour offsets in the order they are pre-rendered.
constexpr int neighbourOffsets[] = {+1, -1, +2, -2, +3, -3};

}  // namespace

void CorvaneProcessor::run() {
    const ExitCheck toldToExit = [this] { return threadShouldExit(); };
    while (!threadShouldExit()) {
        const bool woken = renderEvent.wait(renderWaitMs);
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
    if (!installResponse(*entry, &toldToExit))
        return;
    newIrReady = true;
    // After the hand-over, so that measuring never delays it.
    decayCurves.publish(measureDecayCurves(entry->response, entry->request.sampleRate));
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
    // The audio thread runs the next set's engines from the hand-over until
    // the crossfade into them ends. Loading them meanwhile would call into an
    // engine from two threads at once, and change the response being faded
    // in: the load waits, however long the audio takes, and gives way to a
    // newer request or to the thread's exit.
    if (fromRenderThread) {
        while (newIrReady.load() || waitingForNewIr.load() || crossfadeActive.load()) {
            if ((*toldToExit)() || renderRequested.load())
                return false;
            wait(crossfadeWaitMs);
        }
    }

    const auto& response = entry.response;
    const int channels = response.getNumChannels();
    const int length = response.getNumSamples();
    tailLengthSeconds = length / std::max(entry.request.sampleRate, 1.0);

    const int target = fromRenderThread ? 1 - currentSet.load() : currentSet.load();
    nextSet = target;
    setHasTwoSources[target] = channels == 6;
    setGain[target] = entry.stageGain;

    const auto loadPair = [&](Convolution& engine, int first) {
        juce::AudioBuffer<float> pair(2, length);
        pair.copyFrom(0, 0, response, std::min(first, channels - 1), 0, length);
        pair.copyFrom(1, 0, response, std::min(first + 1, channels - 1), 0, length);
        engine.loadImpulseResponse(std::move(pair), entry.request.sampleRate, Convolution::Stereo::yes,
                                   Convolution::Trim::no, Convolution::Normalise::no);
    };
    loadPair(mainEngines[target], 0);
    if (channels == 6) {
        loadPair(leftSourceEngines[target], 2);
        loadPair(rightSourceEngines[target], 4);
    }
    expectedIrLength = length;

    float correlation = 0.0f;
    if (hasLoadedIr)
        if (const auto* previous = findCachedResponse(loadedRequest))
            correlation = responseCorrelation(previous->response, response);
    irCorrelation = correlation;

    loadedRequest = entry.request;
    hasLoadedIr = true;
    return true;
}

bool CorvaneProcessor::enginesOfSetReport(int set, int length) const {
    if (mainEngines[set].getCurrentIRSize() != length)
        return false;
    return !setHasTwoSources[set].load() || (leftSourceEngines[set].getCurrentIRSize() == length &&
                                             rightSourceEngines[set].getCurrentIRSize() == length);
}

void CorvaneProcessor::waitForLoad() {
    const int length = expectedIrLength.load();
    if (length <= 0)
        return;

    const int set = currentSet.load();
    const bool twoSources = setHasTwoSources[set].load();
    const auto forEachEngine = [&](auto&& action) {
        action(mainEngines[set]);
        if (twoSources) {
            action(leftSourceEngines[set]);
            action(rightSourceEngines[set]);
        }
    };

    // The engines take a new response up only inside their processing call.
    juce::AudioBuffer<float> silence(2, std::max(currentBlockSize, 1));
    for (int round = 0; round < loadWaitRounds; ++round) {
        if (enginesOfSetReport(set, length)) {
            forEachEngine([](Convolution& engine) { engine.reset(); });
            return;
        }
        forEachEngine([&](Convolution& engine) {
            silence.clear();
            juce::dsp::AudioBlock<float> block(silence);
            engine.process(juce::dsp::ProcessContextReplacing<float>(block));
        });
        if (enginesOfSetReport(set, length)) {
            forEachEngine([](Convolution& engine) { engine.reset(); });
            return;
        }
        juce::Thread::sleep(1);
    }
}

}  // namespace corvane
