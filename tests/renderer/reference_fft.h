#pragma once

#include <cmath>
#include <complex>
#include <cstddef>
#include <numbers>
#include <vector>

namespace corvane::testing {

/// A plain iterative radix-2 transform in place on N complex values (N a power
/// of two): bit-reversal reordering, then butterflies of size 2, 4, .. N with
/// a table of N / 2 twiddles, conjugated for the inverse, which also scales by 1 / N.
inline void referenceFft(std::vector<std::complex<double>>& data, bool inverse) {
    const std::size_t n = data.size();
    std::vector<std::complex<double>> twiddles(n / 2);
    for (std::size_t i = 0; i < n / 2; ++i) {
        const double angle = -2.0 * std::numbers::pi * static_cast<double>(i) / static_cast<double>(n);
        twiddles[i] = {std::cos(angle), std::sin(angle)};
    }
    for (std::size_t i = 1, j = 0; i < n; ++i) {
        std::size_t bit = n >> 1;
        for (; (j & bit) != 0; bit >>= 1) {
            j ^= bit;
        }
        j ^= bit;
        if (i < j) {
            std::swap(data[i], data[j]);
        }
    }
    for (std::size_t size = 2; size <= n; size *= 2) {
        const std::size_t step = n / size;
        for (std::size_t start = 0; start < n; start += size) {
            for (std::size_t k = 0; k < size / 2; ++k) {
                const std::complex<double> w = inverse ? std::conj(twiddles[k * step]) : twiddles[k * step];
                const std::complex<double> odd = w * data[start + k + size / 2];
                data[start + k + size / 2] = data[start + k] - odd;
                data[start + k] += odd;
            }
        }
    }
    if (inverse) {
        for (std::complex<double>& v : data) {
            v /= static_cast<double>(n);
        }
    }
}

}  // namespace corvane::testing
