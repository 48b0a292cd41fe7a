#include "renderer/octave_filter_bank.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace corvane {

namespace {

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
    const std::size_t low = toBin(frequency / std::numbers::sqrt2 * (1.0 - 1e-6));
    const std::size_t high = std::min(last, toBin(frequency * std::numbers::sqrt2 * (1.0 + 1e-6)) + 1);
    const double log2Frequency = std::log2(frequency);

    std::vector<double> values;
    values.reserve(high - low + 1);
    for (std::size_t i = low; i <= high; ++i) {
        values.push_back(rampValue(binFrequency(i, binCount, sampleRate), log2Frequency));
    }
    const auto rising = std::find_if(values.begin(), values.end(), [](double v) { return v != 0.0; });
    const auto risen = std::find_if(values.rbegin(), std::make_reverse_iterator(rising), [](double v) {
                           return v != 1.0;
                       }).base();

    CrossoverRamp ramp;
    ramp.firstBin = low + static_cast<std::size_t>(rising - values.begin());
    ramp.values.assign(rising, risen);
    return ramp;
}

std::array<BandBins, kBandCount> octaveFilterBank(std::size_t binCount, double sampleRate) {
    std::array<CrossoverRamp, kBandCount - 1> crossovers;
    for (std::size_t j = 0; j < crossovers.size(); ++j) {
        crossovers[j] = crossoverRamp(std::sqrt(kBandCentres[j] * kBandCentres[j + 1]), binCount, sampleRate);
    }
    // Band k is the crossover below it less the one above it. Below the
    // band both are 0, above it both are 1, and in between, where the lower
    // one has risen to 1 and the upper one not yet left 0, the weight is
    // exactly 1. The lowest band has no crossover under it (1), the highest
    // none above it (0).
    std::array<BandBins, kBandCount> bank;
    for (std::size_t k = 0; k < kBandCount; ++k) {
        const CrossoverRamp* below = k > 0 ? &crossovers[k - 1] : nullptr;
        const CrossoverRamp* above = k + 1 < kBandCount ? &crossovers[k] : nullptr;
        const std::size_t first = below == nullptr   ? 0
                                  : above == nullptr ? below->firstBin
                                                     : std::min(below->firstBin, above->firstBin);
        const std::size_t end = above == nullptr   ? binCount
                                : below == nullptr ? above->endBin()
                                                   : std::max(below->endBin(), above->endBin());
        const std::size_t flatBegin = std::max(first, below != nullptr ? below->endBin() : 0);
        const std::size_t flatEnd = std::min(end, above != nullptr ? above->firstBin : binCount);
        const auto weight = [&](std::size_t i) {
            return (below != nullptr ? below->at(i) : 1.0) - (above != nullptr ? above->at(i) : 0.0);
        };
        BandBins& band = bank[k];
        band.firstBin = first;
        const std::size_t risingEnd = flatBegin < flatEnd ? flatBegin : end;
        for (std::size_t i = first; i < risingEnd; ++i) {
            band.rising.push_back(weight(i));
        }
        if (flatBegin < flatEnd) {
            band.flatCount = flatEnd - flatBegin;
            for (std::size_t i = flatEnd; i < end; ++i) {
                band.falling.push_back(weight(i));
            }
        }
    }
    return bank;
}

std::array<std::vector<double>, kBandCount> octaveBandWeights(std::size_t binCount, double sampleRate) {
    const std::array<BandBins, kBandCount> bank = octaveFilterBank(binCount, sampleRate);
    std::array<std::vector<double>, kBandCount> weights;
    for (std::size_t k = 0; k < kBandCount; ++k) {
        const BandBins& band = bank[k];
        std::vector<double>& w = weights[k];
        w.assign(band.firstBin, 0.0);
        w.insert(w.end(), band.rising.begin(), band.rising.end());
        w.insert(w.end(), band.flatCount, 1.0);
        w.insert(w.end(), band.falling.begin(), band.falling.end());
        w.resize(binCount, 0.0);
    }
    return weights;
}

}  // namespace corvane
