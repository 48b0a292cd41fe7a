#pragma once

#include "catalogue/room_model.h"
#include "catalogue/spaces.h"

namespace corvane {

/// A position as fractions of the room's width, length and height.
struct Position {
    double x = 0.0;
    double y = 0.0;
    double z = 0.0;
};

/// The row's source, its height converted with the scaled room height.
Position sourceFractions(const SpaceRow& row, const RoomModel& room);

/// The listener between the near and far positions, kept off the surfaces.
Position placeListener(const SpaceRow& row, const RoomModel& room, double distance);

}  // namespace corvane
