#pragma once

#include <array>
#include <cstdint>
#include <limits>
#include <string_view>

namespace corvane {

/// One modelled space: an axis-aligned box with six face materials, extra
/// absorbing surfaces, one source, two listener positions and its voicing.
/// Positions x and y are fractions of width and length; heights are metres.
/// The defaults are those of most rows: no extra surfaces, no device, an
/// omnidirectional source aimed at the listener, a single decay slope.
struct SpaceRow {
    std::string_view name;
    std::int32_t category = 0;
    double width = 0.0;
    double length = 0.0;
    double height = 0.0;
    /// Floor, ceiling, wall x = 0, wall x = width, wall y = 0, wall y = length.
    std::array<std::int32_t, 6> faceMaterials{};
    double scattering = 0.0;
    std::int32_t extraSurfaceCount = 0;
    std::array<double, 4> extraSurfaceAreas{};
    std::array<std::int32_t, 4> extraSurfaceMaterials{};
    double sourceX = 0.0;
    double sourceY = 0.0;
    double sourceHeight = 0.0;
    double nearListenerX = 0.0;
    double nearListenerY = 0.0;
    double nearListenerHeight = 0.0;
    double farListenerX = 0.0;
    double farListenerY = 0.0;
    double farListenerHeight = 0.0;
    std::int32_t device = 0;
    double sourceDirectivity = 0.0;
    double secondSlopeWeight = 0.0;
    double secondSlopeRatio = 2.0;
    double characterDrive = 0.0;
    /// Horizontal aim in degrees from +x toward +y; NaN aims at the listener.
    double sourceAim = std::numeric_limits<double>::quiet_NaN();
};

inline constexpr int kSpaceCount = 190;

/// True for 0..189; a negative index fails like one above 189.
constexpr bool isValidSpaceIndex(int index) {
    return static_cast<unsigned>(index) < static_cast<unsigned>(kSpaceCount);
}

/// The row of a space; defined for 0..189 only, callers test the index.
const SpaceRow& spaceRow(int index);

}  // namespace corvane
