#include "catalogue/placement.h"

#include <algorithm>

namespace corvane {

namespace {

constexpr double kHighestHeightFraction = 0.95;

// Keeps a coordinate 15 % of the extent, but never more than half a metre,
// away from both surfaces of its axis.
double keepOffSurfaces(double fraction, double extent) {
    const double margin = std::min(0.15 * extent, 0.5) / extent;
    if (fraction > 1.0 - margin) {
        return 1.0 - margin;
    }
    if (fraction < margin) {
        return margin;
    }
    return fraction;
}

double lerp(double from, double to, double t) {
    return from + (to - from) * t;
}

}  // namespace

Position sourceFractions(const SpaceRow& row, const RoomModel& room) {
    return {row.sourceX, row.sourceY, std::min(kHighestHeightFraction, row.sourceHeight / room.height)};
}

Position placeListener(const SpaceRow& row, const RoomModel& room, double distance) {
    // std::clamp passes a NaN distance through unchanged.
    const double t = std::clamp(distance, 0.0, 1.0);
    const double zNear = std::min(kHighestHeightFraction, row.nearListenerHeight / room.height);
    const double zFar = std::min(kHighestHeightFraction, row.farListenerHeight / room.height);
    return {keepOffSurfaces(lerp(row.nearListenerX, row.farListenerX, t), room.width),
            keepOffSurfaces(lerp(row.nearListenerY, row.farListenerY, t), room.length),
            keepOffSurfaces(lerp(zNear, zFar, t), room.height)};
}

}  // namespace corvane
