/*
 * Checks the free functions that turn a space index, size, decay and distance into the numbers and
 * texts shown to the user: decay time, listener distance, critical distance, the zone a distance
 * ratio falls in, and the text builders. It also checks indices outside the table. Through
 * ParameterHost it checks that the texts follow the space, size and decay stored in the host's
 * cells.
 */
#include <gtest/gtest.h>

#include "parameters/ids.h"
#include "parameters/room_texts.h"
#include "support/parameter_host.h"

namespace corvane {
namespace {

// Indices into the table of spaces; index 0 is also the scene's first choice, "Rooms: Bedroom".
constexpr int kBedroom = 0;
constexpr int kBeach = 75;
constexpr int kWellShaft = 110;
constexpr int kAnechoicChamber = 111;

// The texts measure the room the renderer builds and places its listener in.
TEST(RoomTexts, MeasureTheRenderedRoom) {
    // The second argument is the decay setting and the third the size. Halving decay halves the
    // time, 0.5 × 0.659, while size 2 raises the bedroom's 0.330 s to 0.659 s.
    EXPECT_NEAR(decaySeconds(kBedroom, 1.0, 1.0), 0.330, 5e-4);
    EXPECT_NEAR(decaySeconds(kBedroom, 0.5, 2.0), 0.5 * 0.659, 5e-4);
    EXPECT_NEAR(listenerDistance(kBedroom, 0.0, 1.0), 0.747, 5e-4);
    // The default distance of 0.35 gives 1.365 m at size 1, which the host text below rounds to
    // "1.4 m".
    EXPECT_NEAR(listenerDistance(kBedroom, 0.35, 1.0), 1.365, 5e-4);
    EXPECT_NEAR(listenerDistance(kBedroom, 1.0, 1.0), 2.388, 5e-4);
    EXPECT_NEAR(listenerDistance(kBedroom, 0.35, 2.0), 2.707, 5e-4);
    EXPECT_NEAR(listenerDistance(kWellShaft, 0.5, 1.0), 10.601, 5e-4);
    EXPECT_NEAR(criticalDistance(kBedroom, 1.0, 1.0), 0.595, 5e-4);
    EXPECT_NEAR(criticalDistance(kAnechoicChamber, 1.0, 1.0), 3.21, 5e-3);
    EXPECT_NEAR(decaySeconds(kAnechoicChamber, 1.0, 1.0), 0.066, 5e-4);
}

// The ratios are tested on both sides of each boundary: below 0.4, below 0.8, below 1.25 and below
// 2.5 each name a zone, and each boundary value falls in the zone above it.
TEST(RoomTexts, ZonesOfTheSoundField) {
    const std::pair<double, const char*> zones[] = {
        {0.0, "well inside the critical distance"}, {0.3999, "well inside the critical distance"},
        {0.4, "inside the critical distance"},      {0.7999, "inside the critical distance"},
        {0.8, "at the critical distance"},          {1.0, "at the critical distance"},
        {1.2499, "at the critical distance"},       {1.25, "into the reverberant field"},
        {2.4999, "into the reverberant field"},     {2.5, "deep in the reverberant field"},
        {40.0, "deep in the reverberant field"},
    };
    for (const auto& [ratio, zone] : zones)
        EXPECT_EQ(distanceZone(ratio), zone) << ratio;
}

// Under 0.05 s of decay there is no critical distance, wherever the listener is.
TEST(RoomTexts, ShortDecayLeavesOnlyDirectSound) {
    // For the bedroom at size 1 the 0.05 s threshold falls between decay settings 0.15 and 0.16.
    ASSERT_LT(decaySeconds(kBedroom, 0.15, 1.0), 0.05);
    ASSERT_GT(decaySeconds(kBedroom, 0.16, 1.0), 0.05);
    EXPECT_EQ(criticalDistance(kBedroom, 0.15, 1.0), 0.0);
    // The beach stays under the threshold even at decay 2 and size 4, the tops of both ranges.
    EXPECT_EQ(criticalDistance(kBeach, 2.0, 4.0), 0.0);
    for (const float distance : {0.0f, 0.35f, 0.7f, 1.0f}) {
        EXPECT_TRUE(distanceText(distance, kBedroom, 1.0f, 0.15f).endsWith(", direct sound only"))
            << distance;
        EXPECT_TRUE(distanceText(distance, kBeach, 1.0f, 2.0f).endsWith(", direct sound only")) << distance;
        EXPECT_FALSE(distanceText(distance, kBedroom, 1.0f, 0.16f).endsWith(", direct sound only"))
            << distance;
    }
}

TEST(RoomTexts, SpacesOutsideTheTable) {
    // -1 and 190 lie just outside the indices 0 to 189 of the 190 spaces. The numbers come back as
    // 0, and each text keeps only its percentage or fixed part, which shows a 0 decay written in
    // milliseconds.
    for (const int space : {-1, 190}) {
        EXPECT_EQ(decaySeconds(space, 1.0, 1.0), 0.0);
        EXPECT_EQ(listenerDistance(space, 0.5, 1.0), 0.0);
        EXPECT_EQ(criticalDistance(space, 1.0, 1.0), 0.0);
        EXPECT_EQ(roomSizeText(1.0f, space), "100 percent, ");
        EXPECT_EQ(decayText(1.0f, space, 1.0f), "100 percent, 0 millisecond decay");
        EXPECT_EQ(distanceText(0.35f, space, 1.0f, 1.0f), ", direct sound only");
        EXPECT_EQ(roomInfoText(space, 1.0f), "");
    }
}

// The room texts follow the space, size and decay of the last processed
// block; the summary describes the space as built, whatever the decay.
TEST(RoomTexts, FollowThePublishedCells) {
    ParameterHost host;
    const juce::String bedroom = host.textOf(ids::roominfo, 0.0f);
    // Storing decay 0.15 drops the decay time below 0.05 s, yet the summary stays the same,
    // because it describes the space as built.
    host.cells.decayCell->store(0.15f);
    EXPECT_EQ(host.textOf(ids::roominfo, 0.0f), bedroom);
    EXPECT_EQ(host.textOf(ids::decay, 1.0f), "100 percent, 0.33 second decay");
    // 0.35 gives 1.365 m, shown as "1.4 m"; with the stored decay of 0.15 there is no critical
    // distance, so only direct sound is named.
    EXPECT_EQ(host.textOf(ids::distance, 0.35f), "1.4 m, direct sound only");

    host.cells.roomSizeCell->store(2.0f);
    // A stored size of 2 doubles each dimension given at size 1. The decay text takes that stored
    // size, giving 0.66 s, while the size text describes the value passed to it, 1.0, not the
    // stored cell.
    EXPECT_EQ(host.textOf(ids::roominfo, 0.0f), "8.0 by 7.2 by 5.0 metres, 0.66 second decay");
    EXPECT_EQ(host.textOf(ids::decay, 1.0f), "100 percent, 0.66 second decay");
    EXPECT_EQ(host.textOf(ids::size, 1.0f), "100 percent, 4.0 by 3.6 by 2.5 metres");

    host.cells.spaceIndexCell->store(kAnechoicChamber);
    // Changing only the stored space index changes the summary.
    EXPECT_NE(host.textOf(ids::roominfo, 0.0f), bedroom);
}

}  // namespace
}  // namespace corvane
