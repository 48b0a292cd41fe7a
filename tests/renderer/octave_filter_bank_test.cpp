/*
 * Checks octaveBandWeights, which splits each frequency bin among kBandCount bands. The weights
 * must be non-negative, sum to one at every bin, peak at each band centre and cross over at one
 * half. The checks also cover OctaveFilterBank::addWeighted, which adds one band's weights times
 * an input spectrum into a running sum. The last check covers crossoverRamp, a raised-cosine step
 * one octave wide whose span runs from firstBin to endBin. Bin i stands for frequency i / (bins -
 * 1) of the Nyquist frequency.
 */
#include "renderer/octave_filter_bank.h"

#include <algorithm>
#include <cmath>
#include <complex>
#include <numbers>
#include <vector>

#include <gtest/gtest.h>

namespace corvane {
namespace {

TEST(OctaveBandWeights, AddUpToOneAtEveryBin) {
    for (const double sampleRate : {48000.0, 44100.0, 96000.0}) {
        const std::size_t bins = 4097;
        const auto weights = octaveBandWeights(bins, sampleRate);
        // The DC bin belongs wholly to the lowest band.
        EXPECT_EQ(weights[0][0], 1.0);
        for (std::size_t i = 0; i < bins; ++i) {
            double sum = 0.0;
            for (const auto& band : weights) {
                ASSERT_EQ(band.size(), bins);
                // A tiny negative weight is allowed for rounding, but nothing larger.
                EXPECT_GE(band[i], -1e-15);
                sum += band[i];
            }
            EXPECT_NEAR(sum, 1.0, 1e-15) << sampleRate << " bin " << i;
        }
    }
}

TEST(OctaveBandWeights, EachBandPeaksAtItsCentreAndCrossesOverAtHalf) {
    const std::size_t bins = (1 << 16) + 1;
    const double sampleRate = 48000.0;
    const auto weights = octaveBandWeights(bins, sampleRate);
    // This maps a frequency to the nearest bin, with bin bins - 1 at half the sample rate. For
    // example, 1000 Hz at 48 kHz with 65537 bins gives 1000 / 24000 * 65536 = 2730.7, which rounds
    // to bin 2731.
    const auto binAt = [&](double hz) {
        return static_cast<std::size_t>(std::lround(hz / (sampleRate / 2.0) * static_cast<double>(bins - 1)));
    };
    // Only the inner bands are checked at their centres. The outer bands stay flat out to bin 0
    // and to the last bin.
    for (std::size_t k = 1; k + 1 < kBandCount; ++k) {
        EXPECT_NEAR(weights[k][binAt(kBandCentres[k])], 1.0, 1e-3) << k;
    }
    for (std::size_t j = 0; j + 1 < kBandCount; ++j) {
        // Neighbouring bands cross over at the geometric mean of their centres, where each should
        // hold close to half.
        const std::size_t crossover = binAt(std::sqrt(kBandCentres[j] * kBandCentres[j + 1]));
        EXPECT_NEAR(weights[j][crossover], 0.5, 0.02) << j;
        EXPECT_NEAR(weights[j + 1][crossover], 0.5, 0.02) << j;
        // An octave away from the crossover the neighbour has no share.
        EXPECT_EQ(weights[j + 1][binAt(kBandCentres[j] / 1.5)], 0.0) << j;
    }
    // The top band owns the Nyquist bin outright.
    EXPECT_EQ(weights[7][bins - 1], 1.0);
}

TEST(OctaveFilterBank, AddsEachBandWithExactlyItsWeights) {
    for (const double sampleRate : {48000.0, 8000.0}) {
        const std::size_t bins = (1 << 16) + 1;
        const OctaveFilterBank bank(bins, sampleRate);
        const auto weights = octaveBandWeights(bins, sampleRate);
        std::vector<std::complex<double>> x(bins);
        for (std::size_t i = 0; i < bins; ++i) {
            x[i] = {std::sin(0.37 * static_cast<double>(i)), std::cos(1.3 * static_cast<double>(i))};
        }
        for (int k = 0; k < kBandCount; ++k) {
            // The sum starts nonzero, which shows that addWeighted adds to the sum instead of
            // overwriting it. ASSERT_EQ demands that the result be bit-exact with weight * x added
            // to the start value.
            std::vector<std::complex<double>> sum(bins, {0.25, -0.5});
            bank.addWeighted(k, sum, x);
            for (std::size_t i = 0; i < bins; ++i) {
                const std::complex<double> expected =
                    std::complex<double>{0.25, -0.5} + weights[static_cast<std::size_t>(k)][i] * x[i];
                ASSERT_EQ(sum[i], expected) << sampleRate << " band " << k << " bin " << i;
            }
        }
    }
}

TEST(CrossoverRamp, IsExactlyZeroBelowAndOneAboveItsOctave) {
    const std::size_t bins = 8193;
    const double sampleRate = 48000.0;
    const CrossoverRamp ramp = crossoverRamp(100.0, bins, sampleRate);
    for (std::size_t i = 0; i < bins; ++i) {
        const double hz = binFrequency(i, bins, sampleRate);
        // The expected ramp is 0 up to half an octave below 100 Hz (70.7 Hz) and 1 from half an
        // octave above (141.4 Hz), with 0.5 at 100 Hz itself. The max with 1e-6 keeps log2 finite
        // at bin 0.
        const double expected =
            0.5 -
            0.5 * std::cos(std::numbers::pi *
                           std::clamp(std::log2(std::max(hz, 1e-6)) - std::log2(100.0) + 0.5, 0.0, 1.0));
        EXPECT_EQ(ramp.at(i), expected) << i;
    }
    // The loop checks ramp.at on every bin, so at must also return 0 below firstBin and 1 from
    // endBin on. The stored span stays strictly inside the spectrum.
    EXPECT_GT(ramp.firstBin, 0u);
    EXPECT_LT(ramp.endBin(), bins);
}

}  // namespace
}  // namespace corvane
