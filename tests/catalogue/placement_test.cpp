/*
 * Exercises how a space row and a size scale become source and listener positions.
 * `buildRoomModel` scales the row into a room, `sourceFractions` gives the source position, and
 * `placeListener` maps a distance setting to a listener position. Positions come back as fractions
 * of the room's width, length and height, and heights are converted from metres through the room's
 * height. The listener is held a margin away from every wall and the ceiling; the source is held
 * only under the height cap.
 */
#include "catalogue/placement.h"

#include <gtest/gtest.h>

#include <cmath>

namespace corvane {
namespace {

// Converts the fractional offset on each axis into metres using the room's dimensions, then takes
// the Euclidean distance.
double separation(const RoomModel& room, const Position& a, const Position& b) {
    return std::hypot((a.x - b.x) * room.width, (a.y - b.y) * room.length, (a.z - b.z) * room.height);
}

// One expected case. The first three fields are the inputs to the functions under test. `source`
// and `listener` are the expected fractional positions, and `metres` is the expected distance
// between them.
struct WorkedPlacement {
    int space;
    double size;
    double distance;
    Position source;
    Position listener;
    double metres;
};

TEST(Placement, WorkedExamples) {
    const WorkedPlacement cases[] = {
        {0, 1.0, 0.0, {0.5, 0.2, 0.56}, {0.5, 0.4, 0.64}, 0.747},
        {0, 1.0, 0.35, {0.5, 0.2, 0.56}, {0.5, 0.575, 0.64}, 1.365},
        {0, 1.0, 1.0, {0.5, 0.2, 0.56}, {0.5, 0.8611, 0.64}, 2.388},
        {0, 2.0, 0.35, {0.5, 0.2, 0.28}, {0.5, 0.575, 0.32}, 2.707},
        {110, 1.0, 0.5, {0.5, 0.45, 0.02}, {0.5, 0.525, 0.55}, 10.601},
    };
    for (const WorkedPlacement& c : cases) {
        const SpaceRow& row = spaceRow(c.space);
        const RoomModel room = buildRoomModel(row, c.size);
        const Position source = sourceFractions(row, room);
        const Position listener = placeListener(row, room, c.distance);
        SCOPED_TRACE(testing::Message() << "space " << c.space << " size " << c.size << " at " << c.distance);
        EXPECT_NEAR(source.x, c.source.x, 1e-12);
        EXPECT_NEAR(source.y, c.source.y, 1e-12);
        EXPECT_NEAR(source.z, c.source.z, 1e-12);
        // The listener is checked to 5e-5 and the separation to 5e-4, because the expected values
        // are printed to four and three decimals.
        EXPECT_NEAR(listener.x, c.listener.x, 5e-5);
        EXPECT_NEAR(listener.y, c.listener.y, 5e-5);
        EXPECT_NEAR(listener.z, c.listener.z, 5e-5);
        EXPECT_NEAR(separation(room, source, listener), c.metres, 5e-4);
    }
}

TEST(Placement, AnechoicChamberListenerDistance) {
    const SpaceRow& row = spaceRow(111);
    const RoomModel room = buildRoomModel(row, 1.0);
    EXPECT_NEAR(separation(room, sourceFractions(row, room), placeListener(row, room, 0.35)), 2.106, 5e-4);
}

// A 3 m wide, 2.5 m high room whose listener runs from y = 0 to y = 1. With those endpoints, the
// wall margin shows up directly as the clamped y fraction.
SpaceRow corridorRow(double length) {
    SpaceRow row;
    row.width = 3.0;
    row.length = length;
    row.height = 2.5;
    row.sourceX = 0.1;
    row.sourceY = 0.0;
    row.sourceHeight = 1.5;
    row.nearListenerX = 0.5;
    row.nearListenerY = 0.0;
    row.nearListenerHeight = 1.5;
    row.farListenerX = 0.5;
    row.farListenerY = 1.0;
    row.farListenerHeight = 1.5;
    return row;
}

TEST(Placement, DistanceIsClampedToTheNearAndFarPositions) {
    const SpaceRow row = corridorRow(10.0);
    const RoomModel room = buildRoomModel(row, 1.0);
    // Distances below 0 or above 1 clamp to the end positions. NaN is not clamped and comes
    // through as a NaN y.
    EXPECT_EQ(placeListener(row, room, -0.5).y, placeListener(row, room, 0.0).y);
    EXPECT_EQ(placeListener(row, room, 1.5).y, placeListener(row, room, 1.0).y);
    EXPECT_TRUE(std::isnan(placeListener(row, room, std::nan("")).y));
}

// The margin is min(0.15, 0.5 m / length). Worked values: a 10 m room gives 0.5/10 = 0.05, a 40 m
// room gives 0.0125, and 2 m and 3 m rooms keep 0.15 because 0.15 × 3 = 0.45 m is under half a
// metre.
TEST(Placement, MarginIsFifteenPercentButAtMostHalfAMetre) {
    const struct {
        double length;
        double margin;
    } cases[] = {{2.0, 0.15}, {10.0, 0.05}, {3.0, 0.15}, {40.0, 0.0125}};
    for (const auto& c : cases) {
        const SpaceRow row = corridorRow(c.length);
        const RoomModel room = buildRoomModel(row, 1.0);
        EXPECT_DOUBLE_EQ(placeListener(row, room, 0.0).y, c.margin) << c.length;
        EXPECT_DOUBLE_EQ(placeListener(row, room, 1.0).y, 1.0 - c.margin) << c.length;
    }
}

TEST(Placement, HeightIsCappedAtNinetyFivePercentThenKeptOffTheCeiling) {
    SpaceRow row = corridorRow(10.0);
    row.nearListenerHeight = 2.45;  // 0.98 of the height
    row.farListenerHeight = 10.0;
    row.sourceHeight = 7.0;
    // In the 2.5 m room, 2.45 m is 0.98 of the height and is capped to 0.95. The ceiling margin is
    // then min(0.15, 0.5/2.5) = 0.15, so the listener ends at 1 − 0.15 = 0.85. The source, 7 m /
    // 2.5 m, is only capped, at 0.95.
    const RoomModel room = buildRoomModel(row, 1.0);
    EXPECT_EQ(sourceFractions(row, room).z, 0.95);
    EXPECT_DOUBLE_EQ(placeListener(row, room, 0.0).z, 0.85);

    // In a 20 m high room the margin is 0.025, below the cap.
    row.height = 20.0;
    row.nearListenerHeight = 19.8;
    const RoomModel tall = buildRoomModel(row, 1.0);
    // Here 19.8/20 = 0.99 is capped to 0.95, which is already under 1 − 0.025, so the margin
    // changes nothing.
    EXPECT_DOUBLE_EQ(placeListener(row, tall, 0.0).z, 0.95);
}

// Even in a 0.5 m wide room, the source keeps its row fractions exactly, including 0 on the y
// wall.
TEST(Placement, SourceIsNotKeptOffTheWalls) {
    SpaceRow row = corridorRow(10.0);
    row.width = 0.5;
    const RoomModel room = buildRoomModel(row, 1.0);
    const Position source = sourceFractions(row, room);
    EXPECT_EQ(source.x, 0.1);
    EXPECT_EQ(source.y, 0.0);
}

TEST(Placement, HeightsStayInMetresWhenTheRoomGrows) {
    const SpaceRow& row = spaceRow(42);
    const RoomModel room = buildRoomModel(row, 0.5);
    EXPECT_DOUBLE_EQ(sourceFractions(row, room).z * room.height, 1.6);
    EXPECT_DOUBLE_EQ(placeListener(row, room, 0.0).z * room.height, 1.2);
}

}  // namespace
}  // namespace corvane
