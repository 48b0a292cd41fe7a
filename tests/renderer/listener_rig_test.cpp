/*
 * Exercises the two listener rigs that buildListenerRig makes from a mode, a position, a facing
 * angle in degrees and a head size. The Speaker pair has two receivers 0.17 m apart whose axes are
 * 110 degrees apart, with the same cardioid gain in every band. The Binaural head has two
 * receivers one head diameter apart, with gains per band that the test checks against a table in
 * decibels. directionalGains takes a rig, a receiver index and a unit direction and returns one
 * gain per band. bandCoherence returns the expected correlation between the two receivers in each
 * band.
 */
#include "renderer/listener_rig.h"

#include <cmath>
#include <numbers>

#include <gtest/gtest.h>

#include "renderer/render.h"

namespace corvane {
namespace {

// Amplitude to decibels, so gains can be compared with the table. A gain of 2 gives about 6.02 dB,
// and a gain of 1 gives 0 dB.
double toDb(double gain) {
    return 20.0 * std::log10(gain);
}

/// The unit direction at angle theta (degrees) from receiver 0's axis of a head facing +x.
Vector3 fromLeftEarAxis(double thetaDegrees) {
    // With facing 0 the head looks along +x, so its left receiver points along +y. Theta 0 gives
    // (0, 1, 0), the receiver's own axis. Theta 90 gives (1, 0, 0), straight ahead. Theta 180
    // gives (0, -1, 0), the far side of the head.
    const double theta = thetaDegrees * std::numbers::pi / 180.0;
    return {std::sin(theta), std::cos(theta), 0.0};
}

TEST(DirectionalGains, AverageHeadMatchesTheReferenceTable) {
    struct Case {
        double theta;
        BandValues gainsDb;
    };
    // Each row holds the expected level in dB for the eight bands at one angle. High bands are
    // boosted on the ear's axis and cut behind the head. The 0.0051 dB tolerance covers rounding
    // the table to two decimals.
    const Case cases[] = {
        {0.0, {0.01, 0.03, 0.13, 0.48, 1.51, 3.37, 5.00, 5.72}},
        {90.0, {0.00, 0.00, -0.02, -0.07, -0.26, -1.34, -3.22, -3.77}},
        {150.0, {0.00, -0.01, -0.04, -0.17, -0.64, -4.13, -11.42, -16.10}},
        {180.0, {0.00, -0.01, -0.04, -0.16, -0.59, -3.54, -9.51, -12.73}},
    };
    const ListenerRig head = buildListenerRig(RigMode::Binaural, {2.0, 3.0, 1.5}, 0.0, 1.0);
    for (const Case& c : cases) {
        const BandValues gains = directionalGains(head, 0, fromLeftEarAxis(c.theta));
        for (std::size_t k = 0; k < gains.size(); ++k) {
            EXPECT_NEAR(toDb(gains[k]), c.gainsDb[k], 0.0051) << "theta " << c.theta << " band " << k;
        }
    }
}

TEST(BandCoherence, PairAndAverageHeadMatchTheReferenceValues) {
    // Both rigs are built with default position and facing. The expected values are rounded to
    // four decimals, which is why the tolerance is 5.1e-5.
    const BandValues pair = bandCoherence(buildListenerRig(RigMode::Speaker, {}, 0.0, 1.0));
    const BandValues head = bandCoherence(buildListenerRig(RigMode::Binaural, {}, 0.0, 1.0));
    const BandValues pairExpected = {0.9936, 0.9749, 0.9020, 0.6422, 0.0088, -0.0088, -0.0088, -0.0088};
    const BandValues headExpected = {0.9833, 0.9353, 0.7560, 0.2320, -0.1883, -0.0598, 0.0477, 0.0131};
    for (std::size_t k = 0; k < pair.size(); ++k) {
        EXPECT_NEAR(pair[k], pairExpected[k], 5.1e-5) << k;
        EXPECT_NEAR(head[k], headExpected[k], 5.1e-5) << k;
    }
}

TEST(ListenerRig, PairIsAnOrtfLayoutAcrossTheFacingDirection) {
    const Vector3 listener{2.0, 3.0, 1.5};
    // Facing 90 degrees points the rig along +y.
    const ListenerRig pair = buildListenerRig(RigMode::Speaker, listener, 90.0, 1.0);
    EXPECT_EQ(pair.channelCount, 2);
    EXPECT_NEAR(length(pair.positions[0] - pair.positions[1]), 0.17, 1e-12);
    // Facing +y, the left receiver sits toward -x.
    EXPECT_LT(pair.positions[0].x, listener.x);
    // The axes are 110 degrees apart, so each sits 55 degrees off the facing direction. That 55 is
    // the angle used in the straight-ahead test.
    EXPECT_NEAR(std::acos(dot(pair.axes[0], pair.axes[1])) * 180.0 / std::numbers::pi, 110.0, 1e-9);
    EXPECT_EQ(pair.spacing, 0.17);
    // The pair stores its spacing as the straight receiver distance and has no corner frequency.
    // The head, further down, stores pi times its radius instead.
    EXPECT_EQ(pair.cornerFrequency, 0.0);
}

TEST(ListenerRig, StraightAheadBothReceiversHearTheSame) {
    const Vector3 ahead{1.0, 0.0, 0.0};
    const ListenerRig pair = buildListenerRig(RigMode::Speaker, {}, 0.0, 1.0);
    // A source straight ahead lies 55 degrees off each pair axis. The cardioid 0.5 + 0.5 cos 55°
    // then gives 0.7868 in every band for both receivers.
    const double offAxis = 0.5 + 0.5 * std::cos(55.0 * std::numbers::pi / 180.0);
    for (int receiver = 0; receiver < 2; ++receiver) {
        for (double gain : directionalGains(pair, receiver, ahead)) {
            EXPECT_NEAR(gain, offAxis, 1e-12);
        }
    }
    EXPECT_NEAR(offAxis, 0.7868, 5e-5);

    const ListenerRig head = buildListenerRig(RigMode::Binaural, {}, 0.0, 1.0);
    const BandValues left = directionalGains(head, 0, ahead);
    const BandValues right = directionalGains(head, 1, ahead);
    for (std::size_t k = 0; k < left.size(); ++k) {
        EXPECT_NEAR(left[k], right[k], 1e-12) << k;
    }
    const Vector3 source{3.0, 0.0, 0.0};
    EXPECT_NEAR(length(source - head.positions[0]), length(source - head.positions[1]), 1e-12);
}

TEST(ListenerRig, HeadTurnedLeftHearsASourceOnTheRightWithTheRightEarFirst) {
    // Facing +y, a source at +x lies on the head's right. That is theta 0 for receiver 1, so its
    // top band gets the table's 5.72 dB. It is theta 180 for receiver 0, which gets -12.73 dB.
    const ListenerRig head = buildListenerRig(RigMode::Binaural, {}, 90.0, 1.0);
    const Vector3 towardSource{1.0, 0.0, 0.0};
    EXPECT_NEAR(toDb(directionalGains(head, 1, towardSource)[7]), 5.72, 0.0051);
    EXPECT_NEAR(toDb(directionalGains(head, 0, towardSource)[7]), -12.73, 0.0051);
    const Vector3 source{3.0, 0.0, 0.0};
    EXPECT_LT(length(source - head.positions[1]), length(source - head.positions[0]));
}

TEST(ListenerRig, HeadSizeScalesRadiusAndCornerWithinItsRange) {
    struct Case {
        double headsize;
        double radius;
        double corner;
    };
    // The radius is 0.0875 m times the head size, with the size held to the range 0.6 to 1.6. So
    // 0.2 acts like 0.6 and 3.0 acts like 1.6. The corner frequency scales inversely with size:
    // 2495.55 / 0.6 = 4159.25 and 2495.55 / 1.6 = 1559.72.
    const Case cases[] = {
        {1.0, 0.0875, 2495.5495076809193},
        {0.6, 0.0525, 4159.25},
        {1.6, 0.14, 1559.72},
        {0.2, 0.0525, 4159.25},
        {3.0, 0.14, 1559.72},
    };
    for (const Case& c : cases) {
        const ListenerRig head = buildListenerRig(RigMode::Binaural, {}, 0.0, c.headsize);
        EXPECT_NEAR(length(head.positions[0] - head.positions[1]), 2.0 * c.radius, 1e-12) << c.headsize;
        EXPECT_NEAR(head.spacing, std::numbers::pi * c.radius, 1e-12) << c.headsize;
        EXPECT_NEAR(head.cornerFrequency, c.corner, 0.01) << c.headsize;
    }
}

TEST(DirectionalGains, PairIsAFlatCardioidThatStopsAtTheFloor) {
    const ListenerRig pair = buildListenerRig(RigMode::Speaker, {}, 30.0, 1.0);
    // Straight behind, the cardioid 0.5 + 0.5 cos 180° would reach 0, so every band is expected to
    // stop at the floor of exactly 0.05. On the axis, every band is exactly 1.0.
    const Vector3 behind = -1.0 * pair.axes[0];
    for (double gain : directionalGains(pair, 0, behind)) {
        EXPECT_EQ(gain, 0.05);
    }
    for (double gain : directionalGains(pair, 0, pair.axes[0])) {
        EXPECT_EQ(gain, 1.0);
    }
}

}  // namespace
}  // namespace corvane
