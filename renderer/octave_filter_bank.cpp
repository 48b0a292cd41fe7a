#include "renderer/octave_filter_bank.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace corvane {

namespace {

double rampValue(double binHz, double log2Frequency) {
    const double position = std::clamp(std::log2(std::max(binHz, 1e-6)) - log2Frequency + 0.5, 0.0, 1.0);
    return 0.5 - 0.5 * std::cos(std::numbers::pi * position);
}

}  // namespace

CrossoverRamp crossoverRamp(double frequency, std::size_t binCount, double sampleRate) {
    // The ramp spans half an octave either side of the frequency; bins more
    // than an octave away are certainly 0 or 1 and are not evaluated.
    const double binWidth = sampleRate / 2.0 / static_cast<double>(binCount - 1);
    const std::size_t last = binCount - 1;
    const auto toBin = [&](double hz) {
        return static_cast<std::size_t>(std::clamp(hz / binWidth, 0.0, static_cast<double>(last)));
    };
    const std::size_t low = toBin(frequency / 2.0);
    const std::size_t high = std::min(last, toBin(frequency * 2.0) + 1);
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
    // Below the band the crossover under it is 0 (the one above too); above
    // the band both are 1. The lowest band has no crossover under it (1) and
    // the highest none above it (0).
    std::array<BandBins, kBandCount> bank;
    for (std::size_t k = 0; k < kBandCount; ++k) {
        const CrossoverRamp* below = k > 0 ? &crossovers[k - 1] : nullptr;
        const CrossoverRamp* above = k + 1 < kBandCount ? &crossovers[k] : nullptr;
        std::size_t first = 0;
        std::size_t end = binCount;
        if (below != nullptr) {
            first = above != nullptr ? std::min(below->firstBin, above->firstBin) : below->firstBin;
        }
        if (above != nullptr) {
            end = below != nullptr ? std::max(below->endBin(), above->endBin()) : above->endBin();
        }
        BandBins& band = bank[k];
        band.firstBin = first;
        band.weights.reserve(end - first);
        for (std::size_t i = first; i < end; ++i) {
            const double lower = below != nullptr ? below->at(i) : 1.0;
            const double upper = above != nullptr ? above->at(i) : 0.0;
            band.weights.push_back(lower - upper);
        }
    }
    return bank;
}

std::array<std::vector<double>, kBandCount> octaveBandWeights(std::size_t binCount, double sampleRate) {
    const std::array<BandBins, kBandCount> bank = octaveFilterBank(binCount, sampleRate);
    std::array<std::vector<double>, kBandCount> weights;
    for (std::size_t k = 0; k < kBandCount; ++k) {
        weights[k].assign(binCount, 0.0);
        std::copy(bank[k].weights.begin(), bank[k].weights.end(),
                  weights[k].begin() + static_cast<std::ptrdiff_t>(bank[k].firstBin));
    }
    return weights;
}

}  // namespace corvane
