#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "catalogue/bands.h"
#include "catalogue/spaces.h"

namespace corvane {

/// An absorbing surface without a position: it adds absorption only.
struct ExtraSurface {
    double area = 0.0;  ///< square metres
    std::int32_t material = 0;
    /// Absorption of its own in place of the material's (a user's room).
    std::optional<BandValues> ownAbsorption{};
};

/// The box of one space at one room size, in metres.
struct RoomModel {
    double width = 0.0;
    double length = 0.0;
    double height = 0.0;
    /// Floor, ceiling, wall x = 0, wall x = width, wall y = 0, wall y = length.
    std::array<std::int32_t, 6> faceMaterials{};
    /// Absorption of a face's own in place of its material's (a user's room),
    /// in the same order.
    std::array<std::optional<BandValues>, 6> ownFaceAbsorption{};
    double scattering = 0.0;
    std::vector<ExtraSurface> extraSurfaces;
};

/// The room of a row scaled by the room size factor (exactly 1 copies).
RoomModel buildRoomModel(const SpaceRow& row, double size);

/// Absorption of a face, by its index in faceMaterials: its own, or its
/// material's.
const BandValues& faceAbsorption(const RoomModel& room, std::size_t face);

/// Absorption of an extra surface: its own, or its material's.
const BandValues& surfaceAbsorption(const ExtraSurface& surface);

/// True for a face of the open material without absorption of its own: no
/// face at all.
bool isOpenFace(const RoomModel& room, std::size_t face);

/// Share of the six faces' area made of the open material, 0..1.
double openFraction(const RoomModel& room);

/// Eyring reverberation times with air absorption, times a factor.
BandValues bandReverbTimes(const RoomModel& room, double factor);

/// Band times with the factor falling to 0 as the box opens up to 60 %.
BandValues enclosedReverbTimes(const RoomModel& room);

/// The mid value of band times: the mean of the 500 Hz and 1 kHz bands.
double midReverbTime(const BandValues& times);

}  // namespace corvane
