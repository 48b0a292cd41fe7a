#include "renderer/end_fade.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "renderer/render_setup.h"

namespace corvane {

namespace {

/// Decibels below its start at which a band's tail counts as decayed: where
/// an automatic length leaves the slowest.
constexpr double kDecayedEnd = -60.0 * kDecayTimesPerResponse;
/// Decibels below its start at which the fade leaves the loudest band.
constexpr double kFadedEnd = -100.0;
constexpr double kShortestFade = 1.0;
/// Decibels a second by which the fade at most steepens the decay at its
/// end: the fade's length is its depth over half of this.
constexpr double kSteepestFadeSlope = 60.0;

}  // namespace

EndFade endFade(const TailDecay& decay, double seconds) {
    double loudest = 0.0;
    for (int band = 0; band < kBandCount; ++band) {
        if (decay.decayTimes[static_cast<std::size_t>(band)] >= kShortestTailDecay) {
            loudest = std::max(loudest, tailEnvelope(decay, band, seconds));
        }
    }
    const double endLevel = loudest > 0.0 ? 20.0 * std::log10(loudest) : kFadedEnd;
    if (!(endLevel > kDecayedEnd)) {
        return {};
    }
    const double depth = endLevel - kFadedEnd;
    const double room = std::max(0.0, seconds - decay.tailStart);
    return {.length = std::min(std::max(kShortestFade, 2.0 * depth / kSteepestFadeSlope), room),
            .depth = depth};
}

void applyEndFade(std::vector<std::vector<double>>& channels, const EndFade& fade, double sampleRate) {
    if (!(fade.length > 0.0)) {
        return;
    }
    // Decibels to the natural logarithm of the gain.
    const double rate = fade.depth * std::numbers::ln10 / 20.0;
    for (auto& channel : channels) {
        const auto count =
            std::min(channel.size(), static_cast<std::size_t>(std::lround(fade.length * sampleRate)));
        const std::size_t begin = channel.size() - count;
        for (std::size_t j = 0; j < count; ++j) {
            const double into = static_cast<double>(j + 1) / static_cast<double>(count);
            channel[begin + j] *= std::exp(-rate * into * into);
        }
    }
}

}  // namespace corvane
