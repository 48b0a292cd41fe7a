#pragma once

#include "catalogue/placement.h"
#include "catalogue/room_model.h"
#include "catalogue/spaces.h"
#include "pipeline/pipeline.h"
#include "renderer/records.h"

namespace corvane::testing {

/// The inputs of the single centre source of a space at the default
/// distance, heard through the speaker rig.
inline RenderInputs spaceInputs(int space, double sampleRate = 16000.0) {
    const SpaceRow& row = spaceRow(space);
    RenderInputs inputs{.room = buildRoomModel(row, 1.0)};
    inputs.sourceFractions = sourceFractions(row, inputs.room);
    inputs.listenerFractions = placeListener(row, inputs.room, 0.35);
    inputs.sampleRate = sampleRate;
    inputs.sourceAim = row.sourceAim;
    inputs.spaceDirectivity = row.sourceDirectivity;
    inputs.seed = kRenderSeed;
    inputs.secondSlopeWeight = row.secondSlopeWeight;
    inputs.secondSlopeRatio = row.secondSlopeRatio;
    return inputs;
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
