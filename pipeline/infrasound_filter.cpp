#include "pipeline/infrasound_filter.h"

#include <array>
#include <cmath>
#include <cstddef>
#include <numbers>

#include "catalogue/device_stage.h"
#include "pipeline/biquad_cascade.h"

namespace corvane {

namespace {

/// 20 Hz, the lower bound of hearing, at the sixth order: 36 dB down at
/// 10 Hz, where the low band of some spaces lies up to 12 dB above
/// their gain from 100 Hz to 5 kHz (the fourth order's 24 dB would leave it
/// less than 20 dB below), and within a thousandth of a decibel of flat from
/// the 63 Hz band's lower edge (44 Hz) up.
constexpr double kCorner = 20.0;
constexpr std::size_t kSections = 3;

/// The quality of each second-order section of a Butterworth high-pass of
/// twice kSections' order.
std::array<double, kSections> butterworthQualities() {
    std::array<double, kSections> qualities{};
    constexpr double order = 2.0 * kSections;
    for (std::size_t k = 0; k < kSections; ++k) {
        qualities[k] =
            1.0 / (2.0 * std::sin((2.0 * static_cast<double>(k) + 1.0) * std::numbers::pi / (2.0 * order)));
    }
    return qualities;
}

}  // namespace

void removeInfrasound(std::vector<std::vector<double>>& channels, double sampleRate) {
    std::array<BiquadCoefficients, kSections> sections{};
    const std::array<double, kSections> qualities = butterworthQualities();
    for (std::size_t k = 0; k < kSections; ++k) {
        sections[k] =
            deviceFilterCoefficients({.type = HighPass, .frequency = kCorner, .q = qualities[k]}, sampleRate);
    }
    for (auto& channel : channels) {
        filterFromRest(channel, sections);
    }
}

}  // namespace corvane
