#include "pipeline/legacy_renderer.h"

#include <cmath>

#include <gtest/gtest.h>

#include "renderer/render.h"
#include "renderer/render_setup.h"
#include "tests/renderer/render_fixture.h"

namespace corvane {
namespace {

using testing::spaceInputs;

constexpr int kConcertHall = 35;
constexpr int kOpenField = 72;

TEST(LegacyRenderer, AClosedRoomWithoutModalLowEndRendersAsTheCurrentModelAtNeutralTuning) {
    // Closed, so both models give it the same decay times; too large for a modal low end.
    RenderInputs inputs = spaceInputs(kConcertHall, 8000.0);
    inputs.rigMode = RigMode::Binaural;
    inputs.decayScale = 0.7;
    const RenderedResponse legacy = renderImpulseResponseLegacy(inputs);
    const RenderedResponse current = renderImpulseResponse(inputs);
    EXPECT_EQ(legacy.channels, current.channels);
    EXPECT_EQ(legacy.directArrival, current.directArrival);

    inputs.tuning.headsize = 1.4;
    EXPECT_NE(renderImpulseResponse(inputs).channels, current.channels);
}

TEST(LegacyRenderer, CutsOpenSpacesSteeperSoTheOpenFieldHasNoTail) {
    const RenderInputs inputs = spaceInputs(kOpenField, 8000.0);
    const RenderedResponse legacy = renderImpulseResponseLegacy(inputs);
    // No decay: the length is the tail start (direct time plus the 0.15 s
    // mixing time of a large space) plus 50 ms.
    const RenderSetup current = currentRenderSetup(inputs);
    const double tailStart = current.tailStart;
    EXPECT_EQ(legacy.channels[0].size(), static_cast<std::size_t>(std::lround(8000.0 * (tailStart + 0.05))));
    // The current model keeps a 0.306 factor and an extended early window.
    EXPECT_GT(current.decayTimes[3], 0.0);
    EXPECT_GT(current.sampleCount, 2 * legacy.channels[0].size());
}

TEST(LegacyRenderer, KeepsASourceOnTheFloorWhereTheCurrentModelLiftsItBy5cm) {
    // The source on the floor straight below the listener, 9 m up in the hall.
    RenderInputs inputs = spaceInputs(kConcertHall, 8000.0);
    inputs.listenerFractions = {0.5, 0.5, 0.5};
    inputs.sourceFractions = {0.5, 0.5, 0.0};
    inputs.fixedLength = 0.3;
    const RenderedResponse legacy = renderImpulseResponseLegacy(inputs);
    EXPECT_EQ(legacy.channels[0].size(), 2400u);
    EXPECT_NEAR(legacy.directArrival, std::hypot(0.085, 9.0) / kSpeedOfSound, 1e-15);
    EXPECT_NEAR(renderImpulseResponse(inputs).directArrival, std::hypot(0.085, 8.95) / kSpeedOfSound, 1e-15);
}

}  // namespace
}  // namespace corvane
