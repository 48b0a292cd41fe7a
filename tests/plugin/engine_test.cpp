#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <limits>
#include <mutex>
#include <thread>
#include <vector>

#include "parameters/ids.h"
#include "pipeline/pipeline.h"
#include "plugin/processor_probe.h"
#include "support/allocation_trap.h"
#include "support/audio_checks.h"
#include "support/thread_kills.h"
#include "support/thread_start_failure.h"

namespace corvane {
namespace {

using namespace std::chrono_literals;

constexpr double rate = 48000.0;
constexpr int blockSize = 512;
constexpr std::chrono::microseconds blockDuration{static_cast<long>(blockSize * 1e6 / rate)};
/// Long enough for anything but a hung run on a loaded machine.
constexpr std::chrono::milliseconds hangLimit = 120s;

/// A pending request served on a thread of the test's, as the render thread
/// serves it, held at the first question its render asks (the render is under
/// way then) until the test lets it go on.
class HeldRender {
public:
    explicit HeldRender(ProcessorProbe& probe)
        : thread([this, &probe] { probe.serviceOnce([this] { return hold(); }); }) {}
    ~HeldRender() { finish(); }
    HeldRender(const HeldRender&) = delete;
    HeldRender& operator=(const HeldRender&) = delete;

    /// Waits until the render is held; false for a hung run.
    bool awaitHeld() {
        std::unique_lock<std::mutex> guard(lock);
        return changed.wait_for(guard, hangLimit, [this] { return held; });
    }

    /// Lets the render go on to its end and waits for it.
    void finish() {
        {
            const std::lock_guard<std::mutex> guard(lock);
            released = true;
        }
        changed.notify_all();
        if (thread.joinable())
            thread.join();
    }

private:
    bool hold() {
        std::unique_lock<std::mutex> guard(lock);
        held = true;
        changed.notify_all();
        changed.wait(guard, [this] { return released; });
        return false;
    }

    std::mutex lock;
    std::condition_variable changed;
    bool held = false, released = false;
    std::thread thread;
};

/// The left output of a click on both inputs, over the given length.
std::vector<float> clickThrough(CorvaneProcessor& processor, int length) {
    juce::MidiBuffer midi;
    std::vector<float> out;
    juce::AudioBuffer<float> buffer(2, blockSize);
    for (int done = 0; done < length; done += blockSize) {
        buffer.clear();
        if (done == 0) {
            buffer.setSample(0, 0, 1.0f);
            buffer.setSample(1, 0, 1.0f);
        }
        processor.processBlock(buffer, midi);
        out.insert(out.end(), buffer.getReadPointer(0), buffer.getReadPointer(0) + blockSize);
    }
    out.resize(static_cast<std::size_t>(length));
    return out;
}

struct EngineTest : ::testing::Test {
    CorvaneProcessor processor;
    ProcessorProbe probe{processor};
    juce::MidiBuffer midi;

    void set(const char* id, float value) {
        auto* parameter = processor.getParameterState().getParameter(id);
        setPlainValue(*parameter, value);
    }

    void prepare(double sampleRate = rate, int block = blockSize) {
        processor.prepareToPlay(sampleRate, block);
    }

    /// Processes silence until the engines have switched away from the given
    /// set, the set heard before has rung out, and no other switch is pending
    /// or running. (What the render thread
    /// loaded may be read after that: it was written before the response was
    /// handed over, and nothing is loaded meanwhile.)
    bool switchedFrom(int set, std::chrono::milliseconds limit = hangLimit) {
        juce::AudioBuffer<float> silence(2, blockSize);
        return eventually(
            [&] {
                silence.clear();
                processor.processBlock(silence, midi);
                return !probe.renderRequested() && !probe.newIrReady() && !probe.switching() &&
                       !probe.ringing() && probe.currentSet() != set && probe.currentSetHoldsInstalled();
            },
            limit, blockDuration);
    }

    std::vector<float> clickResponse(int length) { return clickThrough(processor, length); }

    /// The click through a processor prepared afresh with the current settings.
    std::vector<float> freshClickResponse(int length) {
        CorvaneProcessor reference;
        juce::MemoryBlock state;
        processor.getStateInformation(state);
        reference.setStateInformation(state.getData(), static_cast<int>(state.getSize()));
        reference.prepareToPlay(rate, blockSize);
        return clickThrough(reference, length);
    }
};

using testing::energy;

TEST_F(EngineTest, PrepareLoadsTheResponseBeforeTheFirstBlock) {
    EXPECT_DOUBLE_EQ(processor.getTailLengthSeconds(), 3.0);
    set(ids::stereoinput, 0.0f);
    prepare();
    EXPECT_TRUE(probe.renderThreadRunning());
    const auto expected = renderSpace(0, {.distance = 11.0 / 32.0, .sampleRate = rate});
    const int length = static_cast<int>(expected.channels[0].size());
    EXPECT_EQ(probe.currentIrLength(), length);
    EXPECT_DOUBLE_EQ(processor.getTailLengthSeconds(), length / rate);
}

TEST_F(EngineTest, ClickGivesADecayingTailAsLongAsTheResponse) {
    set(ids::stereoinput, 0.0f);
    prepare();
    const int length = probe.expectedIrLength();
    const auto out = clickResponse(length + 4 * blockSize);
    const auto n = static_cast<std::size_t>(length);

    const double early = energy(out, 0, n / 4);
    const double late = energy(out, n / 2, n);
    EXPECT_GT(early, 0.0);
    EXPECT_GT(late, 0.0);
    EXPECT_LT(late, early * 0.1);
    EXPECT_LT(energy(out, n + 8, out.size()), early * 1e-9);
}

TEST_F(EngineTest, ChangedSpaceIsHeardAfterTheSwitch) {
    set(ids::stereoinput, 0.0f);
    prepare();
    const auto bedroom = clickResponse(blockSize * 8);
    const int firstSet = probe.currentSet();

    set(ids::scene, 22.0f);  // echo chamber
    ASSERT_TRUE(switchedFrom(firstSet));
    EXPECT_TRUE(probe.loadedRequest() == processor.makeRenderRequest());
    EXPECT_EQ(probe.loadedRequest().spaceIndex, 22);
    const auto chamber = renderSpace(22, {.distance = 11.0 / 32.0, .sampleRate = rate});
    EXPECT_EQ(probe.currentIrLength(), static_cast<int>(chamber.channels[0].size()));
    EXPECT_DOUBLE_EQ(processor.getTailLengthSeconds(), chamber.channels[0].size() / rate);

    const auto echo = clickResponse(blockSize * 8);
    double difference = 0.0;
    for (std::size_t i = 0; i < echo.size(); ++i)
        difference += std::abs(static_cast<double>(echo[i] - bedroom[i]));
    EXPECT_GT(difference, 1e-3);
}

// Distances 11/32 to 13/32 in the bedroom give responses of one length: each
// switch waits for the generation just installed, not a length, and the set
// switched to starts from silence: once the set heard before has rung out,
// the click after it is the fresh one.
TEST_F(EngineTest, EqualLengthResponsesInARowAreEachHeard) {
    set(ids::stereoinput, 0.0f);
    prepare();
    const int length = probe.currentIrLength();
    for (const float distance : {12.0f / 32.0f, 13.0f / 32.0f}) {
        SCOPED_TRACE(distance);
        const int startSet = probe.currentSet();
        const auto generation = probe.installedGeneration();
        clickResponse(blockSize * 8);  // leaves a tail in the set that is heard now
        set(ids::distance, distance);
        ASSERT_TRUE(switchedFrom(startSet));
        EXPECT_EQ(probe.installedGeneration(), generation + 1);
        EXPECT_EQ(probe.currentIrLength(), length);
        EXPECT_EQ(probe.loadedRequest().distance, distance);

        const auto heard = clickResponse(length);
        const auto expected = freshClickResponse(length);
        float peak = 0.0f, difference = 0.0f;
        for (std::size_t i = 0; i < expected.size(); ++i) {
            peak = std::max(peak, std::abs(expected[i]));
            difference = std::max(difference, std::abs(heard[i] - expected[i]));
        }
        EXPECT_LT(difference, 1e-4f * peak);
    }
}

TEST_F(EngineTest, StepToAPreRenderedNeighbourIsACacheHit) {
    set(ids::stereoinput, 0.0f);
    prepare();
    probe.stopRenderThread();
    probe.preRenderNeighbours();
    const auto cached = probe.cache().size();
    EXPECT_EQ(cached, 1u + 3u + 6u);  // the response, spaces 1..3, six distance steps

    set(ids::scene, 1.0f);
    juce::AudioBuffer<float> block(2, blockSize);
    block.clear();
    processor.processBlock(block, midi);
    probe.serviceOnce();
    EXPECT_EQ(probe.cache().size(), cached);
    EXPECT_EQ(probe.loadedRequest().spaceIndex, 1);
    EXPECT_TRUE(probe.newIrReady());
}

// At high rates a long space's six-channel responses are large: twelve
// neighbours and the loaded response do not fit in the cache. The idle passes
// keep the loaded response and stop once the cache is full of neighbours,
// instead of evicting and rendering them again without end.
TEST_F(EngineTest, AtHighRatesTheIdlePassesEndAndKeepTheLoadedResponse) {
    set(ids::scene, 42.0f);  // the cathedral, heard from a stage of two sources
    set(ids::decay, 2.0f);   // its neighbours as long as the cathedral itself
    prepare(192000.0, blockSize);
    probe.stopRenderThread();
    const auto loaded = probe.loadedRequest();
    ASSERT_EQ(probe.cache().size(), 1u);
    ASSERT_EQ(probe.cache().front().response.getNumChannels(), 6);
    ASSERT_GT(13u * cacheBytes(probe.cache()), maxCacheBytes);

    const auto responses = [&] {
        std::vector<const float*> buffers;
        for (const auto& entry : probe.cache())
            buffers.push_back(entry.response.getReadPointer(0));
        return buffers;
    };
    probe.preRenderNeighbours();
    const auto rendered = responses();
    EXPECT_GE(rendered.size(), 3u);
    EXPECT_LE(cacheBytes(probe.cache()), maxCacheBytes);
    for (int pass = 2; pass <= 3; ++pass) {
        probe.preRenderNeighbours();
        EXPECT_EQ(responses(), rendered) << "rendered again in pass " << pass;
    }
    EXPECT_TRUE(std::any_of(probe.cache().begin(), probe.cache().end(),
                            [&](const auto& entry) { return entry.request == loaded; }));
}

// The second change comes while the render of the first is under way.
TEST_F(EngineTest, OfTwoQuickChangesOnlyTheSecondIsLoaded) {
    set(ids::stereoinput, 0.0f);
    prepare();
    probe.stopRenderThread();
    juce::AudioBuffer<float> block(2, blockSize);

    set(ids::scene, 42.0f);  // the cathedral: far from the neighbours pre-rendered
    block.clear();
    processor.processBlock(block, midi);
    HeldRender renderer(probe);
    ASSERT_TRUE(renderer.awaitHeld());
    set(ids::scene, 3.0f);
    block.clear();
    processor.processBlock(block, midi);
    renderer.finish();

    EXPECT_FALSE(probe.newIrReady());
    EXPECT_EQ(probe.loadedRequest().spaceIndex, 0);
    EXPECT_EQ(probe.cache().back().request.spaceIndex, 42);

    probe.serviceOnce();
    EXPECT_TRUE(probe.newIrReady());
    EXPECT_EQ(probe.loadedRequest().spaceIndex, 3);
}

// While the audio thread feeds the next set's engines (from the hand-over of
// a response until the input has moved over to it) the render thread loads
// nothing into them: the next response waits for the switch to run its course.
TEST_F(EngineTest, ANewResponseWaitsUntilTheSwitchBeforeItHasRunItsCourse) {
    set(ids::stereoinput, 0.0f);
    prepare();
    probe.stopRenderThread();
    probe.preRenderNeighbours();
    const auto cachedLength = [&](int space) {
        for (const auto& entry : probe.cache())
            if (entry.request.spaceIndex == space &&
                entry.request.distance == processor.makeRenderRequest().distance)
                return entry.response.getNumSamples();
        return -1;
    };
    const int firstLength = cachedLength(1), secondLength = cachedLength(3);
    ASSERT_GT(firstLength, 0);
    ASSERT_NE(firstLength, secondLength);

    juce::AudioBuffer<float> block(2, blockSize);
    const auto play = [&] {
        block.clear();
        processor.processBlock(block, midi);
    };
    set(ids::scene, 1.0f);
    play();
    probe.serviceOnce();
    ASSERT_TRUE(probe.newIrReady());
    const int startSet = probe.currentSet();

    set(ids::scene, 3.0f);
    play();  // takes the first response up and asks for the second
    ASSERT_TRUE(probe.switching());
    // The second response is cached: the renderer asks once whether to go on
    // before it loads, then at each look at the switch it waits for.
    std::atomic<int> asked{0};
    std::thread renderer([&] {
        probe.serviceOnce([&] {
            ++asked;
            return false;
        });
    });
    EXPECT_TRUE(eventually([&] { return asked.load() >= 2; }, hangLimit));
    EXPECT_EQ(probe.expectedIrLength(), firstLength);

    bool loadedDuringTheSwitch = false;
    const bool switched = eventually(
        [&] {
            play();
            loadedDuringTheSwitch |= probe.switching() && probe.expectedIrLength() != firstLength;
            return probe.currentSet() != startSet && !probe.switching();
        },
        hangLimit, blockDuration);
    renderer.join();
    EXPECT_TRUE(switched);
    EXPECT_FALSE(loadedDuringTheSwitch);
    EXPECT_EQ(probe.currentIrLength(), firstLength);
    EXPECT_TRUE(probe.newIrReady());
    EXPECT_EQ(probe.expectedIrLength(), secondLength);
}

// Hosts stop processing on silence, and offline renders end, where the tail
// ends: it covers the response held back by the pre-delay, and a frozen loop
// never ends.
TEST_F(EngineTest, TheTailCoversThePreDelayAndIsEndlessWhileFrozen) {
    set(ids::stereoinput, 0.0f);
    prepare();
    const double response = probe.expectedIrLength() / rate;
    EXPECT_DOUBLE_EQ(processor.getTailLengthSeconds(), response);

    juce::AudioBuffer<float> block(2, blockSize);
    const auto tailAfterABlock = [&] {
        block.clear();
        processor.processBlock(block, midi);
        return processor.getTailLengthSeconds();
    };
    set(ids::predelay, 200.0f);
    EXPECT_NEAR(tailAfterABlock(), response + 0.2, 1e-6);
    set(ids::predelaysync, 6.0f);  // a sixteenth note: 125 ms at 120 beats per minute
    EXPECT_NEAR(tailAfterABlock(), response + 0.125, 1e-6);
    set(ids::predelaysync, 16.0f);  // a whole note is two seconds, held to 250 ms
    EXPECT_NEAR(tailAfterABlock(), response + 0.25, 1e-6);

    set(ids::freeze, 1.0f);
    EXPECT_EQ(tailAfterABlock(), std::numeric_limits<double>::infinity());
    EXPECT_EQ(processor.getTailLengthSeconds(), std::numeric_limits<double>::infinity());
    set(ids::freeze, 0.0f);
    EXPECT_NEAR(tailAfterABlock(), response + 0.25, 1e-6);
}

// A render that runs out of memory is given up on the render thread: the
// response loaded before plays on, and the next change is rendered as usual.
TEST_F(EngineTest, ARenderOutOfMemoryKeepsTheCurrentResponsePlaying) {
    if (!testing::LargeAllocationFailure::available())
        GTEST_SKIP() << "the allocation functions belong to the sanitizer's runtime";
    set(ids::stereoinput, 0.0f);
    prepare();
    const auto bedroom = clickResponse(blockSize * 8);
    const int firstSet = probe.currentSet();
    {
        const testing::LargeAllocationFailure outOfMemory(1 << 20);
        set(ids::scene, 42.0f);  // the cathedral: its bands take many megabytes
        juce::AudioBuffer<float> silence(2, blockSize);
        const auto play = [&] {
            silence.clear();
            processor.processBlock(silence, midi);
        };
        // The render thread takes the request up and gives it up at the
        // render's first large block.
        ASSERT_TRUE(eventually(
            [&] {
                play();
                return probe.requestsAllServed();
            },
            hangLimit, blockDuration));
    }
    EXPECT_TRUE(probe.renderThreadRunning());
    EXPECT_FALSE(probe.newIrReady());
    EXPECT_FALSE(probe.switching());
    EXPECT_EQ(probe.currentSet(), firstSet);
    const auto heard = clickResponse(blockSize * 8);
    float peak = 0.0f, difference = 0.0f;
    for (std::size_t i = 0; i < bedroom.size(); ++i) {
        peak = std::max(peak, std::abs(bedroom[i]));
        difference = std::max(difference, std::abs(heard[i] - bedroom[i]));
    }
    EXPECT_LT(difference, peak * 1e-3f);

    set(ids::scene, 22.0f);
    EXPECT_TRUE(switchedFrom(firstSet));
    EXPECT_EQ(probe.loadedRequest().spaceIndex, 22);
}

// With no thread to be had, a stereo input's stage renders its centre source
// on the render thread itself, after the stage: the change is heard as a
// processor prepared afresh plays it, and the render thread lives on.
TEST_F(EngineTest, WithNoThreadToStartTheStageIsRenderedOnTheRenderThread) {
    prepare();
    ASSERT_TRUE(probe.currentSetHasTwoSources());
    const int firstSet = probe.currentSet();
    {
        const testing::ThreadStartFailure noThreads;
        set(ids::scene, 5.0f);
        ASSERT_TRUE(switchedFrom(firstSet));
    }
    EXPECT_TRUE(probe.renderThreadRunning());
    EXPECT_EQ(probe.loadedRequest().spaceIndex, 5);
    EXPECT_TRUE(probe.currentSetHasTwoSources());
    const auto heard = clickResponse(blockSize * 8);
    const auto expected = freshClickResponse(blockSize * 8);
    float peak = 0.0f, difference = 0.0f;
    for (std::size_t i = 0; i < expected.size(); ++i) {
        peak = std::max(peak, std::abs(expected[i]));
        difference = std::max(difference, std::abs(heard[i] - expected[i]));
    }
    ASSERT_GT(peak, 0.0f);
    EXPECT_LT(difference, 1e-4f * peak);
}

// A response that cannot be prepared (out of memory) throws nothing into the
// host: the processor plays its input dry and "Room info" says why, until it
// is prepared again.
TEST_F(EngineTest, APrepareOutOfMemoryPlaysDryAndSaysWhy) {
    if (!testing::LargeAllocationFailure::available())
        GTEST_SKIP() << "the allocation functions belong to the sanitizer's runtime";
    auto& roomInfo = *processor.getParameterState().getParameter(ids::roominfo);
    set(ids::scene, 42.0f);  // the cathedral on a stage: many megabytes
    {
        const testing::LargeAllocationFailure outOfMemory(1 << 20);
        EXPECT_NO_THROW(prepare());
    }
    EXPECT_FALSE(probe.renderThreadRunning());
    EXPECT_EQ(processor.getTailLengthSeconds(), 0.0);
    EXPECT_TRUE(roomInfo.getCurrentValueAsText().startsWith("playing dry: not enough memory"))
        << roomInfo.getCurrentValueAsText();
    for (const int inputs : {2, 1}) {
        juce::AudioBuffer<float> block(2, blockSize);
        juce::Random random(inputs);
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < blockSize; ++i)
                block.setSample(c, i, random.nextFloat() - 0.5f);
        if (inputs == 1) {
            ASSERT_TRUE(processor.setBusesLayout(
                testing::busesLayout(juce::AudioChannelSet::mono(), juce::AudioChannelSet::stereo())));
            block.clear(1, 0, blockSize);
        }
        juce::AudioBuffer<float> input;
        input.makeCopyOf(block);
        processor.processBlock(block, midi);
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < blockSize; ++i)
                ASSERT_EQ(block.getSample(c, i), input.getSample(inputs == 1 ? 0 : c, i)) << inputs;
    }

    ASSERT_TRUE(processor.setBusesLayout(
        testing::busesLayout(juce::AudioChannelSet::stereo(), juce::AudioChannelSet::stereo())));
    prepare();
    EXPECT_TRUE(probe.renderThreadRunning());
    EXPECT_FALSE(roomInfo.getCurrentValueAsText().startsWith("playing dry"));
    EXPECT_GT(energy(clickResponse(blockSize * 8), blockSize, blockSize * 8), 0.0);
}

TEST_F(EngineTest, PreparingAgainAtAnotherRateRestartsOneRenderThread) {
    prepare(48000.0, 512);
    prepare(44100.0, 256);
    EXPECT_TRUE(probe.renderThreadRunning());
    EXPECT_DOUBLE_EQ(probe.loadedRequest().sampleRate, 44100.0);
    EXPECT_EQ(probe.cache().size(), 1u);
    EXPECT_EQ(probe.currentIrLength(), probe.expectedIrLength());
    EXPECT_DOUBLE_EQ(processor.getTailLengthSeconds(), probe.expectedIrLength() / 44100.0);
}

TEST_F(EngineTest, StereoInputPlaysThroughTwoStageSources) {
    prepare();
    EXPECT_TRUE(probe.currentSetHasTwoSources());
    juce::AudioBuffer<float> block(2, blockSize);
    block.clear();
    block.setSample(0, 0, 1.0f);  // left only
    processor.processBlock(block, midi);
    EXPECT_GT(block.getMagnitude(0, 0, blockSize), 0.0f);
    EXPECT_GT(block.getMagnitude(1, 0, blockSize), 0.0f);
}

TEST(EngineLifecycle, BlocksBeforePrepareAndEmptyBlocksAreHarmless) {
    CorvaneProcessor processor;
    juce::MidiBuffer midi;
    juce::AudioBuffer<float> block(2, 64);
    block.clear();
    block.setSample(0, 3, 0.5f);
    processor.processBlock(block, midi);
    EXPECT_EQ(block.getSample(0, 3), 0.5f);  // untouched: nothing is loaded yet

    ProcessorProbe probe{processor};
    processor.prepareToPlay(rate, blockSize);
    juce::AudioBuffer<float> empty(2, 0);
    processor.processBlock(empty, midi);
    EXPECT_FALSE(probe.switching());
}

// The idle thread's wait is made to outlast the stop's time-out: a stop that
// did not wake it would have to kill it, and the framework reports each kill.
TEST(EngineLifecycle, DestroyingAnIdleProcessorDoesNotSitOutTheWait) {
    auto processor = std::make_unique<CorvaneProcessor>();
    ProcessorProbe probe{*processor};
    processor->prepareToPlay(rate, blockSize);
    probe.stopRenderThread();
    probe.setIdleWait(std::chrono::hours(1));
    probe.startRenderThread();
    // A served request: the thread has been through its loop and waits again.
    setPlainValue(*processor->getParameterState().getParameter(ids::scene), 1.0f);
    juce::MidiBuffer midi;
    juce::AudioBuffer<float> silence(2, blockSize);
    ASSERT_TRUE(eventually(
        [&] {
            silence.clear();
            processor->processBlock(silence, midi);
            return probe.requestsAllServed();
        },
        hangLimit, blockDuration));

    const testing::ThreadKills kills;
    processor.reset();
    EXPECT_EQ(kills.count(), 0);
}

// A single bad sample in the input is taken as silence: before, it sounded
// through the whole length of the response as NaN.
TEST_F(EngineTest, NonFiniteInputSamplesAreTakenAsSilence) {
    set(ids::stereoinput, 0.0f);
    prepare();
    const auto clean = clickResponse(blockSize * 8);
    for (const float bad : {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                            -std::numeric_limits<float>::infinity()}) {
        processor.releaseResources();
        prepare();
        juce::AudioBuffer<float> block(2, blockSize);
        std::vector<float> out;
        for (int b = 0; b < 8; ++b) {
            block.clear();
            if (b == 0) {
                block.setSample(0, 0, 1.0f);
                block.setSample(1, 0, 1.0f);
                block.setSample(0, 100, bad);
                block.setSample(1, 300, bad);
            }
            processor.processBlock(block, midi);
            out.insert(out.end(), block.getReadPointer(0), block.getReadPointer(0) + blockSize);
        }
        ASSERT_TRUE(std::all_of(out.begin(), out.end(), [](float x) { return std::isfinite(x); })) << bad;
        for (std::size_t i = 0; i < out.size(); ++i)
            ASSERT_NEAR(out[i], clean[i], 1e-6f) << bad << " at " << i;
    }
}

// A response with a bad sample correlates with the next as NaN; the switch
// takes that as 0 rather than fade through NaN.
TEST_F(EngineTest, ANaNCorrelationIsTakenAsUncorrelated) {
    set(ids::stereoinput, 0.0f);
    prepare();
    probe.stopRenderThread();
    // The engines hold their own copy: only the correlation sees the bad sample.
    probe.mutableCache().front().response.setSample(0, 10, std::numeric_limits<float>::quiet_NaN());
    set(ids::scene, 22.0f);
    juce::AudioBuffer<float> block(2, blockSize);
    block.clear();
    processor.processBlock(block, midi);
    probe.serviceOnce();
    ASSERT_TRUE(std::isnan(probe.handOver().correlation.load()));

    juce::Random random(3);
    bool finite = true;
    for (int b = 0; b < 40; ++b) {
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < blockSize; ++i)
                block.setSample(c, i, random.nextFloat() - 0.5f);
        processor.processBlock(block, midi);
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < blockSize; ++i)
                finite &= std::isfinite(block.getSample(c, i));
    }
    EXPECT_TRUE(finite);
    EXPECT_FALSE(probe.switching());
    EXPECT_EQ(probe.loadedRequest().spaceIndex, 22);
}

// The pre-delay and the tail modulation leave their lines alone while off;
// turned on again, they start from silence instead of replaying what they
// held when they went off.
TEST_F(EngineTest, DelayLinesTurnedOnAgainReplayNothingStale) {
    set(ids::stereoinput, 0.0f);
    prepare();
    const auto heard = clickResponse(blockSize * 16);
    const double reference = energy(heard, 0, heard.size());
    ASSERT_GT(reference, 0.0);

    juce::AudioBuffer<float> block(2, blockSize);
    const auto play = [&](int blocks, bool click) {
        std::vector<float> out;
        for (int b = 0; b < blocks; ++b) {
            block.clear();
            if (click && b == 0) {
                block.setSample(0, 0, 1.0f);
                block.setSample(1, 0, 1.0f);
            }
            processor.processBlock(block, midi);
            out.insert(out.end(), block.getReadPointer(0), block.getReadPointer(0) + blockSize);
        }
        return out;
    };
    struct Case {
        const char* id;
        float on;
    };
    for (const auto& [id, on] : {Case{ids::predelay, 250.0f}, Case{ids::tailmod, 100.0f}}) {
        set(id, on);
        play(8, false);  // the ramp to the setting
        play(2, true);
        // Off while the click, or the reverb of it, is in the line; then
        // silence until the reverb has died away.
        set(id, 0.0f);
        const auto after = play(static_cast<int>(rate * 3.0) / blockSize, false);
        ASSERT_LT(energy(after, after.size() - blockSize, after.size()), reference * 1e-12) << id;

        set(id, on);
        const auto out = play(static_cast<int>(rate * 0.5) / blockSize, false);
        EXPECT_LT(energy(out, 0, out.size()), reference * 1e-9) << id;
        set(id, 0.0f);
    }
}

// The render thread takes up A; while it renders, the controls go to B and
// back to A. The finished A is left for the newer request, and that request
// (A again) differs from what is loaded: A is installed from the cache.
TEST_F(EngineTest, AChangeBackDuringARenderEndsOnIt) {
    set(ids::stereoinput, 0.0f);
    prepare();
    probe.stopRenderThread();
    juce::AudioBuffer<float> block(2, blockSize);
    const auto play = [&] {
        block.clear();
        processor.processBlock(block, midi);
    };

    set(ids::scene, 42.0f);  // the cathedral: far from the neighbours pre-rendered
    play();
    HeldRender renderer(probe);
    ASSERT_TRUE(renderer.awaitHeld());
    set(ids::scene, 3.0f);
    play();
    set(ids::scene, 42.0f);
    play();
    renderer.finish();
    ASSERT_EQ(probe.loadedRequest().spaceIndex, 0);

    probe.serviceOnce();
    EXPECT_TRUE(probe.newIrReady());
    EXPECT_TRUE(probe.loadedRequest() == processor.makeRenderRequest());
    probe.startRenderThread();
    const int startSet = probe.currentSet();
    ASSERT_TRUE(switchedFrom(startSet));
    EXPECT_EQ(probe.loadedRequest().spaceIndex, 42);
    EXPECT_EQ(probe.currentIrLength(), probe.expectedIrLength());
}

// The wait for the loaded set to take its response up is two seconds of
// audio, not a count of blocks: with 32-sample blocks prepared at 2048 it
// was 64 ms.
TEST(SetSwitchWait, CountsSamplesNotBlocks) {
    SetSwitch setSwitch;
    setSwitch.prepare(rate);
    setSwitch.reset(0);
    setSwitch.handOver.loadedSet = 1;
    setSwitch.handOver.installedGeneration = 7;
    setSwitch.handOver.responseReady = true;
    setSwitch.beginBlock();
    for (int done = 0; done < static_cast<int>(rate * 1.9); done += 32) {
        setSwitch.beginBlock();
        setSwitch.awaitLoadedSet(6, 1000, 32);
    }
    EXPECT_TRUE(setSwitch.awaitingLoadedSet());
    setSwitch.awaitLoadedSet(7, 1000, 32);
    EXPECT_TRUE(setSwitch.handOver.crossfading.load());
    EXPECT_EQ(setSwitch.currentSet(), 1);

    setSwitch.reset(0);
    setSwitch.handOver.responseReady = true;
    setSwitch.beginBlock();
    for (int done = 0; done < static_cast<int>(rate * 2.1); done += 32)
        setSwitch.awaitLoadedSet(6, 1000, 32);
    EXPECT_FALSE(setSwitch.awaitingLoadedSet());
    EXPECT_EQ(setSwitch.currentSet(), 0);
}

TEST_F(EngineTest, SmallBlocksHearAChange) {
    set(ids::stereoinput, 0.0f);
    prepare(rate, 2048);
    const int startSet = probe.currentSet();
    set(ids::scene, 22.0f);
    juce::AudioBuffer<float> small(2, 32);
    const bool switched = eventually(
        [&] {
            small.clear();
            processor.processBlock(small, midi);
            return probe.currentSet() != startSet && !probe.switching();
        },
        hangLimit, std::chrono::microseconds(600));
    EXPECT_TRUE(switched);
    EXPECT_EQ(probe.loadedRequest().spaceIndex, 22);
}

// Offline, every block waits for the response its settings ask for: a change
// of space in the middle of a bounce is heard at once, and once the switch has
// run its course the bounce equals the same material played with that space
// from the change on.
TEST_F(EngineTest, AnOfflineBounceHearsAChangeWhereItIsMade) {
    set(ids::stereoinput, 0.0f);
    processor.setNonRealtime(true);
    prepare();
    const auto oldLength = static_cast<std::size_t>(probe.currentIrLength());
    const auto newLength = renderSpace(22, {.distance = 11.0 / 32.0, .sampleRate = rate}).channels[0].size();
    // From the block of the change the input moves over to the new set in
    // 120 ms: the set heard before rings for its length at most after that,
    // and what the new set heard of the move for the new length.
    const int changeBlock = 20;
    const auto settled =
        static_cast<std::size_t>(changeBlock * blockSize + 0.12 * rate + 1) + std::max(oldLength, newLength);
    const int blocks = static_cast<int>((settled + static_cast<std::size_t>(0.2 * rate)) / blockSize);
    juce::Random random(11);
    std::vector<float> material(static_cast<std::size_t>(blocks * blockSize));
    for (auto& x : material)
        x = (random.nextFloat() - 0.5f) * 0.5f;
    const auto bounce = [&](CorvaneProcessor& p, int from, int change, float space) {
        juce::AudioBuffer<float> block(2, blockSize);
        std::vector<float> out;
        for (int b = from; b < blocks; ++b) {
            if (b == change)
                if (auto* parameter = p.getParameterState().getParameter(ids::scene))
                    setPlainValue(*parameter, space);
            for (int c = 0; c < 2; ++c)
                block.copyFrom(c, 0, material.data() + b * blockSize, blockSize);
            p.processBlock(block, midi);
            out.insert(out.end(), block.getReadPointer(0), block.getReadPointer(0) + blockSize);
        }
        return out;
    };
    const auto bounced = bounce(processor, 0, changeBlock, 22.0f);
    EXPECT_EQ(probe.loadedRequest().spaceIndex, 22);

    CorvaneProcessor reference;
    juce::MemoryBlock state;
    processor.getStateInformation(state);
    reference.setStateInformation(state.getData(), static_cast<int>(state.getSize()));
    reference.prepareToPlay(rate, blockSize);
    const auto played = bounce(reference, changeBlock, -1, 22.0f);

    const auto offset = static_cast<std::size_t>(changeBlock * blockSize);
    float peak = 0.0f, worst = 0.0f;
    for (std::size_t i = settled; i < bounced.size(); ++i) {
        peak = std::max(peak, std::abs(played[i - offset]));
        worst = std::max(worst, std::abs(bounced[i] - played[i - offset]));
    }
    ASSERT_GT(peak, 0.0f);
    EXPECT_LT(worst, peak * 1e-4f);
    // Before the change, the bounce is the first space's.
    EXPECT_GT(energy(bounced, offset - blockSize, offset), 0.0);
}

TEST_F(EngineTest, AudioThreadNeverAllocates) {
    prepare();
    juce::AudioBuffer<float> block(2, blockSize);
    juce::AudioBuffer<float> longBlock(2, 3 * blockSize);
    juce::Random random(7);
    int switches = 0;

    auto processTrapped = [&](juce::AudioBuffer<float>& buffer) {
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < buffer.getNumSamples(); ++i)
                buffer.setSample(c, i, random.nextFloat() - 0.5f);
        testing::AllocationTrap trap;
        processor.processBlock(buffer, midi);
        EXPECT_EQ(trap.count(), 0) << trap.firstAllocation();
    };

    // Two-source responses, single-source responses and a long host block, each through a switch.
    const std::pair<float, float> settings[] = {{5.0f, 2.0f}, {6.0f, 0.0f}, {7.0f, 2.0f}, {8.0f, 1.0f}};
    for (const auto& [space, stereoMode] : settings) {
        set(ids::scene, space);
        set(ids::stereoinput, stereoMode);
        const int startSet = probe.currentSet();
        const bool switched = eventually(
            [&] {
                processTrapped(block);
                processTrapped(longBlock);
                return probe.currentSet() != startSet && !probe.switching();
            },
            hangLimit, 2 * blockDuration);
        EXPECT_TRUE(switched) << space;
        switches += switched ? 1 : 0;
    }
    EXPECT_EQ(switches, 4);
}

}  // namespace
}  // namespace corvane
