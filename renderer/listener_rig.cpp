/*
 * Builds the render's two receivers, then gives each one's per-band gain toward a direction and
 * the pair's diffuse-field coherence. The mode picks cardioid or head-shadow gains, the axes aim
 * them, spacing sets the coherence, and cornerFrequency sets the head model.
 */
#include "renderer/listener_rig.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace corvane {

namespace {

constexpr double kPairHalfSpacing = 0.085;
constexpr double kPairSpacing = 0.17;
constexpr double kPairHalfAngle = 0.9599310885968813;  // 55 degrees
constexpr double kCardioidFloor = 0.05;

}  // namespace

ListenerRig buildListenerRig(RigMode mode, const Vector3& listener, double facingDegrees, double headsize) {
    const double phi = facingDegrees * std::numbers::pi / 180.0;
    const double cosPhi = std::cos(phi);
    const double sinPhi = std::sin(phi);
    // This is the facing direction (cos phi, sin phi) turned 90 degrees counter-clockwise. Facing
    // 0 gives (0, 1, 0), so receiver 0, placed along it, is the left one.
    const Vector3 left{-sinPhi, cosPhi, 0.0};

    ListenerRig rig;
    rig.mode = mode;
    rig.channelCount = 2;
    if (mode == RigMode::Binaural) {
        const double radius = kAverageHeadRadius * std::clamp(headsize, 0.6, 1.6);
        rig.positions = {listener + radius * left, listener - radius * left};
        rig.axes = {left, -1.0 * left};
        // Half the head's circumference, about 0.275 m for the average head, whose corner
        // frequency comes to about 2496 Hz.
        rig.spacing = std::numbers::pi * radius;
        rig.cornerFrequency = 686.0 / (std::numbers::pi * radius);
        return rig;
    }
    const double cosBeta = std::cos(kPairHalfAngle);
    const double sinBeta = std::sin(kPairHalfAngle);
    rig.positions = {listener + kPairHalfSpacing * left, listener - kPairHalfSpacing * left};
    // These are cos and sin of phi plus and minus 55 degrees, so the microphones are 110 degrees
    // apart and receiver 0 aims left.
    rig.axes = {Vector3{cosBeta * cosPhi - sinBeta * sinPhi, sinPhi * cosBeta + sinBeta * cosPhi, 0.0},
                Vector3{cosBeta * cosPhi + sinBeta * sinPhi, sinPhi * cosBeta - sinBeta * cosPhi, 0.0}};
    rig.spacing = kPairSpacing;
    rig.cornerFrequency = 0.0;
    return rig;
}

BandValues directionalGains(const ListenerRig& rig, int receiver, const Vector3& dir) {
    const double cosTheta = std::clamp(dot(rig.axes[static_cast<std::size_t>(receiver)], dir), -1.0, 1.0);
    BandValues gains;
    if (rig.mode != RigMode::Binaural) {
        // The floor keeps sound from straight behind (cosTheta -1) at 0.05 rather than 0.
        gains.fill(std::max(kCardioidFloor, 0.5 + 0.5 * cosTheta));
        return gains;
    }
    // Brown and Duda's one-pole, one-zero spherical head, deepened in the top
    // bands where the shadow of a real head is stronger than the model's.
    const double thetaDegrees = std::acos(cosTheta) * 180.0 / std::numbers::pi;
    // alpha is 2 on axis, lifting highs up to 6 dB. At 150 degrees it falls to 0.1, shadow reaches
    // 1, the top bands lose a further 6 dB and band 5 loses 2 dB.
    const double alpha = std::max(0.001, 1.05 + 0.95 * std::cos(thetaDegrees / 150.0 * std::numbers::pi));
    const double shadow = std::clamp((1.0 - alpha) / 0.9, 0.0, 1.0);
    const double extraDb = -6.0 * shadow;
    const double upperMid = std::pow(10.0, extraDb / 3.0 / 20.0);
    const double top = std::pow(10.0, extraDb / 20.0);
    for (int k = 0; k < kBandCount; ++k) {
        const double x = kBandCentres[static_cast<std::size_t>(k)] / rig.cornerFrequency;
        const double shelf = k < 5 ? 1.0 : (k == 5 ? upperMid : top);
        gains[static_cast<std::size_t>(k)] =
            std::sqrt(1.0 + (alpha * x) * (alpha * x)) / std::sqrt(1.0 + x * x) * shelf;
    }
    return gains;
}

BandValues bandCoherence(const ListenerRig& rig) {
    BandValues coherence;
    for (std::size_t k = 0; k < kBandCentres.size(); ++k) {
        // The coherence reaches 0 where the spacing is half a wavelength (x = pi).
        const double x = 2.0 * std::numbers::pi * kBandCentres[k] * rig.spacing / kSpeedOfSound;
        coherence[k] = std::abs(x) < 1e-9 ? 1.0 : std::sin(x) / x;
    }
    return coherence;
}

}  // namespace corvane
