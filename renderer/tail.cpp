/*
 * Turns the early part of a render into starting levels for a synthetic late tail, and writes each
 * band of each channel as its early part plus that tail. levelWindow picks the measuring stretch,
 * and bandLevels and tailLevels give levels per channel and band. writeBand writes one band:
 * writeTail writes the tail, writeBand zeroes the samples before it, then adds the early part.
 */
#include "renderer/tail.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>

#include "platform/vector_clones.h"
#include "renderer/random.h"

namespace corvane {

namespace {

/// ln 0.001: a decay falls 60 dB over its decay time.
constexpr double kLnThousandth = -6.907755;
// Fewest samples a level window is widened to.
constexpr std::int64_t kShortestWindow = 8;

}  // namespace

// The window runs from 0.6 mixing times before the tail start up to the tail start, held to
// 0..sampleCount: at 48 kHz, tailStart 0.1 s and mixingTime 0.05 s give 3360..4800. A span under 8
// samples becomes the 8 samples ending at end, or 0..8 when end is below 8.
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

// Divides by the full window length, so samples a band does not store count as silence; an empty
// window gives 0.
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

double tailEnvelope(const TailDecay& decay, int band, double seconds) {
    const double decayTime = decay.decayTimes[static_cast<std::size_t>(band)];
    const double w2 = decay.secondSlopeWeight;
    const double e = std::max(0.0, seconds - decay.tailStart) * kLnThousandth;
    return w2 > 0.0 ? std::exp(e / (decayTime * decay.secondSlopeRatio)) * w2 +
                          std::exp(e / decayTime) * (1.0 - w2)
                    : std::exp(e / decayTime);
}

std::vector<BandValues> tailLevels(const BandBuffers& buffers, const LevelWindow& window,
                                   const TailDecay& decay, double earlyEnd) {
    std::vector<BandValues> levels = bandLevels(buffers, window);
    const bool silent = std::ranges::all_of(levels, [](const BandValues& bands) {
        return std::ranges::all_of(bands, [](double level) { return level <= 0.0; });
    });
    const auto end = static_cast<std::size_t>(
        std::clamp(std::floor(decay.sampleRate * earlyEnd), 0.0, static_cast<double>(buffers.sampleCount())));
    // The window levels stand unless every band of every channel is silent and earlyEnd, in
    // samples, lies past the window.
    if (!silent || end <= window.end) {
        return levels;
    }
    // A tail of level L and decay time T holds L^2 x rate x T / (-2 ln 0.001).
    const std::vector<BandValues> reflections = bandLevels(buffers, {window.start, end});
    const auto length = static_cast<double>(end - window.start);
    for (std::size_t c = 0; c < levels.size(); ++c) {
        for (std::size_t k = 0; k < levels[c].size(); ++k) {
            // This is the sum of squares from the window start to earlyEnd. Solved for L, a sum of
            // 1 at 48 kHz with a 1 s decay gives sqrt(13.8155 / 48000) ≈ 0.017.
            const double energy = reflections[c][k] * reflections[c][k] * length;
            const double decayTime = decay.decayTimes[k];
            levels[c][k] = decayTime > 0.0
                               ? std::sqrt(energy * -2.0 * kLnThousandth / (decay.sampleRate * decayTime))
                               : 0.0;
        }
    }
    return levels;
}

// Each gain is twice its side's share of the clamped balance, capped at 1: 0.25 gives early 1 and
// late 0.5.
EarlyLateBalance earlyLateBalance(double earlylate) {
    const double b = std::clamp(earlylate, 0.0, 1.0);
    return {std::min(1.0, 2.0 * (1.0 - b)), std::min(1.0, 2.0 * b)};
}

namespace {

constexpr std::size_t kBlock = 256;

/// exp(slope x n) for n = 0 .. kBlock - 1: the factor by which a decay falls n samples on.
std::array<double, kBlock> decaySteps(double slope) {
    std::array<double, kBlock> steps;
    for (std::size_t n = 0; n < kBlock; ++n) {
        steps[n] = std::exp(slope * static_cast<double>(n));
    }
    return steps;
}

/// Writes the tail into out from the first sample of its fade on and returns
/// that sample; the tail is the hot loop of a render, made for wide vectors
/// where the processor has them.
CORVANE_VECTOR_CLONES std::size_t writeTail(std::span<double> out, const TailDecay& decay,
                                            const BandTail& tail) {
    const int band = tail.band;
    const int channel = tail.channel;
    const double level = tail.level;
    const double coherence = tail.coherence;
    const std::uint32_t seed = tail.seed;
    const std::size_t n = out.size();
    const double decayTime = decay.decayTimes[static_cast<std::size_t>(band)];
    // Only channels other than 0 flip the shared noise, so a negative coherence anti-correlates
    // them with channel 0.
    const double sign = channel != 0 && coherence < 0.0 ? -1.0 : 1.0;
    const double sharedAmount = std::sqrt(std::abs(coherence)) * sign;
    // The squares of the two amounts add to 1: coherence 0.36 gives 0.6 shared and 0.8 own.
    const double ownAmount = std::sqrt(std::max(0.0, 1.0 - std::abs(coherence)));
    const std::uint32_t sharedStream = sharedNoiseStream(band);
    const std::uint32_t ownStream = ownNoiseStream(channel, band);
    const double rate = decay.sampleRate;
    const double tailStart = decay.tailStart;
    // The width floor keeps a zero mixing time from dividing by zero.
    const double fadeStart = tailStart - 0.4 * decay.mixingTime;
    const double fadeWidth = std::max(1e-6, tailStart - fadeStart);
    const double w2 = decay.secondSlopeWeight;
    const double slowDecayTime = decayTime * decay.secondSlopeRatio;
    const auto time = [rate](std::size_t i) { return static_cast<double>(i) / rate; };
    const auto fadePosition = [&](std::size_t i) { return (time(i) - fadeStart) / fadeWidth; };
    const auto envelopeAt = [&](double t) { return tailEnvelope(decay, band, t); };

    // The fade position and the time only grow with the sample index:
    // nothing is added until the fade rises above 0, the fade is exactly 1
    // once its position reaches 1, and past the tail start the envelope is
    // exponential in the index.
    std::size_t fadeBegin = 0;
    // Linear scans find the first sample whose fade is above 0, the first whose fade reaches 1,
    // and the first strictly past the tail start; a scan that finds none stops at n.
    while (fadeBegin < n && !(fadePosition(fadeBegin) > 0.0)) {
        ++fadeBegin;
    }
    std::size_t fadeEnd = fadeBegin;
    while (fadeEnd < n && fadePosition(fadeEnd) < 1.0) {
        ++fadeEnd;
    }
    std::size_t decayBegin = fadeBegin;
    while (decayBegin < n && !(time(decayBegin) > tailStart)) {
        ++decayBegin;
    }
    const std::array<double, kBlock> mainSteps = decaySteps(kLnThousandth / (decayTime * rate));
    const std::array<double, kBlock> slowSteps = decaySteps(kLnThousandth / (slowDecayTime * rate));

    std::array<double, kBlock> envelope;
    std::array<double, kBlock> fade;
    std::size_t count = 0;
    for (std::size_t start = fadeBegin; start < n; start += count) {
        count = std::min(kBlock, n - start);
        // Blocks are cut at decayBegin, so each lies wholly before it, where tailEnvelope yields
        // 1, or wholly after it.
        if (start < decayBegin) {
            count = std::min(count, decayBegin - start);
            for (std::size_t j = 0; j < count; ++j) {
                envelope[j] = envelopeAt(time(start + j));
            }
        } else {
            // Each block starts from the exact envelope and steps on.
            const double e = (time(start) - tailStart) * kLnThousandth;
            const double mainStart = std::exp(e / decayTime);
            if (w2 > 0.0) {
                const double slowStart = std::exp(e / slowDecayTime);
                for (std::size_t j = 0; j < count; ++j) {
                    envelope[j] = slowStart * slowSteps[j] * w2 + mainStart * mainSteps[j] * (1.0 - w2);
                }
            } else {
                for (std::size_t j = 0; j < count; ++j) {
                    envelope[j] = mainStart * mainSteps[j];
                }
            }
        }
        // Indexed by absolute sample, the noise does not depend on how blocks split the range; the
        // shared stream is the same in every channel.
        const auto noise = [&](std::size_t j) {
            const auto i = static_cast<std::uint32_t>(start + j);
            return sharedAmount * noiseSample(seed, sharedStream, i) +
                   ownAmount * noiseSample(seed, ownStream, i);
        };
        double* block = out.data() + start;
        // Only blocks starting before fadeEnd are faded; the position is capped at 1, so their
        // later samples get factor 1.
        if (start < fadeEnd) {
            for (std::size_t j = 0; j < count; ++j) {
                fade[j] = 0.5 - 0.5 * std::cos(std::numbers::pi * std::min(fadePosition(start + j), 1.0));
            }
            for (std::size_t j = 0; j < count; ++j) {
                block[j] = envelope[j] * noise(j) * fade[j] * level;
            }
        } else {
            for (std::size_t j = 0; j < count; ++j) {
                block[j] = envelope[j] * noise(j) * level;
            }
        }
    }
    return fadeBegin;
}

}  // namespace

void writeBand(std::span<double> out, const BandBuffers& early, double earlyGain, const TailDecay& decay,
               const BandTail& tail) {
    const std::size_t n = early.sampleCount();
    const double decayTime = decay.decayTimes[static_cast<std::size_t>(tail.band)];
    // Without a tail, tailBegin is n and everything is zeroed. The tail comes first, then the
    // zeros before it, then the early part added on top; the addition reads out, so this order
    // must hold.
    const std::size_t tailBegin =
        decayTime >= kShortestTailDecay && tail.level > 0.0 ? writeTail(out.first(n), decay, tail) : n;
    std::fill_n(out.begin(), tailBegin, 0.0);

    const std::span<const double> part = early.band(tail.channel, tail.band);
    const std::size_t stored = std::min(part.size(), n);
    // Gains of 1 or more add the early part unscaled.
    if (earlyGain < 1.0) {
        for (std::size_t i = 0; i < stored; ++i) {
            out[i] = part[i] * earlyGain + out[i];
        }
    } else {
        for (std::size_t i = 0; i < stored; ++i) {
            out[i] = part[i] + out[i];
        }
    }
}

}  // namespace corvane
