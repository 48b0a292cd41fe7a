#include "renderer/tail.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "renderer/random.h"

namespace corvane {

namespace {

constexpr double kLn1000 = -6.907755;
constexpr std::int64_t kShortestWindow = 8;

}  // namespace

LevelWindow levelWindow(std::size_t sampleCount, double sampleRate, double tailStart, double mixingTime) {
    const auto count = static_cast<std::int64_t>(sampleCount);
    std::int64_t end = std::min(count, static_cast<std::int64_t>(sampleRate * tailStart));
    std::int64_t start =
        std::max(std::int64_t{0}, static_cast<std::int64_t>(sampleRate * (tailStart - 0.6 * mixingTime)));
    if (end - start < kShortestWindow) {
        start = std::max(std::int64_t{0}, end - kShortestWindow);
        end = std::min(count, std::max(end, kShortestWindow));
    }
    return {static_cast<std::size_t>(std::max(std::int64_t{0}, start)),
            static_cast<std::size_t>(std::max(std::int64_t{0}, end))};
}

std::vector<BandValues> bandLevels(const BandBuffers& buffers, const LevelWindow& window) {
    std::vector<BandValues> levels(static_cast<std::size_t>(buffers.channelCount()));
    for (int c = 0; c < buffers.channelCount(); ++c) {
        for (int k = 0; k < kBandCount; ++k) {
            double& level = levels[static_cast<std::size_t>(c)][static_cast<std::size_t>(k)];
            level = 0.0;
            if (window.start >= window.end) {
                continue;
            }
            // Samples beyond the stored stretch are 0 and add nothing.
            const std::span<const double> samples = buffers.band(c, k);
            const std::size_t stored = std::min(window.end, samples.size());
            double sum = 0.0;
            for (std::size_t i = window.start; i < stored; ++i) {
                sum += samples[i] * samples[i];
            }
            level = std::sqrt(std::max(0.0, sum / static_cast<double>(window.end - window.start)));
        }
    }
    return levels;
}

EarlyLateBalance earlyLateBalance(double earlylate) {
    const double b = std::clamp(earlylate, 0.0, 1.0);
    return {std::min(1.0, 2.0 * (1.0 - b)), std::min(1.0, 2.0 * b)};
}

void addTail(std::span<double> buffer, const TailDecay& decay, int band, int channel, double level,
             double coherence, std::span<const double> sharedNoise, std::uint32_t seed) {
    const double decayTime = decay.decayTimes[static_cast<std::size_t>(band)];
    if (decayTime < kShortestTailDecay || !(level > 0.0)) {
        return;
    }
    const double sign = channel != 0 && coherence < 0.0 ? -1.0 : 1.0;
    const double sharedAmount = std::sqrt(std::abs(coherence));
    const double ownAmount = std::sqrt(std::max(0.0, 1.0 - std::abs(coherence)));
    const double fadeStart = decay.tailStart - 0.4 * decay.mixingTime;
    const double fadeWidth = std::max(1e-6, decay.tailStart - fadeStart);
    const std::uint32_t ownStream = ownNoiseStream(channel, band);
    const double w2 = decay.secondSlopeWeight;
    const double slowDecayTime = decayTime * decay.secondSlopeRatio;

    for (std::size_t i = 0; i < buffer.size(); ++i) {
        const double t = static_cast<double>(i) / decay.sampleRate;
        const double fade =
            0.5 - 0.5 * std::cos(std::numbers::pi * std::clamp((t - fadeStart) / fadeWidth, 0.0, 1.0));
        if (fade <= 0.0) {
            continue;
        }
        const double e = std::max(0.0, t - decay.tailStart) * kLn1000;
        const double envelope = w2 > 0.0
                                    ? std::exp(e / slowDecayTime) * w2 + std::exp(e / decayTime) * (1.0 - w2)
                                    : std::exp(e / decayTime);
        const double own = noiseSample(seed, ownStream, static_cast<std::uint32_t>(i));
        buffer[i] += envelope * (sharedAmount * sign * sharedNoise[i] + ownAmount * own) * fade * level;
    }
}

}  // namespace corvane
