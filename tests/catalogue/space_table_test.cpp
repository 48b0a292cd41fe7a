/*
 * Checks the shape and pinned values of the space table that `spaceRow` serves. One test applies
 * range and consistency rules to every row. Others pin counts per column, names at the edges of
 * runs of rows, device assignments, rows that share a room, and full values of rows other code
 * compares against. Doubles are compared exactly, so table literals must keep their exact values.
 */
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <set>
#include <string>
#include <string_view>

#include "catalogue/categories.h"
#include "catalogue/materials.h"
#include "catalogue/spaces.h"

namespace corvane {
namespace {

bool inUnitRange(double v) {
    return v >= 0.0 && v <= 1.0;
}

// Names must be printable ASCII, non-empty and unique, and categories must be valid. Dimensions,
// heights, scattering and slope fields must fall in the ranges below, and every material in the
// table must be used by at least one row.
TEST(SpaceTable, RowInvariants) {
    std::set<std::string_view> names;
    std::set<int> materialsUsed;
    for (int space = 0; space < kSpaceCount; ++space) {
        const SpaceRow& row = spaceRow(space);
        SCOPED_TRACE(testing::Message() << space << " " << row.name);
        EXPECT_FALSE(row.name.empty());
        for (const char c : row.name) {
            EXPECT_TRUE(c >= 0x20 && c < 0x7f);
        }
        EXPECT_TRUE(names.insert(row.name).second) << "duplicate name";
        EXPECT_GE(row.category, 0);
        EXPECT_LT(row.category, kCategoryCount);

        EXPECT_TRUE(row.width >= 0.45 && row.width <= 200.0);
        EXPECT_TRUE(row.length >= 0.5 && row.length <= 200.0);
        EXPECT_TRUE(row.height >= 0.45 && row.height <= 80.0);
        for (const int m : row.faceMaterials) {
            EXPECT_TRUE(m >= 0 && m < kMaterialCount);
            materialsUsed.insert(m);
        }
        EXPECT_TRUE(row.scattering >= 0.0 && row.scattering <= 0.95);

        // The row reserves four extra-surface slots. The first `extraSurfaceCount` slots must be
        // in range, and the rest must hold zero area and material 0.
        ASSERT_TRUE(row.extraSurfaceCount >= 0 && row.extraSurfaceCount <= 4);
        for (std::size_t i = 0; i < 4; ++i) {
            if (static_cast<int>(i) < row.extraSurfaceCount) {
                EXPECT_TRUE(row.extraSurfaceAreas[i] >= 0.2 && row.extraSurfaceAreas[i] <= 6000.0);
                EXPECT_TRUE(row.extraSurfaceMaterials[i] >= 0 &&
                            row.extraSurfaceMaterials[i] < kMaterialCount);
                materialsUsed.insert(row.extraSurfaceMaterials[i]);
            } else {
                EXPECT_EQ(row.extraSurfaceAreas[i], 0.0);
                EXPECT_EQ(row.extraSurfaceMaterials[i], 0);
            }
        }

        // Positions across the floor are fractions in [0, 1], while heights are in metres and are
        // checked separately.
        for (const double f : {row.sourceX, row.sourceY, row.nearListenerX, row.nearListenerY,
                               row.farListenerX, row.farListenerY}) {
            EXPECT_TRUE(inUnitRange(f)) << f;
        }
        EXPECT_TRUE(row.sourceHeight >= 0.22 && row.sourceHeight <= 18.0);
        EXPECT_TRUE(row.nearListenerHeight >= 0.22 && row.nearListenerHeight <= 15.0);
        EXPECT_TRUE(row.farListenerHeight >= 0.22 && row.farListenerHeight <= 40.0);

        EXPECT_TRUE(row.device >= 0 && row.device <= 42);
        EXPECT_TRUE(row.sourceDirectivity >= 0.0 && row.sourceDirectivity <= 0.9);
        EXPECT_TRUE(row.secondSlopeWeight >= 0.0 && row.secondSlopeWeight <= 0.07);
        EXPECT_TRUE(row.secondSlopeRatio >= 1.9 && row.secondSlopeRatio <= 2.8);
    }
    EXPECT_EQ(materialsUsed.size(), static_cast<std::size_t>(kMaterialCount));
}

TEST(SpaceTable, NamesAtRunBoundaries) {
    const std::pair<int, std::string_view> cases[] = {
        {0, "Bedroom"},
        {15, "Empty apartment"},
        {16, "Vocal booth"},
        {45, "Stadium"},
        {59, "Underground car park"},
        {71, "Steel compartment"},
        {87, "Subway platform"},
        {103, "Megaphone outdoors"},
        {111, "Anechoic chamber"},
        {112, "Elevator, small"},
        {128, "Guitar stack, at the player"},
        {144, "Work truck, blown speaker"},
        {152, "Studio trick, stairwell amp"},
        {177, "Wind turbine tower"},
        {188, "Sea cave"},
        {189, "Slot canyon"},
    };
    for (const auto& [space, name] : cases) {
        EXPECT_EQ(spaceRow(space).name, name);
    }
}

// Pins how many rows hold common values in several columns. `sourceAim` uses NaN, so it is tested
// with `isnan` before any equality test. Any edit to these columns changes at least one count or
// set.
TEST(SpaceTable, ColumnCounts) {
    int scatteringCommon = 0;
    int aimNaN = 0;
    int ratioTwo = 0;
    std::set<int> aim90;
    std::set<int> aim0;
    std::set<int> secondSlope;
    std::set<int> drive;
    for (int space = 0; space < kSpaceCount; ++space) {
        const SpaceRow& row = spaceRow(space);
        scatteringCommon += row.scattering == 0.2;
        ratioTwo += row.secondSlopeRatio == 2.0;
        if (std::isnan(row.sourceAim)) {
            ++aimNaN;
        } else if (row.sourceAim == 90.0) {
            aim90.insert(space);
        } else if (row.sourceAim == 0.0) {
            aim0.insert(space);
        }
        if (row.secondSlopeWeight != 0.0) {
            secondSlope.insert(space);
        }
        if (row.characterDrive != 0.0) {
            drive.insert(space);
        }
    }
    EXPECT_EQ(scatteringCommon, 89);
    EXPECT_EQ(aimNaN, 169);
    EXPECT_EQ(aim90, (std::set<int>{88,  89,  90,  92,  93,  98,  103, 120, 121, 122,
                                    123, 124, 125, 126, 127, 128, 129, 130, 149, 152}));
    EXPECT_EQ(aim0, std::set<int>{138});
    EXPECT_EQ(ratioTwo, 185);
    EXPECT_EQ(secondSlope, (std::set<int>{36, 40, 42, 51, 57, 149}));
    EXPECT_EQ(spaceRow(42).secondSlopeWeight, 0.07);
    EXPECT_EQ(spaceRow(42).secondSlopeRatio, 2.8);
    EXPECT_EQ(spaceRow(57).secondSlopeRatio, 1.9);
    EXPECT_EQ(drive, (std::set<int>{61, 68, 69, 71}));
    EXPECT_EQ(spaceRow(68).characterDrive, 0.55);
}

// A row has a device (nonzero `device`) exactly when it is in `ThroughASpeaker` or is space 185 or
// 187. Rows with a device need positive directivity, except 183 and 184, which keep 0 like every
// row without a device. Space 184 still carries device 40.
TEST(SpaceTable, DevicesOnlyThroughASpeakerAndTwoUnusualRows) {
    for (int space = 0; space < kSpaceCount; ++space) {
        const SpaceRow& row = spaceRow(space);
        const bool hasDevice = row.category == ThroughASpeaker || space == 185 || space == 187;
        SCOPED_TRACE(testing::Message() << space << " " << row.name);
        EXPECT_EQ(row.device != 0, hasDevice);
        if (hasDevice && space != 183 && space != 184) {
            EXPECT_GT(row.sourceDirectivity, 0.0);
        }
        if (!hasDevice || space == 183 || space == 184) {
            EXPECT_EQ(row.sourceDirectivity, 0.0);
        }
    }
    const std::array<std::pair<int, int>, 8> spotChecks = {
        {{88, 11}, {102, 15}, {116, 17}, {128, 20}, {143, 37}, {152, 20}, {184, 40}, {187, 42}}};
    for (const auto& [space, device] : spotChecks) {
        EXPECT_EQ(spaceRow(space).device, device) << space;
    }
}

// Compares only the room: dimensions, face and extra-surface materials, scattering, and extra
// areas. Positions, heights and devices may differ.
void expectSameRoom(int space, int original) {
    const SpaceRow& a = spaceRow(space);
    const SpaceRow& b = spaceRow(original);
    SCOPED_TRACE(testing::Message() << a.name << " shares " << b.name);
    EXPECT_EQ(a.width, b.width);
    EXPECT_EQ(a.length, b.length);
    EXPECT_EQ(a.height, b.height);
    EXPECT_EQ(a.faceMaterials, b.faceMaterials);
    EXPECT_EQ(a.scattering, b.scattering);
    EXPECT_EQ(a.extraSurfaceCount, b.extraSurfaceCount);
    EXPECT_EQ(a.extraSurfaceAreas, b.extraSurfaceAreas);
    EXPECT_EQ(a.extraSurfaceMaterials, b.extraSurfaceMaterials);
}

// These loudspeaker rows must stay identical in room to the space they are heard in. For example,
// 92, 93, 183 and 184 all reuse space 1.
TEST(SpaceTable, LoudspeakerRowsShareTheRoomOfTheirSpace) {
    for (const int space : {92, 93, 183, 184}) {
        expectSameRoom(space, 1);
    }
    expectSameRoom(91, 52);
    expectSameRoom(90, 45);
    expectSameRoom(97, 95);
}

// Full column values pinned for rows that other tests depend on. Space 102's 0.45 m width is the
// smallest the invariants allow.
TEST(SpaceTable, CompleteRowsAsTabled) {
    const SpaceRow& bedroom = spaceRow(0);
    EXPECT_EQ(bedroom.faceMaterials, (std::array<std::int32_t, 6>{carpet_on_pad, gypsum_board, gypsum_board,
                                                                  gypsum_board, gypsum_board, gypsum_board}));
    EXPECT_EQ(bedroom.extraSurfaceCount, 2);
    EXPECT_EQ(bedroom.extraSurfaceAreas, (std::array<double, 4>{6.0, 4.0, 0.0, 0.0}));

    const SpaceRow& sideFill = spaceRow(138);
    EXPECT_EQ(sideFill.faceMaterials, (std::array<std::int32_t, 6>{wood_floor, gypsum_board, plywood_panel,
                                                                   open, curtain_heavy, gypsum_board}));
    EXPECT_EQ(sideFill.scattering, 0.4);
    EXPECT_EQ(sideFill.nearListenerX, 0.268);
    EXPECT_EQ(sideFill.nearListenerY, 0.238);
    EXPECT_EQ(sideFill.nearListenerHeight, 1.645);
    EXPECT_EQ(sideFill.sourceDirectivity, 0.6);

    const SpaceRow& subwoofer = spaceRow(143);
    EXPECT_EQ(subwoofer.sourceY, 0.92);
    EXPECT_EQ(subwoofer.nearListenerY, 0.785);
    EXPECT_EQ(subwoofer.farListenerY, 0.18);
    EXPECT_EQ(subwoofer.farListenerHeight, 0.95);

    const SpaceRow& earpiece = spaceRow(102);
    EXPECT_EQ(earpiece.scattering, 0.0);
    EXPECT_EQ(earpiece.extraSurfaceCount, 0);
    EXPECT_EQ(earpiece.width, 0.45);
}

// Space 111 must be foam on all six faces with no extra surfaces.
TEST(SpaceTable, AnechoicChamberIsFoamOnly) {
    const SpaceRow& row = spaceRow(111);
    for (const int m : row.faceMaterials) {
        EXPECT_EQ(m, acoustic_foam);
    }
    EXPECT_EQ(row.extraSurfaceCount, 0);
}

// Rows whose older acoustic variant is kept for saved states: the current
// values the older variant is compared against.
TEST(SpaceTable, CurrentValuesOfRowsWithAnOlderVariant) {
    const SpaceRow& ballroom = spaceRow(37);
    EXPECT_EQ(ballroom.width, 23.0);
    EXPECT_EQ(ballroom.faceMaterials[0], carpet_on_pad);
    EXPECT_EQ(ballroom.scattering, 0.35);
    EXPECT_EQ(ballroom.extraSurfaceCount, 2);
    EXPECT_EQ(ballroom.extraSurfaceAreas, (std::array<double, 4>{150.0, 110.0, 0.0, 0.0}));
    EXPECT_EQ(ballroom.extraSurfaceMaterials,
              (std::array<std::int32_t, 4>{curtain_heavy, seats_upholstered, 0, 0}));

    const SpaceRow& factory = spaceRow(58);
    EXPECT_EQ(factory.scattering, 0.55);
    EXPECT_EQ(factory.extraSurfaceAreas, (std::array<double, 4>{900.0, 600.0, 400.0, 250.0}));
    EXPECT_EQ(factory.extraSurfaceMaterials,
              (std::array<std::int32_t, 4>{stored_goods, metal_panel, perforated_absorber, audience_seated}));

    const SpaceRow& canyon = spaceRow(79);
    EXPECT_EQ(canyon.scattering, 0.8);
    EXPECT_EQ(canyon.extraSurfaceAreas, (std::array<double, 4>{3000.0, 1400.0, 900.0, 0.0}));
    EXPECT_EQ(canyon.extraSurfaceMaterials, (std::array<std::int32_t, 4>{gravel, foliage, soil, 0}));
    const SpaceRow& street = spaceRow(80);
    for (const auto& [row, x] : {std::pair{&canyon, 0.3}, std::pair{&street, 0.12}}) {
        EXPECT_EQ(row->sourceX, x);
        EXPECT_EQ(row->nearListenerX, x);
        EXPECT_EQ(row->farListenerX, x);
    }

    const SpaceRow& van = spaceRow(61);
    EXPECT_EQ(van.scattering, 0.5);
    EXPECT_EQ(van.extraSurfaceAreas, (std::array<double, 4>{4.0, 6.0, 3.0, 0.0}));
    EXPECT_EQ(van.extraSurfaceMaterials,
              (std::array<std::int32_t, 4>{upholstery, carpet_on_pad, stored_goods, 0}));

    const SpaceRow& tent = spaceRow(70);
    for (std::size_t face = 1; face < 6; ++face) {
        EXPECT_EQ(tent.faceMaterials[face], curtain_heavy);
    }
    EXPECT_EQ(tent.scattering, 0.3);
    EXPECT_EQ(tent.extraSurfaceAreas, (std::array<double, 4>{8.0, 4.0, 0.0, 0.0}));
    EXPECT_EQ(tent.extraSurfaceMaterials, (std::array<std::int32_t, 4>{curtain_heavy, bedding, 0, 0}));

    const SpaceRow& phone = spaceRow(95);
    for (std::size_t face = 2; face < 6; ++face) {
        EXPECT_EQ(phone.faceMaterials[face], gypsum_board);
    }
    EXPECT_EQ(phone.extraSurfaceAreas, (std::array<double, 4>{14.0, 6.0, 4.0, 0.0}));
    EXPECT_EQ(phone.extraSurfaceMaterials,
              (std::array<std::int32_t, 4>{plywood_panel, stored_goods, curtain_light, 0}));

    // Face 2 is the wall at x = 0 and face 3 the wall at x = W. For 84, 99 and 101 the scattering
    // is read from the row itself, so only their walls are checked.
    const struct {
        int space;
        std::int32_t wallX0;
        std::int32_t wallXW;
        double scattering;
    } walls[] = {
        {72, foliage, foliage, 0.5},
        {75, soil, open, 0.6},
        {76, foliage, open, 0.8},
        {77, stone_masonry, open, 0.6},
        {103, concrete_painted, open, 0.15},
        {84, brick_painted, concrete_painted, spaceRow(84).scattering},
        {99, concrete_painted, open, spaceRow(99).scattering},
        {101, brick_painted, concrete_painted, spaceRow(101).scattering},
    };
    for (const auto& w : walls) {
        EXPECT_EQ(spaceRow(w.space).faceMaterials[2], w.wallX0) << w.space;
        EXPECT_EQ(spaceRow(w.space).faceMaterials[3], w.wallXW) << w.space;
        EXPECT_EQ(spaceRow(w.space).scattering, w.scattering) << w.space;
    }
    EXPECT_EQ(spaceRow(101).width, 8.0);
    EXPECT_EQ(spaceRow(101).length, 20.0);
    EXPECT_EQ(spaceRow(101).height, 6.0);
}

TEST(SpaceTable, ListenersMoveAsDescribed) {
    // Toward y = 0 while approaching the source.
    for (const int space : {143, 145, 149}) {
        const SpaceRow& row = spaceRow(space);
        EXPECT_LT(row.farListenerY, row.nearListenerY) << space;
    }
    // Up or down a shaft.
    for (const int space : {109, 110, 177}) {
        const SpaceRow& row = spaceRow(space);
        EXPECT_GT(std::abs(row.farListenerHeight - row.nearListenerHeight), 10.0) << space;
    }
    EXPECT_EQ(spaceRow(177).farListenerHeight, 40.0);
    int awayFromTheYZeroWall = 0;
    for (int space = 0; space < kSpaceCount; ++space) {
        const SpaceRow& row = spaceRow(space);
        // Counts rows whose source sits in the y ≤ 0.5 half and whose far listener lies at a
        // larger y than the near one. More than three quarters of the table must fit this pattern.
        awayFromTheYZeroWall += row.sourceY <= 0.5 && row.farListenerY > row.nearListenerY;
    }
    EXPECT_GT(awayFromTheYZeroWall, kSpaceCount * 3 / 4);
}

}  // namespace
}  // namespace corvane
