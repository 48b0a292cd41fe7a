/*
 * Splits the bins of a real transform into octave bands whose weights sum to 1. crossoverRamp
 * samples one raised-cosine step per band edge and keeps only its sloping bins. OctaveFilterBank
 * forms band k as the step below minus the step above, either bin by bin or, in addWeighted,
 * stretch by stretch. octaveBandWeights expands those weights into full tables.
 */
#include "renderer/octave_filter_bank.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "platform/vector_clones.h"

namespace corvane {

namespace {

// position is 0 half an octave below the frequency and 1 half an octave above it: for 1000 Hz, 707
// Hz gives 0, 1000 Hz gives 0.5 and 1414 Hz gives 1. The 1e-6 Hz floor keeps log2 finite at bin 0.
// The exact 0 and 1 matter because crossoverRamp trims by comparing with them.
double rampValue(double binHz, double log2Frequency) {
    const double position = std::clamp(std::log2(std::max(binHz, 1e-6)) - log2Frequency + 0.5, 0.0, 1.0);
    // At the ends the cosine is exactly 1 and -1.
    if (position == 0.0 || position == 1.0) {
        return position;
    }
    return 0.5 - 0.5 * std::cos(std::numbers::pi * position);
}

}  // namespace

CrossoverRamp crossoverRamp(double frequency, std::size_t binCount, double sampleRate) {
    // The ramp spans half an octave either side of the frequency; bins a
    // little further away are certainly 0 or 1 and are not evaluated.
    const double binWidth = sampleRate / 2.0 / static_cast<double>(binCount - 1);
    const std::size_t last = binCount - 1;
    const auto toBin = [&](double hz) {
        return static_cast<std::size_t>(std::clamp(hz / binWidth, 0.0, static_cast<double>(last)));
    };
    // The margins and the +1 put the range's first and last bins just outside the edges, at
    // exactly 0 and 1 unless clamped. At 48 kHz with 4097 bins (5.859 Hz apart), 1000 Hz gives low
    // 120, high 242, then firstBin 121 and 121 values.
    const std::size_t low = toBin(frequency / std::numbers::sqrt2 * (1.0 - 1e-6));
    const std::size_t high = std::min(last, toBin(frequency * std::numbers::sqrt2 * (1.0 + 1e-6)) + 1);
    const double log2Frequency = std::log2(frequency);

    std::vector<double> values;
    values.reserve(high - low + 1);
    for (std::size_t i = low; i <= high; ++i) {
        values.push_back(rampValue(binFrequency(i, binCount, sampleRate), log2Frequency));
    }
    // Drops leading zeros and trailing ones. If every value is 0, the ramp is empty and starts at
    // high + 1.
    const auto rising = std::find_if(values.begin(), values.end(), [](double v) { return v != 0.0; });
    const auto risen = std::find_if(values.rbegin(), std::make_reverse_iterator(rising), [](double v) {
                           return v != 1.0;
                       }).base();

    CrossoverRamp ramp;
    ramp.firstBin = low + static_cast<std::size_t>(rising - values.begin());
    ramp.values.assign(rising, risen);
    return ramp;
}

namespace {

/// One side of a band over a stretch of bins: a constant, or a crossover's
/// ramp from a given bin on.
struct Side {
    // When set, this points at the value of the stretch's first bin, so ramp[i] belongs to bin
    // start + i.
    const double* ramp = nullptr;
    double constant = 0.0;
};

/// The side a crossover (or, without one, the constant) presents from bin on.
Side sideFrom(const CrossoverRamp* crossover, double without, std::size_t bin) {
    // Without a crossover the side is the fixed edge value: 1 below the lowest band, 0 above the
    // highest.
    if (crossover == nullptr) {
        return {nullptr, without};
    }
    if (bin < crossover->firstBin) {
        return {nullptr, 0.0};
    }
    if (bin < crossover->endBin()) {
        return {crossover->values.data() + (bin - crossover->firstBin), 0.0};
    }
    return {nullptr, 1.0};
}

/// Adds x weighted by (below - above) into sum, stretch by stretch between the
/// points where either crossover changes from 0 to its ramp or from its ramp
/// to 1. Stretches of weight 0 add nothing; those of weight 1 add x as it is.
CORVANE_VECTOR_CLONES void addBandWeighted(std::complex<double>* sum, const std::complex<double>* x,
                                           std::size_t binCount, const CrossoverRamp* below,
                                           const CrossoverRamp* above) {
    // Break points are 0 plus each present crossover's firstBin and endBin, clamped. Unused slots
    // stay at binCount and give empty stretches. No side changes kind inside a stretch, so
    // sideFrom at its start holds throughout.
    std::array<std::size_t, 6> points = {0, binCount, binCount, binCount, binCount, binCount};
    std::size_t used = 1;
    for (const CrossoverRamp* crossover : {below, above}) {
        if (crossover != nullptr) {
            points[used++] = std::min(crossover->firstBin, binCount);
            points[used++] = std::min(crossover->endBin(), binCount);
        }
    }
    std::sort(points.begin(), points.end());
    for (std::size_t p = 0; p + 1 < points.size(); ++p) {
        const std::size_t start = points[p];
        const std::size_t count = points[p + 1] - start;
        if (count == 0) {
            continue;
        }
        const Side lower = sideFrom(below, 1.0, start);
        const Side upper = sideFrom(above, 0.0, start);
        std::complex<double>* out = sum + start;
        const std::complex<double>* in = x + start;
        // Each case reads at most two arrays. A constant weight of 1 skips the multiply, and 0
        // skips the stretch.
        if (lower.ramp != nullptr && upper.ramp != nullptr) {
            for (std::size_t i = 0; i < count; ++i) {
                out[i] += (lower.ramp[i] - upper.ramp[i]) * in[i];
            }
        } else if (lower.ramp != nullptr) {
            for (std::size_t i = 0; i < count; ++i) {
                out[i] += (lower.ramp[i] - upper.constant) * in[i];
            }
        } else if (upper.ramp != nullptr) {
            for (std::size_t i = 0; i < count; ++i) {
                out[i] += (lower.constant - upper.ramp[i]) * in[i];
            }
        } else if (const double weight = lower.constant - upper.constant; weight == 1.0) {
            for (std::size_t i = 0; i < count; ++i) {
                out[i] += in[i];
            }
        } else if (weight != 0.0) {
            for (std::size_t i = 0; i < count; ++i) {
                out[i] += weight * in[i];
            }
        }
    }
}

}  // namespace

OctaveFilterBank::OctaveFilterBank(std::size_t binCount, double sampleRate) : binCount_(binCount) {
    for (std::size_t j = 0; j < crossovers_.size(); ++j) {
        // Between centres of 500 and 1000 Hz, this crossover sits at about 707 Hz.
        crossovers_[j] =
            crossoverRamp(std::sqrt(kBandCentres[j] * kBandCentres[j + 1]), binCount, sampleRate);
    }
}

double OctaveFilterBank::weight(int band, std::size_t bin) const {
    const auto k = static_cast<std::size_t>(band);
    // Neighbouring bands share a crossover, so the sum over all bands telescopes to 1.
    const double lower = k > 0 ? crossovers_[k - 1].at(bin) : 1.0;
    const double upper = k + 1 < kBandCount ? crossovers_[k].at(bin) : 0.0;
    return lower - upper;
}

void OctaveFilterBank::addWeighted(int band, std::span<std::complex<double>> sum,
                                   std::span<const std::complex<double>> x) const {
    const auto k = static_cast<std::size_t>(band);
    addBandWeighted(sum.data(), x.data(), binCount_, k > 0 ? &crossovers_[k - 1] : nullptr,
                    k + 1 < kBandCount ? &crossovers_[k] : nullptr);
}

std::array<std::vector<double>, kBandCount> octaveBandWeights(std::size_t binCount, double sampleRate) {
    const OctaveFilterBank bank(binCount, sampleRate);
    std::array<std::vector<double>, kBandCount> weights;
    for (int k = 0; k < kBandCount; ++k) {
        std::vector<double>& band = weights[static_cast<std::size_t>(k)];
        band.resize(binCount);
        for (std::size_t i = 0; i < binCount; ++i) {
            band[i] = bank.weight(k, i);
        }
    }
    return weights;
}

}  // namespace corvane
