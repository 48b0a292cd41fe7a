#include "renderer/end_fade.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "catalogue/spaces.h"
#include "pipeline/pipeline.h"
#include "renderer/octave_filter_bank.h"
#include "renderer/render_setup.h"
#include "tests/support/spectrum.h"

namespace corvane {
namespace {

using testing::powerOfTwoAtLeast;
using testing::spectrumOf;
using testing::weightedSignal;

/// Every band decaying in the given time from a tail start of 0.1 s.
TailDecay decayOf(double decayTime) {
    TailDecay decay{.tailStart = 0.1, .mixingTime = 0.05};
    decay.decayTimes.fill(decayTime);
    return decay;
}

TEST(EndFade, NoneWhereTheDecayHasRunItsCourse) {
    const TailDecay decay = decayOf(2.0);
    const double automatic = automaticLength(decay.decayTimes, 0.0, 1.0, decay.tailStart, 0.0);
    ASSERT_LT(automatic, kLongestResponse);
    const EndFade fade = endFade(decay, automatic);
    EXPECT_EQ(fade.length, 0.0);

    std::vector<std::vector<double>> channels{std::vector<double>(1000, 1.0)};
    applyEndFade(channels, fade, 48000.0);
    EXPECT_EQ(channels.front(), std::vector<double>(1000, 1.0));
}

TEST(EndFade, TakesTheLoudestBandTo100dBBelowItsStartOverASecondOrMore) {
    struct Case {
        double slowest;         ///< the slowest band's decay time, s
        double expectedDepth;   ///< dB
        double expectedLength;  ///< s
    };
    // At 12 s, 11.9 s past the tail start: 20 s leave the band at -35.7 dB,
    // 9.3 s at -76.8 dB; a second slope of 0.3 at four times 5 s at -46.2 dB.
    const Case cases[] = {
        {20.0, 100.0 - 60.0 * 11.9 / 20.0, 2.0 * (100.0 - 60.0 * 11.9 / 20.0) / 60.0},
        {9.3, 100.0 - 60.0 * 11.9 / 9.3, 1.0},
    };
    for (const Case& c : cases) {
        TailDecay decay = decayOf(1.0);
        decay.decayTimes[2] = c.slowest;
        const EndFade fade = endFade(decay, kLongestResponse);
        EXPECT_NEAR(fade.depth, c.expectedDepth, 1e-4) << c.slowest;
        EXPECT_NEAR(fade.length, c.expectedLength, 1e-4) << c.slowest;
    }

    TailDecay twoSlopes = decayOf(5.0);
    twoSlopes.secondSlopeWeight = 0.3;
    twoSlopes.secondSlopeRatio = 4.0;
    EXPECT_NEAR(endFade(twoSlopes, kLongestResponse).depth,
                100.0 + 20.0 * std::log10(0.3 * std::pow(10.0, -3.0 * 11.9 / 20.0) +
                                          0.7 * std::pow(10.0, -3.0 * 11.9 / 5.0)),
                1e-4);
}

TEST(ApplyEndFade, LeavesEverythingBeforeTheFadeAndFallsSmoothlyToItsDepth) {
    std::vector<std::vector<double>> channels{std::vector<double>(48000, 1.0),
                                              std::vector<double>(48000, -2.0)};
    applyEndFade(channels, {.length = 0.5, .depth = 60.0}, 48000.0);
    for (std::size_t i = 0; i < 24000; ++i) {
        ASSERT_EQ(channels[0][i], 1.0) << i;
    }
    EXPECT_NEAR(channels[0].back(), 0.001, 1e-12);
    EXPECT_NEAR(channels[1].back(), -0.002, 1e-12);
    // No kink where it starts: a quarter of the depth half way in.
    EXPECT_NEAR(20.0 * std::log10(channels[0][35999]), -15.0, 1e-9);
    EXPECT_TRUE(std::is_sorted(channels[0].rbegin(), channels[0].rend()));
}

/// The mean power of a signal over count samples from begin.
double meanPower(const std::vector<double>& signal, std::size_t begin, std::size_t count) {
    double sum = 0.0;
    for (std::size_t i = begin; i < begin + count; ++i) {
        sum += signal[i] * signal[i];
    }
    return sum / static_cast<double>(count);
}

// Every space's response ends in silence in every octave band: its last
// 10 ms lie far below the band's loudest 50 ms, whether the decay ran its
// course within the longest length or the fade ended it.
class EndOfEverySpace : public ::testing::TestWithParam<int> {};

TEST_P(EndOfEverySpace, EveryBandEndsFarBelowItsStart) {
    const ImpulseResponse response = renderSpace(GetParam(), {.distance = 11.0 / 32.0});
    ASSERT_FALSE(response.channels.empty());
    const std::size_t length = response.channels.front().size();
    const auto window = static_cast<std::size_t>(0.01 * response.sampleRate);
    ASSERT_GE(length, 5 * window);
    const std::size_t size = powerOfTwoAtLeast(2 * length);
    const auto weights = octaveBandWeights(size / 2 + 1, response.sampleRate);

    BandValues endLevels;
    endLevels.fill(-std::numeric_limits<double>::infinity());
    for (const auto& channel : response.channels) {
        const auto bins = spectrumOf(channel, size);
        for (std::size_t k = 0; k < endLevels.size(); ++k) {
            const std::vector<double> band = weightedSignal(bins, weights[k], length);
            double loudest = 0.0;
            for (std::size_t begin = 0; begin + 5 * window <= length; begin += window) {
                loudest = std::max(loudest, meanPower(band, begin, 5 * window));
            }
            const double end = meanPower(band, length - window, window);
            endLevels[k] = std::max(endLevels[k], 10.0 * std::log10(end / loudest));
        }
    }
    for (std::size_t k = 0; k < endLevels.size(); ++k) {
        RecordProperty("end_db_" + std::to_string(static_cast<int>(kBandCentres[k])),
                       std::to_string(endLevels[k]));
        EXPECT_LT(endLevels[k], -60.0) << kBandCentres[k] << " Hz";
    }
}

INSTANTIATE_TEST_SUITE_P(Catalogue, EndOfEverySpace, ::testing::Range(0, kSpaceCount));

}  // namespace
}  // namespace corvane
