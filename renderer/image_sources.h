#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "catalogue/bands.h"
#include "catalogue/room_model.h"
#include "renderer/vector3.h"

namespace corvane {

/// The faces of the box in the order image sources count their hits.
enum ImageFace : int {
    WallX0,
    WallXMax,
    WallY0,
    WallYMax,
    Floor,
    Ceiling,
};

inline constexpr int kFaceCount = 6;

/// One image coordinate along one axis of the box.
struct AxisImage {
    double coordinate = 0.0;    ///< metres
    std::int32_t lowHits = 0;   ///< reflections off the face at 0
    std::int32_t highHits = 0;  ///< reflections off the face at the far end
    std::int32_t sign = 1;      ///< +1 same orientation as the source, -1 mirrored
};

/// One image of the source in the box.
struct ImageSource {
    Vector3 position;  ///< may lie outside the room
    /// Reflections off each face, in ImageFace order.
    std::array<std::int32_t, kFaceCount> hits{};
    std::int32_t sx = 1;
    std::int32_t sy = 1;
    std::int32_t sz = 1;
    std::int32_t order = 0;  ///< total hits; 0 only for the source itself
};

/// An image source that is rendered, with its per-band gain.
struct AudibleImage {
    ImageSource image;
    BandValues gains{};
};

/// Pressure reflection factor of one bounce off a surface of this absorption, per band.
BandValues reflectionFactors(const BandValues& absorption);

/// The loss per reflection order of the room's furnishing (its extra surfaces),
/// per band; all 1 without extra surfaces.
BandValues furnishingFactors(const RoomModel& room);

/// The images of one axis whose reflections reach earlyEnd seconds, in order.
std::vector<AxisImage> axisImages(double extent, double sourceCoordinate, double earlyEnd);

/// The image sources of the room worth rendering, with their band gains: the
/// source itself first, then, in generation order, every image that reaches
/// the listener within earlyEnd seconds with a band gain above 1e-5, scattered
/// by the room's scattering (never ahead of the direct sound). Images below
/// the floor are dropped as they are found, yet take their step of the seeded
/// scattering as if they were kept.
std::vector<AudibleImage> audibleImages(const RoomModel& room, const Vector3& source, const Vector3& listener,
                                        double earlyEnd, std::uint32_t seed);

}  // namespace corvane
