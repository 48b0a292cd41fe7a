#pragma once

#include <array>
#include <span>
#include <vector>

namespace corvane {

/// An octave band-pass filter as a measuring instrument uses it: a sixth-order
/// Butterworth band-pass (third-order prototype) between a centre frequency's
/// band edges, fc / sqrt 2 and fc * sqrt 2, by the bilinear transform with
/// both edges prewarped, unity gain at the centre, run forward in time as
/// three biquad sections.
class OctaveBandFilter {
public:
    OctaveBandFilter(double centre, double sampleRate);

    /// Whether the band's upper edge lies below the Nyquist frequency: a band
    /// reaching beyond it cannot be filtered.
    static bool fits(double centre, double sampleRate);

    /// The band's width in hertz.
    static double bandwidth(double centre);

    /// The filtered signal, from rest.
    std::vector<double> filter(std::span<const double> input) const;

private:
    struct Section {
        double a1 = 0.0;
        double a2 = 0.0;
    };
    /// Each section's numerator is 1 - z^-2 (a zero at 0 Hz and one at the
    /// Nyquist frequency); the gain is applied once.
    std::array<Section, 3> sections{};
    double gain = 1.0;
};

}  // namespace corvane
