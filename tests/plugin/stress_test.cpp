#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <thread>
#include <vector>

#include "parameters/ids.h"
#include "plugin/processor.h"
#include "support/audio_checks.h"
#include "support/host_audio.h"
#include "support/thread_kills.h"

// The processor driven in-process the way hosts drive it through the bundle
// (tests/host/stress_host_test.cpp), with what the bundle cannot take: host
// blocks larger than prepared reach the processor's own splitting. Here every
// thread runs our code in one executable, so ThreadSanitizer sees it all, and
// every allocation on the audio thread counts.

namespace corvane {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
using testing::AudioThread;

constexpr int ownParameters = 35;

/// A user at the host's message thread: edits, saves, restores and reads
/// texts while the audio runs.
void busyMessageThread(CorvaneProcessor& processor, std::vector<juce::MemoryBlock>& saved,
                       juce::Random& random, std::chrono::milliseconds duration) {
    const auto& parameters = processor.getParameters();
    const auto end = Clock::now() + duration;
    while (Clock::now() < end) {
        switch (random.nextInt(5)) {
            case 0:
            case 1:
                testing::edit(*parameters[random.nextInt(ownParameters)], random.nextFloat());
                break;
            case 2:
                saved.emplace_back();
                processor.getStateInformation(saved.back());
                break;
            case 3: {
                const auto& state =
                    saved[static_cast<std::size_t>(random.nextInt(static_cast<int>(saved.size())))];
                processor.setStateInformation(state.getData(), static_cast<int>(state.getSize()));
                break;
            }
            default:
                for (auto* parameter : parameters)
                    EXPECT_FALSE(parameter->getCurrentValueAsText().isEmpty());
                EXPECT_GT(processor.getTailLengthSeconds(), 0.0);
                break;
        }
        testing::pumpMessages(std::chrono::milliseconds(random.nextInt(15)));
    }
}

TEST(Stress, RatesBlockSizesLayoutsAutomationAndStateAtOnce) {
    struct Run {
        double rate;
        int prepared;
        int inputs;
    };
    const Run runs[] = {{44100.0, 1, 2}, {48000.0, 512, 1}, {88200.0, 64, 2}, {96000.0, 4096, 1}};
    CorvaneProcessor processor;
    std::vector<juce::MemoryBlock> saved(1);
    processor.getStateInformation(saved.front());
    juce::Random random(31);

    for (const auto& run : runs) {
        SCOPED_TRACE(std::to_string(run.rate) + " Hz, " + std::to_string(run.prepared) + " samples, " +
                     std::to_string(run.inputs) + " in");
        processor.releaseResources();
        ASSERT_TRUE(processor.setBusesLayout(testing::busesLayout(
            juce::AudioChannelSet::canonicalChannelSet(run.inputs), juce::AudioChannelSet::stereo())));
        processor.prepareToPlay(run.rate, run.prepared);
        AudioThread audio(processor, {.sampleRate = run.rate,
                                      .blockSizes = {run.prepared, 0, run.prepared * 3 + 1, 1,
                                                     std::max(1, run.prepared / 3)},
                                      .automationEvery = 3,
                                      .automated = ownParameters});
        busyMessageThread(processor, saved, random, 2500ms);
        audio.playFor(8);
        audio.stop();
        EXPECT_GT(audio.blocks(), 0);
        // In-process, every allocation and lock in processBlock is the processor's.
        testing::expectSoundAndRealtimeSafe(audio, [](const auto&) { return true; });
    }
}

// Programs changed on the message thread while the audio plays and the render
// thread renders, with other processors made, rendering and destroyed beside
// it: the path of a validator's program step, seen whole by ThreadSanitizer.
TEST(Stress, ProgramsChangeWhileAudioRunsAndProcessorsComeAndGo) {
    CorvaneProcessor processor;
    processor.prepareToPlay(48000.0, 512);
    AudioThread audio(processor, {.sampleRate = 48000.0, .blockSizes = {512, 256}, .automationEvery = 0});
    juce::Random random(0x7dfba18);
    juce::MidiBuffer midi;
    std::unique_ptr<CorvaneProcessor> neighbour;
    int program = 0;
    const auto end = Clock::now() + 6s;
    while (Clock::now() < end) {
        program = random.nextInt(processor.getNumPrograms());
        processor.setCurrentProgram(program);
        EXPECT_EQ(processor.getCurrentProgram(), program);
        EXPECT_FALSE(processor.getParameters()[0]->getCurrentValueAsText().isEmpty());
        if (random.nextInt(4) == 0) {
            neighbour = std::make_unique<CorvaneProcessor>();
            neighbour->prepareToPlay(44100.0, 256);
            neighbour->setCurrentProgram(random.nextInt(neighbour->getNumPrograms()));
            juce::AudioBuffer<float> block(2, 256);
            block.clear();
            neighbour->processBlock(block, midi);
        } else if (random.nextInt(3) == 0) {
            neighbour.reset();
        }
        testing::pumpMessages(std::chrono::milliseconds(random.nextInt(40)));
    }
    neighbour.reset();
    audio.playFor(8);
    audio.stop();
    EXPECT_EQ(processor.getCurrentProgram(), program);
    EXPECT_GT(audio.blocks(), 0);
    testing::expectSoundAndRealtimeSafe(audio, [](const auto&) { return true; });
}

// Processors destroyed, or their resources released, at any moment after a
// long render has started: each render thread ends by itself within the
// stop's time-out, rather than being killed at it.
TEST(Stress, ProcessorsComeAndGoWhileTheyRender) {
    juce::Random random(5);
    juce::MidiBuffer midi;
    const testing::ThreadKills kills;
    for (int round = 0; round < 4; ++round) {
        auto processor = std::make_unique<CorvaneProcessor>();
        processor->prepareToPlay(44100.0, 256);
        const auto& parameters = processor->getParameters();
        testing::edit(*parameters[0], 22.0f / 189.0f);  // the echo chamber at its largest and longest
        testing::edit(*parameters[2], 1.0f);
        testing::edit(*parameters[3], 1.0f);
        juce::AudioBuffer<float> block(2, 256);
        block.clear();
        processor->processBlock(block, midi);
        // Anywhere in the render, or before it starts.
        std::this_thread::sleep_for(std::chrono::milliseconds(random.nextInt(300)));

        if (round % 2 == 1)
            processor->releaseResources();
        processor.reset();
    }
    EXPECT_EQ(kills.count(), 0);
}

}  // namespace
}  // namespace corvane
