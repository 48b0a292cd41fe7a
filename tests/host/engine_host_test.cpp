#include <gtest/gtest.h>
#include <juce_audio_processors/juce_audio_processors.h>

#include <chrono>
#include <cmath>
#include <limits>
#include <thread>

#include "host/vst3_host.h"
#include "support/audio_checks.h"

namespace corvane::host {
namespace {

constexpr double rate = 48000.0;
constexpr int blockSize = 512;

struct HostedReverb : ::testing::Test {
    std::unique_ptr<juce::AudioPluginInstance> plugin;
    juce::MidiBuffer midi;

    void SetUp() override {
        plugin = loadPlugin(rate, blockSize);
        ASSERT_NE(plugin, nullptr);
    }
    void TearDown() override {
        if (plugin != nullptr)
            plugin->releaseResources();
    }

    juce::AudioProcessorParameter* parameter(const char* name) {
        for (auto* p : plugin->getParameters())
            if (p->getName(1024) == name)
                return p;
        ADD_FAILURE() << "no parameter " << name;
        return nullptr;
    }

    /// Sets a choice parameter to an entry, as a host does with a normalised value.
    void choose(const char* name, int entry, int entries) {
        auto* p = parameter(name);
        p->beginChangeGesture();
        p->setValueNotifyingHost(static_cast<float>(entry) / static_cast<float>(entries - 1));
        p->endChangeGesture();
    }

    void prepare(int inputs) {
        juce::AudioProcessor::BusesLayout buses;
        buses.inputBuses.add(juce::AudioChannelSet::canonicalChannelSet(inputs));
        buses.outputBuses.add(juce::AudioChannelSet::stereo());
        ASSERT_TRUE(plugin->setBusesLayout(buses));
        plugin->prepareToPlay(rate, blockSize);
    }

    /// Both outputs for a click on every input, over the given number of samples.
    std::array<std::vector<float>, 2> click(int length) {
        std::array<std::vector<float>, 2> out;
        juce::AudioBuffer<float> buffer(2, blockSize);
        for (int done = 0; done < length; done += blockSize) {
            buffer.clear();
            if (done == 0)
                for (int c = 0; c < plugin->getTotalNumInputChannels(); ++c)
                    buffer.setSample(c, 0, 1.0f);
            plugin->processBlock(buffer, midi);
            for (int c = 0; c < 2; ++c)
                out[static_cast<std::size_t>(c)].insert(out[static_cast<std::size_t>(c)].end(),
                                                        buffer.getReadPointer(c),
                                                        buffer.getReadPointer(c) + blockSize);
        }
        return out;
    }

    /// Runs silent blocks in real time until the reported tail length changes.
    bool waitForNewTail(double previousTail) {
        juce::AudioBuffer<float> silence(2, blockSize);
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (std::chrono::steady_clock::now() < end) {
            silence.clear();
            plugin->processBlock(silence, midi);
            if (std::abs(plugin->getTailLengthSeconds() - previousTail) > 1e-9)
                break;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        // Blocks at about the real-time pace, while the engines take the new
        // response up and the 120 ms switch runs out.
        for (int i = 0; i < 100; ++i) {
            silence.clear();
            plugin->processBlock(silence, midi);
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return std::abs(plugin->getTailLengthSeconds() - previousTail) > 1e-9;
    }
};

using testing::energy;

TEST_F(HostedReverb, ClickGivesADecayingTailOfTheReportedLength) {
    choose("Stereo input", 0, 3);
    prepare(2);
    const double tail = plugin->getTailLengthSeconds();
    EXPECT_GT(tail, 0.05);
    EXPECT_LT(tail, 3.0);  // the bedroom's response, not the placeholder

    const auto length = static_cast<std::size_t>(std::lround(tail * rate));
    const auto out = click(static_cast<int>(length) + 8 * blockSize);
    for (const auto& channel : out) {
        const double early = energy(channel, 0, length / 4);
        EXPECT_GT(early, 0.0);
        EXPECT_GT(energy(channel, length / 2, length), 0.0);
        EXPECT_LT(energy(channel, length / 2, length), early * 0.1);
        EXPECT_LT(energy(channel, length + 8, channel.size()), early * 1e-9);
    }
}

TEST_F(HostedReverb, ChangeOfSpaceIsHeardAfterTheSwitch) {
    choose("Stereo input", 0, 3);
    prepare(2);
    const double bedroomTail = plugin->getTailLengthSeconds();
    const auto bedroom = click(8 * blockSize);

    choose("Space", 42, 190);  // the cathedral
    ASSERT_TRUE(waitForNewTail(bedroomTail));
    EXPECT_GT(plugin->getTailLengthSeconds(), bedroomTail * 5.0);
    const auto cathedral = click(8 * blockSize);
    double difference = 0.0;
    for (std::size_t i = 0; i < cathedral[0].size(); ++i)
        difference += std::abs(static_cast<double>(cathedral[0][i] - bedroom[0][i]));
    EXPECT_GT(difference, 1e-3);
}

// A host asks for the tail in samples, to know how long to go on after the
// input falls silent: the tail covers the pre-delay, and while frozen it is
// the format's mark for a tail without end.
TEST_F(HostedReverb, TheTailCoversThePreDelayAndIsEndlessWhileFrozen) {
    choose("Stereo input", 0, 3);
    prepare(2);
    const double response = plugin->getTailLengthSeconds();
    ASSERT_TRUE(std::isfinite(response));
    juce::AudioBuffer<float> silence(2, blockSize);
    const auto tailAfterSet = [&](const char* name, float normalised) {
        auto* p = parameter(name);
        p->beginChangeGesture();
        p->setValueNotifyingHost(normalised);
        p->endChangeGesture();
        silence.clear();
        plugin->processBlock(silence, midi);
        return plugin->getTailLengthSeconds();
    };
    EXPECT_NEAR(tailAfterSet("Pre-delay", 0.8f), response + 0.2, 1.0 / rate);  // 200 ms
    EXPECT_EQ(tailAfterSet("Freeze", 1.0f), std::numeric_limits<double>::infinity());
    EXPECT_NEAR(tailAfterSet("Freeze", 0.0f), response + 0.2, 1.0 / rate);
}

TEST_F(HostedReverb, MonoInputIsReverberatedOnBothSides) {
    prepare(1);
    EXPECT_EQ(plugin->getTotalNumInputChannels(), 1);
    const auto out = click(8 * blockSize);
    for (const auto& channel : out)
        EXPECT_GT(energy(channel, blockSize, channel.size()), 0.0);
    double difference = 0.0;
    for (std::size_t i = 0; i < out[0].size(); ++i)
        difference += std::abs(static_cast<double>(out[0][i] - out[1][i]));
    EXPECT_GT(difference, 0.0);  // two ears of one room, not a copy
}

}  // namespace
}  // namespace corvane::host
