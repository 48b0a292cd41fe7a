#include "analysis/response_analysis.h"

#include "analysis/octave_band_filter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <random>
#include <string>
#include <utility>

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
        ASSERT_TRUE(band.t30.seconds && band.t20.seconds && band.edt.seconds && band.clarity &&
                    band.definition);
        EXPECT_FALSE(band.noiseFloor);
        EXPECT_FALSE(band.t30.filterLimited || band.t20.filterLimited || band.edt.filterLimited);
        // The lowest band holds the fewest independent samples of the noise
        // (ISO 3382-2 puts the spread of one T20 there at about a tenth), and
        // the first 50 ms of the lower bands too few for tight energy ratios.
        const bool lowest = band.centre < 100.0;
        const double tolerance = lowest ? 0.15 : 0.04;
        EXPECT_NEAR(*band.t30.seconds, reverbTime, reverbTime * tolerance);
        EXPECT_NEAR(*band.t20.seconds, reverbTime, reverbTime * tolerance);
        EXPECT_NEAR(*band.edt.seconds, reverbTime, reverbTime * 2.0 * tolerance);
        // The 63 Hz filter delays its band's sound by some 20 ms, a good part
        // of the first 50 and 80 ms.
        const bool wideBand = band.centre >= 2000.0;
        if (!lowest) {
            EXPECT_NEAR(*band.clarity, c80, wideBand ? 0.5 : 2.0);
            EXPECT_NEAR(*band.definition, d50, wideBand ? 0.03 : 0.12);
        }
        ASSERT_FALSE(band.decayCurve.empty());
        EXPECT_EQ(band.decayCurve.front(), 0.0);
        // One value per millisecond: -30 dB is reached near half the reverberation time.
        EXPECT_NEAR(band.decayCurve[static_cast<std::size_t>(reverbTime / 2.0 / analysis.curveStep)], -30.0,
                    3.0);
    }
}

struct NoiseFloorCase {
    double floorDb;
    bool t30;
    bool t20;
};

// Names the case in the test list instead of dumping its bytes.
void PrintTo(const NoiseFloorCase& c, std::ostream* os) {
    *os << "noise floor at " << c.floorDb << " dB";
}

class ResponseAnalysisNoiseFloor : public ::testing::TestWithParam<NoiseFloorCase> {};

// A decay time needs a noise floor 10 dB below the end of its fit.
TEST_P(ResponseAnalysisNoiseFloor, GivesOnlyTheDecayTimesItsRangeAllows) {
    const double reverbTime = 0.8;
    const auto& floor = GetParam();
    const auto analysis = analyseResponse(decayingNoise(reverbTime, 3.0, 0.0, floor.floorDb));
    for (std::size_t k = 2; k < kBandCount; ++k) {
        const auto& band = analysis.bands[k];
        SCOPED_TRACE(band.centre);
        EXPECT_TRUE(band.noiseFloor);
        EXPECT_NEAR(band.range, -floor.floorDb, 6.0);
        for (const auto& [fit, expected] : {std::pair{&band.t30, floor.t30}, {&band.t20, floor.t20}}) {
            if (expected) {
                ASSERT_TRUE(fit->seconds);
                EXPECT_NEAR(*fit->seconds, reverbTime, reverbTime * 0.08);
            } else {
                EXPECT_EQ(fit->outcome, FitOutcome::ShortRange);
                EXPECT_FALSE(fit->seconds);
            }
        }
        ASSERT_TRUE(band.edt.seconds);
        // The decay curve stops where the noise takes over.
        EXPECT_LT(static_cast<double>(band.decayCurve.size()) * analysis.curveStep, 3.0 * 0.9);
    }
}

INSTANTIATE_TEST_SUITE_P(Floors, ResponseAnalysisNoiseFloor,
                         ::testing::Values(NoiseFloorCase{-60.0, true, true},
                                           NoiseFloorCase{-41.0, false, true},
                                           NoiseFloorCase{-28.0, false, false}));

TEST(ResponseAnalysis, SilenceAndEmptinessMeasureNothing) {
    ImpulseResponse silent;
    silent.channels.assign(2, std::vector<double>(48000, 0.0));
    for (const auto& response : {silent, ImpulseResponse{}}) {
        const auto analysis = analyseResponse(response);
        for (std::size_t k = 0; k < kBandCount; ++k) {
            const auto& band = analysis.bands[k];
            EXPECT_EQ(band.centre, kBandCentres[k]);
            EXPECT_FALSE(band.t30.seconds || band.t20.seconds || band.edt.seconds || band.clarity ||
                         band.definition);
            EXPECT_TRUE(band.decayCurve.empty());
        }
    }
}

/// The level in decibels of a sine through a filter, once it has settled.
double sineGain(const OctaveBandFilter& filter, double frequency, double sampleRate) {
    std::vector<double> sine(static_cast<std::size_t>(sampleRate));
    for (std::size_t i = 0; i < sine.size(); ++i)
        sine[i] = std::sin(2.0 * std::numbers::pi * frequency * static_cast<double>(i) / sampleRate);
    const auto out = filter.filter(sine);
    double in = 0.0, through = 0.0;
    for (std::size_t i = sine.size() / 2; i < sine.size(); ++i) {
        in += sine[i] * sine[i];
        through += out[i] * out[i];
    }
    return 10.0 * std::log10(through / in);
}

// The measuring filter is a Butterworth octave: unity at its centre, -3 dB at
// both edges, steep beyond; and a band past the Nyquist frequency is refused.
TEST(OctaveBandFilter, PassesItsOctaveAsAButterworthDoes) {
    for (const double sampleRate : {8000.0, 48000.0, 192000.0}) {
        for (const double centre : kBandCentres) {
            SCOPED_TRACE(std::to_string(centre) + " Hz at " + std::to_string(sampleRate));
            if (!OctaveBandFilter::fits(centre, sampleRate)) {
                EXPECT_GE(centre * std::numbers::sqrt2, sampleRate / 2.0);
                continue;
            }
            const OctaveBandFilter filter(centre, sampleRate);
            EXPECT_NEAR(sineGain(filter, centre, sampleRate), 0.0, 0.05);
            EXPECT_NEAR(sineGain(filter, centre / std::numbers::sqrt2, sampleRate), -3.01, 0.1);
            EXPECT_NEAR(sineGain(filter, centre * std::numbers::sqrt2, sampleRate), -3.01, 0.1);
            EXPECT_LT(sineGain(filter, centre / 4.0, sampleRate), -30.0);
        }
    }
    EXPECT_FALSE(OctaveBandFilter::fits(8000.0, 22050.0));
    EXPECT_TRUE(OctaveBandFilter::fits(8000.0, 44100.0));
}

// A lone impulse has no room in it: every decay time measured is the
// filter's own ringing and is flagged so, and clarity is given only where
// something can be heard after 80 ms.
TEST(ResponseAnalysis, AnImpulseIsTheFiltersOwnRinging) {
    ImpulseResponse click;
    click.sampleRate = kRate;
    click.channels.assign(2, std::vector<double>(static_cast<std::size_t>(kRate), 0.0));
    click.channels[0][4800] = click.channels[1][4800] = 0.5;
    const auto analysis = analyseResponse(click);
    ASSERT_EQ(analysis.verdict, ResponseVerdict::Measured);
    EXPECT_NEAR(analysis.onset, 0.1, 1e-9);
    for (const auto& band : analysis.bands) {
        SCOPED_TRACE(band.centre);
        EXPECT_FALSE(band.noiseFloor);
        for (const auto* fit : {&band.t30, &band.t20, &band.edt}) {
            ASSERT_TRUE(fit->seconds);
            EXPECT_TRUE(fit->filterLimited) << *fit->seconds;
        }
        if (band.clarity) {
            EXPECT_EQ(band.clarityOutcome, ClarityOutcome::Measured);
            EXPECT_LE(*band.clarity, kInaudibleBelowDb);
        } else {
            EXPECT_NE(band.clarityOutcome, ClarityOutcome::Measured);
        }
    }
    // Above the lowest bands, the filters have rung out within 80 ms.
    EXPECT_FALSE(analysis.bands[7].clarity);
}

// Sound that goes on at one level, as music's does, is no response: its
// first 10 dB of decay take far longer than its next.
TEST(ResponseAnalysis, SoundThatDoesNotDieAwayIsNoResponse) {
    std::mt19937 generator(7);
    std::normal_distribution<double> noise(0.0, 0.1);
    ImpulseResponse steady;
    steady.sampleRate = kRate;
    steady.channels.assign(1, std::vector<double>(static_cast<std::size_t>(3.0 * kRate)));
    for (auto& x : steady.channels[0])
        x = noise(generator);
    const auto analysis = analyseResponse(steady);
    EXPECT_EQ(analysis.verdict, ResponseVerdict::NoDecay);
    EXPECT_GT(analysis.onsetDecay.firstTenDb, 2.0 * analysis.onsetDecay.nextTenDb);
}

}  // namespace
}  // namespace corvane
