/*
 * Each test places one unit-gain image on the +x axis in front of a two-receiver rig at the
 * origin, renders it with renderEarlyReflections into BandBuffers, and reads back the arrival
 * times and band samples. The expected values come from 1/distance spreading times the band's air
 * factor from air(). Further factors come from the linear split of a fractional delay, the 5 cm
 * minimum path and source directivity. An arrival whose taps fall outside the buffer is reported
 * but writes nothing.
 */
#include "renderer/early_reflections.h"

#include <cmath>
#include <numbers>

#include <gtest/gtest.h>

namespace corvane {
namespace {

/// A pair whose two receivers sit at the origin and point along +x.
ListenerRig pairAtOrigin() {
    // Both axes point along +x, where every image is placed, so each receiver faces the sound head
    // on.
    ListenerRig rig;
    rig.mode = RigMode::Speaker;
    rig.axes = {Vector3{1.0, 0.0, 0.0}, Vector3{1.0, 0.0, 0.0}};
    rig.spacing = 0.17;
    return rig;
}

AudibleImage imageAt(const Vector3& position) {
    AudibleImage image;
    image.image.position = position;
    // Unit gains in every band leave spreading, air and directivity as the only factors in the
    // expected amplitudes.
    image.gains.fill(1.0);
    return image;
}

// Amplitude factor of the band's air loss over the distance, reading kAirAttenuation[band] as
// decibels per metre and converting with 10^(-dB/20).
double air(double distance, std::size_t band) {
    return std::pow(10.0, -distance * kAirAttenuation[band] / 20.0);
}

// 343 / 64 m takes exactly 1/64 s: at 6400 Hz the sound lands on sample 100.
constexpr double kOnGridDistance = 343.0 / 64.0;
// At 6400 Hz the 1/64 s flight time is exactly 6400 / 64 = 100 samples.
constexpr double kRate = 6400.0;

TEST(EarlyReflections, AnArrivalOnTheSampleGridFillsOneSample) {
    const std::vector<AudibleImage> images = {imageAt({kOnGridDistance, 0.0, 0.0})};
    // Two receivers of 102 samples, so sample 100 and both its neighbours lie inside the buffer.
    BandBuffers buffers(2, 102);
    const auto arrivals = renderEarlyReflections(images, pairAtOrigin(), {}, kRate, buffers);
    // The arrival is compared exactly: 343/64 m takes 1/64 s, with no rounding to the sample grid.
    EXPECT_EQ(arrivals[0], 1.0 / 64.0);
    for (int k = 0; k < kBandCount; ++k) {
        const std::span<const double> band = buffers.band(0, k);
        ASSERT_GE(band.size(), 102u);
        // An on-grid arrival puts its whole amplitude on one sample, so samples 99 and 101 must
        // stay zero.
        EXPECT_DOUBLE_EQ(band[100],
                         1.0 / kOnGridDistance * air(kOnGridDistance, static_cast<std::size_t>(k)));
        EXPECT_EQ(band[101], 0.0);
        EXPECT_EQ(band[99], 0.0);
    }
}

TEST(EarlyReflections, AnArrivalAtTheLastSampleIsDroppedButStillReported) {
    const std::vector<AudibleImage> images = {imageAt({kOnGridDistance, 0.0, 0.0})};
    // With 101 samples, index 100 is the last one. Receiver 1 must stay silent in every band,
    // while its arrival is still returned.
    BandBuffers buffers(2, 101);
    const auto arrivals = renderEarlyReflections(images, pairAtOrigin(), {}, kRate, buffers);
    EXPECT_EQ(arrivals[1], 1.0 / 64.0);
    for (int k = 0; k < kBandCount; ++k) {
        for (double sample : buffers.band(1, k)) {
            EXPECT_EQ(sample, 0.0);
        }
    }
}

TEST(EarlyReflections, AFractionalDelaySplitsBetweenTwoSamples) {
    // Sample position 100 × 1.0025 = 100.25.
    const double distance = kOnGridDistance * 1.0025;  // 100.25 samples
    const std::vector<AudibleImage> images = {imageAt({distance, 0.0, 0.0})};
    BandBuffers buffers(2, 200);
    renderEarlyReflections(images, pairAtOrigin(), {}, kRate, buffers);
    const double amplitude = 1.0 / distance * air(distance, 3);
    // Linear split: the fraction 0.25 puts 1 − 0.25 = 0.75 of the amplitude on sample 100 and 0.25
    // on sample 101.
    EXPECT_NEAR(buffers.band(0, 3)[100], 0.75 * amplitude, 1e-12);
    EXPECT_NEAR(buffers.band(0, 3)[101], 0.25 * amplitude, 1e-12);
}

TEST(EarlyReflections, APathShorterThan5cmCountsAs5cm) {
    const std::vector<AudibleImage> images = {imageAt({0.01, 0.0, 0.0})};
    BandBuffers buffers(2, 64);
    // At 343 × 20 = 6860 Hz, the 5 cm minimum path lasts 0.05 × 20 = 1 sample.
    const auto arrivals = renderEarlyReflections(images, pairAtOrigin(), {}, 343.0 * 20.0, buffers);
    // The reported arrival is that of the 5 cm path, not of the 1 cm one.
    EXPECT_EQ(arrivals[0], 0.05 / kSpeedOfSound);
    // About 1 sample at 6860 Hz: 20 times the level at 1 m. The direction is
    // scaled by the same 5 cm, so the receiver sees it at cos = 0.2.
    const std::span<const double> band = buffers.band(0, 0);
    // Summing three samples catches the split wherever it falls. The factor 0.6 is (1 + 0.2) / 2
    // at the receiver's cos of 0.2, and 20 is 1 / 0.05.
    EXPECT_NEAR(band[0] + band[1] + band[2], 20.0 * air(0.05, 0) * 0.6, 1e-12);
}

TEST(EarlyReflections, ACardioidSourceRejectsSoundLeavingAgainstItsAim) {
    const std::vector<AudibleImage> images = {imageAt({kOnGridDistance, 0.0, 0.0})};
    const double open = 1.0 / kOnGridDistance * air(kOnGridDistance, 0);
    // The second field of SourceDirectivity is the aim angle, whose cases fix the gain. At pi the
    // aim is along the sound and gives full gain. At pi/2 with weight 0.5 the gain is 0.75.
    // Straight against the aim with full weight the gain stays at 0.02 rather than 0. Weight 0
    // gives 1 whatever the aim.
    struct Case {
        SourceDirectivity directivity;
        double gain;
    };
    // The sound leaves the source toward -x.
    const Case cases[] = {
        {{1.0, 0.0}, 0.02},
        {{1.0, std::numbers::pi}, 1.0},
        {{0.5, std::numbers::pi / 2.0}, 0.75},
        {{0.0, 0.0}, 1.0},
    };
    for (const Case& c : cases) {
        // A fresh buffer for each case, so each check sees only its own render.
        BandBuffers buffers(2, 200);
        renderEarlyReflections(images, pairAtOrigin(), c.directivity, kRate, buffers);
        EXPECT_NEAR(buffers.band(0, 0)[100], c.gain * open, 1e-12) << c.directivity.aim;
    }
}

}  // namespace
}  // namespace corvane
