#include <gtest/gtest.h>
#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_dsp/juce_dsp.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <complex>
#include <filesystem>
#include <iostream>
#include <thread>
#include <vector>

#include "catalogue/spaces.h"
#include "host/vst3_host.h"
#include "host/wrapper_work.h"
#include "pipeline/pipeline.h"
#include "support/audio_checks.h"
#include "support/decay.h"
#include "support/host_audio.h"
#include "support/sanitizer_build.h"
#include "support/thread_kills.h"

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

std::string sideOf(const testing::LockSite& site) {
    return site.stack.find("[Corvane.so]") != std::string::npos ? "in the plug-in: " : "in the host:    ";
}

/// Nothing the plug-in does in processBlock allocates or locks; the VST3
/// wrappers around it take only the locks named in wrapper_work.cpp.
void expectSoundAndRealtimeSafe(const AudioThread& audio, testing::LockTally& locks) {
    testing::expectSoundAndRealtimeSafe(audio, isPluginAllocation, isWrapperLockAroundProcessBlock);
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
// with its render thread ending by itself within the stop's time-out (not
// killed at it) and leaves no thread behind.
TEST(StressHost, InstancesComeAndGoEvenWhileTheyRender) {
    loadPlugin().reset();  // the host's own threads, started once
    const int threadsBefore = threadCount();
    const testing::ThreadKills kills;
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
                // Anywhere in the renders, or before they start.
                std::this_thread::sleep_for(std::chrono::milliseconds(20 + random.nextInt(300)));
                if (round % 2 == 0)
                    instances.front()->releaseResources();
                break;
        }
        for (auto& instance : instances) {
            ASSERT_NE(instance, nullptr);
            instance.reset();
        }
    }
    EXPECT_EQ(kills.count(), 0);
    // A thread that has finished its work leaves the process a moment later.
    const auto end = Clock::now() + 120s;
    while (threadCount() != threadsBefore && Clock::now() < end)
        pumpMessages(10ms);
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
        audio.playFor(8);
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
    audio.playFor(8);
    audio.stop();
    EXPECT_EQ(plugin->getCurrentProgram(), program);
    EXPECT_GT(audio.blocks(), 0);
    testing::LockTally locks;
    expectSoundAndRealtimeSafe(audio, locks);
    plugin->releaseResources();
}

using testing::addressSanitizer;

/// The left output for a click of the given level on the input, over the
/// given length, after as much silence as it takes for anything the plug-in
/// still holds to die away.
std::vector<float> clickAfterSilence(juce::AudioPluginInstance& plugin, float level, int silence,
                                     int length) {
    juce::AudioBuffer<float> block(2, 512);
    juce::MidiBuffer midi;
    std::vector<float> out;
    for (int done = -silence; done < length; done += 512) {
        block.clear();
        if (done >= 0 && done < 512)
            block.setSample(0, 0, level);
        plugin.processBlock(block, midi);
        if (done >= 0)
            out.insert(out.end(), block.getReadPointer(0), block.getReadPointer(0) + 512);
    }
    return out;
}

/// How much of a click's output the space's response leaves unexplained, in
/// decibels below the output's energy. Whatever the device voicing makes of
/// the click before the convolution is a signal far shorter than the
/// response, and the output is the response filtered by it; so the output
/// deconvolved by the response, cut to its first quarter of a second and
/// convolved with the response again, gives the output back. Another
/// response cannot be fitted so, nor, where the space rings, the input passed
/// through: the filter either would take is as long as a response.
double unexplainedDb(const std::vector<float>& click, const std::vector<double>& response, double rate) {
    int order = 1;
    while ((std::size_t{1} << order) < click.size() + response.size())
        ++order;
    const std::size_t size = std::size_t{1} << order;
    const juce::dsp::FFT fft(order);
    const auto transform = [&](auto&& fill) {
        std::vector<float> data(2 * size, 0.0f);
        fill(data);
        fft.performRealOnlyForwardTransform(data.data(), true);
        return data;
    };
    const auto heard = transform([&](auto& data) { std::copy(click.begin(), click.end(), data.begin()); });
    const auto room = transform([&](auto& data) {
        std::transform(response.begin(), response.end(), data.begin(),
                       [](double x) { return static_cast<float>(x); });
    });
    const auto bin = [](const std::vector<float>& data, std::size_t k) {
        return std::complex<double>(static_cast<double>(data[2 * k]), static_cast<double>(data[2 * k + 1]));
    };
    double roomPower = 0.0;
    for (std::size_t k = 0; k <= size / 2; ++k)
        roomPower += std::norm(bin(room, k));
    const double floor = 1e-9 * roomPower / static_cast<double>(size / 2 + 1);

    // The filter: the output over the response, back in time and cut.
    std::vector<float> filter(2 * size, 0.0f);
    for (std::size_t k = 0; k <= size / 2; ++k) {
        const auto h = bin(room, k);
        const auto ratio = bin(heard, k) * std::conj(h) / (std::norm(h) + floor);
        filter[2 * k] = static_cast<float>(ratio.real());
        filter[2 * k + 1] = static_cast<float>(ratio.imag());
    }
    fft.performRealOnlyInverseTransform(filter.data());
    std::fill(filter.begin() + static_cast<std::ptrdiff_t>(rate / 4.0), filter.end(), 0.0f);
    fft.performRealOnlyForwardTransform(filter.data(), true);
    std::vector<float> fitted(2 * size, 0.0f);
    for (std::size_t k = 0; k <= size / 2; ++k) {
        const auto product = bin(filter, k) * bin(room, k);
        fitted[2 * k] = static_cast<float>(product.real());
        fitted[2 * k + 1] = static_cast<float>(product.imag());
    }
    fft.performRealOnlyInverseTransform(fitted.data());
    fitted.resize(click.size());
    return testing::differenceDb(std::span<const float>(fitted), std::span<const float>(click));
}

/// Under AddressSanitizer: every space selected, rendered by the plug-in,
/// loaded and played, offline so that each change waits for its response.
void sweepEverySpaceOffline(const std::vector<int>& order) {
    constexpr double rate = 48000.0;
    auto plugin = loadPlugin(rate, 512);
    ASSERT_NE(plugin, nullptr);
    plugin->setNonRealtime(true);
    ASSERT_TRUE(plugin->setBusesLayout(
        testing::busesLayout(juce::AudioChannelSet::mono(), juce::AudioChannelSet::stereo())));
    plugin->prepareToPlay(rate, 512);
    auto* space = plugin->getParameters()[0];
    juce::AudioBuffer<float> block(2, 512);
    juce::MidiBuffer midi;
    juce::Random random(3);
    for (const int s : order) {
        SCOPED_TRACE("space " + std::to_string(s));
        edit(*space, static_cast<float>(s) / 189.0f);
        // The block after the change waits for the response; the 120 ms
        // switch runs out within the next twelve, and noise plays through it.
        double energy = 0.0;
        for (int b = 0; b < 24; ++b) {
            for (int i = 0; i < 512; ++i)
                block.setSample(0, i, random.nextFloat() * 2.0f - 1.0f);
            plugin->processBlock(block, midi);
            energy += static_cast<double>(block.getRMSLevel(0, 0, 512));
        }
        EXPECT_GT(energy, 0.0);
    }
    plugin->releaseResources();
}

/// Every space selected, rendered, loaded and heard in real time as a host's
/// automation would make it, each set beside its response as the core
/// renders it on a thread of the test's alongside.
void sweepEverySpaceAgainstTheCore(const std::vector<int>& order) {
    constexpr double rate = 48000.0;
    auto plugin = preparedPlugin(1, rate, 512);
    ASSERT_NE(plugin, nullptr);

    // The core renders a few spaces ahead of the sweep at most: the left
    // ears of all of them take hundreds of megabytes.
    std::vector<std::vector<double>> responses(order.size());
    std::atomic<std::size_t> rendered{0}, taken{0};
    std::atomic<bool> oracleRunning{true};
    std::thread oracle([&] {
        for (std::size_t k = 0; k < order.size() && oracleRunning; ++k) {
            while (k > taken + 2 && oracleRunning)
                std::this_thread::sleep_for(1ms);
            auto response = renderSpace(order[k], {.distance = 11.0 / 32.0, .sampleRate = rate});
            if (!response.channels.empty())
                responses[k] = std::move(response.channels[0]);
            ++rendered;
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

    auto* space = plugin->getParameters()[0];
    testing::LockTally locks;
    long previousLength = std::lround(plugin->getTailLengthSeconds() * rate);
    constexpr float clickLevel = 0.002f;  // where the devices' drives and compressors are about linear
    for (std::size_t k = 0; k < order.size(); ++k) {
        const int s = order[k];
        SCOPED_TRACE("space " + std::to_string(s));
        AudioThread audio(*plugin, {.sampleRate = rate, .blockSizes = {512}, .automationEvery = 0});
        edit(*space, static_cast<float>(s) / 189.0f);
        const auto deadline = Clock::now() + 120s;
        while (rendered <= k && Clock::now() < deadline)
            pumpMessages(2ms);
        ASSERT_GT(rendered.load(), k);
        const auto response = std::move(responses[k]);
        taken = k + 1;
        ASSERT_FALSE(response.empty());
        const auto length = static_cast<long>(response.size());
        while (std::lround(plugin->getTailLengthSeconds() * rate) != length && Clock::now() < deadline)
            pumpMessages(2ms);
        ASSERT_EQ(std::lround(plugin->getTailLengthSeconds() * rate), length);
        audio.playFor(16);
        audio.stop();
        expectSoundAndRealtimeSafe(audio, locks);

        // Clicks, each once whatever came before has died away, until one is
        // heard as the space: the engines take the response up and the
        // switch runs out as the first silence plays. (Spaces of one length
        // follow each other too: then the tail said nothing of the switch.)
        const auto lastSounding = static_cast<int>(std::max(previousLength, length));
        std::vector<float> click;
        double unexplained = 0.0;
        while (Clock::now() < deadline) {
            click = clickAfterSilence(*plugin, clickLevel, lastSounding, static_cast<int>(length) + 48000);
            unexplained = unexplainedDb(click, response, rate);
            if (unexplained < -40.0)
                break;
        }
        EXPECT_LT(unexplained, -40.0) << "the space's response does not explain what the plug-in played";
        // Where a space is all but anechoic its response is nearly a click:
        // the input passed through would be explained too, but is not what
        // comes out.
        std::vector<float> input(click.size(), 0.0f);
        input.at(0) = clickLevel;
        EXPECT_GT(testing::differenceDb(std::span<const float>(click), std::span<const float>(input)), -60.0);
        previousLength = length;
    }
    plugin->releaseResources();
}

// A sweep through all 190 spaces: each is rendered, loaded and heard.
TEST(StressHost, EverySpaceIsReachedAndHeard) {
    // Seven apart, so that spaces with rooms alike do not follow each other.
    std::vector<int> order;
    for (int k = 1; k <= kSpaceCount; ++k)
        order.push_back(k * 7 % kSpaceCount);
    // The plug-in renders every space through the same code as the core: for
    // the memory checks the core's second render of each adds only minutes.
    if (addressSanitizer)
        sweepEverySpaceOffline(order);
    else
        sweepEverySpaceAgainstTheCore(order);
}

}  // namespace
}  // namespace corvane::host
