#pragma once

#include <array>
#include <cstddef>
#include <vector>

#include "catalogue/bands.h"

namespace corvane {

/// Frequency in hertz of bin i of a real transform with binCount bins.
inline double binFrequency(std::size_t bin, std::size_t binCount, double sampleRate) {
    return sampleRate / 2.0 * static_cast<double>(bin) / static_cast<double>(binCount - 1);
}

/// A raised-cosine crossover rising from 0 to 1 over the octave centred on a
/// frequency, sampled at the bins of a real transform. Only the rising stretch
/// is stored: the value is exactly 0 below firstBin and exactly 1 from endBin() on.
struct CrossoverRamp {
    std::size_t firstBin = 0;
    std::vector<double> values;

    std::size_t endBin() const { return firstBin + values.size(); }
    double at(std::size_t bin) const {
        if (bin < firstBin) {
            return 0.0;
        }
        return bin < endBin() ? values[bin - firstBin] : 1.0;
    }
};

/// The crossover centred on frequency, for binCount bins at sampleRate.
CrossoverRamp crossoverRamp(double frequency, std::size_t binCount, double sampleRate);

/// The weights of one band over the bins where they are not 0: rising from
/// firstBin, then exactly 1 over flatCount bins, then falling.
struct BandBins {
    std::size_t firstBin = 0;
    std::vector<double> rising;
    std::size_t flatCount = 0;
    std::vector<double> falling;
};

/// Zero-phase octave-band filters at the bins of a real transform: band k is
/// the difference of the crossovers below and above it (the crossovers sit at
/// the geometric means of neighbouring band centres), so the eight weights add
/// up to 1 at every bin.
std::array<BandBins, kBandCount> octaveFilterBank(std::size_t binCount, double sampleRate);

/// The eight band weights at every one of binCount bins.
std::array<std::vector<double>, kBandCount> octaveBandWeights(std::size_t binCount, double sampleRate);

}  // namespace corvane
