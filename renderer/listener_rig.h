#pragma once

#include <array>
#include <cstdint>

#include "catalogue/bands.h"
#include "renderer/rig_mode.h"
#include "renderer/vector3.h"

namespace corvane {

/// Radius of the average head, metres; the head-size control scales it.
inline constexpr double kAverageHeadRadius = 0.0875;

/// The two receivers of a render: a near-coincident cardioid pair (the speaker
/// rig) or the ears of a spherical head (the binaural rig). Receiver 0 is the left channel.
struct ListenerRig {
    RigMode mode = RigMode::Speaker;
    std::int32_t channelCount = 2;
    std::array<Vector3, 2> positions{};
    /// A microphone's pointing axis or an ear's outward direction; horizontal unit vectors.
    std::array<Vector3, 2> axes{};
    /// Metres between the points whose diffuse-field coherence the tail follows.
    double spacing = 0.0;
    /// Head-shadow corner frequency in hertz; 0 for the pair.
    double cornerFrequency = 0.0;
};

/// The rig at the listener, facing the given angle in degrees (counter-clockwise
/// from +x). Any mode other than the binaural head builds the pair; headsize
/// scales the head, clamped to 0.6..1.6.
ListenerRig buildListenerRig(RigMode mode, const Vector3& listener, double facingDegrees, double headsize);

/// Per-band gains of one receiver for sound arriving from the unit direction dir
/// (pointing from the receiver toward the sound).
BandValues directionalGains(const ListenerRig& rig, int receiver, const Vector3& dir);

/// Diffuse-field coherence of the two receivers in each band.
BandValues bandCoherence(const ListenerRig& rig);

}  // namespace corvane
