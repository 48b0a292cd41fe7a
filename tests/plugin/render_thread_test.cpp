#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <thread>
#include <vector>

#include "catalogue/spaces.h"
#include "parameters/ids.h"
#include "plugin/processor_probe.h"
#include "plugin/requested_response.h"
#include "support/allocation_trap.h"
#include "support/thread_kills.h"

namespace corvane {
namespace {

using namespace std::chrono_literals;

constexpr double rate = 48000.0;
constexpr int blockSize = 512;
/// Long enough for anything but a hung run on a loaded machine.
constexpr std::chrono::milliseconds hangLimit = 120s;

void set(CorvaneProcessor& processor, const char* id, float value) {
    auto* parameter = processor.getParameterState().getParameter(id);
    setPlainValue(*parameter, value);
}

/// Both outputs for a click on the left input, over the given number of blocks.
std::vector<float> leftClick(CorvaneProcessor& processor, int blocks) {
    juce::MidiBuffer midi;
    juce::AudioBuffer<float> buffer(2, blockSize);
    std::vector<float> out;
    for (int block = 0; block < blocks; ++block) {
        buffer.clear();
        if (block == 0)
            buffer.setSample(0, 0, 1.0f);
        processor.processBlock(buffer, midi);
        for (int c = 0; c < 2; ++c)
            out.insert(out.end(), buffer.getReadPointer(c), buffer.getReadPointer(c) + blockSize);
    }
    return out;
}

/// Largest difference between two outputs, relative to the first one's peak.
float relativeDifference(const std::vector<float>& heard, const std::vector<float>& expected) {
    float peak = 0.0f, difference = 0.0f;
    for (std::size_t i = 0; i < expected.size(); ++i) {
        peak = std::max(peak, std::abs(expected[i]));
        difference = std::max(difference, std::abs(heard[i] - expected[i]));
    }
    return peak > 0.0f ? difference / peak : 1.0f;
}

/// The requests the idle render thread pre-renders around a request.
std::vector<RenderRequest> neighboursOf(const RenderRequest& request) {
    std::vector<RenderRequest> neighbours;
    const long step = std::lround(request.distance * 32.0f);
    for (int offset : {1, -1, 2, -2, 3, -3}) {
        auto space = request;
        space.spaceIndex += offset;
        if (isValidSpaceIndex(space.spaceIndex))
            neighbours.push_back(space);
        auto distance = request;
        distance.distance = static_cast<float>(step + offset) * 0.03125f;
        if (step + offset >= 0 && step + offset <= 32)
            neighbours.push_back(distance);
    }
    return neighbours;
}

bool contains(const std::vector<RenderRequest>& requests, const RenderRequest& request) {
    return std::any_of(requests.begin(), requests.end(), [&](const auto& r) { return r == request; });
}

// A host's automation burst: a hundred changes of the render inputs, one per
// block, while the render thread renders what it picks up. The newest request
// always wins; once it is heard, only its neighbours are rendered.
TEST(RenderThread, BurstOfChangesEndsWithTheLastOneLoadedHeardAndNothingElse) {
    CorvaneProcessor processor;
    ProcessorProbe probe{processor};
    juce::MidiBuffer midi;
    processor.prepareToPlay(rate, blockSize);

    juce::Random random(2024);
    juce::AudioBuffer<float> silence(2, blockSize);
    for (int change = 0; change < 99; ++change) {
        switch (random.nextInt(6)) {
            case 0:
                set(processor, ids::scene, static_cast<float>(random.nextInt(26)));
                break;
            case 1:
                set(processor, ids::distance, random.nextFloat());
                break;
            case 2:
                set(processor, ids::size, 0.5f + 0.5f * random.nextFloat());
                break;
            case 3:
                set(processor, ids::decay, 0.3f + 0.7f * random.nextFloat());
                break;
            case 4:
                set(processor, ids::facing, random.nextFloat() * 360.0f - 180.0f);
                break;
            default:
                set(processor, ids::stagewidth, random.nextFloat() * 120.0f);
                break;
        }
        silence.clear();
        processor.processBlock(silence, midi);
        std::this_thread::sleep_for(1ms);
    }
    // The hundredth change moves to a space none of the others chose.
    set(processor, ids::scene, 27.0f);
    silence.clear();
    processor.processBlock(silence, midi);
    const auto last = processor.makeRenderRequest();

    // What a processor prepared with the final settings plays.
    CorvaneProcessor reference;
    juce::MemoryBlock state;
    processor.getStateInformation(state);
    reference.setStateInformation(state.getData(), static_cast<int>(state.getSize()));
    reference.prepareToPlay(rate, blockSize);
    const auto expected = leftClick(reference, 8);

    // Silence in real time until the last settings are heard: a load that
    // outlasts two seconds of blocks is abandoned, and a slow machine's
    // engines take a while to take a response up.
    bool heard = false;
    const auto deadline = std::chrono::steady_clock::now() + 300s;
    while (!heard && std::chrono::steady_clock::now() < deadline) {
        silence.clear();
        processor.processBlock(silence, midi);
        std::this_thread::sleep_for(std::chrono::microseconds(static_cast<long>(blockSize * 1e6 / rate)));
        // A click played before then would ring on in the sets and spoil
        // every comparison after it: none until every request is served and
        // no set heard before still rings.
        const bool steady = probe.requestsAllServed() && !probe.newIrReady() && !probe.switching() &&
                            !probe.ringing() && probe.currentSetHoldsInstalled();
        heard = steady && relativeDifference(leftClick(processor, 8), expected) < 1e-3f;
    }
    ASSERT_TRUE(heard);
    const int heardSet = probe.currentSet();

    // The idle pre-renders run their course; the render thread is stopped to
    // look at its cache, and started again until every neighbour is there.
    // Stopping abandons the render under way, so each round runs twice as
    // long as the one before: on a slow machine a render outlasts a round.
    const auto neighbours = neighboursOf(last);
    bool allNeighbours = false;
    for (int blocks = 50; !allNeighbours && std::chrono::steady_clock::now() < deadline; blocks *= 2) {
        for (int block = 0; block < blocks; ++block) {
            silence.clear();
            processor.processBlock(silence, midi);
            std::this_thread::sleep_for(2ms);
            ASSERT_FALSE(probe.newIrReady());
            ASSERT_FALSE(probe.switching());
        }
        probe.stopRenderThread();
        std::vector<RenderRequest> cached;
        for (const auto& entry : probe.cache())
            cached.push_back(entry.request);
        allNeighbours = std::all_of(neighbours.begin(), neighbours.end(),
                                    [&](const auto& neighbour) { return contains(cached, neighbour); });
        if (!allNeighbours)
            probe.startRenderThread();
    }
    ASSERT_TRUE(allNeighbours);

    EXPECT_EQ(probe.currentSet(), heardSet);
    EXPECT_TRUE(probe.loadedRequest() == last);
    const auto& cache = probe.cache();
    const auto lastEntry =
        std::find_if(cache.rbegin(), cache.rend(), [&](const auto& entry) { return entry.request == last; });
    ASSERT_NE(lastEntry, cache.rend());
    for (auto entry = cache.rbegin(); entry != lastEntry; ++entry)
        EXPECT_TRUE(contains(neighbours, entry->request))
            << "rendered after the last request: space " << entry->request.spaceIndex << ", distance "
            << entry->request.distance;
    // The render thread takes up the newest request, not every one of them.
    EXPECT_LT(cache.size(), 40u);
}

// Renders of the largest spaces take seconds, longer than the stop's time-out
// on a busy machine. A render asks between its steps whether to go on: told
// to stop at one of them, it gives up there instead of running to its end,
// and nothing half-made reaches the cache.
TEST(RenderThread, ARenderToldToStopGivesUpAtTheQuestion) {
    CorvaneProcessor processor;
    ProcessorProbe probe{processor};
    juce::MidiBuffer midi;
    set(processor, ids::stereoinput, 0.0f);
    processor.prepareToPlay(rate, blockSize);
    probe.stopRenderThread();

    set(processor, ids::scene, 22.0f);  // the echo chamber, at its longest
    set(processor, ids::size, 4.0f);
    set(processor, ids::decay, 2.0f);
    const auto request = processor.makeRenderRequest();
    int whole = 0;
    const auto full = renderRequestedResponse(request, [&] {
        ++whole;
        return false;
    });
    ASSERT_FALSE(full.channels.empty());
    ASSERT_GE(whole, 16);  // two ears, eight bands: it asks at every band

    juce::AudioBuffer<float> silence(2, blockSize);
    silence.clear();
    processor.processBlock(silence, midi);
    const int toldAt = whole / 4;
    int asked = 0;
    probe.serviceOnce([&] { return ++asked >= toldAt; });
    ASSERT_GE(asked, toldAt);
    // On its way out it may ask again, but not once for every step it had left.
    EXPECT_LT(asked - toldAt, (whole - toldAt) / 2);
    EXPECT_FALSE(probe.newIrReady());
    for (const auto& entry : probe.cache())
        EXPECT_FALSE(entry.request == request);
}

// The render thread itself, stopped while it renders (held inside its render
// until it has been told): it ends without being killed at the stop's
// time-out, and nothing half-made reaches the cache.
TEST(RenderThread, StoppingDuringALongRenderAbandonsIt) {
    if (!testing::LargeAllocationHold::available())
        GTEST_SKIP() << "the allocation functions belong to the sanitizer's runtime";
    CorvaneProcessor processor;
    ProcessorProbe probe{processor};
    juce::MidiBuffer midi;
    processor.prepareToPlay(rate, blockSize);
    // No pre-renders: the only render is the one asked for.
    probe.stopRenderThread();
    probe.setIdleWait(std::chrono::hours(1));
    probe.startRenderThread();

    set(processor, ids::scene, 22.0f);  // the echo chamber, at its longest
    set(processor, ids::size, 4.0f);
    set(processor, ids::decay, 2.0f);
    const auto request = processor.makeRenderRequest();
    testing::LargeAllocationHold hold(1 << 20);
    juce::AudioBuffer<float> silence(2, blockSize);
    silence.clear();
    processor.processBlock(silence, midi);
    ASSERT_TRUE(hold.awaitHeld(hangLimit));
    ASSERT_FALSE(probe.renderRequested());

    const testing::ThreadKills kills;
    std::thread stopper([&] { probe.stopRenderThread(); });
    const bool told = eventually([&] { return probe.toldToExit(); }, hangLimit);
    hold.release();
    stopper.join();
    ASSERT_TRUE(told);
    EXPECT_EQ(kills.count(), 0);
    EXPECT_FALSE(probe.renderThreadRunning());
    for (const auto& entry : probe.cache())
        EXPECT_FALSE(entry.request == request);
}

// A change made while the idle pass renders a neighbour stops that render
// where it is: the change's own render need not wait for a response nobody
// asked for yet (in stage mode three renders), and the half-made neighbour is
// not cached. The render thread then takes the change up.
TEST(RenderThread, AChangeStopsTheNeighbourBeingPreRendered) {
    CorvaneProcessor processor;
    ProcessorProbe probe{processor};
    juce::MidiBuffer midi;
    processor.prepareToPlay(rate, blockSize);
    probe.stopRenderThread();
    const auto cachedBefore = probe.cache().size();

    // The pass runs on a thread of the test, which holds the first render at
    // its first question until the change has been made.
    std::atomic<bool> rendering{false}, changed{false};
    std::thread pass([&] {
        probe.preRenderNeighbours([&] {
            rendering = true;
            while (!changed)
                std::this_thread::yield();
            return false;
        });
    });
    const bool started = eventually([&] { return rendering.load(); }, 60s);
    set(processor, ids::scene, 9.0f);
    juce::AudioBuffer<float> silence(2, blockSize);
    silence.clear();
    processor.processBlock(silence, midi);
    changed = true;
    pass.join();
    ASSERT_TRUE(started);

    EXPECT_EQ(probe.cache().size(), cachedBefore);
    EXPECT_TRUE(probe.renderRequested());
    const int firstSet = probe.currentSet();
    probe.startRenderThread();
    ASSERT_TRUE(eventually(
        [&] {
            silence.clear();
            processor.processBlock(silence, midi);
            return !probe.newIrReady() && !probe.switching() && probe.currentSet() != firstSet &&
                   probe.currentSetHoldsInstalled();
        },
        60s, std::chrono::microseconds(static_cast<long>(blockSize * 1e6 / rate))));
    EXPECT_TRUE(probe.loadedRequest() == processor.makeRenderRequest());
}

}  // namespace
}  // namespace corvane
