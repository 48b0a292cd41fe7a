#pragma once

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <limits>
#include <span>
#include <vector>

namespace corvane::testing {

/// The Schroeder decay curve of a response: at each sample, the energy still
/// to come, in decibels below the whole (minus infinity once it has all come).
template <typename Sample>
std::vector<double> decayCurve(std::span<const Sample> response) {
    std::vector<double> curve(response.size());
    double remaining = 0.0;
    for (std::size_t i = response.size(); i-- > 0;) {
        const auto x = static_cast<double>(response[i]);
        remaining += x * x;
        curve[i] = remaining;
    }
    const double total = response.empty() ? 0.0 : curve.front();
    for (double& level : curve)
        level = total > 0.0 && level > 0.0 ? 10.0 * std::log10(level / total)
                                           : -std::numeric_limits<double>::infinity();
    return curve;
}

/// The reverberation time of a response: how long its energy takes to fall
/// 60 dB at the slope of its decay curve between two levels, by default from
/// -5 to -25 dB (T20), fitted by least squares. 0 for a response that has no
/// such stretch to fit: one that falls between them at once does not ring.
template <typename Sample>
double reverberationTime(std::span<const Sample> response, double sampleRate, double fromDb = -5.0,
                         double toDb = -25.0) {
    const std::vector<double> curve = decayCurve(response);
    double n = 0.0, sumT = 0.0, sumL = 0.0, sumTT = 0.0, sumTL = 0.0;
    for (std::size_t i = 0; i < curve.size(); ++i) {
        if (curve[i] > fromDb)
            continue;
        if (curve[i] < toDb)
            break;
        const double t = static_cast<double>(i) / sampleRate;
        n += 1.0;
        sumT += t;
        sumL += curve[i];
        sumTT += t * t;
        sumTL += t * curve[i];
    }
    const double spread = n * sumTT - sumT * sumT;
    if (n < 8.0 || !(spread > 0.0))
        return 0.0;
    const double slope = (n * sumTL - sumT * sumL) / spread;
    return slope < 0.0 ? -60.0 / slope : 0.0;
}

/// Sum of squares.
template <typename Sample>
double sumOfSquares(std::span<const Sample> x) {
    double sum = 0.0;
    for (const Sample v : x)
        sum += static_cast<double>(v) * static_cast<double>(v);
    return sum;
}

/// How far a signal lies from the expected one: the energy of the difference
/// over the samples both have, in decibels below the expected signal's.
template <typename Heard, typename Expected>
double differenceDb(std::span<const Heard> heard, std::span<const Expected> expected) {
    const std::size_t n = std::min(heard.size(), expected.size());
    double difference = 0.0, reference = 0.0;
    for (std::size_t i = 0; i < n; ++i) {
        const auto e = static_cast<double>(expected[i]);
        const double d = static_cast<double>(heard[i]) - e;
        difference += d * d;
        reference += e * e;
    }
    return 10.0 * std::log10((difference + 1e-300) / (reference + 1e-300));
}

}  // namespace corvane::testing
