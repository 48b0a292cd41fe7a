/*
 * Exercises the stage that turns rendered channels into an impulse response. Device filters
 * recolour a render in place. finishImpulseResponse trims everything before the direct sound,
 * removes infrasound, and scales two channels to a total energy of 0.5 with the peak at or under
 * 0.95. combineStageRenders joins two mono source renders into four channels. Helpers build seeded
 * decaying noise, attach a direct-arrival time, and repeat the infrasound step on a copy, so
 * expected samples differ from the output only by one gain that the checks compare as a ratio.
 */
#include "pipeline/finishing.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "pipeline/infrasound_filter.h"

namespace corvane {
namespace {

/// A deterministic decaying noise burst, like a short rendered tail.
std::vector<double> tail(std::size_t length, std::uint32_t seed) {
    std::vector<double> samples(length);
    std::uint32_t state = seed;
    for (std::size_t i = 0; i < length; ++i) {
        // A linear congruential step taken modulo 2^32 through unsigned wraparound, so the same
        // seed always yields the same samples.
        state = state * 1664525u + 1013904223u;
        // The top 24 bits divided by 2^23 lie in [0, 2), and subtracting 1 shifts them to [-1, 1).
        const double noise = static_cast<double>(state >> 8) / 8388608.0 - 1.0;
        // The envelope falls by a factor of e every 300 samples, to about 5 percent by sample 900.
        samples[i] = noise * std::exp(-static_cast<double>(i) / 300.0);
    }
    return samples;
}

// Only the channels and directArrival are set. directArrival is in seconds and is multiplied by
// the sample rate to find the trim point.
RenderedResponse rendered(std::vector<std::vector<double>> channels, double directArrival) {
    RenderedResponse r;
    r.channels = std::move(channels);
    r.directArrival = directArrival;
    return r;
}

/// The channels as finishing filters them after it trims them and before it normalises.
std::vector<std::vector<double>> withoutInfrasound(std::vector<std::vector<double>> channels,
                                                   double sampleRate) {
    // The channels are taken by value, so the filter runs on a copy and the caller's data is left
    // as it was.
    removeInfrasound(channels, sampleRate);
    return channels;
}

// This sum of squares over all channels is the quantity the finishing stage normalises.
double energy(const std::vector<std::vector<double>>& channels) {
    double sum = 0.0;
    for (const auto& channel : channels) {
        for (const double s : channel) {
            sum += s * s;
        }
    }
    return sum;
}

double peak(const std::vector<std::vector<double>>& channels) {
    double p = 0.0;
    for (const auto& channel : channels) {
        for (const double s : channel) {
            p = std::max(p, std::abs(s));
        }
    }
    return p;
}

// The row is default-built apart from its device, which selects the voicing filters when voicing
// is on.
SpaceRow rowWithDevice(std::int32_t device) {
    SpaceRow row;
    row.device = device;
    return row;
}

TEST(ApplyDeviceFilters, ChangesTheColourButKeepsTheEnergy) {
    std::vector<double> impulse(4096, 0.0);
    impulse[0] = 1.0;
    RenderedResponse r = rendered({impulse, tail(4096, 7)}, 0.0);
    const double before = energy(r.channels);

    // The telephone's active filters are applied in place, at 48 kHz, to both the impulse channel
    // and the noise channel.
    applyDeviceFilters(r, deviceRow(telephone).filters.active(), 48000.0);

    // Total energy must match the input within 1e-12 relative, so the filters reshape the spectrum
    // without changing the total.
    EXPECT_NEAR(energy(r.channels), before, 1e-12 * before);
    // The high-pass leaves no DC: the filtered impulse sums to about zero.
    double dc = 0.0;
    // The sum of the filtered impulse's samples is its response at 0 Hz.
    for (const double s : r.channels[0]) {
        dc += s;
    }
    EXPECT_NEAR(dc, 0.0, 1e-6);
}

TEST(ApplyDeviceFilters, EachChannelStartsFromRest) {
    // Both channels start from identical input. Equal outputs show that no filter state carries
    // over from the first channel into the second.
    RenderedResponse r = rendered({tail(1000, 3), tail(1000, 3)}, 0.0);
    applyDeviceFilters(r, deviceRow(boombox).filters.active(), 44100.0);
    EXPECT_EQ(r.channels[0], r.channels[1]);
    // Inequality with the input shows the boombox filters did change the samples.
    EXPECT_NE(r.channels[0], tail(1000, 3));
}

TEST(ApplyDeviceFilters, LeavesSilenceEmptinessAndAnEmptyFilterSetAlone) {
    RenderedResponse silent = rendered({std::vector<double>(500, 0.0), std::vector<double>(500, 0.0)}, 0.0);
    applyDeviceFilters(silent, deviceRow(megaphone).filters.active(), 48000.0);
    EXPECT_EQ(silent.channels[0], std::vector<double>(500, 0.0));
    EXPECT_EQ(silent.channels[1], std::vector<double>(500, 0.0));

    RenderedResponse empty;
    applyDeviceFilters(empty, deviceRow(megaphone).filters.active(), 48000.0);
    EXPECT_TRUE(empty.channels.empty());

    // The none device's active set is empty, so the samples must come back bit for bit.
    RenderedResponse unfiltered = rendered({tail(300, 1)}, 0.0);
    applyDeviceFilters(unfiltered, deviceRow(none).filters.active(), 48000.0);
    EXPECT_EQ(unfiltered.channels[0], tail(300, 1));
}

TEST(FinishImpulseResponse, TrimsToTheDirectSoundAndNormalisesTheEnergy) {
    const std::vector<double> left = tail(2000, 11);
    const std::vector<double> right = tail(2000, 12);
    // 48000 x 0.001 = 48 samples before the direct sound.
    ImpulseResponse ir =
        finishImpulseResponse(rendered({left, right}, 0.001), rowWithDevice(none), 48000.0, Voicing::Off);

    EXPECT_EQ(ir.sampleRate, 48000.0);
    ASSERT_EQ(ir.channels.size(), 2u);
    // 2000 samples less the 48 before the direct sound leaves 1952 in each channel.
    ASSERT_EQ(ir.channels[0].size(), 1952u);
    ASSERT_EQ(ir.channels[1].size(), 1952u);
    // The two channels together are scaled to a total energy of 0.5.
    EXPECT_NEAR(energy(ir.channels), 0.5, 1e-12);
    const auto filtered = withoutInfrasound({std::vector<double>(left.begin() + 48, left.end()),
                                             std::vector<double>(right.begin() + 48, right.end())},
                                            48000.0);
    // The ratio of output to hand-filtered samples gives the gain. The same ratio at the last left
    // sample and at right sample 10 shows a single gain for the whole response.
    const double gain = ir.channels[0][0] / filtered[0][0];
    EXPECT_NEAR(ir.channels[0][1951] / filtered[0][1951], gain, 1e-12 * gain);
    EXPECT_NEAR(ir.channels[1][10] / filtered[1][10], gain, 1e-12 * gain);
    EXPECT_LE(peak(ir.channels), 0.95);
}

TEST(FinishImpulseResponse, TheTrimPointRoundsAndStaysInsideTheResponse) {
    struct Case {
        double sampleRate;
        double directArrival;
        std::size_t expectedLength;
    };
    // The negative arrival in the third case trims nothing, so all 10 samples stay.
    const Case cases[] = {
        {2.0, 1.25, 7},  // 2.5 samples round away from zero to 3
        {2.0, 1.2, 8},   // 2.4 samples round to 2
        {48000.0, -1.0, 10},
        {48000.0, 5.0, 1},  // direct sound after the last sample: one sample left
    };
    for (const Case& c : cases) {
        ImpulseResponse ir = finishImpulseResponse(rendered({tail(10, 5), tail(10, 6)}, c.directArrival),
                                                   rowWithDevice(none), c.sampleRate, Voicing::Off);
        ASSERT_EQ(ir.channels.size(), 2u);
        EXPECT_EQ(ir.channels[0].size(), c.expectedLength) << c.directArrival;
        EXPECT_EQ(ir.channels[1].size(), c.expectedLength) << c.directArrival;
        EXPECT_EQ(ir.sampleRate, c.sampleRate);
    }
}

TEST(FinishImpulseResponse, NoChannelsOrSilenceComeBackAsTheyAre) {
    ImpulseResponse noChannels =
        finishImpulseResponse(RenderedResponse{}, rowWithDevice(telephone), 44100.0, Voicing::On);
    EXPECT_TRUE(noChannels.channels.empty());
    EXPECT_EQ(noChannels.sampleRate, 44100.0);

    // A silent channel comes back as zeros of the same length, even with telephone voicing on.
    ImpulseResponse silent = finishImpulseResponse(rendered({std::vector<double>(64, 0.0)}, 0.0),
                                                   rowWithDevice(telephone), 48000.0, Voicing::On);
    ASSERT_EQ(silent.channels.size(), 1u);
    EXPECT_EQ(silent.channels[0], std::vector<double>(64, 0.0));
}

TEST(FinishImpulseResponse, LegacyVoicingBakesInTheLegacyTelephone) {
    const auto input = [] { return rendered({tail(3000, 21), tail(3000, 22)}, 0.0005); };
    const ImpulseResponse voiced =
        finishImpulseResponse(input(), rowWithDevice(telephone), 48000.0, Voicing::On);

    const DeviceFilterSet& legacy = legacyVoicingFilters(telephone);
    // The first filter's 300 Hz frequency is checked before the legacy set is applied by hand.
    ASSERT_EQ(legacy.filters[0].frequency, 300.0);
    RenderedResponse byHand = input();
    applyDeviceFilters(byHand, legacy.active(), 48000.0);
    // The legacy set applied by hand, then finished with voicing off, must equal Voicing::On bit
    // for bit. So voicing amounts to that filter pass followed by the usual finishing.
    const ImpulseResponse expected =
        finishImpulseResponse(std::move(byHand), rowWithDevice(none), 48000.0, Voicing::Off);
    EXPECT_EQ(voiced.channels, expected.channels);

    RenderedResponse withMainFilters = input();
    applyDeviceFilters(withMainFilters, deviceRow(telephone).filters.active(), 48000.0);
    // The device's main filter set gives different channels, so voicing does not use
    // deviceRow(telephone).filters.
    EXPECT_NE(voiced.channels,
              finishImpulseResponse(std::move(withMainFilters), rowWithDevice(none), 48000.0, Voicing::Off)
                  .channels);
}

TEST(FinishImpulseResponse, WithoutVoicingTheDeviceIsIgnored) {
    const auto input = [] { return rendered({tail(800, 2), tail(800, 4)}, 0.0); };
    // With voicing off, the megaphone and none devices finish identically; with voicing on they
    // differ.
    EXPECT_EQ(finishImpulseResponse(input(), rowWithDevice(megaphone), 48000.0, Voicing::Off).channels,
              finishImpulseResponse(input(), rowWithDevice(none), 48000.0, Voicing::Off).channels);
    EXPECT_NE(finishImpulseResponse(input(), rowWithDevice(megaphone), 48000.0, Voicing::On).channels,
              finishImpulseResponse(input(), rowWithDevice(none), 48000.0, Voicing::On).channels);
}

TEST(CombineStageRenders, TwoMonoRendersFeedBothEarsOfTheirSource) {
    ImpulseResponse ir =
        combineStageRenders(rendered({tail(600, 1)}, 0.002), rendered({tail(500, 2)}, 0.001), 48000.0);
    EXPECT_EQ(ir.sampleRate, 48000.0);
    // The first source's render fills channels 0 and 1, and the second source's fills channels 2
    // and 3.
    ASSERT_EQ(ir.channels.size(), 4u);
    // The longer render sets the length, the earlier direct sound the trim: 600 - 48 samples.
    for (const auto& channel : ir.channels) {
        EXPECT_EQ(channel.size(), 552u);
    }
    EXPECT_EQ(ir.channels[0], ir.channels[1]);
    EXPECT_EQ(ir.channels[2], ir.channels[3]);
    EXPECT_NE(ir.channels[0], ir.channels[2]);
    // The shorter render is padded with zeros, then high-passed as a whole.
    const std::vector<double> second = tail(500, 2);
    std::vector<double> padded(second.begin() + 48, second.end());
    padded.resize(552, 0.0);
    const std::vector<double> expected = withoutInfrasound({padded}, 48000.0).front();
    // The second render keeps 500 - 48 = 452 samples, so sample 451 is its last real one and 452
    // the first padded zero; 551 is the final sample. The same gain at all three shows that the
    // padding was filtered together with the data.
    const double gain = ir.channels[2][0] / expected[0];
    for (const std::size_t i : {451u, 452u, 551u}) {
        EXPECT_NEAR(ir.channels[2][i], gain * expected[i], 1e-12 * gain) << i;
    }
    // Both sources together carry twice the energy of one finished response.
    EXPECT_NEAR(energy(ir.channels), 1.0, 1e-12);
}

TEST(CombineStageRenders, KeepsTheEarsApartAndLimitsThePeak) {
    // A spike over faint tails: normalising the energy alone would lift it above 0.95.
    const auto faint = [](std::uint32_t seed) {
        std::vector<double> samples = tail(400, seed);
        for (double& s : samples) {
            s *= 0.01;
        }
        return samples;
    };
    std::vector<double> spike(400, 0.0);
    spike[10] = 1.0;
    ImpulseResponse ir =
        combineStageRenders(rendered({spike, faint(8)}, 0.0), rendered({faint(9), faint(10)}, 0.0), 48000.0);
    ASSERT_EQ(ir.channels.size(), 4u);
    // The filtered spike sets the peak, so the whole set is scaled to put it at exactly 0.95.
    EXPECT_DOUBLE_EQ(peak(ir.channels), 0.95);
    const auto filtered = withoutInfrasound({spike, faint(8), faint(9), faint(10)}, 48000.0);
    // This is the gain that maps the filtered spike onto 0.95. The other channels must carry the
    // same gain, which keeps the ears' relative levels.
    const double gain = 0.95 / filtered[0][10];
    EXPECT_DOUBLE_EQ(ir.channels[0][10], 0.95);
    EXPECT_NEAR(ir.channels[1][100], gain * filtered[1][100], 1e-15);
    EXPECT_NEAR(ir.channels[2][100], gain * filtered[2][100], 1e-15);
    EXPECT_NEAR(ir.channels[3][100], gain * filtered[3][100], 1e-15);
    // Held to the peak, the total energy stays below the 1.0 that two sources otherwise reach.
    EXPECT_LT(energy(ir.channels), 1.0);
}

TEST(CombineStageRenders, AnEmptyRenderLeavesItsSourceSilent) {
    ImpulseResponse ir =
        combineStageRenders(RenderedResponse{}, rendered({tail(100, 1), tail(100, 2)}, 0.0), 48000.0);
    ASSERT_EQ(ir.channels.size(), 4u);
    // The empty first source becomes two zero channels of the second render's length, 100 samples.
    EXPECT_EQ(ir.channels[0], std::vector<double>(100, 0.0));
    EXPECT_EQ(ir.channels[1], std::vector<double>(100, 0.0));
    // Energy still totals 1.0, all of it carried by the second source's two channels.
    EXPECT_NEAR(energy(ir.channels), 1.0, 1e-12);

    // With both renders empty, four empty channels come back and the sample rate is kept.
    ImpulseResponse nothing = combineStageRenders(RenderedResponse{}, RenderedResponse{}, 44100.0);
    ASSERT_EQ(nothing.channels.size(), 4u);
    EXPECT_TRUE(nothing.channels[0].empty());
    EXPECT_EQ(nothing.sampleRate, 44100.0);
}

}  // namespace
}  // namespace corvane
