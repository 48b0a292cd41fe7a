#include "renderer/tail.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

#include <gtest/gtest.h>

#include "renderer/random.h"

namespace corvane {
namespace {

TEST(LevelWindow, EndsAtTheTailStartAndIsAtLeastEightSamples) {
    struct Case {
        std::size_t sampleCount;
        double tailStart;
        double mixingTime;
        std::size_t start;
        std::size_t end;
    };
    const Case cases[] = {
        {1000, 0.5004, 0.2, 380, 500},    // 0.6 mixing times before the tail start
        {400, 0.5004, 0.2, 380, 400},     // the response ends first
        {1000, 0.5004, 0.001, 492, 500},  // widened to the eight samples before its end
        {1000, 0.0034, 0.001, 0, 8},      // or to the first eight samples
        {5, 0.0034, 0.001, 0, 5},
    };
    for (const Case& c : cases) {
        const LevelWindow window = levelWindow(c.sampleCount, 1000.0, c.tailStart, c.mixingTime);
        EXPECT_EQ(window.start, c.start) << c.tailStart << " " << c.mixingTime;
        EXPECT_EQ(window.end, c.end) << c.tailStart << " " << c.mixingTime;
    }
}

TEST(BandLevels, AreTheRmsOverTheWholeWindowCountingUnwrittenSamplesAsZero) {
    BandBuffers buffers(2, 100);
    buffers.extendTo(10);
    buffers.band(1, 3)[6] = 3.0;
    buffers.band(1, 3)[8] = 4.0;
    const std::vector<BandValues> levels = bandLevels(buffers, {5, 30});
    EXPECT_DOUBLE_EQ(levels[1][3], std::sqrt(25.0 / 25.0));
    EXPECT_EQ(levels[0][3], 0.0);
    EXPECT_EQ(bandLevels(buffers, {8, 8})[1][3], 0.0);
}

TEST(EarlyLateBalance, FadesOnePartOutTowardEachEnd) {
    struct Case {
        double balance;
        double early;
        double late;
    };
    const Case cases[] = {{0.5, 1.0, 1.0},  {0.0, 1.0, 0.0},  {1.0, 0.0, 1.0},
                          {0.25, 1.0, 0.5}, {-3.0, 1.0, 0.0}, {7.0, 0.0, 1.0}};
    for (const Case& c : cases) {
        const EarlyLateBalance gains = earlyLateBalance(c.balance);
        EXPECT_EQ(gains.earlyGain, c.early) << c.balance;
        EXPECT_EQ(gains.lateGain, c.late) << c.balance;
    }
}

/// The tail exactly as its definition reads: one sample at a time, both noises from buffers.
std::vector<double> referenceTail(std::size_t n, const TailDecay& decay, int band, int channel, double level,
                                  double coherence, std::uint32_t seed) {
    std::vector<double> out(n, 0.0);
    const double decayTime = decay.decayTimes[static_cast<std::size_t>(band)];
    if (decayTime < 0.02 || level <= 0.0) {
        return out;
    }
    std::vector<double> shared(n);
    std::vector<double> own(n);
    fillNoise(seed, static_cast<std::uint32_t>(band + 10), shared);
    fillNoise(seed, static_cast<std::uint32_t>(8 * channel + 20 + band), own);
    const double sign = channel != 0 && coherence < 0.0 ? -1.0 : 1.0;
    const double aShared = std::sqrt(std::abs(coherence));
    const double aOwn = std::sqrt(std::max(0.0, 1.0 - std::abs(coherence)));
    const double fadeStart = decay.tailStart - 0.4 * decay.mixingTime;
    const double width = std::max(1e-6, decay.tailStart - fadeStart);
    const double w2 = decay.secondSlopeWeight;
    for (std::size_t i = 0; i < n; ++i) {
        const double t = static_cast<double>(i) / decay.sampleRate;
        const double w =
            0.5 - 0.5 * std::cos(std::numbers::pi * std::clamp((t - fadeStart) / width, 0.0, 1.0));
        if (w <= 0.0) {
            continue;
        }
        const double e = std::max(0.0, t - decay.tailStart) * -6.907755;
        const double env = w2 > 0.0 ? std::exp(e / (decayTime * decay.secondSlopeRatio)) * w2 +
                                          std::exp(e / decayTime) * (1.0 - w2)
                                    : std::exp(e / decayTime);
        out[i] += env * (aShared * sign * shared[i] + aOwn * own[i]) * w * level;
    }
    return out;
}

/// The band as its definition builds it: the early part times earlyGain, then
/// the tail added.
std::vector<double> referenceBand(const BandBuffers& early, double earlyGain, const TailDecay& decay,
                                  int band, int channel, double level, double coherence, std::uint32_t seed) {
    const std::size_t n = early.sampleCount();
    std::vector<double> out = referenceTail(n, decay, band, channel, level, coherence, seed);
    std::vector<double> buffer(n, 0.0);
    const std::span<const double> part = early.band(channel, band);
    std::copy(part.begin(), part.end(), buffer.begin());
    for (std::size_t i = 0; i < n; ++i) {
        if (earlyGain < 1.0) {
            buffer[i] *= earlyGain;
        }
        out[i] += buffer[i];
    }
    return out;
}

using Channels = std::array<std::vector<double>, 2>;

Channels runBand(const BandBuffers& early, double earlyGain, const TailDecay& decay, int band,
                 std::array<double, 2> levels, double coherence, std::uint32_t seed) {
    Channels out;
    for (int c = 0; c < 2; ++c) {
        std::vector<double>& channel = out[static_cast<std::size_t>(c)];
        channel.assign(early.sampleCount(), 7.0);
        writeBand(channel, early, earlyGain, decay,
                  {.channel = c,
                   .band = band,
                   .level = levels[static_cast<std::size_t>(c)],
                   .coherence = coherence,
                   .seed = seed});
    }
    return out;
}

Channels runBand(std::size_t n, const TailDecay& decay, int band, std::array<double, 2> levels,
                 double coherence, std::uint32_t seed) {
    return runBand(BandBuffers(2, n), 1.0, decay, band, levels, coherence, seed);
}

TailDecay cathedralLikeDecay() {
    TailDecay decay;
    decay.decayTimes = {0.9, 0.8, 0.7, 0.6, 0.5, 0.4, 0.3, 0.2};
    decay.secondSlopeWeight = 0.07;
    decay.secondSlopeRatio = 2.8;
    decay.tailStart = 0.0731;
    decay.mixingTime = 0.047;
    decay.sampleRate = 8000.0;
    return decay;
}

TEST(WriteBand, MatchesTheEarlyPartPlusTheTailAsDefinedSampleBySample) {
    TailDecay single = cathedralLikeDecay();
    single.secondSlopeWeight = 0.0;
    const TailDecay twoSlopes = cathedralLikeDecay();
    const std::size_t n = 20000;
    BandBuffers early(2, n);
    early.extendTo(1000);
    for (int c = 0; c < 2; ++c) {
        for (int k = 0; k < kBandCount; ++k) {
            fillNoise(3u, static_cast<std::uint32_t>(8 * c + k), early.band(c, k));
        }
    }
    struct Case {
        const TailDecay* decay;
        int band;
        double coherence;
        double earlyGain;
        std::array<double, 2> levels;
    };
    const Case cases[] = {
        {&twoSlopes, 2, -0.3, 1.0, {0.37, 0.2}},
        {&twoSlopes, 7, 0.6, 0.4, {0.37, 0.0}},
        {&single, 4, 0.2, 1.0, {1e-3, 2.0}},
        {&single, 0, 1.0, 0.0, {0.5, 0.5}},
    };
    for (const Case& c : cases) {
        const Channels band = runBand(early, c.earlyGain, *c.decay, c.band, c.levels, c.coherence, 99u);
        for (int channel = 0; channel < 2; ++channel) {
            const std::vector<double> expected = referenceBand(early, c.earlyGain, *c.decay, c.band, channel,
                                                               c.levels[channel], c.coherence, 99u);
            const std::vector<double>& actual = band[static_cast<std::size_t>(channel)];
            for (std::size_t i = 0; i < n; ++i) {
                ASSERT_NEAR(actual[i], expected[i], 1e-13 * std::abs(expected[i]) + 1e-300)
                    << "band " << c.band << " channel " << channel << " sample " << i;
            }
        }
    }
}

TEST(WriteBand, FadesInBeforeTheTailStartAndDecaysAtTheBandsRate) {
    const TailDecay decay = cathedralLikeDecay();
    const Channels band = runBand(12000, decay, 3, {0.5, 0.5}, 1.0, 7u);
    std::vector<double> shared(12000);
    fillNoise(7u, sharedNoiseStream(3), shared);
    const auto at = [&](double seconds) { return static_cast<std::size_t>(std::lround(seconds * 8000.0)); };
    // Nothing before the fade, which starts 0.4 mixing times before the tail start.
    const std::size_t fadeStart = at(decay.tailStart - 0.4 * decay.mixingTime);
    for (std::size_t i = 0; i < fadeStart; ++i) {
        EXPECT_EQ(band[0][i], 0.0);
    }
    // With coherence 1 a sample is envelope x shared noise x level once faded in.
    EXPECT_EQ(band[0], band[1]);
    const auto envelope = [&](std::size_t i) { return band[0][i] / (shared[i] * 0.5); };
    const double t = static_cast<double>(at(decay.tailStart + 0.6)) / 8000.0 - decay.tailStart;
    const double main = std::exp(-6.907755 * t / 0.6);
    const double slow = std::exp(-6.907755 * t / (0.6 * 2.8));
    EXPECT_NEAR(envelope(at(decay.tailStart + 0.6)), 0.93 * main + 0.07 * slow, 1e-12);
    EXPECT_NEAR(envelope(at(decay.tailStart) + 1), 1.0, 5e-3);
}

TEST(WriteBand, DecayTimesBelow20msAndZeroLevelsGetNoTail) {
    TailDecay decay = cathedralLikeDecay();
    decay.decayTimes[5] = 0.02;
    decay.decayTimes[6] = 0.0199;
    const auto energy = [](const std::vector<double>& samples) {
        double sum = 0.0;
        for (double s : samples) {
            sum += s * s;
        }
        return sum;
    };
    const Channels justLong = runBand(2000, decay, 5, {1.0, 0.0}, 0.5, 1u);
    EXPECT_GT(energy(justLong[0]), 0.0);
    EXPECT_EQ(energy(justLong[1]), 0.0);
    const Channels tooShort = runBand(2000, decay, 6, {1.0, 1.0}, 0.5, 1u);
    EXPECT_EQ(energy(tooShort[0]), 0.0);
    EXPECT_EQ(energy(tooShort[1]), 0.0);
}

TEST(WriteBand, CoherenceSetsHowMuchNoiseTheChannelsShare) {
    const TailDecay decay = cathedralLikeDecay();
    const std::size_t n = 8000;
    const auto correlation = [](const Channels& band) {
        double ab = 0.0;
        double aa = 0.0;
        double bb = 0.0;
        for (std::size_t i = 0; i < band[0].size(); ++i) {
            ab += band[0][i] * band[1][i];
            aa += band[0][i] * band[0][i];
            bb += band[1][i] * band[1][i];
        }
        return ab / std::sqrt(aa * bb);
    };
    const Channels inverted = runBand(n, decay, 4, {1.0, 1.0}, -1.0, 5u);
    for (std::size_t i = 0; i < n; ++i) {
        EXPECT_EQ(inverted[1][i], -inverted[0][i]);
    }
    EXPECT_NEAR(correlation(runBand(n, decay, 4, {1.0, 1.0}, 0.0, 5u)), 0.0, 0.1);
    EXPECT_NEAR(correlation(runBand(n, decay, 4, {1.0, 1.0}, -0.4, 5u)), -0.4, 0.1);
}

}  // namespace
}  // namespace corvane
