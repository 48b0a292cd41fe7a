/*
 * Checks the reverberation model built from a space row. `buildRoomModel` scales the row into a
 * `RoomModel` of six faces plus extra surfaces. `openFraction` gives the share of face area that
 * is open. `bandReverbTimes` yields per-band times scaled by a factor, and `enclosedReverbTimes`
 * gives the times weighted by how enclosed the room is. A face or extra surface may carry
 * absorption of its own, which replaces its material's absorption wherever absorption is read.
 * Material indices out of range read as acoustic foam.
 */
#include "catalogue/room_model.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string_view>

#include "catalogue/materials.h"

namespace corvane {
namespace {

// One expected row: the space index, its expected open fraction, the eight enclosed band times in
// seconds, and the mid value.
struct WorkedRoom {
    int space;
    double openFraction;
    BandValues times;
    double mid;
};

// Figures printed to three decimals: every band must round to them.
TEST(RoomModel, WorkedReverberationTimes) {
    const WorkedRoom rooms[] = {
        {0, 0.0, {0.289, 0.289, 0.490, 0.358, 0.302, 0.258, 0.227, 0.215}, 0.330},
        {35, 0.0, {2.508, 2.503, 2.389, 2.303, 2.276, 2.325, 2.249, 1.459}, 2.289},
        {42, 0.0, {17.985, 17.712, 12.790, 9.241, 6.392, 5.469, 4.163, 2.079}, 7.817},
        {72, 0.5, {1.276, 1.272, 1.063, 0.765, 0.658, 0.476, 0.364, 0.283}, 0.712},
        {111, 0.0, {1.047, 1.046, 0.366, 0.092, 0.040, 0.034, 0.034, 0.034}, 0.066},
    };
    for (const WorkedRoom& worked : rooms) {
        const RoomModel room = buildRoomModel(spaceRow(worked.space), 1.0);
        EXPECT_NEAR(openFraction(room), worked.openFraction, 5e-4) << worked.space;
        const BandValues times = enclosedReverbTimes(room);
        for (std::size_t k = 0; k < kBandCount; ++k) {
            EXPECT_NEAR(times[k], worked.times[k], 5e-4) << worked.space << " band " << k;
        }
        // The expected mid values equal the mean of bands 3 and 4. For space 0, (0.358 + 0.302) /
        // 2 = 0.330.
        EXPECT_NEAR(midReverbTime(times), worked.mid, 5e-4) << worked.space;
    }
}

// Doubling the bedroom makes it 8 m wide and scales its first 6 m² extra surface by 2² to 24 m².
TEST(RoomModel, BedroomAtDoubleSize) {
    const RoomModel room = buildRoomModel(spaceRow(0), 2.0);
    EXPECT_EQ(room.width, 8.0);
    EXPECT_EQ(room.extraSurfaces[0].area, 24.0);
    const BandValues expected = {0.577, 0.577, 0.978, 0.715, 0.603, 0.512, 0.445, 0.402};
    const BandValues times = enclosedReverbTimes(room);
    for (std::size_t k = 0; k < kBandCount; ++k) {
        EXPECT_NEAR(times[k], expected[k], 5e-4) << k;
    }
}

TEST(RoomModel, SizeOneCopiesTheRowBitForBit) {
    for (int space = 0; space < kSpaceCount; ++space) {
        const SpaceRow& row = spaceRow(space);
        const RoomModel room = buildRoomModel(row, 1.0);
        EXPECT_EQ(room.width, row.width);
        EXPECT_EQ(room.length, row.length);
        EXPECT_EQ(room.height, row.height);
        EXPECT_EQ(room.faceMaterials, row.faceMaterials);
        EXPECT_EQ(room.scattering, row.scattering);
        ASSERT_EQ(room.extraSurfaces.size(), static_cast<std::size_t>(row.extraSurfaceCount)) << space;
        for (std::size_t i = 0; i < room.extraSurfaces.size(); ++i) {
            EXPECT_EQ(room.extraSurfaces[i].area, row.extraSurfaceAreas[i]);
            EXPECT_EQ(room.extraSurfaces[i].material, row.extraSurfaceMaterials[i]);
        }
    }
}

// At size 0.5, space 42 becomes 40 m long and 14 m high. Its extra areas scale by 0.25, so 375 and
// 125 m² come from 1500 and 500 m². Scattering is a coefficient and is left alone.
TEST(RoomModel, ScalingKeepsScatteringAndScalesAreasBySquare) {
    const SpaceRow& row = spaceRow(42);
    const RoomModel room = buildRoomModel(row, 0.5);
    EXPECT_EQ(room.length, 40.0);
    EXPECT_EQ(room.height, 14.0);
    EXPECT_EQ(room.scattering, row.scattering);
    EXPECT_EQ(room.extraSurfaces[0].area, 375.0);
    EXPECT_EQ(room.extraSurfaces[1].area, 125.0);

    // A NaN size is not rejected; it propagates into the dimensions.
    const RoomModel nanRoom = buildRoomModel(row, std::numeric_limits<double>::quiet_NaN());
    EXPECT_TRUE(std::isnan(nanRoom.width));
}

TEST(RoomModel, HallwayHasNoExtraSurfaces) {
    EXPECT_EQ(spaceRow(5).name, "Hallway");
    EXPECT_TRUE(buildRoomModel(spaceRow(5), 1.0).extraSurfaces.empty());
}

// Each row at least 0.6 open must be one of the six named outdoor rows. Its enclosed times must be
// all zero, while the plain band times stay positive.
TEST(RoomModel, RowsOpenFromSixtyPercentHaveNoEnclosedTail) {
    const std::string_view names[] = {
        "Beach", "Snowfield", "Desert", "Open car park", "Car stereo from outside", "Megaphone outdoors"};
    int count = 0;
    for (int space = 0; space < kSpaceCount; ++space) {
        const RoomModel room = buildRoomModel(spaceRow(space), 1.0);
        if (openFraction(room) < 0.6) {
            continue;
        }
        ++count;
        EXPECT_NE(std::find(std::begin(names), std::end(names), spaceRow(space).name), std::end(names))
            << spaceRow(space).name;
        EXPECT_EQ(enclosedReverbTimes(room), BandValues{}) << space;
        EXPECT_GT(bandReverbTimes(room, 1.0)[3], 0.0) << space;
    }
    EXPECT_EQ(count, 6);
}

// Space 79's fraction is held to 5e-5 because the parabola test below depends on it. The 0.6 rows
// are checked exactly, because 0.6 is where the enclosed tail vanishes.
TEST(RoomModel, OpenFractionsOfOutdoorRows) {
    const struct {
        int space;
        double fraction;
        double tolerance;
    } cases[] = {
        {75, 0.611, 5e-4}, {76, 0.611, 5e-4}, {77, 0.611, 5e-4},  {83, 0.6, 0.0},
        {99, 0.6, 0.0},    {103, 0.6, 0.0},   {79, 0.1515, 5e-5},
    };
    for (const auto& c : cases) {
        EXPECT_NEAR(openFraction(buildRoomModel(spaceRow(c.space), 1.0)), c.fraction, c.tolerance) << c.space;
    }
}

// The expected factors match 1 − (f/0.6)² of the open fraction f. For example, f = 0.5 gives 1 −
// 0.694 = 0.306, f = 0.1515 gives 0.936, and a closed room gives 1.
TEST(RoomModel, EnclosedFactorFollowsTheParabola) {
    const struct {
        int space;
        double factor;
    } cases[] = {{72, 0.306}, {79, 0.936}, {0, 1.0}};
    for (const auto& c : cases) {
        const RoomModel room = buildRoomModel(spaceRow(c.space), 1.0);
        EXPECT_NEAR(enclosedReverbTimes(room)[4] / bandReverbTimes(room, 1.0)[4], c.factor, 5e-4) << c.space;
    }
}

// A factor of 0 zeroes every band of every row. Space 102 is 0.45 m wide with no scattering or
// extra surfaces, and its times stay between 0 and 50 ms.
TEST(RoomModel, FactorScalesTheTimes) {
    for (int space = 0; space < kSpaceCount; ++space) {
        EXPECT_EQ(bandReverbTimes(buildRoomModel(spaceRow(space), 1.0), 0.0), BandValues{}) << space;
    }
    const BandValues earpiece = bandReverbTimes(buildRoomModel(spaceRow(102), 1.0), 1.0);
    for (const double t : earpiece) {
        EXPECT_GT(t, 0.0);
        EXPECT_LT(t, 0.05);
    }
}

// A 4 × 5 × 3 m room. The floor and ceiling are 20 m² each, the walls at faces 2 and 3 are 15 m²,
// and the walls at faces 4 and 5 are 12 m², for 94 m² in all. The floor is wood and every other
// face is gypsum.
RoomModel shoebox() {
    RoomModel room;
    room.width = 4.0;
    room.length = 5.0;
    room.height = 3.0;
    room.faceMaterials = {wood_floor, gypsum_board, gypsum_board, gypsum_board, gypsum_board, gypsum_board};
    return room;
}

TEST(RoomModel, OpenExtraSurfaceAbsorbsButDoesNotOpenTheBox) {
    RoomModel room = shoebox();
    const BandValues closed = bandReverbTimes(room, 1.0);
    // An extra surface of the open material adds area and absorption, but only faces count toward
    // the open fraction.
    room.extraSurfaces.push_back({10.0, open});
    EXPECT_EQ(openFraction(room), 0.0);
    const BandValues withOpening = bandReverbTimes(room, 1.0);

    // Eyring by hand for band 4 with S = 94 + 10 and A = A_faces + 10.
    const double volume = 60.0;
    // In band 4, wood absorbs 0.07 and gypsum 0.04.
    const double faces = 20.0 * (0.07 + 0.04) + 2.0 * 15.0 * 0.04 + 2.0 * 12.0 * 0.04;
    const double s = 94.0 + 10.0;
    const double alpha = (faces + 10.0) / s;
    const double expected = 0.161 * volume / (1.7039129688283519e-3 * volume - s * std::log(1.0 - alpha));
    EXPECT_NEAR(withOpening[4], expected, 1e-12);
    EXPECT_LT(withOpening[4], closed[4]);
}

// Opening the 20 m² ceiling gives 20/94 of the face area.
TEST(RoomModel, OpenFaceCountsTowardTheOpenFraction) {
    RoomModel room = shoebox();
    room.faceMaterials[1] = open;
    EXPECT_DOUBLE_EQ(openFraction(room), 20.0 / 94.0);
}

// Absorption of a face's own stands in for its material's everywhere; a face
// of the open material given absorption of its own is a face, however soft.
TEST(RoomModel, OwnAbsorptionTakesTheMaterialsPlace) {
    // Both rooms have the same absorption in every band, one through materials and one through own
    // absorption, so their times must match bit for bit.
    RoomModel marble = shoebox();
    marble.faceMaterials[1] = marble_tile;
    marble.extraSurfaces.push_back({6.0, curtain_heavy});
    RoomModel own = shoebox();
    own.faceMaterials[1] = open;
    own.ownFaceAbsorption[1] = materialAbsorption(marble_tile);
    own.extraSurfaces.push_back({6.0, open, materialAbsorption(curtain_heavy)});
    EXPECT_EQ(bandReverbTimes(own, 1.0), bandReverbTimes(marble, 1.0));
    EXPECT_EQ(faceAbsorption(own, 1), materialAbsorption(marble_tile));
    EXPECT_EQ(surfaceAbsorption(own.extraSurfaces[0]), materialAbsorption(curtain_heavy));

    // A face counts as open only when it uses the open material with no absorption of its own.
    // Even own absorption equal to open's keeps the face closed.
    own.ownFaceAbsorption[1] = materialAbsorption(open);
    EXPECT_FALSE(isOpenFace(own, 1));
    EXPECT_EQ(openFraction(own), 0.0);
}

TEST(RoomModel, BadMaterialIndexReadsAcousticFoam) {
    RoomModel foam = shoebox();
    foam.faceMaterials = {acoustic_foam, acoustic_foam, acoustic_foam,
                          acoustic_foam, acoustic_foam, acoustic_foam};
    RoomModel bad = foam;
    // Every out-of-range index, negative or past the table, reads foam, so the times equal those
    // of the all-foam room.
    bad.faceMaterials = {-1, 40, 99, acoustic_foam, -7, 1000};
    EXPECT_EQ(bandReverbTimes(bad, 1.0), bandReverbTimes(foam, 1.0));
}

TEST(RoomModel, DegenerateRooms) {
    // A default room has no faces with area. It must still yield zero times and a zero open
    // fraction, not NaN.
    EXPECT_EQ(bandReverbTimes(RoomModel{}, 1.0), BandValues{});
    EXPECT_EQ(openFraction(RoomModel{}), 0.0);

    // Fully absorbing faces: the mean absorption is held below 1 so the times stay finite.
    RoomModel allOpen = shoebox();
    allOpen.faceMaterials = {open, open, open, open, open, open};
    EXPECT_EQ(openFraction(allOpen), 1.0);
    for (const double t : bandReverbTimes(allOpen, 1.0)) {
        EXPECT_TRUE(std::isfinite(t));
        EXPECT_GT(t, 0.0);
    }
}

}  // namespace
}  // namespace corvane
