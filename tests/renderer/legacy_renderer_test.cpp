#include "catalogue/legacy_renderer.h"

#include <cmath>

#include <gtest/gtest.h>

#include "renderer/render_setup.h"
#include "tests/renderer/render_fixture.h"

namespace corvane {
namespace {

using testing::render;
using testing::RenderInputs;
using testing::setUp;
using testing::spaceInputs;

constexpr int kConcertHall = 35;
constexpr int kOpenField = 72;

RenderedResponse renderLegacy(const RenderInputs& in) {
    return renderImpulseResponseLegacy(in.room, in.source, in.listener, in.rigMode, in.facing, in.sampleRate,
                                       in.sourceAim, in.spaceDirectivity, in.fixedLength, in.seed,
                                       in.decayScale);
}

TEST(LegacyRenderer, AClosedRoomWithoutModalLowEndRendersAsTheCurrentModelAtNeutralTuning) {
    // Closed, so both models give it the same decay times; too large for a modal low end.
    RenderInputs inputs = spaceInputs(kConcertHall, 8000.0);
    inputs.rigMode = BinauralRig;
    inputs.decayScale = 0.7;
    const RenderedResponse legacy = renderLegacy(inputs);
    const RenderedResponse current = render(inputs);
    EXPECT_EQ(legacy.channels, current.channels);
    EXPECT_EQ(legacy.directArrival, current.directArrival);

    inputs.tuning.headsize = 1.4;
    EXPECT_NE(render(inputs).channels, current.channels);
}

TEST(LegacyRenderer, CutsOpenSpacesSteeperSoTheOpenFieldHasNoTail) {
    const RenderInputs inputs = spaceInputs(kOpenField, 8000.0);
    const RenderedResponse legacy = renderLegacy(inputs);
    // No decay: the length is the tail start (direct time plus the 0.15 s
    // mixing time of a large space) plus 50 ms.
    const RenderSetup current = setUp(inputs);
    const double tailStart = current.tailStart;
    EXPECT_EQ(legacy.channels[0].size(), static_cast<std::size_t>(std::lround(8000.0 * (tailStart + 0.05))));
    // The current model keeps a 0.306 factor and an extended early window.
    EXPECT_GT(current.decayTimes[3], 0.0);
    EXPECT_GT(current.sampleCount, 2 * legacy.channels[0].size());
}

TEST(LegacyRenderer, KeepsASourceOnTheFloorWhereTheCurrentModelLiftsItBy5cm) {
    // The source on the floor straight below the listener, 9 m up in the hall.
    RenderInputs inputs = spaceInputs(kConcertHall, 8000.0);
    inputs.listener = {0.5, 0.5, 0.5};
    inputs.source = {0.5, 0.5, 0.0};
    inputs.fixedLength = 0.3;
    const RenderedResponse legacy = renderLegacy(inputs);
    EXPECT_EQ(legacy.channels[0].size(), 2400u);
    EXPECT_NEAR(legacy.directArrival, std::hypot(0.085, 9.0) / kSpeedOfSound, 1e-15);
    EXPECT_NEAR(render(inputs).directArrival, std::hypot(0.085, 8.95) / kSpeedOfSound, 1e-15);
}

}  // namespace
}  // namespace corvane
