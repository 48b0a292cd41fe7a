#pragma once

#include <cstddef>
#include <cstdint>

#include "catalogue/bands.h"
#include "catalogue/placement.h"
#include "catalogue/room_model.h"
#include "renderer/early_reflections.h"
#include "renderer/end_fade.h"
#include "renderer/records.h"
#include "renderer/vector3.h"

namespace corvane {

/// Everything the render stages take besides the room, as a render model sets
/// it up from its inputs: where source and listener are, how the source
/// radiates, how the room decays, the time figures and the length.
struct RenderSetup {
    Vector3 source;    ///< metres
    Vector3 listener;  ///< metres
    RigMode rigMode = RigMode::Speaker;
    double facing = 0.0;  ///< degrees: the direction the rig faces
    double headsize = 1.0;
    SourceDirectivity directivity;
    BandValues decayTimes{};  ///< seconds, per band
    double secondSlopeWeight = 0.0;
    double secondSlopeRatio = 1.0;
    double mixingTime = 0.0;  ///< seconds
    double tailStart = 0.0;   ///< seconds
    double earlyEnd = 0.0;    ///< seconds: the last reflection time of the image sources
    double earlyGain = 1.0;
    double lateGain = 1.0;
    bool modalLowEnd = false;
    double sampleRate = 48000.0;
    std::size_t sampleCount = 0;
    /// How the response ends where the longest length cuts its decay.
    EndFade endFade{};
    std::uint32_t seed = 0;
};

/// The longest and shortest automatic lengths of a response, in seconds.
inline constexpr double kShortestResponse = 0.25;
inline constexpr double kLongestResponse = 12.0;
/// Decay times of its slowest band that an automatic length lasts past the tail start.
inline constexpr double kDecayTimesPerResponse = 1.3;

/// A position given as fractions of the room's extents, in metres.
Vector3 roomPoint(const RoomModel& room, const Position& fractions);

/// The rig's facing angle in degrees: toward the source, turned by facing.
double facingToward(const Vector3& listener, const Vector3& source, double facing);

/// The source's directivity, aimed at aimDegrees or, when that is NaN, at the listener.
SourceDirectivity aimedDirectivity(double amount, double aimDegrees, const Vector3& source,
                                   const Vector3& listener);

/// Time after the direct sound at which reflections become the diffuse tail:
/// the square root of the volume read as milliseconds, divided by diffusion
/// (held to 0.2..5), held to 0.02..0.15 s.
double mixingTime(const RoomModel& room, double diffusion);

/// The current model's decay time per band, in seconds: the room's own,
/// times the decay scale, tilted across the bands by the tail damping (held
/// to 0.2..5; above 1 the higher bands decay sooner).
BandValues bandDecayTimes(const RoomModel& room, double decayScale, double tailDamping);

/// The automatic length in seconds: until the slowest band has decayed
/// kDecayTimesPerResponse times its decay time past the tail start (or the
/// early window has ended), plus 50 ms; within kShortestResponse and kLongestResponse.
double automaticLength(const BandValues& decayTimes, double secondSlopeWeight, double secondSlopeRatio,
                       double tailStart, double earlyEnd);

/// The sample count of a response of the given length: fixedLength when above
/// 0, else automaticLength.
std::size_t responseSampleCount(double sampleRate, double fixedLength, double automaticSeconds);

/// The fade at the end of a set-up response: none for a fixed length, which
/// is taken as asked; else the fade of the decay the length cuts.
EndFade setupEndFade(const RenderSetup& setup, double fixedLength);

/// Whether a room and its set-up can be rendered: a box whose extents are
/// finite and at least a millimetre, finite source and listener positions and
/// a finite, positive rate.
bool isRenderable(const RoomModel& room, const RenderSetup& setup);

/// The set-up of the current render model.
RenderSetup currentRenderSetup(const RenderInputs& inputs);

}  // namespace corvane
