/*
 * Tests the device filter design against the exact magnitude of each biquad, and the DeviceStage's
 * behaviour: idle without a device, filters per device, silence, state across reselection, prepare
 * and rate changes, one gain shared by both channels, filter colouring, the limiter, and channels
 * beyond two. Helpers feed one mono sine to both channels and measure RMS after a settling
 * stretch.
 */
#include "catalogue/device_stage.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <numbers>
#include <vector>

namespace corvane {
namespace {

// Magnitude of the biquad on the unit circle, with z1 standing for z^-1 = e^(-j2πf/fs): f of 0
// gives z1 = 1, so |b0 + b1 + b2| / |1 + a1 + a2|, and f at fs/2 gives z1 = -1.
double magnitudeAt(const BiquadCoefficients& c, double frequency, double sampleRate) {
    const std::complex<double> z1 = std::polar(1.0, -2.0 * std::numbers::pi * frequency / sampleRate);
    const std::complex<double> z2 = z1 * z1;
    return std::abs((c.b0 + c.b1 * z1 + c.b2 * z2) / (1.0 + c.a1 * z1 + c.a2 * z2));
}

// Expected magnitudes at the filter frequency, at DC and at Nyquist.
struct ResponseCase {
    DeviceFilter filter;
    double atCentre;
    double atDc;
    double atNyquist;
};

TEST(DeviceFilterCoefficients, CookbookShapesHaveTheirDesignedResponse) {
    const double fs = 48000.0;
    // High- and low-pass filters have magnitude Q at their corner. A peaking filter has
    // 10^(gain/20) at its centre, 1.413 for +3 dB and 0.251 for -12 dB, and 1 at both ends.
    const ResponseCase cases[] = {
        {{.type = HighPass, .frequency = 250, .q = 1.2}, 1.2, 0.0, 1.0},
        {{.type = LowPass, .frequency = 3400, .q = 0.9}, 0.9, 1.0, 0.0},
        {{.type = Peaking, .frequency = 1000, .q = 1, .gain = 3}, std::pow(10.0, 3.0 / 20.0), 1.0, 1.0},
        {{.type = Peaking, .frequency = 3000, .q = 0.8, .gain = -12}, std::pow(10.0, -12.0 / 20.0), 1.0, 1.0},
    };
    for (const ResponseCase& c : cases) {
        const BiquadCoefficients k = deviceFilterCoefficients(c.filter, fs);
        EXPECT_NEAR(magnitudeAt(k, c.filter.frequency, fs), c.atCentre, 1e-9) << c.filter.frequency;
        EXPECT_NEAR(magnitudeAt(k, 0.0, fs), c.atDc, 1e-9) << c.filter.frequency;
        EXPECT_NEAR(magnitudeAt(k, fs / 2.0, fs), c.atNyquist, 1e-9) << c.filter.frequency;
    }
}

TEST(DeviceFilterCoefficients, AFrequencyAboveTheLimitIsDesignedAtTheLimit) {
    // The 20 kHz low-pass of studio_nearfield at 32 kHz lies above 0.475 x 32 kHz.
    const DeviceFilter& lowPass = deviceRow(studio_nearfield).filters.filters[1];
    ASSERT_EQ(lowPass.frequency, 20000.0);
    DeviceFilter atLimit = lowPass;
    // 0.475 x 32000 = 15200; equal coefficients show the 20 kHz design is held at that limit.
    atLimit.frequency = 15200.0;
    const BiquadCoefficients a = deviceFilterCoefficients(lowPass, 32000.0);
    const BiquadCoefficients b = deviceFilterCoefficients(atLimit, 32000.0);
    EXPECT_EQ(a.b0, b.b0);
    EXPECT_EQ(a.b1, b.b1);
    EXPECT_EQ(a.b2, b.b2);
    EXPECT_EQ(a.a1, b.a1);
    EXPECT_EQ(a.a2, b.a2);
}

/// A two-channel float block with its channel pointers.
struct Block {
    std::vector<float> left;
    std::vector<float> right;
    float* pointers[2];

    // The pointers are taken after the vectors are moved in, so they address this block's own
    // storage.
    explicit Block(std::vector<float> l, std::vector<float> r) : left(std::move(l)), right(std::move(r)) {
        pointers[0] = left.data();
        pointers[1] = right.data();
    }
    int size() const { return static_cast<int>(left.size()); }
};

std::vector<float> sine(double frequency, double amplitude, int count, double fs = 48000.0) {
    std::vector<float> s(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) {
        s[static_cast<std::size_t>(i)] =
            static_cast<float>(amplitude * std::sin(2.0 * std::numbers::pi * frequency * i / fs));
    }
    return s;
}

// Feeds the same signal to both channels and returns the left one.
std::vector<float> process(DeviceStage& stage, std::vector<float> mono) {
    Block block(mono, mono);
    stage.process(block.pointers, 2, block.size());
    return block.left;
}

// Skips the first from samples; from must be below the size, or the division is by zero.
double rms(const std::vector<float>& s, std::size_t from) {
    double sum = 0.0;
    for (std::size_t i = from; i < s.size(); ++i) {
        sum += static_cast<double>(s[i]) * static_cast<double>(s[i]);
    }
    return std::sqrt(sum / static_cast<double>(s.size() - from));
}

TEST(DeviceStage, WithoutADeviceTheStageIsIdle) {
    DeviceStage stage;
    EXPECT_EQ(stage.currentDevice(), none);
    EXPECT_EQ(stage.activeFilterCount(), 0);
    EXPECT_EQ(stage.sampleRate(), 48000.0);

    const std::vector<float> input = sine(440.0, 0.8, 256);
    EXPECT_EQ(process(stage, input), input);

    // After telephone, 0, negatives and indices from kDeviceCount up all leave no device and pass
    // the signal unchanged.
    for (const int outside : {0, -1, kDeviceCount, 1000}) {
        stage.setDevice(telephone);
        stage.setDevice(outside);
        EXPECT_EQ(stage.currentDevice(), none) << outside;
        EXPECT_EQ(stage.activeFilterCount(), 0) << outside;
        EXPECT_EQ(process(stage, input), input) << outside;
    }
}

TEST(DeviceStage, SelectsTheFiltersOfTheDevice) {
    DeviceStage stage;
    stage.setDevice(telephone);
    EXPECT_EQ(stage.currentDevice(), telephone);
    EXPECT_EQ(stage.activeFilterCount(), 3);
    stage.setDevice(boombox);
    EXPECT_EQ(stage.activeFilterCount(), 4);
}

TEST(DeviceStage, SilenceStaysSilentForEveryDevice) {
    // Starts at 1, since 0 selects no device.
    for (int device = 1; device < kDeviceCount; ++device) {
        DeviceStage stage;
        stage.setDevice(device);
        const std::vector<float> out = process(stage, std::vector<float>(64, 0.0f));
        EXPECT_EQ(out, std::vector<float>(64, 0.0f)) << deviceRow(device).id;
    }
}

TEST(DeviceStage, SelectingTheCurrentDeviceAgainKeepsItsState) {
    const std::vector<float> first = sine(700.0, 0.9, 300);
    const std::vector<float> second = sine(1300.0, 0.5, 300);

    DeviceStage uninterrupted;
    uninterrupted.setDevice(megaphone);
    process(uninterrupted, first);
    const std::vector<float> expected = process(uninterrupted, second);

    DeviceStage reselected;
    reselected.setDevice(megaphone);
    process(reselected, first);
    // Reselecting the same device keeps filter and gain state, so the output matches the
    // uninterrupted stage.
    reselected.setDevice(megaphone);
    EXPECT_EQ(process(reselected, second), expected);
}

TEST(DeviceStage, ANewRateRedesignsTheCurrentDevice) {
    const std::vector<float> input = sine(3000.0, 0.3, 2000, 96000.0);

    DeviceStage selectedFirst;
    selectedFirst.setDevice(telephone);
    // Preparing after selecting redesigns the filters for the new rate; the output matches
    // prepare-then-select and differs from the 48 kHz design.
    selectedFirst.prepare(96000.0);

    DeviceStage preparedFirst;
    preparedFirst.prepare(96000.0);
    preparedFirst.setDevice(telephone);

    DeviceStage keptAt48k;
    keptAt48k.setDevice(telephone);

    EXPECT_EQ(selectedFirst.sampleRate(), 96000.0);
    const std::vector<float> expected = process(preparedFirst, input);
    EXPECT_EQ(process(selectedFirst, input), expected);
    EXPECT_NE(process(keptAt48k, input), expected);
}

TEST(DeviceStage, PrepareClearsTheStateButKeepsTheDevice) {
    const std::vector<float> input = sine(500.0, 0.7, 400);
    DeviceStage fresh;
    fresh.setDevice(intercom);
    const std::vector<float> expected = process(fresh, input);

    DeviceStage used;
    used.setDevice(intercom);
    process(used, sine(90.0, 1.0, 500));
    // prepare clears the state left by the 90 Hz run, so the output equals a fresh stage's.
    used.prepare(48000.0);
    EXPECT_EQ(used.currentDevice(), intercom);
    EXPECT_EQ(process(used, input), expected);
}

TEST(DeviceStage, BothChannelsShareOneGain) {
    DeviceStage stage;
    stage.setDevice(train_pa_worn);
    const std::vector<float> signal = sine(1000.0, 0.6, 2000);
    Block same(signal, signal);
    stage.process(same.pointers, 2, same.size());
    EXPECT_EQ(same.left, same.right);

    // A loud left channel pulls the quiet right channel down with it.
    const std::vector<float> quiet = sine(1000.0, 0.01, 4800);
    DeviceStage alone;
    alone.setDevice(train_pa_worn);
    Block rightAlone(std::vector<float>(4800, 0.0f), quiet);
    alone.process(rightAlone.pointers, 2, rightAlone.size());

    DeviceStage linked;
    linked.setDevice(train_pa_worn);
    Block withLoudLeft(sine(1000.0, 1.0, 4800), quiet);
    linked.process(withLoudLeft.pointers, 2, withLoudLeft.size());

    // Measured over the second half of 4800 samples, the loud left must lower the right by more
    // than 6 dB against the right alone.
    EXPECT_LT(rms(withLoudLeft.right, 2400), 0.5 * rms(rightAlone.right, 2400));
}

TEST(DeviceStage, TheFiltersColourTheSignal) {
    // Quiet enough to stay under the compressor: the telephone passes 1 kHz and cuts 60 Hz.
    DeviceStage low;
    low.setDevice(telephone);
    DeviceStage mid;
    mid.setDevice(telephone);
    const double lowLevel = rms(process(low, sine(60.0, 0.01, 9600)), 4800);
    const double midLevel = rms(process(mid, sine(1000.0, 0.01, 9600)), 4800);
    // 0.05 is about -26 dB.
    EXPECT_LT(lowLevel, 0.05 * midLevel);
}

TEST(DeviceStage, TheLimiterHoldsALoudSignalNearFullScale) {
    // Through a door, a loud 200 Hz tone comes out with about 14 dB of make-up.
    DeviceStage stage;
    stage.setDevice(through_a_door);
    const std::vector<float> out = process(stage, sine(200.0, 1.0, 9600));
    float peak = 0.0f;
    // The peak is taken over the second half, after the gain has settled.
    for (std::size_t i = 4800; i < out.size(); ++i) {
        peak = std::max(peak, std::abs(out[i]));
    }
    EXPECT_GT(peak, 0.9f);
    EXPECT_LT(peak, 0.96f);
}

TEST(DeviceStage, TouchesAtMostTwoChannels) {
    DeviceStage stage;
    stage.setDevice(laptop);
    std::vector<float> a = sine(800.0, 0.5, 128);
    std::vector<float> b = a;
    std::vector<float> c = a;
    float* channels[] = {a.data(), b.data(), c.data()};
    stage.process(channels, 3, 128);
    // The third channel stays as it was, while the first is processed.
    EXPECT_EQ(c, sine(800.0, 0.5, 128));
    EXPECT_NE(a, c);

    DeviceStage mono;
    mono.setDevice(laptop);
    std::vector<float> only = sine(800.0, 0.5, 128);
    float* one[] = {only.data()};
    mono.process(one, 1, 128);
    // Alone, a channel comes out as the first channel of the three-channel run, whose second
    // channel was the same signal.
    EXPECT_EQ(only, a);
}

}  // namespace
}  // namespace corvane
