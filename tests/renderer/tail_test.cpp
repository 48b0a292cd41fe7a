#include "renderer/tail.h"

#include <algorithm>
#include <cmath>
#include <span>
#include <vector>

#include <gtest/gtest.h>

#include "renderer/random.h"
#include "tests/support/decay.h"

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

// A space so large that its first reflection comes after the tail start
// still gets a tail: as much energy as its reflections up to the early end,
// the direct sound before the window not counted. A window with any energy
// keeps its own level, and a space with nothing up to the early end no tail.
TEST(TailLevels, WithAnEmptyWindowHoldTheEnergyOfTheReflectionsThatCome) {
    BandBuffers buffers(2, 1000);
    buffers.extendTo(600);
    buffers.band(0, 4)[2] = 10.0;  // the direct sound
    buffers.band(0, 4)[300] = 3.0;
    buffers.band(1, 4)[400] = 4.0;
    buffers.band(1, 2)[700 - 200] = 2.0;
    TailDecay decay;
    decay.sampleRate = 1000.0;
    decay.decayTimes.fill(0.5);
    const LevelWindow window{100, 200};
    const double perEnergy = std::sqrt(2.0 * 6.907755 / (1000.0 * 0.5));

    const std::vector<BandValues> levels = tailLevels(buffers, window, decay, 0.45);
    EXPECT_NEAR(levels[0][4], 3.0 * perEnergy, 1e-9);
    EXPECT_NEAR(levels[1][4], 4.0 * perEnergy, 1e-9);
    EXPECT_EQ(levels[1][2], 0.0);  // after the early end
    EXPECT_EQ(levels[0][0], 0.0);

    buffers.band(1, 7)[150] = 1.0;
    EXPECT_EQ(tailLevels(buffers, window, decay, 0.45), bandLevels(buffers, window));
    buffers.band(1, 7)[150] = 0.0;
    EXPECT_EQ(tailLevels(buffers, window, decay, 0.25)[1][4], 0.0);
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

// The early part is added as it is, times its gain, to the tail: a band is
// its tail alone plus the scaled early part, wherever the two overlap.
TEST(WriteBand, AddsTheEarlyPartTimesItsGainToTheTail) {
    const TailDecay decay = cathedralLikeDecay();
    const std::size_t n = 4000;
    BandBuffers early(2, n);
    early.extendTo(1000);
    for (int c = 0; c < 2; ++c) {
        for (int k = 0; k < kBandCount; ++k) {
            fillNoise(3u, static_cast<std::uint32_t>(8 * c + k), early.band(c, k));
        }
    }
    const Channels tailAlone = runBand(n, decay, 2, {0.37, 0.2}, -0.3, 99u);
    for (const double gain : {1.0, 0.4, 0.0}) {
        const Channels band = runBand(early, gain, decay, 2, {0.37, 0.2}, -0.3, 99u);
        for (int c = 0; c < 2; ++c) {
            const auto channel = static_cast<std::size_t>(c);
            const std::span<const double> part = early.band(c, 2);
            for (std::size_t i = 0; i < n; ++i) {
                const double expected = tailAlone[channel][i] + (i < part.size() ? part[i] * gain : 0.0);
                ASSERT_NEAR(band[channel][i], expected, 1e-12)
                    << "gain " << gain << " channel " << c << " sample " << i;
            }
        }
    }
}

/// The band from the tail start on, where its tail is in full.
std::span<const double> fromTheTailStart(const std::vector<double>& band, const TailDecay& decay) {
    const auto start = static_cast<std::size_t>(std::ceil(decay.tailStart * decay.sampleRate));
    return std::span<const double>(band).subspan(start);
}

// The tail is a noise (of variance 0.6, as random.h makes it) that has the
// given level at the tail start and falls 60 dB per decay time: its energy
// from there on is level^2 x 0.6 x rate x T / (2 ln 1000), and its decay
// curve falls at that rate. The channels' shares of noise do not change it.
TEST(WriteBand, StartsAtItsLevelAndFalls60DecibelsPerDecayTime) {
    TailDecay decay = cathedralLikeDecay();
    decay.secondSlopeWeight = 0.0;
    decay.sampleRate = 48000.0;
    const std::size_t n = 120000;
    const struct {
        int band;
        double level;
        double coherence;
    } cases[] = {{0, 0.5, 0.3}, {3, 2.0, -0.6}, {5, 1e-3, 1.0}};
    for (const auto& c : cases) {
        const double decayTime = decay.decayTimes[static_cast<std::size_t>(c.band)];
        const double energy =
            c.level * c.level * 0.6 * decay.sampleRate * decayTime / (2.0 * std::log(1000.0));
        const Channels band = runBand(n, decay, c.band, {c.level, c.level}, c.coherence, 9u);
        for (const auto& channel : band) {
            const auto tail = fromTheTailStart(channel, decay);
            EXPECT_NEAR(testing::reverberationTime(tail, decay.sampleRate) / decayTime, 1.0, 0.05) << c.band;
            EXPECT_NEAR(testing::sumOfSquares(tail) / energy, 1.0, 0.1) << c.band;
        }
    }
}

// With a second slope of 7 % at 2.8 times the decay time, the slow slope
// carries the end of the decay.
TEST(WriteBand, ASecondSlopeCarriesTheEndOfTheDecay) {
    TailDecay decay = cathedralLikeDecay();
    decay.sampleRate = 48000.0;
    const Channels band = runBand(120000, decay, 3, {1.0, 1.0}, 0.0, 9u);
    for (const auto& channel : band) {
        const auto tail = fromTheTailStart(channel, decay);
        EXPECT_NEAR(testing::reverberationTime(tail, decay.sampleRate, -40.0, -60.0) / (0.6 * 2.8), 1.0,
                    0.08);
    }
}

TEST(WriteBand, FadesInBeforeTheTailStart) {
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
    // With coherence 1 both channels are the band's shared noise, and by the
    // tail start it is in at the full level.
    EXPECT_EQ(band[0], band[1]);
    EXPECT_NEAR(band[0][at(decay.tailStart) + 1] / (shared[at(decay.tailStart) + 1] * 0.5), 1.0, 5e-3);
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
