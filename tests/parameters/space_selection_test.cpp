#include <gtest/gtest.h>

#include "catalogue/categories.h"
#include "catalogue/spaces.h"
#include "parameters/ids.h"
#include "parameters/space_selection.h"
#include "support/parameter_host.h"

namespace corvane {
namespace {

constexpr int kVocalBooth = 16;
constexpr int kDanceStudio = 147;
constexpr int kStudio = 1;
constexpr int kEnclosed = 4;
constexpr int kElevatorSmall = 112;

struct SpaceSelectionTest : ::testing::Test {
    ParameterHost host;
    SpaceSelection selection;

    int space() { return static_cast<int>(host.raw(ids::scene)); }
    int category() { return static_cast<int>(host.raw(ids::category)); }
    int position() { return static_cast<int>(host.raw(ids::categoryposition)); }
    bool randomOn() { return host.raw(ids::randomspace) > 0.5f; }
    void sync() { selection.sync(host.parameters); }
};

TEST_F(SpaceSelectionTest, FirstSyncShowsWhereTheSpaceLies) {
    host.set(ids::category, 6);
    host.set(ids::categoryposition, 9);
    sync();
    EXPECT_EQ(space(), 0);
    EXPECT_EQ(category(), 0);
    EXPECT_EQ(position(), 0);

    host.set(ids::scene, kDanceStudio);
    host.set(ids::category, 6);
    selection.reset();
    sync();
    EXPECT_EQ(space(), kDanceStudio);
    EXPECT_EQ(category(), kStudio);
    EXPECT_EQ(position(), 14);
}

TEST_F(SpaceSelectionTest, CategoryAndPositionChooseTheSpace) {
    sync();
    host.set(ids::category, kStudio);
    sync();
    EXPECT_EQ(space(), kVocalBooth);
    EXPECT_EQ(category(), kStudio);
    EXPECT_EQ(position(), 0);

    host.set(ids::categoryposition, 14);
    sync();
    EXPECT_EQ(space(), kDanceStudio);
    EXPECT_EQ(position(), 14);

    // Past the end of the category: the last space, and the handle comes back.
    host.set(ids::categoryposition, 30);
    host.cells.spaceIndexCell->store(kDanceStudio);
    EXPECT_EQ(host.textOf(ids::categoryposition, 30), "past the end of this category");
    sync();
    EXPECT_EQ(space(), kDanceStudio);
    EXPECT_EQ(position(), 14);

    host.set(ids::categoryposition, 0);
    sync();
    EXPECT_EQ(space(), kVocalBooth);
    sync();
    EXPECT_EQ(space(), kVocalBooth);
    EXPECT_EQ(position(), 0);
}

TEST_F(SpaceSelectionTest, DirectChangeWinsOverTheHandles) {
    sync();
    host.set(ids::scene, kElevatorSmall);
    host.set(ids::category, kStudio);
    host.set(ids::categoryposition, 3);
    sync();
    EXPECT_EQ(space(), kElevatorSmall);
    EXPECT_EQ(category(), kEnclosed);
    EXPECT_EQ(position(), 12);
}

TEST_F(SpaceSelectionTest, RandomSpaceIsAPushButton) {
    sync();
    for (int press = 0; press < 200; ++press) {
        const int before = space();
        host.set(ids::randomspace, 1);
        sync();
        const int after = space();
        ASSERT_NE(after, before);
        EXPECT_FALSE(randomOn());
        EXPECT_EQ(host.textOf(ids::randomspace, 0), "press to jump to a random space");
        EXPECT_EQ(category(), spaceRow(after).category);
        EXPECT_EQ(position(), positionInCategory(after));

        // A host sending the switch on again jumps only after it was seen off.
        host.set(ids::randomspace, 1);
        sync();
        EXPECT_EQ(space(), after);
        host.set(ids::randomspace, 0);
        sync();
        EXPECT_EQ(space(), after);
    }
}

}  // namespace
}  // namespace corvane
