#include <gtest/gtest.h>

#include "catalogue/categories.h"
#include "catalogue/spaces.h"
#include "parameters/ids.h"
#include "parameters/space_selection.h"
#include "plugin/processor.h"
#include "support/allocation_trap.h"
#include "support/host_audio.h"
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
    void sync() { selection.sync(host.parameterSet); }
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

// A restored state is taken as it stands: handles that disagree with "Space"
// (saved between a move and its sync) are not a move, and the next real move
// is followed from there.
TEST_F(SpaceSelectionTest, ARestoredSelectionIsSettledAsItStands) {
    sync();
    host.set(ids::scene, kDanceStudio);
    host.set(ids::category, kEnclosed);
    host.set(ids::categoryposition, 3);
    selection.settle(host.parameterSet);
    sync();
    EXPECT_EQ(space(), kDanceStudio);
    EXPECT_EQ(category(), kEnclosed);
    EXPECT_EQ(position(), 3);

    host.set(ids::categoryposition, 0);
    sync();
    EXPECT_EQ(space(), kVocalBooth);
    EXPECT_EQ(category(), kStudio);
}

TEST_F(SpaceSelectionTest, AllocatesNothing) {
    sync();
    testing::AllocationTrap trap;
    for (int category = 0; category < 8; ++category) {
        host.set(ids::category, static_cast<float>(category));
        sync();
        host.set(ids::categoryposition, 47);
        sync();
        host.set(ids::randomspace, 1);
        sync();
        sync();
    }
    EXPECT_EQ(trap.count(), 0) << trap.firstAllocation();
}

// The processor runs the selection on the message thread, a tick after a
// handle moved, whether audio runs or not; the texts name the space the last
// block played.
TEST(SpaceSelectionInProcessor, FollowsTheHandlesOnTheMessageThread) {
    CorvaneProcessor processor;
    auto& parameters = processor.getParameterState();
    auto set = [&](const char* id, float value) {
        auto* parameter = parameters.getParameter(id);
        setPlainValue(*parameter, value);
    };
    auto raw = [&](const char* id) { return static_cast<int>(parameters.getRawParameterValue(id)->load()); };
    auto* positionHandle = parameters.getParameter(ids::categoryposition);
    juce::AudioBuffer<float> buffer(2, 256);
    juce::MidiBuffer midi;
    auto process = [&] {
        buffer.clear();
        processor.processBlock(buffer, midi);
    };

    processor.prepareToPlay(48000.0, 256);
    process();
    set(ids::category, kStudio);
    // The audio thread alone changes nothing: the handle waits for its tick.
    process();
    EXPECT_EQ(raw(ids::scene), 0);
    ASSERT_TRUE(testing::pumpMessagesUntil([&] { return raw(ids::scene) == kVocalBooth; }));
    EXPECT_EQ(raw(ids::categoryposition), 0);
    EXPECT_EQ(positionHandle->getCurrentValueAsText(), "1 of 26, Bedroom");
    process();
    EXPECT_EQ(positionHandle->getCurrentValueAsText(), "1 of 15, Vocal booth");

    processor.releaseResources();
    set(ids::categoryposition, 14.0f);
    ASSERT_TRUE(testing::pumpMessagesUntil([&] { return raw(ids::scene) == kDanceStudio; }));
}

// A save follows a handle's move still waiting for its tick, so that the
// state saved is the one the tick would leave; a restore is not a move of
// the handles, so nothing restored changes after it (a validator reads every
// parameter back right after a restore), and the next move is followed from
// the restored space.
TEST(SpaceSelectionInProcessor, ASaveFollowsAPendingMoveAndARestoreIsNoMove) {
    CorvaneProcessor processor;
    auto& parameters = processor.getParameterState();
    auto set = [&](const char* id, float value) { setPlainValue(*parameters.getParameter(id), value); };
    auto raw = [&](const char* id) { return static_cast<int>(parameters.getRawParameterValue(id)->load()); };
    const auto enclosed = spacesInCategory(kEnclosed);
    set(ids::scene, kDanceStudio);
    ASSERT_TRUE(testing::pumpMessagesUntil([&] { return raw(ids::categoryposition) == 14; }));

    set(ids::category, kEnclosed);
    juce::MemoryBlock saved;
    processor.getStateInformation(saved);
    EXPECT_EQ(raw(ids::scene), enclosed.front());
    EXPECT_EQ(raw(ids::categoryposition), 0);

    set(ids::scene, kVocalBooth);
    ASSERT_TRUE(testing::pumpMessagesUntil([&] { return raw(ids::category) == kStudio; }));
    processor.setStateInformation(saved.getData(), static_cast<int>(saved.getSize()));
    EXPECT_EQ(raw(ids::scene), enclosed.front());
    EXPECT_EQ(raw(ids::category), kEnclosed);
    set(ids::categoryposition, 1.0f);
    ASSERT_TRUE(testing::pumpMessagesUntil([&] { return raw(ids::scene) == enclosed[1]; }));
}

}  // namespace
}  // namespace corvane
