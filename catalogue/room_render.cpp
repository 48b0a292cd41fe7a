/*
 * Renders a RoomRender. buildRoomModel lays any user absorption over the row's room.
 * renderRoomUnfinished takes source and listener from the input or from the row's placement and
 * runs the current renderer, and renderRoom finishes the result with voicing off.
 * renderRoomStageSources renders two copies of the input turned to either side and joins them,
 * giving up as soon as either render comes back without channels.
 */
#include "catalogue/room_render.h"

#include <algorithm>
#include <utility>

#include "catalogue/finishing.h"
#include "renderer/render.h"

namespace corvane {

RoomModel buildRoomModel(const RoomRender& input) {
    RoomModel room = buildRoomModel(input.row, input.size);
    // Faces without a value keep their material's absorption.
    room.ownFaceAbsorption = input.ownFaceAbsorption;
    // Reads one entry for each extra surface the row's room kept.
    for (std::size_t i = 0; i < room.extraSurfaces.size(); ++i) {
        room.extraSurfaces[i].ownAbsorption = input.ownSurfaceAbsorption[i];
    }
    return room;
}

RenderedResponse renderRoomUnfinished(const RoomRender& input, const RenderStop& stop) {
    const RoomModel room = buildRoomModel(input);
    // value_or evaluates sourceFractions even when a position is given, but the given position
    // wins.
    const Position source = input.source.value_or(sourceFractions(input.row, room));
    const Position listener = input.listener.value_or(placeListener(input.row, room, input.distance));
    return renderImpulseResponse(room, source, listener, input.rigMode, input.facing, input.sampleRate,
                                 input.row.sourceAim, input.row.sourceDirectivity, 0.0, input.seed,
                                 input.decay, input.row.secondSlopeWeight, input.row.secondSlopeRatio,
                                 input.tuning, stop);
}

ImpulseResponse renderRoom(const RoomRender& input, const RenderStop& stop) {
    auto rendered = renderRoomUnfinished(input, stop);
    if (rendered.channels.empty()) {
        return {};
    }
    return finishImpulseResponse(std::move(rendered), input.row, input.sampleRate, Voicing::Off);
}

ImpulseResponse renderRoomStageSources(const RoomRender& input, double stageWidth, const RenderStop& stop) {
    // Example: a stage width of 90 puts the sources at -45 and +45 degrees; 400 is clamped to 180,
    // giving -90 and +90.
    const double halfWidth = std::clamp(stageWidth, 0.0, 180.0) * 0.5;
    RoomRender right = input;
    right.tuning.stageAzimuth = halfWidth;
    right.seed = kStageSourceSeed;
    RoomRender left = input;
    left.tuning.stageAzimuth = -halfWidth;
    left.seed = kRenderSeed;
    // The right source renders first; if it stops or comes back empty, the left render is skipped.
    auto rightSource = renderRoomUnfinished(right, stop);
    if (rightSource.channels.empty()) {
        return {};
    }
    auto leftSource = renderRoomUnfinished(left, stop);
    if (leftSource.channels.empty()) {
        return {};
    }
    // The left source's channels come first in the joined response.
    return combineStageRenders(std::move(leftSource), std::move(rightSource), input.sampleRate);
}

}  // namespace corvane
