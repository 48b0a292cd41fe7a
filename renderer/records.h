#pragma once

#include <cstdint>
#include <limits>
#include <vector>

#include "catalogue/placement.h"
#include "catalogue/room_model.h"
#include "renderer/rig_mode.h"

namespace corvane {

/// The tuning values of the current render model, as a request carries them.
struct RenderTuning {
    double diffusion = 1.0;
    double taildamping = 1.0;
    double earlylate = 0.5;
    double listenerheight = 0.0;
    double sourceelevation = 0.0;
    /// Below 0: the space's own directivity.
    double sourcedirectivity = -1.0;
    double headsize = 1.0;
    /// Degrees the source turns about the listener; 0 for a single source.
    double stageAzimuth = 0.0;
};

/// Everything one render of one source in one box room takes, in the order
/// the render models read it. The legacy model has no tuning and no second
/// slope: it ignores those fields.
struct RenderInputs {
    RoomModel room{};
    /// Fractions of the room's width, length and height.
    Position sourceFractions{};
    /// Fractions of the room's width, length and height.
    Position listenerFractions{};
    RigMode rigMode = RigMode::Speaker;
    /// Degrees the listener turns away from the source, counter-clockwise.
    double facing = 0.0;
    double sampleRate = 48000.0;
    /// Degrees from +x toward +y; NaN aims at the listener.
    double sourceAim = std::numeric_limits<double>::quiet_NaN();
    /// The space's own directivity, used when the tuning's is below 0.
    double spaceDirectivity = 0.0;
    /// Seconds; 0 or less lets the renderer choose the length.
    double fixedLength = 0.0;
    std::int32_t seed = 0;
    double decayScale = 1.0;
    double secondSlopeWeight = 0.0;
    double secondSlopeRatio = 2.0;
    RenderTuning tuning{};
};

/// What the renderer produces: two channels, the rate and the direct sound's time.
struct RenderedResponse {
    std::vector<std::vector<double>> channels;
    double sampleRate = 48000.0;
    double directArrival = 0.0;  ///< seconds
};

/// A finished impulse response: two channels for one source, four for the two
/// stage sources joined, six for a stage with its centre source (the centre
/// pair, then the left and the right pairs).
struct ImpulseResponse {
    std::vector<std::vector<double>> channels;
    double sampleRate = 48000.0;
};

}  // namespace corvane
