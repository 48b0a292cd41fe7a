#include "pipeline/infrasound_filter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <limits>
#include <numbers>
#include <string>
#include <utility>
#include <vector>

#include "catalogue/spaces.h"
#include "pipeline/finishing.h"
#include "pipeline/room_render.h"
#include "tests/support/spectrum.h"

namespace corvane {
namespace {

using testing::powerOfTwoAtLeast;
using testing::spectrumOf;

double decibels(double powerRatio) {
    return 10.0 * std::log10(powerRatio);
}

/// The power gain of a response at each bin of its transform, summed over its channels.
class PowerGain {
public:
    PowerGain(const std::vector<std::vector<double>>& channels, double sampleRate) {
        const std::size_t length = channels.empty() ? 0 : channels.front().size();
        // Bins no wider than an eighth of a hertz, so that every hertz from 1 to 10 has several.
        const std::size_t size =
            powerOfTwoAtLeast(std::max(2 * length, static_cast<std::size_t>(8.0 * sampleRate)));
        binWidth_ = sampleRate / static_cast<double>(size);
        power_.assign(size / 2 + 1, 0.0);
        for (const auto& channel : channels) {
            const auto bins = spectrumOf(channel, size);
            for (std::size_t i = 0; i < bins.size(); ++i) {
                power_[i] += std::norm(bins[i]);
            }
        }
    }

    double atZero() const { return power_.front(); }

    /// The sum over the bins from low to high hertz.
    double sum(double low, double high) const { return sumAndCount(low, high).first; }

    /// The mean over the bins from low to high hertz.
    double mean(double low, double high) const {
        const auto [sum, count] = sumAndCount(low, high);
        return sum / count;
    }

private:
    std::pair<double, double> sumAndCount(double low, double high) const {
        const auto first = static_cast<std::size_t>(std::ceil(low / binWidth_));
        const auto last = std::min(power_.size() - 1, static_cast<std::size_t>(std::floor(high / binWidth_)));
        double sum = 0.0;
        for (std::size_t i = first; i <= last; ++i) {
            sum += power_[i];
        }
        return {sum, static_cast<double>(last + 1 - first)};
    }

    std::vector<double> power_;
    double binWidth_ = 1.0;
};

constexpr double kAudibleLow = 100.0;
constexpr double kAudibleHigh = 5000.0;
/// The 63 Hz octave band's edges.
constexpr double kOctaveLow = 62.5 / std::numbers::sqrt2;
constexpr double kOctaveHigh = 62.5 * std::numbers::sqrt2;

/// A signal of 2 s at 48 kHz: an offset and sines of the given frequencies.
std::vector<double> offsetAndSines(double offset, std::initializer_list<double> frequencies) {
    std::vector<double> samples(96000, offset);
    for (const double frequency : frequencies) {
        for (std::size_t i = 0; i < samples.size(); ++i) {
            samples[i] += std::sin(2.0 * std::numbers::pi * frequency * static_cast<double>(i) / 48000.0);
        }
    }
    return samples;
}

/// The power of a signal at a frequency over its last second, by correlation.
double powerAt(const std::vector<double>& samples, double frequency) {
    double c = 0.0;
    double s = 0.0;
    for (std::size_t i = samples.size() - 48000; i < samples.size(); ++i) {
        const double phase = 2.0 * std::numbers::pi * frequency * static_cast<double>(i) / 48000.0;
        c += samples[i] * std::cos(phase);
        s += samples[i] * std::sin(phase);
    }
    return (c * c + s * s) / (24000.0 * 24000.0);
}

TEST(RemoveInfrasound, TakesAnOffsetAwayLeavesTheLowestOctaveAndEachChannelStartsFromRest) {
    std::vector<std::vector<double>> channels{offsetAndSines(0.2, {63.0, 10.0}),
                                              offsetAndSines(0.2, {63.0, 10.0})};
    removeInfrasound(channels, 48000.0);

    ASSERT_EQ(channels.size(), 2u);
    EXPECT_EQ(channels[0], channels[1]);
    const std::vector<double>& out = channels[0];
    double lastSecond = 0.0;
    for (std::size_t i = out.size() - 48000; i < out.size(); ++i) {
        lastSecond += out[i];
    }
    EXPECT_LT(std::abs(lastSecond / 48000.0), 1e-6);
    EXPECT_NEAR(decibels(powerAt(out, 63.0)), 0.0, 0.001);
    EXPECT_LT(decibels(powerAt(out, 10.0)), -35.0);
}

// Every space's finished response against its render before the high-pass:
// no more gain at 0 Hz and from 1 to 10 Hz than far below the audible
// range's, and the lowest octave band as it was.
class InfrasoundOfEverySpace : public ::testing::TestWithParam<int> {};

TEST_P(InfrasoundOfEverySpace, IsFarBelowTheAudibleGainAndThe63HzBandKeepsItsLevel) {
    const RoomRender room{.row = spaceRow(GetParam()), .placement = {.distance = 11.0 / 32.0}};
    const double rate = room.placement.sampleRate;
    RenderedResponse rendered = renderRoomUnfinished(room);
    // Before: as finishing trims it, to its direct sound.
    std::vector<std::vector<double>> trimmed = rendered.channels;
    const auto start = static_cast<std::ptrdiff_t>(std::lround(rate * rendered.directArrival));
    for (auto& channel : trimmed) {
        channel.erase(channel.begin(), channel.begin() + start);
    }
    const PowerGain before(trimmed, rate);
    const ImpulseResponse finished = finishImpulseResponse(std::move(rendered), room.row, rate, Voicing::Off);
    const PowerGain after(finished.channels, rate);

    const double audible = after.mean(kAudibleLow, kAudibleHigh);
    const double atZero = decibels(after.atZero() / audible);
    double loudestHertz = -std::numeric_limits<double>::infinity();
    for (int hertz = 1; hertz < 10; ++hertz) {
        loudestHertz = std::max(loudestHertz, decibels(after.mean(hertz, hertz + 1.0) / audible));
    }
    const double octaveChange =
        decibels(after.sum(kOctaveLow, kOctaveHigh) / audible) -
        decibels(before.sum(kOctaveLow, kOctaveHigh) / before.mean(kAudibleLow, kAudibleHigh));
    RecordProperty("zero_hz_db", std::to_string(atZero));
    RecordProperty("one_to_ten_hz_db", std::to_string(decibels(after.mean(1.0, 10.0) / audible)));
    RecordProperty("loudest_hertz_db", std::to_string(loudestHertz));
    RecordProperty("octave_63_change_db", std::to_string(octaveChange));

    EXPECT_LT(atZero, -40.0);
    EXPECT_LT(loudestHertz, -20.0);
    EXPECT_LT(std::abs(octaveChange), 0.5);
}

INSTANTIATE_TEST_SUITE_P(Catalogue, InfrasoundOfEverySpace, ::testing::Range(0, kSpaceCount));

}  // namespace
}  // namespace corvane
