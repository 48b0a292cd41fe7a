/*
 * Checks renderImpulseResponse and the RenderSetup that currentRenderSetup derives from the same
 * RenderInputs. Most cases start from spaceInputs for a catalogued space and change one field.
 * They then compare channels, directArrival or the derived positions, angles, times and lengths.
 * The behaviours covered are bit-exact determinism across threads, the effect of the seed, the
 * minimum source distance, splitting early and late parts, and silence for invalid geometry. The
 * rest checks how tuning values clamp positions, mixing time, decay times, response length and
 * source directivity.
 */
#include "renderer/render.h"

#include <cmath>
#include <limits>
#include <thread>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "catalogue/materials.h"
#include "pipeline/legacy_renderer.h"
#include "pipeline/pipeline.h"
#include "renderer/render_setup.h"
#include "tests/renderer/render_fixture.h"

namespace corvane {
namespace {

using testing::energy;
using testing::spaceInputs;

// These are indices into the space catalogue, named for the spaces the tests rely on.
constexpr int kBedroom = 0;
constexpr int kConcertHall = 35;
constexpr int kCathedral = 42;
constexpr int kBeach = 75;
constexpr int kTelephoneEarpiece = 102;

TEST(RenderImpulseResponse, EqualInputsGiveBitIdenticalChannelsOnAnyThread) {
    RenderInputs inputs = spaceInputs(kBedroom);
    inputs.rigMode = RigMode::Binaural;
    const RenderedResponse first = renderImpulseResponse(inputs);
    ASSERT_EQ(first.channels.size(), 2u);
    EXPECT_EQ(first.sampleRate, 16000.0);
    // The test compares whole vectors for exact equality, so two renders of the same inputs must
    // match bit for bit, not just closely.
    EXPECT_EQ(renderImpulseResponse(inputs).channels, first.channels);

    // Each thread writes only its own element, while all of them read the same inputs.
    std::vector<RenderedResponse> concurrent(3);
    std::vector<std::thread> threads;
    for (RenderedResponse& result : concurrent) {
        threads.emplace_back([&result, &inputs] { result = renderImpulseResponse(inputs); });
    }
    for (std::thread& thread : threads) {
        thread.join();
    }
    for (const RenderedResponse& result : concurrent) {
        EXPECT_EQ(result.channels, first.channels);
        EXPECT_EQ(result.directArrival, first.directArrival);
    }
}

TEST(RenderImpulseResponse, TheSeedChangesTheResponseButNotTheDirectArrival) {
    RenderInputs inputs = spaceInputs(kBedroom);
    const RenderedResponse one = renderImpulseResponse(inputs);
    inputs.seed = 0x0C0DA6B8;
    const RenderedResponse other = renderImpulseResponse(inputs);
    EXPECT_NE(one.channels, other.channels);
    EXPECT_EQ(one.directArrival, other.directArrival);
    // The tolerance allows the direct path to be up to one receiver offset (0.085 m) plus 1 mm
    // longer than 1.365 m.
    EXPECT_NEAR(one.directArrival, 1.365 / kSpeedOfSound, 0.001 / kSpeedOfSound + 0.085 / kSpeedOfSound);
}

TEST(RenderImpulseResponse, ASourceAtAReceiverIsHeardAsIf5cmAway) {
    RenderInputs inputs = spaceInputs(kBedroom);
    // Facing -90 from the source direction puts receiver 0 (0.085 m to the
    // left) exactly on the source.
    inputs.listenerFractions = {0.5, 0.5, 0.6};
    inputs.sourceFractions = {0.5, (1.8 + 0.085) / 3.6, 0.6};
    inputs.facing = -90.0;
    const RenderedResponse response = renderImpulseResponse(inputs);
    // A source exactly on a receiver is treated as being 5 cm away, so the direct arrival is
    // exactly 0.05 m divided by the speed of sound.
    EXPECT_EQ(response.directArrival, 0.05 / kSpeedOfSound);
}

TEST(RenderImpulseResponse, EarlyLateBalanceRemovesTheTailOrTheEarlyPart) {
    // A hall too large for a modal low end, which would ring on in both cases.
    RenderInputs inputs = spaceInputs(kConcertHall, 8000.0);
    const RenderSetup setup = currentRenderSetup(inputs);
    // Seconds become a sample index by truncation.
    const auto sample = [&](double seconds) { return static_cast<std::size_t>(seconds * inputs.sampleRate); };
    // Energy before this sample counts as ahead of the tail's fade-in, which starts 0.4 mixing
    // times before tailStart.
    const std::size_t fadeStart = sample(setup.tailStart - 0.4 * setup.mixingTime);
    const std::size_t afterEarly = sample(setup.earlyEnd + 0.15);
    const std::size_t end = setup.sampleCount;

    const std::vector<double> both = renderImpulseResponse(inputs).channels[0];
    // An earlylate of 0 keeps only the early part, and 1 keeps only the late tail.
    inputs.tuning.earlylate = 0.0;
    const std::vector<double> earlyOnly = renderImpulseResponse(inputs).channels[0];
    inputs.tuning.earlylate = 1.0;
    const std::vector<double> lateOnly = renderImpulseResponse(inputs).channels[0];

    // Only the octave filters' spread leaks past the early window or ahead of the tail.
    EXPECT_LT(energy(earlyOnly, afterEarly, end), 1e-6 * energy(both, afterEarly, end));
    // The late-only render may leak up to a thousandth of the full energy ahead of the fade. The
    // early-only render may leak a millionth after the early window.
    EXPECT_LT(energy(lateOnly, 0, fadeStart), 1e-3 * energy(both, 0, fadeStart));
    // The tail keeps the level the early part set.
    EXPECT_NEAR(energy(lateOnly, afterEarly, end) / energy(both, afterEarly, end), 1.0, 1e-6);
}

// A room of no extent, or a position that is no number, has no image sources
// to count: each such render is silence of the shortest length, from either
// model and through the pipeline.
TEST(RenderImpulseResponse, ARoomOrPlacementThatIsNoNumberRendersSilence) {
    // Each case breaks one input. Every broken render is expected to give two channels of 4000
    // zero samples, which is 0.25 s at the fixture's 16 kHz.
    constexpr double nan = std::numeric_limits<double>::quiet_NaN();
    constexpr double inf = std::numeric_limits<double>::infinity();
    const struct {
        const char* fault;
        void (*apply)(RenderInputs&);
    } cases[] = {
        {"zero width", [](RenderInputs& in) { in.room.width = 0.0; }},
        {"width under a millimetre", [](RenderInputs& in) { in.room.width = 1e-300; }},
        {"negative length", [](RenderInputs& in) { in.room.length = -3.0; }},
        {"NaN length", [](RenderInputs& in) { in.room.length = nan; }},
        {"infinite height", [](RenderInputs& in) { in.room.height = inf; }},
        {"NaN source", [](RenderInputs& in) { in.sourceFractions.x = nan; }},
        {"infinite listener", [](RenderInputs& in) { in.listenerFractions.y = inf; }},
    };
    for (const auto& c : cases) {
        RenderInputs inputs = spaceInputs(kBedroom);
        c.apply(inputs);
        const RenderedResponse current = renderImpulseResponse(inputs);
        const RenderedResponse legacy = renderImpulseResponseLegacy(inputs);
        for (const RenderedResponse* response : {&current, &legacy}) {
            ASSERT_EQ(response->channels.size(), 2u) << c.fault;
            for (const auto& channel : response->channels) {
                EXPECT_EQ(channel, std::vector<double>(4000, 0.0)) << c.fault;
            }
        }
    }
    // The pipeline call is checked too: a size of 0 or NaN, or a NaN distance, is expected to give
    // 12000 zero samples in the first channel.
    for (const auto& [size, distance] : {std::pair{0.0, 0.35}, std::pair{nan, 0.35}, std::pair{1.0, nan}}) {
        const ImpulseResponse finished = renderSpace(kBedroom, {.distance = distance, .size = size});
        ASSERT_EQ(finished.channels.size(), 2u);
        EXPECT_EQ(finished.channels[0], std::vector<double>(12000, 0.0));
    }
}

TEST(CurrentRenderSetup, StageAzimuthZeroLeavesTheSourceUnclampedAndOtherAnglesTurnItClockwise) {
    RenderInputs inputs = spaceInputs(kBedroom);  // 4 x 3.6 x 2.5 m
    inputs.sourceFractions = {0.005, 0.2, 0.56};
    // The bedroom is 4 m wide, so a fraction of 0.005 puts the source 0.02 m from the wall. Any
    // nonzero stage azimuth, even 1e-9, makes it clamp to 0.05 m.
    EXPECT_EQ(currentRenderSetup(inputs).source.x, 4.0 * 0.005);
    inputs.tuning.stageAzimuth = 1e-9;
    EXPECT_EQ(currentRenderSetup(inputs).source.x, 0.05);

    inputs.listenerFractions = {0.5, 0.5, 0.64};
    // The listener is at (2, 1.8) and the source 1 m toward +y. Turning it 90 degrees clockwise
    // sends it toward +x, to (3, 1.8).
    inputs.sourceFractions = {0.5, 0.5 + 1.0 / 3.6, 0.56};  // 1 m toward +y
    inputs.tuning.stageAzimuth = 0.0;
    const RenderSetup centre = currentRenderSetup(inputs);
    inputs.tuning.stageAzimuth = 90.0;
    const RenderSetup turned = currentRenderSetup(inputs);
    EXPECT_NEAR(turned.source.x, 3.0, 1e-12);
    EXPECT_NEAR(turned.source.y, 1.8, 1e-12);
    EXPECT_EQ(turned.source.z, centre.source.z);
    // The rig keeps facing the unrotated source.
    EXPECT_EQ(turned.facing, centre.facing);
    // Facing is measured like the azimuth here: 90 degrees points along +y, toward the unturned
    // source.
    EXPECT_NEAR(centre.facing, 90.0, 1e-12);
}

TEST(CurrentRenderSetup, HeightsAreOffsetAndKept5cmOffFloorAndCeiling) {
    RenderInputs inputs = spaceInputs(kBedroom);
    // Offsets of ±5 m overshoot the 2.5 m room, so the heights clamp to 5 cm below the ceiling and
    // 5 cm above the floor.
    inputs.tuning.sourceelevation = 5.0;
    inputs.tuning.listenerheight = -5.0;
    RenderSetup setup = currentRenderSetup(inputs);
    EXPECT_EQ(setup.source.z, 2.5 - 0.05);
    EXPECT_EQ(setup.listener.z, 0.05);
    // In a room thinner than 10 cm the upper bound wins.
    inputs.room.height = 0.08;
    inputs.tuning.listenerheight = 0.0;
    inputs.listenerFractions.z = 0.5;
    setup = currentRenderSetup(inputs);
    EXPECT_EQ(setup.listener.z, 0.08 - 0.05);
}

TEST(MixingTime, IsHeldBetween20And150ms) {
    RoomModel small;
    small.width = 5.0;
    small.length = 5.0;
    small.height = 4.0;
    // The expected mixing time is sqrt(volume) ms divided by the second argument, then held to
    // 0.02–0.15 s. Worked cases: volume 100 with 5 gives 0.002, raised to 0.02. With 0.2 it gives
    // 0.05. Volume 4000 with 0.2 gives 0.316, capped at 0.15. With 100 or 5 it falls below the
    // floor, so both give 0.02.
    EXPECT_EQ(mixingTime(small, 5.0), 0.02);
    EXPECT_NEAR(mixingTime(small, 0.2), 0.05, 1e-15);
    RoomModel large = small;
    large.width = 20.0;
    large.length = 20.0;
    large.height = 10.0;
    EXPECT_EQ(mixingTime(large, 0.2), 0.15);
    EXPECT_NEAR(mixingTime(large, 1.0), std::sqrt(4000.0) * 0.001, 1e-15);
    EXPECT_EQ(mixingTime(large, 100.0), mixingTime(large, 5.0));

    RenderInputs inputs = spaceInputs(kBedroom);
    inputs.tuning.diffusion = 0.2;
    // The bedroom's volume is 4 × 3.6 × 2.5 = 36 m³. With diffusion 0.2 the mixing time is 6 ms /
    // 0.2 = 0.03 s.
    EXPECT_NEAR(currentRenderSetup(inputs).mixingTime, std::sqrt(36.0) * 0.001 / 0.2, 1e-15);
}

TEST(CurrentRenderSetup, DecayTimesAreTiltedByTailDampingAndScaledByDecay) {
    RenderInputs inputs = spaceInputs(kBedroom);
    inputs.tuning.taildamping = 2.0;
    inputs.decayScale = 1.5;
    const RenderSetup setup = currentRenderSetup(inputs);
    const BandValues room = enclosedReverbTimes(inputs.room);
    for (std::size_t k = 0; k < kBandCount; ++k) {
        // A taildamping of 2 tilts the bands by 0.5^(k/7): band 0 keeps its time and band 7 is
        // halved. Every band is then scaled by the decay scale of 1.5.
        EXPECT_NEAR(setup.decayTimes[k], std::pow(0.5, k / 7.0) * 1.5 * room[k], 1e-15) << k;
    }
}

TEST(CurrentRenderSetup, LengthFollowsTheSlowestDecayWithinQuarterSecondAndTwelveSeconds) {
    // The cathedral at decay 2 (longest band time about 36 s) stops at 12 s.
    RenderInputs cathedral = spaceInputs(kCathedral, 48000.0);
    cathedral.decayScale = 2.0;
    const RenderSetup longest = currentRenderSetup(cathedral);
    EXPECT_NEAR(longest.decayTimes[0], 35.97, 0.01);
    // 12 s at 48 kHz is 576000 samples.
    EXPECT_EQ(longest.sampleCount, 576000u);

    // The telephone earpiece decays in a few tens of milliseconds: 0.25 s.
    EXPECT_EQ(currentRenderSetup(spaceInputs(kTelephoneEarpiece, 48000.0)).sampleCount, 12000u);

    // The beach is open enough to have no decay at all: the length covers the
    // early window, which open spaces extend beyond the tail start.
    const RenderSetup beach = currentRenderSetup(spaceInputs(kBeach, 48000.0));
    for (double decayTime : beach.decayTimes) {
        EXPECT_EQ(decayTime, 0.0);
    }
    EXPECT_GT(beach.earlyEnd, beach.tailStart);
    // With no decay, the length is the larger of 0.25 s and earlyEnd plus 0.05 s.
    EXPECT_EQ(beach.sampleCount,
              static_cast<std::size_t>(std::lround(48000.0 * std::max(0.25, beach.earlyEnd + 0.05))));

    // A second slope stretches the length by its ratio.
    RenderInputs bedroom = spaceInputs(kBedroom, 48000.0);
    const RenderSetup oneSlope = currentRenderSetup(bedroom);
    bedroom.secondSlopeWeight = 0.1;
    bedroom.secondSlopeRatio = 3.0;
    const RenderSetup twoSlopes = currentRenderSetup(bedroom);
    const double longestBand = *std::max_element(oneSlope.decayTimes.begin(), oneSlope.decayTimes.end());
    // The length is 1.3 times the longest band time, plus tailStart, plus 0.05 s, rounded to
    // samples. A second slope multiplies only the band term by its ratio, here 3.
    EXPECT_EQ(
        oneSlope.sampleCount,
        static_cast<std::size_t>(std::lround(48000.0 * (1.3 * longestBand + oneSlope.tailStart + 0.05))));
    EXPECT_EQ(twoSlopes.sampleCount, static_cast<std::size_t>(std::lround(
                                         48000.0 * (1.3 * longestBand * 3.0 + oneSlope.tailStart + 0.05))));

    bedroom.fixedLength = 0.1;
    // A fixed length of 0.1 s overrides the derived length, giving 4800 samples at 48 kHz.
    EXPECT_EQ(currentRenderSetup(bedroom).sampleCount, 4800u);
}

TEST(CurrentRenderSetup, SourceDirectivityComesFromTheTuningOrElseTheSpace) {
    RenderInputs inputs = spaceInputs(kBedroom);
    inputs.spaceDirectivity = 0.3;
    // The tuning's default leaves the space's 0.3 in effect. An explicit 0 further down gives an
    // amount of 0, so the default is not 0.
    EXPECT_EQ(currentRenderSetup(inputs).directivity.amount, 0.3);
    inputs.tuning.sourcedirectivity = 4.0;
    const RenderSetup aimedAtListener = currentRenderSetup(inputs);
    // A tuning value of 4 is expected to give an amount of 1. With the default aim, the source
    // points straight at the listener.
    EXPECT_EQ(aimedAtListener.directivity.amount, 1.0);
    const Vector3 toListener = aimedAtListener.listener - aimedAtListener.source;
    EXPECT_NEAR(aimedAtListener.directivity.aim, std::atan2(toListener.y, toListener.x), 1e-15);
    inputs.sourceAim = 180.0;
    // An aim of 180 degrees becomes pi radians.
    EXPECT_NEAR(currentRenderSetup(inputs).directivity.aim, std::numbers::pi, 1e-15);
    inputs.tuning.sourcedirectivity = 0.0;
    EXPECT_EQ(currentRenderSetup(inputs).directivity.amount, 0.0);
}

}  // namespace
}  // namespace corvane
