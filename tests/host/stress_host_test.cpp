#include <gtest/gtest.h>
#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <iostream>
#include <thread>
#include <vector>

#include "catalogue/spaces.h"
#include "host/vst3_host.h"
#include "pipeline/pipeline.h"
#include "support/audio_checks.h"
#include "support/host_audio.h"

namespace corvane::host {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
using testing::AudioThread;
using testing::edit;
using testing::pumpMessages;

constexpr int ownParameters = 35;

int threadCount() {
    const auto tasks = std::filesystem::directory_iterator("/proc/self/task");
    return static_cast<int>(std::distance(begin(tasks), end(tasks)));
}

/// Through the bundle, what the plug-in does is told apart from what the
/// test's host does by the file its code lies in. The dynamic loader's own
/// allocation of a thread's copy of the bundle's thread-local variables, made
/// once per thread when the framework's wrapper first touches one, is the
/// loader's (the trap sees it only where it hears malloc itself, under
/// ThreadSanitizer).
bool inPlugin(const testing::AllocationSite& site) {
    if (!site.frames.empty() && site.frames.front().file.find("/ld-linux") != std::string::npos)
        return false;
    return std::any_of(site.frames.begin(), site.frames.end(),
                       [](const auto& frame) { return frame.file.ends_with("/Corvane.so"); });
}

std::string sideOf(const testing::LockSite& site) {
    return site.stack.find("[Corvane.so]") != std::string::npos ? "in the plug-in: " : "in the host:    ";
}

void expectSoundAndRealtimeSafe(const AudioThread& audio, testing::LockTally& locks) {
    testing::expectSoundAndRealtimeSafe(audio, inPlugin);
    locks.add(audio, sideOf);
}

/// Loads the bundle with the given input layout, prepared.
std::unique_ptr<juce::AudioPluginInstance> preparedPlugin(int inputs, double sampleRate, int blockSize) {
    auto plugin = loadPlugin(sampleRate, blockSize);
    if (plugin == nullptr)
        return nullptr;
    EXPECT_TRUE(plugin->setBusesLayout(testing::busesLayout(
        juce::AudioChannelSet::canonicalChannelSet(inputs), juce::AudioChannelSet::stereo())));
    plugin->prepareToPlay(sampleRate, blockSize);
    return plugin;
}

/// Selects the echo chamber at its largest and longest: a render of seconds.
void startALongRender(juce::AudioPluginInstance& plugin) {
    const auto& parameters = plugin.getParameters();
    edit(*parameters[0], 22.0f / 189.0f);
    edit(*parameters[2], 1.0f);
    edit(*parameters[3], 1.0f);
    juce::AudioBuffer<float> block(2, 256);
    block.clear();
    juce::MidiBuffer midi;
    plugin.processBlock(block, midi);
}

// Hosts open and close plug-ins at will: on loading a project, scanning,
// duplicating tracks, often while a render still runs. Every instance goes
// within the render thread's stop time and leaves no thread behind.
TEST(StressHost, InstancesComeAndGoEvenWhileTheyRender) {
    loadPlugin().reset();  // the host's own threads, started once
    const int threadsBefore = threadCount();
    juce::Random random(11);

    for (int round = 0; round < 12; ++round) {
        SCOPED_TRACE(round);
        std::vector<std::unique_ptr<juce::AudioPluginInstance>> instances;
        switch (round % 4) {
            case 0:
                instances.push_back(loadPlugin());
                break;
            case 1:
                instances.push_back(preparedPlugin(2, 48000.0, 512));
                break;
            case 2:
            case 3:
                for (int i = 0; i < round % 4 - 1; ++i) {
                    instances.push_back(preparedPlugin(1 + i % 2, 44100.0, 256));
                    ASSERT_NE(instances.back(), nullptr);
                    startALongRender(*instances.back());
                }
                std::this_thread::sleep_for(std::chrono::milliseconds(20 + random.nextInt(300)));
                if (round % 2 == 0)
                    instances.front()->releaseResources();
                break;
        }
        for (auto& instance : instances) {
            ASSERT_NE(instance, nullptr);
            const auto start = Clock::now();
            instance.reset();
            EXPECT_LT(Clock::now() - start, 4000ms);
        }
    }
    EXPECT_EQ(threadCount(), threadsBefore);
}

// Every rate and block size a host may choose, mono and stereo in turn, with
// blocks of every size up to the prepared one, and of no samples. (Blocks
// larger than prepared break the VST3 contract, and the framework's client
// copies them into buffers of the prepared size: the processor's own handling
// of them is tested in-process.)
TEST(StressHost, EveryRateBlockSizeAndLayout) {
    struct Run {
        double rate;
        int prepared;
        int inputs;
    };
    const Run runs[] = {{44100.0, 1, 2}, {44100.0, 441, 1},  {48000.0, 64, 2},   {48000.0, 4096, 1},
                        {88200.0, 7, 1}, {88200.0, 1024, 2}, {96000.0, 4096, 2}, {96000.0, 256, 1}};
    auto plugin = loadPlugin();
    ASSERT_NE(plugin, nullptr);
    testing::LockTally locks;
    for (const auto& run : runs) {
        SCOPED_TRACE(std::to_string(run.rate) + " Hz, " + std::to_string(run.prepared) + " samples, " +
                     std::to_string(run.inputs) + " in");
        plugin->releaseResources();
        ASSERT_TRUE(plugin->setBusesLayout(testing::busesLayout(
            juce::AudioChannelSet::canonicalChannelSet(run.inputs), juce::AudioChannelSet::stereo())));
        plugin->prepareToPlay(run.rate, run.prepared);
        AudioThread audio(*plugin, {.sampleRate = run.rate,
                                    .blockSizes = {run.prepared, 0, 1, std::max(1, run.prepared / 3)},
                                    .automationEvery = 0});
        // Through a change of space and, time allowing, its switch.
        edit(*plugin->getParameters()[0], static_cast<float>(run.prepared % 190) / 189.0f);
        pumpMessages(1500ms);
        audio.stop();
        EXPECT_GT(audio.energy(), 0.0);
        expectSoundAndRealtimeSafe(audio, locks);
    }
    plugin->releaseResources();
}

// Automation on the audio thread, a user's edits, saves and restores on the
// message thread, all at once while the audio runs.
TEST(StressHost, ParametersAndStateChangeWhileAudioRuns) {
    auto plugin = preparedPlugin(2, 48000.0, 512);
    ASSERT_NE(plugin, nullptr);
    const auto& parameters = plugin->getParameters();
    std::vector<juce::MemoryBlock> saved(1);
    plugin->getStateInformation(saved.front());

    AudioThread audio(*plugin, {.sampleRate = 48000.0,
                                .blockSizes = {512, 128, 512, 333},
                                .automationEvery = 4,
                                .automated = ownParameters});
    juce::Random random(23);
    const auto end = Clock::now() + 12s;
    while (Clock::now() < end) {
        switch (random.nextInt(5)) {
            case 0:
            case 1:
                edit(*parameters[random.nextInt(parameters.size())], random.nextFloat());
                break;
            case 2:
                saved.emplace_back();
                plugin->getStateInformation(saved.back());
                break;
            case 3: {
                const auto& state =
                    saved[static_cast<std::size_t>(random.nextInt(static_cast<int>(saved.size())))];
                plugin->setStateInformation(state.getData(), static_cast<int>(state.getSize()));
                break;
            }
            default:
                for (auto* parameter : parameters)
                    EXPECT_FALSE(parameter->getCurrentValueAsText().isEmpty());
                EXPECT_GT(plugin->getTailLengthSeconds(), 0.0);
                break;
        }
        pumpMessages(std::chrono::milliseconds(random.nextInt(20)));
    }
    audio.stop();
    testing::LockTally locks;
    expectSoundAndRealtimeSafe(audio, locks);
    plugin->releaseResources();
}

// A validator's "Plugin programs" step, in a loop and with all that goes on
// around it in a host: programs change on the message thread while the audio
// plays and the render thread renders what each one asks for, and other
// instances are opened, set playing and closed beside it, some mid-render.
// Under the sanitizers this is the race and memory check of that path.
TEST(StressHost, ProgramsChangeWhileAudioRunsAndInstancesComeAndGo) {
    auto plugin = preparedPlugin(2, 48000.0, 512);
    ASSERT_NE(plugin, nullptr);
    ASSERT_EQ(plugin->getNumPrograms(), kSpaceCount);
    AudioThread audio(*plugin, {.sampleRate = 48000.0, .blockSizes = {512, 256}, .automationEvery = 0});
    juce::Random random(0x7dfba18);
    std::unique_ptr<juce::AudioPluginInstance> neighbour;
    int program = 0;
    const auto end = Clock::now() + 10s;
    while (Clock::now() < end) {
        program = random.nextInt(kSpaceCount);
        plugin->setCurrentProgram(program);
        EXPECT_FALSE(plugin->getProgramName(program).isEmpty());
        EXPECT_FALSE(plugin->getParameters()[0]->getCurrentValueAsText().isEmpty());
        switch (random.nextInt(6)) {
            case 0:
                neighbour = preparedPlugin(1 + random.nextInt(2), 44100.0, 256);
                ASSERT_NE(neighbour, nullptr);
                neighbour->setCurrentProgram(random.nextInt(kSpaceCount));
                startALongRender(*neighbour);
                break;
            case 1:
                neighbour.reset();
                break;
            case 2:
                if (neighbour != nullptr)
                    neighbour->setCurrentProgram(random.nextInt(kSpaceCount));
                break;
            default:
                break;
        }
        pumpMessages(std::chrono::milliseconds(random.nextInt(40)));
    }
    neighbour.reset();
    pumpMessages(50ms);
    audio.stop();
    EXPECT_EQ(plugin->getCurrentProgram(), program);
    EXPECT_GT(audio.blocks(), 0);
    testing::LockTally locks;
    expectSoundAndRealtimeSafe(audio, locks);
    plugin->releaseResources();
}

// A sweep through all 190 spaces as a host's automation would make it: each
// is rendered, loaded and heard. The expected response lengths come from the
// renderer itself, run alongside on a thread of the test.
TEST(StressHost, EverySpaceIsReachedAndHeard) {
    constexpr double rate = 48000.0;
    auto plugin = preparedPlugin(1, rate, 512);
    ASSERT_NE(plugin, nullptr);

    // Seven apart, so that spaces with rooms alike do not follow each other.
    std::vector<int> order;
    for (int k = 1; k <= kSpaceCount; ++k)
        order.push_back(k * 7 % kSpaceCount);
    std::vector<std::atomic<long>> lengths(order.size());
    for (auto& length : lengths)
        length = -1;
    std::atomic<bool> oracleRunning{true};
    std::thread oracle([&] {
        for (std::size_t k = 0; k < order.size() && oracleRunning; ++k) {
            const auto response = renderSpace(order[k], {.distance = 11.0 / 32.0, .sampleRate = rate});
            lengths[k] = response.channels.empty() ? 0 : static_cast<long>(response.channels[0].size());
        }
    });
    // Stopped and joined however the test ends, a failed assertion included.
    struct OracleStop {
        std::atomic<bool>& running;
        std::thread& thread;
        ~OracleStop() {
            running = false;
            thread.join();
        }
    } oracleStop{oracleRunning, oracle};

    AudioThread audio(*plugin, {.sampleRate = rate, .blockSizes = {512}, .automationEvery = 0});
    auto* space = plugin->getParameters()[0];
    double quietest = 1.0;
    for (std::size_t k = 0; k < order.size(); ++k) {
        const int s = order[k];
        SCOPED_TRACE("space " + std::to_string(s));
        edit(*space, static_cast<float>(s) / 189.0f);
        const auto deadline = Clock::now() + 60s;
        while (lengths[k] < 0 && Clock::now() < deadline)
            pumpMessages(2ms);
        ASSERT_GT(lengths[k], 0);
        while (std::lround(plugin->getTailLengthSeconds() * rate) != lengths[k] && Clock::now() < deadline)
            pumpMessages(2ms);
        ASSERT_EQ(std::lround(plugin->getTailLengthSeconds() * rate), lengths[k]);

        // The engines take the response up and the switch runs out; then
        // the space is what is heard.
        pumpMessages(30ms);
        audio.playFor(16);
        const double energyBefore = audio.energy();
        const long samplesBefore = audio.samples();
        audio.playFor(6);
        const double meanSquare = (audio.energy() - energyBefore) /
                                  static_cast<double>(2 * std::max(1L, audio.samples() - samplesBefore));
        EXPECT_GT(meanSquare, 1e-5);
        quietest = std::min(quietest, meanSquare);
    }
    audio.stop();
    std::cout << "Quietest space: mean square " << quietest << " for a full-scale noise input\n";
    testing::LockTally locks;
    expectSoundAndRealtimeSafe(audio, locks);
    plugin->releaseResources();
}

}  // namespace
}  // namespace corvane::host
