/*
 * Designs a sixth-order Butterworth octave band-pass and runs it over a signal. The constructor
 * turns each prototype pole into band-pass poles between the prewarped edges. It maps those above
 * the real axis through the bilinear transform into three biquad denominators, and sets one gain
 * for unity at the centre. filter scales a copy of the input by that gain and passes it through
 * each section in turn, each starting from zero state.
 */
#include "analysis/octave_band_filter.h"

#include <cmath>
#include <complex>
#include <numbers>

namespace corvane {

namespace {

constexpr int kPrototypeOrder = 3;

double lowerEdge(double centre) {
    return centre / std::numbers::sqrt2;
}

double upperEdge(double centre) {
    return centre * std::numbers::sqrt2;
}

}  // namespace

bool OctaveBandFilter::fits(double centre, double sampleRate) {
    return upperEdge(centre) < sampleRate / 2.0;
}

// For a 1 kHz centre the edges are about 707 and 1414 Hz, a width of about 707 Hz.
double OctaveBandFilter::bandwidth(double centre) {
    return upperEdge(centre) - lowerEdge(centre);
}

OctaveBandFilter::OctaveBandFilter(double centre, double sampleRate) {
    using Complex = std::complex<double>;
    const auto prewarped = [sampleRate](double hertz) {
        return 2.0 * sampleRate * std::tan(std::numbers::pi * hertz / sampleRate);
    };
    const double low = prewarped(lowerEdge(centre));
    const double high = prewarped(upperEdge(centre));
    const double centreSquared = low * high;
    const double width = high - low;

    // The prototype's poles in the upper half plane and on the real axis;
    // each becomes a pair of band-pass poles, of which the one in the upper
    // half plane (with its conjugate) makes a section.
    std::array<Complex, static_cast<std::size_t>(kPrototypeOrder) * 2> analog{};
    std::size_t count = 0;
    for (int m = 0; m < kPrototypeOrder; ++m) {
        const Complex prototype = -std::exp(
            Complex(0.0, std::numbers::pi * (2.0 * m - kPrototypeOrder + 1) / (2.0 * kPrototypeOrder)));
        const Complex half = prototype * width / 2.0;
        // The band-pass map turns the prototype pole p into the two roots of s^2 - p width s +
        // centreSquared, which are half plus and minus root.
        const Complex root = std::sqrt(half * half - centreSquared);
        analog[count++] = half + root;
        analog[count++] = half - root;
    }
    std::size_t section = 0;
    for (const Complex& pole : analog) {
        // Conjugate poles give the same coefficients, so only the poles above the real axis make
        // sections.
        if (pole.imag() <= 0.0)
            continue;
        const Complex z = (2.0 * sampleRate + pole) / (2.0 * sampleRate - pole);
        sections[section++] = {.a1 = -2.0 * z.real(), .a2 = std::norm(z)};
    }

    // Unity gain where the analog centre frequency lands.
    const double omega = 2.0 * std::atan(std::sqrt(centreSquared) / (2.0 * sampleRate));
    const Complex inverse = std::exp(Complex(0.0, -omega));
    Complex response = 1.0;
    for (const auto& s : sections)
        response *= (1.0 - inverse * inverse) / (1.0 + s.a1 * inverse + s.a2 * inverse * inverse);
    gain = 1.0 / std::abs(response);
}

std::vector<double> OctaveBandFilter::filter(std::span<const double> input) const {
    std::vector<double> output(input.begin(), input.end());
    for (auto& sample : output)
        sample *= gain;
    for (const auto& s : sections) {
        // Transposed direct form II.
        double state1 = 0.0;
        double state2 = 0.0;
        for (auto& sample : output) {
            const double x = sample;
            const double y = x + state1;
            state1 = state2 - s.a1 * y;
            // The -x term realises the numerator's -z^-2.
            state2 = -x - s.a2 * y;
            sample = y;
        }
    }
    return output;
}

}  // namespace corvane
