#include <gtest/gtest.h>
#include <juce_audio_processors/juce_audio_processors.h>

#include <algorithm>
#include <array>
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

    void prepare(int inputs, int maximumBlockSize = blockSize) {
        juce::AudioProcessor::BusesLayout buses;
        buses.inputBuses.add(juce::AudioChannelSet::canonicalChannelSet(inputs));
        buses.outputBuses.add(juce::AudioChannelSet::stereo());
        ASSERT_TRUE(plugin->setBusesLayout(buses));
        plugin->prepareToPlay(rate, maximumBlockSize);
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

    /// Runs silent blocks of the given size until the reported tail length
    /// has the expected value (or, with none, changes). The tail changes just
    /// before the response is handed over; then a second of audio at about
    /// the real-time pace lets the engines take it up and the 120 ms switch
    /// run out.
    bool waitForTail(double previousTail, double expectedTail = -1.0, int size = blockSize) {
        const auto arrived = [&] {
            const double tail = plugin->getTailLengthSeconds();
            return expectedTail < 0.0 ? std::abs(tail - previousTail) > 1e-9
                                      : std::abs(tail - expectedTail) < 1e-9;
        };
        juce::AudioBuffer<float> silence(2, size);
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        int done = 0;
        while (!arrived() && std::chrono::steady_clock::now() < end) {
            silence.clear();
            plugin->processBlock(silence, midi);
            if ((done += size) >= 512) {
                done = 0;
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            }
        }
        for (int i = 0; i < static_cast<int>(rate) / size; ++i) {
            silence.clear();
            plugin->processBlock(silence, midi);
            if ((done += size) >= 512) {
                done = 0;
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            }
        }
        return arrived();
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
    ASSERT_TRUE(waitForTail(bedroomTail));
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

/// A fresh instance with the given space, prepared like the fixture's.
std::unique_ptr<juce::AudioPluginInstance> referenceWith(int space, float decay, bool offline) {
    auto reference = loadPlugin(rate, blockSize);
    for (auto* p : reference->getParameters()) {
        if (p->getName(1024) == "Space")
            p->setValueNotifyingHost(static_cast<float>(space) / 189.0f);
        if (p->getName(1024) == "Stereo input")
            p->setValueNotifyingHost(0.0f);
        if (p->getName(1024) == "Decay")
            p->setValueNotifyingHost(decay);
    }
    reference->setNonRealtime(offline);
    juce::AudioProcessor::BusesLayout buses;
    buses.inputBuses.add(juce::AudioChannelSet::stereo());
    buses.outputBuses.add(juce::AudioChannelSet::stereo());
    reference->setBusesLayout(buses);
    reference->prepareToPlay(rate, blockSize);
    return reference;
}

/// The largest difference between two outputs from a sample on, relative to
/// the first one's peak there.
float relativeDifference(const std::vector<float>& a, const std::vector<float>& b, std::size_t from) {
    float peak = 0.0f, worst = 0.0f;
    for (std::size_t i = from; i < std::min(a.size(), b.size()); ++i) {
        peak = std::max(peak, std::abs(a[i]));
        worst = std::max(worst, std::abs(a[i] - b[i]));
    }
    return peak > 0.0f ? worst / peak : 1.0f;
}

// A host's A/B compare during a long render: the cathedral, another space and
// the cathedral again. The plug-in ends on the cathedral.
TEST_F(HostedReverb, AChangeBackDuringARenderEndsOnIt) {
    choose("Stereo input", 0, 3);
    parameter("Decay")->setValueNotifyingHost(1.0f);  // 2.0: the longest renders
    prepare(2);
    const double bedroomTail = plugin->getTailLengthSeconds();
    auto reference = referenceWith(42, 1.0f, false);
    const double cathedralTail = reference->getTailLengthSeconds();
    ASSERT_GT(cathedralTail, bedroomTail);

    juce::AudioBuffer<float> silence(2, blockSize);
    const auto play = [&] {
        silence.clear();
        plugin->processBlock(silence, midi);
    };
    choose("Space", 42, 190);
    play();
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    choose("Space", 3, 190);
    play();
    choose("Space", 42, 190);
    play();
    ASSERT_TRUE(waitForTail(bedroomTail, cathedralTail));

    const auto heard = click(8 * blockSize);
    std::array<std::vector<float>, 2> expected;
    juce::AudioBuffer<float> buffer(2, blockSize);
    for (int done = 0; done < 8 * blockSize; done += blockSize) {
        buffer.clear();
        if (done == 0)
            for (int c = 0; c < 2; ++c)
                buffer.setSample(c, 0, 1.0f);
        reference->processBlock(buffer, midi);
        expected[0].insert(expected[0].end(), buffer.getReadPointer(0), buffer.getReadPointer(0) + blockSize);
    }
    reference->releaseResources();
    EXPECT_LT(relativeDifference(expected[0], heard[0], 0), 1e-4f);
}

// Blocks of 32 samples with 2048 prepared: the change is heard.
TEST_F(HostedReverb, SmallBlocksHearAChangeOfSpace) {
    choose("Stereo input", 0, 3);
    prepare(2, 2048);
    const double bedroomTail = plugin->getTailLengthSeconds();
    const auto bedroom = click(8 * blockSize);
    choose("Space", 42, 190);
    ASSERT_TRUE(waitForTail(bedroomTail, -1.0, 32));
    const auto cathedral = click(8 * blockSize);
    EXPECT_GT(relativeDifference(bedroom[0], cathedral[0], 0), 1e-2f);
}

// An offline bounce with a change of space in the middle: after the switch it
// equals the same material played with that space from the start.
TEST_F(HostedReverb, AnOfflineBounceHearsAChangeWhereItIsMade) {
    choose("Stereo input", 0, 3);
    plugin->setNonRealtime(true);
    prepare(2);
    auto reference = referenceWith(22, parameter("Decay")->getValue(), true);

    const int changeBlock = 20, blocks = 60;
    juce::Random random(5);
    std::vector<float> material(static_cast<std::size_t>(blocks * blockSize));
    for (auto& x : material)
        x = (random.nextFloat() - 0.5f) * 0.5f;
    const auto bounce = [&](juce::AudioPluginInstance& p, int from, int change) {
        juce::AudioBuffer<float> buffer(2, blockSize);
        std::vector<float> out;
        for (int b = from; b < blocks; ++b) {
            if (b == change)
                choose("Space", 22, 190);
            for (int c = 0; c < 2; ++c)
                buffer.copyFrom(c, 0, material.data() + b * blockSize, blockSize);
            p.processBlock(buffer, midi);
            out.insert(out.end(), buffer.getReadPointer(0), buffer.getReadPointer(0) + blockSize);
        }
        return out;
    };
    const auto bounced = bounce(*plugin, 0, changeBlock);
    const auto played = bounce(*reference, changeBlock, -1);
    reference->releaseResources();

    const auto offset = static_cast<std::size_t>(changeBlock * blockSize);
    const auto settled = static_cast<std::size_t>((changeBlock + 1) * blockSize + 0.12 * rate + 1);
    const std::vector<float> tail(bounced.begin() + static_cast<std::ptrdiff_t>(offset), bounced.end());
    EXPECT_LT(relativeDifference(played, tail, settled - offset), 1e-4f);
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
