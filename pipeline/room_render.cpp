/*
 * Turns a RoomRender, whether taken from a catalogue row or read from a room file, into renderer
 * inputs, and renders it. buildRoomModel lays any face or surface absorption of the room's own
 * over the row's materials. renderInputs places source and listener directly when set, otherwise
 * by the row's placement. renderRoom finishes the result without voicing. renderRoomStageSources
 * renders two seeded, turned copies and joins them.
 */
#include "pipeline/room_render.h"

#include <algorithm>
#include <utility>

#include "pipeline/finishing.h"
#include "renderer/render.h"

namespace corvane {

RoomModel buildRoomModel(const RoomRender& input) {
    // The row's model at the placement's size comes first; its absorption overrides are then
    // copied over it.
    RoomModel room = buildRoomModel(input.row, input.placement.size);
    room.ownFaceAbsorption = input.ownFaceAbsorption;
    // Surface i of the model takes slot i of ownSurfaceAbsorption, in the row's extra-surface
    // order.
    for (std::size_t i = 0; i < room.extraSurfaces.size(); ++i) {
        room.extraSurfaces[i].ownAbsorption = input.ownSurfaceAbsorption[i];
    }
    return room;
}

RenderInputs renderInputs(const RoomRender& input) {
    RenderInputs inputs{.room = buildRoomModel(input)};
    // value_or evaluates its argument in every case, so the row's source and listener placements
    // are computed even when direct positions replace them.
    inputs.sourceFractions = input.source.value_or(sourceFractions(input.row, inputs.room));
    inputs.listenerFractions =
        input.listener.value_or(placeListener(input.row, inputs.room, input.placement.distance));
    inputs.rigMode = input.placement.rigMode;
    inputs.facing = input.placement.facing;
    inputs.sampleRate = input.placement.sampleRate;
    inputs.sourceAim = input.row.sourceAim;
    inputs.spaceDirectivity = input.row.sourceDirectivity;
    inputs.seed = input.placement.seed;
    inputs.decayScale = input.placement.decay;
    inputs.secondSlopeWeight = input.row.secondSlopeWeight;
    inputs.secondSlopeRatio = input.row.secondSlopeRatio;
    inputs.tuning = input.placement.tuning;
    return inputs;
}

RenderedResponse renderRoomUnfinished(const RoomRender& input, const RenderStop& stop) {
    return renderImpulseResponse(renderInputs(input), stop);
}

ImpulseResponse renderRoom(const RoomRender& input, const RenderStop& stop) {
    auto rendered = renderRoomUnfinished(input, stop);
    // An empty result, as from a stopped render, is returned as is, without finishing.
    if (rendered.channels.empty()) {
        return {};
    }
    // Voicing::Off keeps the device out of the response, as the pure room.
    return finishImpulseResponse(std::move(rendered), input.row, input.placement.sampleRate, Voicing::Off);
}

namespace {

/// The room with one stage source: its seed, turned about the listener.
RoomRender stageSource(const RoomRender& room, std::int32_t seed, double azimuth) {
    RoomRender source = room;
    // The seed and the stage azimuth are the only fields that differ between the two stage
    // renders.
    source.placement.seed = seed;
    source.placement.tuning.stageAzimuth = azimuth;
    return source;
}

}  // namespace

ImpulseResponse renderRoomStageSources(const RoomRender& input, double stageWidth, const RenderStop& stop) {
    // Clamping first bounds the turn to ±90 degrees. A width of 240 gives 90, and a negative width
    // gives 0, which puts both sources on the same bearing.
    const double halfWidth = std::clamp(stageWidth, 0.0, 180.0) * 0.5;
    // The right source is rendered first; if it is stopped, the left one is never rendered.
    auto rightSource = renderRoomUnfinished(stageSource(input, kStageSourceSeed, halfWidth), stop);
    if (rightSource.channels.empty()) {
        return {};
    }
    // The left source uses kRenderSeed, the same seed a single-source render uses by default.
    auto leftSource = renderRoomUnfinished(stageSource(input, kRenderSeed, -halfWidth), stop);
    if (leftSource.channels.empty()) {
        return {};
    }
    // Left is passed before right, which fixes the channel order: both ears of the left source,
    // then of the right.
    return combineStageRenders(std::move(leftSource), std::move(rightSource), input.placement.sampleRate);
}

}  // namespace corvane
