#pragma once

#include <cstdint>
#include <limits>

#include "catalogue/placement.h"
#include "catalogue/room_model.h"
#include "catalogue/spaces.h"
#include "renderer/render.h"
#include "renderer/render_setup.h"

namespace corvane::testing {

/// All the inputs of one render, defaulting to the single centre source of a
/// space at the default distance, heard through the speaker rig.
struct RenderInputs {
    RoomModel room;
    Position source;
    Position listener;
    std::int32_t rigMode = SpeakerRig;
    double facing = 0.0;
    double sampleRate = 16000.0;
    double sourceAim = std::numeric_limits<double>::quiet_NaN();
    double spaceDirectivity = 0.0;
    double fixedLength = 0.0;
    std::int32_t seed = 0x5EED1234;
    double decayScale = 1.0;
    double secondSlopeWeight = 0.0;
    double secondSlopeRatio = 2.0;
    RenderTuning tuning;
};

inline RenderInputs spaceInputs(int space, double sampleRate = 16000.0) {
    const SpaceRow& row = spaceRow(space);
    RenderInputs inputs;
    inputs.room = buildRoomModel(row, 1.0);
    inputs.source = sourceFractions(row, inputs.room);
    inputs.listener = placeListener(row, inputs.room, 0.35);
    inputs.sampleRate = sampleRate;
    inputs.sourceAim = row.sourceAim;
    inputs.spaceDirectivity = row.sourceDirectivity;
    inputs.secondSlopeWeight = row.secondSlopeWeight;
    inputs.secondSlopeRatio = row.secondSlopeRatio;
    return inputs;
}

inline RenderedResponse render(const RenderInputs& in) {
    return renderImpulseResponse(in.room, in.source, in.listener, in.rigMode, in.facing, in.sampleRate,
                                 in.sourceAim, in.spaceDirectivity, in.fixedLength, in.seed, in.decayScale,
                                 in.secondSlopeWeight, in.secondSlopeRatio, in.tuning);
}

inline RenderSetup setUp(const RenderInputs& in) {
    return currentRenderSetup(in.room, in.source, in.listener, in.rigMode, in.facing, in.sampleRate,
                              in.sourceAim, in.spaceDirectivity, in.fixedLength, in.seed, in.decayScale,
                              in.secondSlopeWeight, in.secondSlopeRatio, in.tuning);
}

/// Energy of a channel from sample begin up to (not including) end.
inline double energy(const std::vector<double>& channel, std::size_t begin, std::size_t end) {
    double sum = 0.0;
    for (std::size_t i = begin; i < end && i < channel.size(); ++i) {
        sum += channel[i] * channel[i];
    }
    return sum;
}

}  // namespace corvane::testing
