#include <gtest/gtest.h>
#include <juce_audio_processors/juce_audio_processors.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <limits>
#include <span>
#include <thread>

#include "host/vst3_host.h"
#include "pipeline/pipeline.h"
#include "support/audio_checks.h"
#include "support/decay.h"
#if !defined(_WIN32)
#include "support/allocation_trap.h"
#endif

namespace corvane::host {
namespace {

constexpr double rate = 48000.0;
constexpr int blockSize = 512;
/// Long enough for anything but a hung run on a loaded machine.
constexpr auto hangLimit = std::chrono::seconds(120);
/// How far the output may lie from the response it should be: the engine's
/// single-precision arithmetic, and nothing else, sets them apart.
constexpr double sameResponseDb = -60.0;

/// A space's response as the core renders it, at the plug-in's default
/// settings but for the decay.
ImpulseResponse responseOf(int space, double decay = 1.0) {
    return renderSpace(space, {.distance = 11.0 / 32.0, .decay = decay, .sampleRate = rate});
}

/// Holds the bundle's render thread inside the render it runs next, at its
/// first large allocation, until released: where the test executable can, not
/// on Windows (no allocation trap) nor under ThreadSanitizer (see
/// LargeAllocationHold).
class RenderHold {
public:
#if defined(_WIN32)
    bool awaitHeld() { return true; }
    void release() {}
#else
    bool awaitHeld() { return !testing::LargeAllocationHold::available() || hold.awaitHeld(hangLimit); }
    void release() { hold.release(); }

private:
    testing::LargeAllocationHold hold{1 << 20};
#endif
};

/// How far an output channel lies from a response channel, over the response.
double differenceDb(const std::vector<float>& heard, const std::vector<double>& expected) {
    return testing::differenceDb(std::span<const float>(heard), std::span<const double>(expected));
}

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

    /// Both outputs for a click on every input, over the given number of
    /// samples, in blocks of the given size.
    std::array<std::vector<float>, 2> click(int length, int size = blockSize) {
        std::array<std::vector<float>, 2> out;
        juce::AudioBuffer<float> buffer(2, size);
        for (int done = 0; done < length; done += size) {
            buffer.clear();
            if (done == 0)
                for (int c = 0; c < plugin->getTotalNumInputChannels(); ++c)
                    buffer.setSample(c, 0, 1.0f);
            plugin->processBlock(buffer, midi);
            for (int c = 0; c < 2; ++c)
                out[static_cast<std::size_t>(c)].insert(out[static_cast<std::size_t>(c)].end(),
                                                        buffer.getReadPointer(c),
                                                        buffer.getReadPointer(c) + size);
        }
        return out;
    }

    /// Runs silent blocks of the given size, at about the real-time pace,
    /// until the reported tail length has the expected value (or, with none,
    /// changes). The tail changes just before the response is handed over.
    bool waitForTail(double previousTail, double expectedTail = -1.0, int size = blockSize) {
        const auto arrived = [&] {
            const double tail = plugin->getTailLengthSeconds();
            return expectedTail < 0.0 ? std::abs(tail - previousTail) > 1e-9
                                      : std::abs(tail - expectedTail) < 1e-9;
        };
        juce::AudioBuffer<float> silence(2, size);
        const auto end = std::chrono::steady_clock::now() + hangLimit;
        int done = 0;
        while (!arrived() && std::chrono::steady_clock::now() < end) {
            silence.clear();
            plugin->processBlock(silence, midi);
            if ((done += size) >= 512) {
                done = 0;
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            }
        }
        return arrived();
    }

    /// Clicks, in blocks of the given size, until a click is heard as the
    /// expected response: the engines have taken it up and the switch to it
    /// has run its course. False if that never comes. Each click is heard
    /// out, as long as the longest response that may still sound, before the
    /// next.
    bool hear(const ImpulseResponse& expected, double longestTail, int size = blockSize) {
        const auto length = static_cast<int>(
            std::max(expected.channels[0].size(), static_cast<std::size_t>(std::lround(longestTail * rate))));
        const auto end = std::chrono::steady_clock::now() + hangLimit;
        while (std::chrono::steady_clock::now() < end) {
            const auto out = click(length + 8 * size, size);
            if (differenceDb(out[0], expected.channels[0]) < sameResponseDb &&
                differenceDb(out[1], expected.channels[1]) < sameResponseDb)
                return true;
        }
        return false;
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
    const auto bedroom = responseOf(0);
    for (std::size_t c = 0; c < out.size(); ++c) {
        const auto& channel = out[c];
        const double early = energy(channel, 0, length / 4);
        EXPECT_GT(early, 0.0);
        EXPECT_GT(energy(channel, length / 2, length), 0.0);
        EXPECT_LT(energy(channel, length / 2, length), early * 0.1);
        EXPECT_LT(energy(channel, length + 8, channel.size()), early * 1e-9);
        // Each side to its own ear: each output is that ear's response.
        EXPECT_LT(differenceDb(channel, bedroom.channels[c]), sameResponseDb) << "channel " << c;
    }
}

TEST_F(HostedReverb, ChangeOfSpaceIsHeardAfterTheSwitch) {
    choose("Stereo input", 0, 3);
    prepare(2);
    const double bedroomTail = plugin->getTailLengthSeconds();
    const auto cathedral = responseOf(42);

    choose("Space", 42, 190);
    ASSERT_TRUE(waitForTail(bedroomTail, static_cast<double>(cathedral.channels[0].size()) / rate));
    EXPECT_TRUE(hear(cathedral, bedroomTail)) << "the cathedral's response is never heard";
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

// A host's A/B compare during a long render: the cathedral, another space and
// the cathedral again. The plug-in ends on the cathedral.
TEST_F(HostedReverb, AChangeBackDuringARenderEndsOnIt) {
    choose("Stereo input", 0, 3);
    parameter("Decay")->setValueNotifyingHost(1.0f);  // 2.0: the longest renders
    prepare(2);
    const double bedroomTail = plugin->getTailLengthSeconds();
    const auto cathedral = responseOf(42, 2.0);
    const double cathedralTail = static_cast<double>(cathedral.channels[0].size()) / rate;
    ASSERT_GT(cathedralTail, bedroomTail);

    juce::AudioBuffer<float> silence(2, blockSize);
    const auto play = [&] {
        silence.clear();
        plugin->processBlock(silence, midi);
    };
    // The changes come while the render thread is held inside a render (the
    // cathedral's, or a neighbour's it was pre-rendering); where it cannot be
    // held they come wherever it is, and the end is the same.
    RenderHold hold;
    choose("Space", 42, 190);
    play();
    ASSERT_TRUE(hold.awaitHeld());
    choose("Space", 3, 190);
    play();
    choose("Space", 42, 190);
    play();
    hold.release();
    ASSERT_TRUE(waitForTail(bedroomTail, cathedralTail));
    EXPECT_TRUE(hear(cathedral, cathedralTail)) << "the cathedral's response is never heard";
}

// Blocks of 32 samples with 2048 prepared: the change is heard.
TEST_F(HostedReverb, SmallBlocksHearAChangeOfSpace) {
    choose("Stereo input", 0, 3);
    prepare(2, 2048);
    const double bedroomTail = plugin->getTailLengthSeconds();
    const auto cathedral = responseOf(42);
    choose("Space", 42, 190);
    ASSERT_TRUE(waitForTail(bedroomTail, static_cast<double>(cathedral.channels[0].size()) / rate, 32));
    EXPECT_TRUE(hear(cathedral, bedroomTail, 32)) << "the cathedral's response is never heard";
}

// An offline bounce with a change of space in the middle: once the switch has
// run its course (the input moved over in 120 ms, the old response rung out,
// the new one's tail of the move gone) it is the material since the change
// played through the echo chamber's response, as the core renders it.
TEST_F(HostedReverb, AnOfflineBounceHearsAChangeWhereItIsMade) {
    choose("Stereo input", 0, 3);
    plugin->setNonRealtime(true);
    prepare(2);
    const auto chamber = responseOf(22);
    const double longest =
        std::max(plugin->getTailLengthSeconds(), static_cast<double>(chamber.channels[0].size()) / rate);

    const int changeBlock = 20;
    const auto settled = static_cast<std::size_t>(changeBlock * blockSize + (0.12 + longest) * rate + 1);
    const int blocks = static_cast<int>((settled + static_cast<std::size_t>(0.2 * rate)) / blockSize);
    juce::Random random(5);
    std::vector<float> material(static_cast<std::size_t>(blocks * blockSize));
    for (auto& x : material)
        x = (random.nextFloat() - 0.5f) * 0.5f;
    juce::AudioBuffer<float> buffer(2, blockSize);
    std::vector<float> bounced;
    for (int b = 0; b < blocks; ++b) {
        if (b == changeBlock)
            choose("Space", 22, 190);
        for (int c = 0; c < 2; ++c)
            buffer.copyFrom(c, 0, material.data() + b * blockSize, blockSize);
        plugin->processBlock(buffer, midi);
        bounced.insert(bounced.end(), buffer.getReadPointer(0), buffer.getReadPointer(0) + blockSize);
    }

    // The left output is the material since the change convolved with the
    // left ear's response, looked at every 101st sample.
    const auto offset = static_cast<std::size_t>(changeBlock * blockSize);
    const auto& h = chamber.channels[0];
    std::vector<float> heard;
    std::vector<double> expected;
    for (std::size_t i = settled; i < bounced.size(); i += 101) {
        double sum = 0.0;
        for (std::size_t k = 0; k <= i - offset && k < h.size(); ++k)
            sum += h[k] * static_cast<double>(material[i - k]);
        heard.push_back(bounced[i]);
        expected.push_back(sum);
    }
    EXPECT_LT(differenceDb(heard, expected), sameResponseDb);
    // Before the change, the bounce is the first space's, not silence.
    EXPECT_GT(energy(bounced, offset - blockSize, offset), 0.0);
}

/// An offline bounce through a fresh instance of the concert hall from one
/// source: noise until noiseEnd, then silence, with "Distance" moved one step
/// at changeAt (none when negative). Both channels, one after the other.
std::vector<float> concertHallBounce(int length, int noiseEnd, int changeAt) {
    auto instance = loadPlugin(rate, blockSize);
    const auto set = [&](const char* name, float normalised) {
        auto* p = parameterNamed(*instance, name);
        p->beginChangeGesture();
        p->setValueNotifyingHost(normalised);
        p->endChangeGesture();
    };
    set("Space", 35.0f / 189.0f);
    set("Stereo input", 0.0f);
    set("Distance", 11.0f / 32.0f);
    instance->setNonRealtime(true);
    juce::AudioProcessor::BusesLayout buses;
    buses.inputBuses.add(juce::AudioChannelSet::stereo());
    buses.outputBuses.add(juce::AudioChannelSet::stereo());
    instance->setBusesLayout(buses);
    instance->prepareToPlay(rate, blockSize);

    juce::Random random(31);
    juce::AudioBuffer<float> buffer(2, blockSize);
    juce::MidiBuffer midi;
    std::vector<float> left, right;
    for (int done = 0; done < length; done += blockSize) {
        if (changeAt >= 0 && done <= changeAt && changeAt < done + blockSize)
            set("Distance", 12.0f / 32.0f);
        for (int i = 0; i < blockSize; ++i)
            for (int c = 0; c < 2; ++c)
                buffer.setSample(c, i, done + i < noiseEnd ? (random.nextFloat() - 0.5f) * 0.5f : 0.0f);
        instance->processBlock(buffer, midi);
        left.insert(left.end(), buffer.getReadPointer(0), buffer.getReadPointer(0) + blockSize);
        right.insert(right.end(), buffer.getReadPointer(1), buffer.getReadPointer(1) + blockSize);
    }
    instance->releaseResources();
    left.insert(left.end(), right.begin(), right.end());
    return left;
}

// Through the bundle, offline: one step of "Distance" 50 ms after the noise
// stops leaves the reverb of the noise ringing as it would have without the
// step, window by window within 3 dB down to 80 dB below its loudest since the
// step; and the bounce gives the same bits every time.
TEST_F(HostedReverb, AStepOfDistanceKeepsWhatAlreadyRings) {
    const int length = static_cast<int>(5.0 * rate), noiseEnd = static_cast<int>(2.0 * rate);
    const int changeAt = static_cast<int>(2.05 * rate);
    const auto unchanged = concertHallBounce(length, noiseEnd, -1);
    const auto changed = concertHallBounce(length, noiseEnd, changeAt);
    EXPECT_TRUE(concertHallBounce(length, noiseEnd, changeAt) == changed);

    const auto window = static_cast<std::size_t>(rate / 10);
    const auto windowEnergy = [&](const std::vector<float>& x, std::size_t w) {
        // Both channels of the window.
        const auto n = static_cast<std::size_t>(length);
        return energy(x, w * window, (w + 1) * window) + energy(x, n + w * window, n + (w + 1) * window);
    };
    const auto first = static_cast<std::size_t>(changeAt + 0.3 * rate) / window + 1;
    const auto last = static_cast<std::size_t>(length) / window;
    double loudest = 0.0;
    for (auto w = static_cast<std::size_t>(changeAt) / window; w < last; ++w)
        loudest = std::max(loudest, windowEnergy(unchanged, w));
    ASSERT_GT(loudest, 0.0);
    int compared = 0;
    for (auto w = first; w < last; ++w) {
        if (windowEnergy(unchanged, w) < loudest * 1e-8)
            continue;
        ++compared;
        EXPECT_NEAR(10.0 * std::log10(windowEnergy(changed, w) / windowEnergy(unchanged, w)), 0.0, 3.0)
            << "window at " << static_cast<double>(w) * 0.1 << " s";
    }
    EXPECT_GE(compared, 10);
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
