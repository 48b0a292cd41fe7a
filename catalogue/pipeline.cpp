/*
 * Entry points that turn a space index into a finished impulse response. renderSpace and
 * renderStageSources check the index, then wrap the row with rowRender into a RoomRender. That
 * RoomRender leaves source and listener unset, so the row's own placement applies, and goes to
 * renderRoom or renderRoomStageSources. renderSpaceLegacy builds the room and both positions
 * itself from the legacy row, calls the legacy renderer, then finishes with voicing on. A bad
 * index, or a render that comes back without channels, gives a default ImpulseResponse.
 */
#include "catalogue/pipeline.h"

#include <utility>

#include "catalogue/finishing.h"
#include "catalogue/legacy_overrides.h"
#include "catalogue/legacy_renderer.h"
#include "catalogue/placement.h"
#include "catalogue/room_model.h"
#include "catalogue/room_render.h"
#include "catalogue/spaces.h"
#include "renderer/render.h"

namespace corvane {

namespace {

/// A row of the table placed by its own placement, as a room to render.
RoomRender rowRender(const SpaceRow& row, double distance, double size, double decay, double facing,
                     std::int32_t rigMode, double sampleRate, const RenderTuning& tuning) {
    // Source and listener stay empty, so renderRoomUnfinished falls back to sourceFractions and
    // placeListener. The seed starts as kRenderSeed, and callers may overwrite it.
    return {.row = row,
            .source = std::nullopt,
            .listener = std::nullopt,
            .distance = distance,
            .size = size,
            .decay = decay,
            .facing = facing,
            .rigMode = rigMode,
            .sampleRate = sampleRate,
            .seed = kRenderSeed,
            .tuning = tuning};
}

}  // namespace

ImpulseResponse renderSpace(std::int32_t spaceIndex, double distance, double size, double decay,
                            double facing, std::int32_t rigMode, double sampleRate, std::int32_t seed,
                            const RenderTuning& tuning, const RenderStop& stop) {
    // isValidSpaceIndex rejects negative indices too, so spaceRow is only reached with 0..189.
    if (!isValidSpaceIndex(spaceIndex)) {
        return {};
    }
    RoomRender room =
        rowRender(spaceRow(spaceIndex), distance, size, decay, facing, rigMode, sampleRate, tuning);
    // rowRender fixed kRenderSeed; the caller's seed replaces it before rendering.
    room.seed = seed;
    return renderRoom(room, stop);
}

ImpulseResponse renderStageSources(std::int32_t spaceIndex, double distance, double size, double decay,
                                   double facing, std::int32_t rigMode, double sampleRate, double stageWidth,
                                   const RenderTuning& tuning, const RenderStop& stop) {
    if (!isValidSpaceIndex(spaceIndex)) {
        return {};
    }
    // No seed is taken here: renderRoomStageSources gives each of the two sources its own fixed
    // seed.
    return renderRoomStageSources(
        rowRender(spaceRow(spaceIndex), distance, size, decay, facing, rigMode, sampleRate, tuning),
        stageWidth, stop);
}

ImpulseResponse renderSpaceLegacy(std::int32_t spaceIndex, double distance, double size, double decay,
                                  double facing, std::int32_t rigMode, double sampleRate, std::int32_t seed,
                                  const RenderStop& stop) {
    if (!isValidSpaceIndex(spaceIndex)) {
        return {};
    }
    const SpaceRow& row = legacySpaceRow(spaceIndex);
    // The room is scaled by size, and the positions below are converted against this scaled room.
    const RoomModel room = buildRoomModel(row, size);
    // The legacy renderer gets no tuning and no second-slope values, unlike renderRoomUnfinished.
    auto rendered = renderImpulseResponseLegacy(
        room, sourceFractions(row, room), placeListener(row, room, distance), rigMode, facing, sampleRate,
        row.sourceAim, row.sourceDirectivity, 0.0, seed, decay, stop);
    // A stopped or empty render is returned as a default response rather than finished.
    if (rendered.channels.empty()) {
        return {};
    }
    // Voicing::On here, where renderRoom passes Voicing::Off.
    return finishImpulseResponse(std::move(rendered), row, sampleRate, Voicing::On);
}

}  // namespace corvane
