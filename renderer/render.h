#pragma once

#include <cstdint>

#include "catalogue/placement.h"
#include "catalogue/room_model.h"
#include "renderer/records.h"
#include "renderer/render_stop.h"

namespace corvane {

/// Listening rigs: a microphone pair for loudspeakers, a head for headphones.
enum RigMode : std::int32_t {
    SpeakerRig = 1,
    BinauralRig = 2,
};

/// Renders the impulse response of one source in one box room at one listener.
/// A pure function of its inputs; a stopped render gives no channels.
RenderedResponse renderImpulseResponse(const RoomModel& room, const Position& sourceFractions,
                                       const Position& listenerFractions, std::int32_t rigMode, double facing,
                                       double sampleRate, double sourceAim, double spaceDirectivity,
                                       double fixedLength, std::int32_t seed, double decayScale,
                                       double secondSlopeWeight, double secondSlopeRatio,
                                       const RenderTuning& tuning, const RenderStop& stop = {});

}  // namespace corvane
