#pragma once

#include <array>
#include <complex>
#include <cstddef>
#include <span>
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

/// Zero-phase octave-band filters at the bins of a real transform. Band k is
/// the crossover below it less the crossover above it (the crossovers sit at
/// the geometric means of neighbouring band centres; the lowest band has none
/// below it, the highest none above), so the eight weights add up to 1 at
/// every bin.
class OctaveFilterBank {
public:
    OctaveFilterBank(std::size_t binCount, double sampleRate);

    std::size_t binCount() const { return binCount_; }
    double weight(int band, std::size_t bin) const;

    /// Adds the bins x, weighted by the band, into sum; both hold binCount bins.
    void addWeighted(int band, std::span<std::complex<double>> sum,
                     std::span<const std::complex<double>> x) const;

private:
    std::size_t binCount_;
    std::array<CrossoverRamp, kBandCount - 1> crossovers_;
};

/// The eight band weights at every one of binCount bins.
std::array<std::vector<double>, kBandCount> octaveBandWeights(std::size_t binCount, double sampleRate);

}  // namespace corvane
