#include "tools/corvane/response_analysis.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

namespace corvane {
namespace {

constexpr double kRate = 48000.0;

/// Decaying white noise with one reverberation time in every band, after a
/// stretch of silence, over a steady noise floor (in decibels below the
/// decay's starting level; none when 0).
ImpulseResponse decayingNoise(double reverbTime, double seconds, double silence, double floorDb = 0.0) {
    std::mt19937 generator(1234);
    std::normal_distribution<double> noise(0.0, 1.0);
    const double perSample = std::log(1e-3) / (reverbTime * kRate);  // -60 dB in energy over reverbTime
    const auto start = static_cast<std::size_t>(silence * kRate);
    const auto length = static_cast<std::size_t>((silence + seconds) * kRate);
    const double floorGain = floorDb < 0.0 ? std::pow(10.0, floorDb / 20.0) : 0.0;

    ImpulseResponse response;
    response.sampleRate = kRate;
    for (int channel = 0; channel < 2; ++channel) {
        std::vector<double> samples(length);
        for (std::size_t i = 0; i < length; ++i) {
            const double decay = i >= start ? std::exp(perSample * static_cast<double>(i - start)) : 0.0;
            samples[i] = 0.5 * (decay * noise(generator) + floorGain * noise(generator));
        }
        response.channels.push_back(std::move(samples));
    }
    return response;
}

TEST(ResponseAnalysis, MeasuresAnExponentialDecayInEveryBand) {
    const double reverbTime = 1.2;
    const auto analysis = analyseResponse(decayingNoise(reverbTime, 2.0, 0.3));
    EXPECT_NEAR(analysis.onset, 0.3, 0.001);

    // The energy of an exponential decay splits at 50 and 80 ms like this.
    const double rate = std::log(1e6) / reverbTime;
    const double d50 = 1.0 - std::exp(-rate * 0.05);
    const double c80 = 10.0 * std::log10(std::expm1(rate * 0.08));
    for (const auto& band : analysis.bands) {
        SCOPED_TRACE(band.centre);
        ASSERT_TRUE(band.decayTime && band.earlyDecayTime && band.clarity && band.definition);
        EXPECT_EQ(band.decayRange, 30);
        // The lowest band holds the fewest independent samples of the noise,
        // and the first 50 ms of the lower bands too few for tight energy ratios.
        const double tolerance = band.centre < 100.0 ? 0.1 : 0.04;
        EXPECT_NEAR(*band.decayTime, reverbTime, reverbTime * tolerance);
        EXPECT_NEAR(*band.earlyDecayTime, reverbTime, reverbTime * 2.0 * tolerance);
        const bool wideBand = band.centre >= 2000.0;
        EXPECT_NEAR(*band.clarity, c80, wideBand ? 0.5 : 2.0);
        EXPECT_NEAR(*band.definition, d50, wideBand ? 0.03 : 0.12);
        ASSERT_FALSE(band.decayCurve.empty());
        EXPECT_EQ(band.decayCurve.front(), 0.0);
        // One value per millisecond: -30 dB is reached near half the reverberation time.
        EXPECT_NEAR(band.decayCurve[static_cast<std::size_t>(reverbTime / 2.0 / analysis.curveStep)], -30.0,
                    3.0);
    }
}

struct NoiseFloorCase {
    double floorDb;
    int expectedRange;
};

// Names the case in the test list instead of dumping its bytes.
void PrintTo(const NoiseFloorCase& c, std::ostream* os) {
    *os << "noise floor at " << c.floorDb << " dB";
}

class ResponseAnalysisNoiseFloor : public ::testing::TestWithParam<NoiseFloorCase> {};

TEST_P(ResponseAnalysisNoiseFloor, FallsBackToT20AndThenToNone) {
    const double reverbTime = 0.8;
    const auto analysis = analyseResponse(decayingNoise(reverbTime, 3.0, 0.0, GetParam().floorDb));
    for (std::size_t k = 2; k < kBandCount; ++k) {
        const auto& band = analysis.bands[k];
        SCOPED_TRACE(band.centre);
        EXPECT_EQ(band.decayRange, GetParam().expectedRange);
        if (GetParam().expectedRange == 0) {
            EXPECT_FALSE(band.decayTime);
        } else {
            ASSERT_TRUE(band.decayTime);
            EXPECT_NEAR(*band.decayTime, reverbTime, reverbTime * 0.08);
        }
        // The decay curve stops where the noise takes over.
        EXPECT_LT(static_cast<double>(band.decayCurve.size()) * analysis.curveStep, 3.0 * 0.9);
    }
}

INSTANTIATE_TEST_SUITE_P(Floors, ResponseAnalysisNoiseFloor,
                         ::testing::Values(NoiseFloorCase{-60.0, 30}, NoiseFloorCase{-41.0, 20},
                                           NoiseFloorCase{-28.0, 0}));

TEST(ResponseAnalysis, SilenceAndEmptinessMeasureNothing) {
    ImpulseResponse silent;
    silent.channels.assign(2, std::vector<double>(48000, 0.0));
    for (const auto& response : {silent, ImpulseResponse{}}) {
        const auto analysis = analyseResponse(response);
        for (std::size_t k = 0; k < kBandCount; ++k) {
            const auto& band = analysis.bands[k];
            EXPECT_EQ(band.centre, kBandCentres[k]);
            EXPECT_FALSE(band.decayTime || band.earlyDecayTime || band.clarity || band.definition);
            EXPECT_EQ(band.decayRange, 0);
            EXPECT_TRUE(band.decayCurve.empty());
        }
    }
}

}  // namespace
}  // namespace corvane
