/*
 * Checks the processor's wet chain from end to end. play renders the same seeded noise through a
 * fresh processor for each list of settings, and differenceDb compares two renders by the energy
 * of their difference. A neutral render must repeat to below -120 dB. Each stage's setting must
 * move the output by more than -30 dB. With every stage running, no block may allocate.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <utility>
#include <vector>

#include "parameters/ids.h"
#include "plugin/processor.h"
#include "support/allocation_trap.h"

namespace corvane {
namespace {

constexpr double kRate = 48000.0;
constexpr int kBlock = 512;
// 60 blocks of 512 samples make 30720 samples, 0.64 s at 48 kHz.
constexpr int kBlocks = 60;
constexpr int kCardboardBox = 68;  // a space with a character drive of 0.55

using Settings = std::vector<std::pair<const char*, float>>;

/// The output of the same noise through a fresh processor in the cardboard
/// box, with the wet stages neutral but for the given settings.
juce::AudioBuffer<float> play(const Settings& settings, bool trapAllocations = false) {
    CorvaneProcessor processor;
    // Looks each parameter up by its id and passes the value in the parameter's own range, as the
    // cases below do with 500 for the low cut.
    auto set = [&](const char* id, float value) {
        auto* parameter = processor.getParameterState().getParameter(id);
        setPlainValue(*parameter, value);
    };
    set(ids::scene, kCardboardBox);
    set(ids::stereoinput, 0.0f);
    set(ids::character, 0.0f);
    // Applied after the neutral defaults above, so an entry for character here overrides the 0 set
    // just before.
    for (const auto& [id, value] : settings)
        set(id, value);
    // Prepared only after every parameter is set, so the first block already runs with them.
    processor.prepareToPlay(kRate, kBlock);

    juce::AudioBuffer<float> output(2, kBlock * kBlocks);
    juce::AudioBuffer<float> block(2, kBlock);
    juce::MidiBuffer midi;
    // The same seed on every call, so every render gets identical noise and two renders differ
    // only through their settings.
    juce::Random random(5);
    for (int b = 0; b < kBlocks; ++b) {
        for (int channel = 0; channel < 2; ++channel)
            for (int i = 0; i < kBlock; ++i)
                block.setSample(channel, i, 0.5f * (2.0f * random.nextFloat() - 1.0f));
        // A fresh trap for each block, but its count is checked only when trapAllocations is set.
        testing::AllocationTrap trap;
        processor.processBlock(block, midi);
        if (trapAllocations) {
            EXPECT_EQ(trap.count(), 0) << trap.firstAllocation();
        }
        // processBlock works in place, so the block now holds the output, which is copied to
        // offset b * kBlock of the long buffer.
        for (int channel = 0; channel < 2; ++channel)
            output.copyFrom(channel, b * kBlock, block, channel, 0, kBlock);
    }
    processor.releaseResources();
    return output;
}

/// Level of the difference between two outputs, relative to the first.
double differenceDb(const juce::AudioBuffer<float>& reference, const juce::AudioBuffer<float>& other) {
    // Energies are summed over both channels and all samples before the ratio, giving one figure
    // for the whole render. Example: a difference at a tenth of the reference's amplitude has a
    // hundredth of its energy, so 10 * log10(0.01) = -20 dB. Identical renders give log10(0),
    // which is minus infinity and passes any upper bound.
    double referenceEnergy = 0.0, differenceEnergy = 0.0;
    for (int channel = 0; channel < 2; ++channel)
        for (int i = 0; i < reference.getNumSamples(); ++i) {
            const auto r = static_cast<double>(reference.getSample(channel, i));
            const auto d = static_cast<double>(other.getSample(channel, i)) - r;
            referenceEnergy += r * r;
            differenceEnergy += d * d;
        }
    return 10.0 * std::log10(differenceEnergy / referenceEnergy);
}

TEST(WetChain, EveryStageIsHeardThroughTheProcessor) {
    // The neutral render must carry signal, or every difference below would be measured against
    // silence.
    const auto neutral = play({});
    ASSERT_GT(neutral.getRMSLevel(0, 0, neutral.getNumSamples()), 0.01f);
    // Two fresh processors with equal settings must agree, so a difference found later comes from
    // the settings and not from the render.
    EXPECT_LT(differenceDb(neutral, play({})), -120.0);

    const struct {
        const char* stage;
        Settings settings;
    } cases[] = {
        {"character", {{ids::character, 2.0f}}},
        {"freeze", {{ids::freeze, 1.0f}}},
        {"tail modulation", {{ids::tailmod, 100.0f}, {ids::tailmodrate, 3.0f}}},
        {"low cut", {{ids::lowcut, 500.0f}}},
        {"high cut", {{ids::highcut, 1000.0f}}},
        {"width", {{ids::width, 0.0f}}},
        {"crossfeed", {{ids::crossfeed, 100.0f}}},
        {"ducking", {{ids::duck, 24.0f}, {ids::duckthreshold, -60.0f}}},
    };
    // Above -30 dB means the difference carries more than a thousandth of the reference's energy,
    // about 3 % of its amplitude.
    for (const auto& c : cases)
        EXPECT_GT(differenceDb(neutral, play(c.settings)), -30.0) << c.stage;
}

// Runs with trapAllocations set, so the check inside play fails for any block whose processBlock
// allocated. Width is 2 here, where the audible case uses 0.
TEST(WetChain, EveryStageRunningAllocatesNothing) {
    play({{ids::character, 2.0f},
          {ids::freeze, 1.0f},
          {ids::tailmod, 100.0f},
          {ids::lowcut, 500.0f},
          {ids::highcut, 1000.0f},
          {ids::width, 2.0f},
          {ids::crossfeed, 100.0f},
          {ids::duck, 24.0f}},
         true);
}

}  // namespace
}  // namespace corvane
