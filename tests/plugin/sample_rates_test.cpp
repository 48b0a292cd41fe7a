#include <gtest/gtest.h>

#include <vector>

#include "parameters/ids.h"
#include "plugin/processor_probe.h"
#include "support/audio_checks.h"

// The partition plan grows with the sample rate. At every rate the processor
// runs a click through the response it rendered for that rate: the reverb
// rings as long as the response and is then silent, in the same bits at
// every block size, and a change of distance is switched to.

namespace corvane {
namespace {

using testing::energy;

/// The left output of a click on both inputs, in blocks of the given size.
std::vector<float> click(CorvaneProcessor& processor, int length, int block) {
    juce::AudioBuffer<float> buffer(2, block);
    juce::MidiBuffer midi;
    std::vector<float> out;
    for (int done = 0; done < length; done += block) {
        buffer.clear();
        if (done == 0) {
            buffer.setSample(0, 0, 1.0f);
            buffer.setSample(1, 0, 0.5f);
        }
        processor.processBlock(buffer, midi);
        out.insert(out.end(), buffer.getReadPointer(0), buffer.getReadPointer(0) + block);
    }
    out.resize(static_cast<std::size_t>(length));
    return out;
}

class AtEveryRate : public ::testing::TestWithParam<double> {};

TEST_P(AtEveryRate, AClickRingsAsLongAsTheResponseAtEveryBlockSize) {
    const double rate = GetParam();
    std::vector<float> first;
    for (const int block : {512, 64}) {
        CorvaneProcessor processor;
        ProcessorProbe probe{processor};
        processor.prepareToPlay(rate, block);
        probe.stopRenderThread();
        ASSERT_TRUE(probe.currentSetHasTwoSources());
        const int length = probe.currentIrLength();
        const auto out = click(processor, length + static_cast<int>(rate / 4), block);
        const auto n = static_cast<std::size_t>(length);
        const double early = energy(out, 0, n / 4);
        EXPECT_GT(early, 0.0);
        EXPECT_GT(energy(out, n / 2, n), 0.0);
        EXPECT_LT(energy(out, n / 2, n), early * 0.1);
        EXPECT_LT(energy(out, n + 8, out.size()), early * 1e-9);
        if (first.empty())
            first = out;
        else
            EXPECT_TRUE(out == first) << "the output depends on the block size";
    }
}

TEST_P(AtEveryRate, AChangeOfDistanceIsSwitchedTo) {
    const double rate = GetParam();
    CorvaneProcessor processor;
    ProcessorProbe probe{processor};
    processor.setNonRealtime(true);
    processor.prepareToPlay(rate, 512);
    const auto before = probe.installedGeneration();
    setPlainValue(*processor.getParameterState().getParameter(ids::distance), 20.0f / 32.0f);
    const auto out = click(processor, static_cast<int>(rate / 2), 512);
    EXPECT_EQ(probe.installedGeneration(), before + 1);
    EXPECT_TRUE(probe.currentSetHoldsInstalled());
    EXPECT_FALSE(probe.switching());
    EXPECT_GT(energy(out, 0, out.size()), 0.0);
}

INSTANTIATE_TEST_SUITE_P(Rates, AtEveryRate, ::testing::Values(44100.0, 48000.0, 96000.0, 192000.0),
                         [](const ::testing::TestParamInfo<double>& param) {
                             return std::to_string(static_cast<int>(param.param)) + "Hz";
                         });

}  // namespace
}  // namespace corvane
