#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <utility>
#include <vector>

#include "parameters/ids.h"
#include "plugin/processor_probe.h"

// Silence costs nothing: once the input has been exact zeros for longer than
// the response and every stage has come to rest, the processor skips its
// blocks, and the first sound after comes out in the very bits it would have
// had if the work had gone on.

namespace corvane {
namespace {

constexpr double rate = 48000.0;
constexpr int blockSize = 512;

struct Setting {
    const char* id;
    float value;
};

struct Played {
    std::vector<float> out;
    /// Whether any block rested, the block before a sound came back did, and
    /// any block with sound in it did.
    bool rested = false;
    bool restedBeforeTheSound = false;
    bool restedWhileSounding = false;
};

/// A phase of the input: noise or silence, with settings changed at its start.
struct Phase {
    double seconds;
    bool noise;
    std::vector<Setting> changes = {};
};

Played play(const std::vector<Setting>& settings, const std::vector<Phase>& phases, bool skipsWork) {
    CorvaneProcessor processor;
    ProcessorProbe probe{processor};
    const auto set = [&](const Setting& setting) {
        setPlainValue(*processor.getParameterState().getParameter(setting.id), setting.value);
    };
    std::for_each(settings.begin(), settings.end(), set);
    processor.prepareToPlay(rate, blockSize);
    if (!skipsWork)
        probe.neverSkipWork();

    juce::Random random(23);
    juce::AudioBuffer<float> block(2, blockSize);
    juce::MidiBuffer midi;
    Played played;
    for (const auto& phase : phases) {
        std::for_each(phase.changes.begin(), phase.changes.end(), set);
        if (phase.noise)
            played.restedBeforeTheSound |= probe.resting();
        for (int done = 0; done < static_cast<int>(phase.seconds * rate); done += blockSize) {
            for (int c = 0; c < 2; ++c)
                for (int i = 0; i < blockSize; ++i)
                    block.setSample(c, i, phase.noise ? (random.nextFloat() - 0.5f) * 0.5f : 0.0f);
            processor.processBlock(block, midi);
            played.rested |= probe.resting();
            played.restedWhileSounding |= phase.noise && probe.resting();
            for (int c = 0; c < 2; ++c)
                played.out.insert(played.out.end(), block.getReadPointer(c),
                                  block.getReadPointer(c) + blockSize);
        }
    }
    return played;
}

// Each case rests through a long silence, with a setting moved in the middle
// of it, and plays the same bits as a processor that worked throughout, frozen
// at the end too.
TEST(Idling, RestingOnSilenceKeepsEveryBit) {
    struct Case {
        const char* name;
        std::vector<Setting> settings;
    };
    const Case cases[] = {
        {"defaults, two stage sources", {}},
        {"one source", {{ids::stereoinput, 0.0f}}},
        {"every wet stage at work",
         {{ids::stereoinput, 0.0f},
          {ids::predelay, 120.0f},
          {ids::tailmod, 40.0f},
          {ids::crossfeed, 50.0f},
          {ids::lowcut, 200.0f},
          {ids::highcut, 6000.0f},
          {ids::width, 1.5f},
          {ids::duck, 6.0f},
          {ids::duckthreshold, -40.0f},
          {ids::mix, 0.6f},
          {ids::output, -3.0f}}},
    };
    const std::vector<Phase> phases = {
        {0.5, true},
        {4.0, false},
        {4.0, false, {{ids::width, 0.7f}, {ids::mix, 0.8f}}},
        {0.5, true},
        {1.0, false},
        // The loop is taken from the ring, which went on recording while at rest.
        {1.0, false, {{ids::freeze, 1.0f}}},
    };
    for (const auto& [name, settings] : cases) {
        SCOPED_TRACE(name);
        const auto resting = play(settings, phases, true);
        const auto working = play(settings, phases, false);
        EXPECT_TRUE(resting.restedBeforeTheSound);
        EXPECT_FALSE(resting.restedWhileSounding);
        EXPECT_TRUE(working.restedBeforeTheSound);  // it settled, without skipping
        ASSERT_EQ(resting.out.size(), working.out.size());
        EXPECT_EQ(std::memcmp(resting.out.data(), working.out.data(), resting.out.size() * sizeof(float)), 0);
    }
}

// Frozen, the loop plays on: the processor never rests.
TEST(Idling, FreezeHoldsTheTailAndNeverRests) {
    const auto played =
        play({{ids::stereoinput, 0.0f}}, {{1.0, true}, {6.0, false, {{ids::freeze, 1.0f}}}}, true);
    EXPECT_FALSE(played.rested);
    const auto lastSecond = played.out.end() - static_cast<std::ptrdiff_t>(2 * (rate + blockSize));
    EXPECT_TRUE(std::any_of(lastSecond, played.out.end(), [](float x) { return x != 0.0f; }));
}

}  // namespace
}  // namespace corvane
