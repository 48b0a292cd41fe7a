#pragma once

#include <array>

namespace corvane {

/// The eight octave bands every per-band quantity uses, always in this order.
inline constexpr int kBandCount = 8;

/// One value per octave band, band 0 (63 Hz) to band 7 (8 kHz).
using BandValues = std::array<double, kBandCount>;

/// Centre frequencies of the octave bands in hertz.
inline constexpr BandValues kBandCentres = {63.0, 125.0, 250.0, 500.0, 1000.0, 2000.0, 4000.0, 8000.0};

/// Speed of sound in metres per second, used throughout.
inline constexpr double kSpeedOfSound = 343.0;

}  // namespace corvane
