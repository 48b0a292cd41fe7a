#pragma once

#include <algorithm>
#include <complex>
#include <cstddef>
#include <span>
#include <vector>

#include "renderer/fft.h"

namespace corvane::testing {

/// The smallest power of two that is at least n (and at least 2).
inline std::size_t powerOfTwoAtLeast(std::size_t n) {
    std::size_t size = 2;
    while (size < n) {
        size *= 2;
    }
    return size;
}

/// The bins of a signal's transform of the given size, zero beyond the signal.
inline std::vector<std::complex<double>> spectrumOf(std::span<const double> signal, std::size_t size) {
    const RealFft fft(size);
    SpectrumBuffer buffer(size);
    std::copy_n(signal.begin(), std::min(signal.size(), size), buffer.samples().begin());
    fft.forward(buffer);
    return {buffer.bins().begin(), buffer.bins().end()};
}

/// The first length samples of the inverse transform of bins weighted bin by bin.
inline std::vector<double> weightedSignal(std::span<const std::complex<double>> bins,
                                          std::span<const double> weights, std::size_t length) {
    const std::size_t size = 2 * (bins.size() - 1);
    const RealFft fft(size);
    SpectrumBuffer buffer(size);
    for (std::size_t i = 0; i < bins.size(); ++i) {
        buffer.bins()[i] = weights[i] * bins[i];
    }
    fft.inverse(buffer);
    std::vector<double> signal(length);
    for (std::size_t i = 0; i < length; ++i) {
        signal[i] = buffer.samples()[i] / static_cast<double>(size);
    }
    return signal;
}

}  // namespace corvane::testing
