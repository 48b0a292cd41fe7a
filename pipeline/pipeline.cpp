/*
 * Entry points that render a space of the table by index. Each one returns an empty response for
 * an invalid index, otherwise builds a RoomRender from the row and the placement. The current
 * model hands it to the room renderer. The legacy path takes the legacy row, renders with the
 * legacy model and finishes with device voicing on.
 */
#include "pipeline/pipeline.h"

#include <utility>

#include "catalogue/legacy_overrides.h"
#include "catalogue/spaces.h"
#include "pipeline/finishing.h"
#include "pipeline/legacy_renderer.h"
#include "pipeline/room_render.h"

namespace corvane {

namespace {

/// A row of the table as a room to render, placed as asked.
RoomRender rowRender(const SpaceRow& row, const SpacePlacement& placement) {
    return {.row = row, .placement = placement};
}

}  // namespace

ImpulseResponse renderSpace(std::int32_t spaceIndex, const SpacePlacement& placement,
                            const RenderStop& stop) {
    if (!isValidSpaceIndex(spaceIndex)) {
        return {};
    }
    return renderRoom(rowRender(spaceRow(spaceIndex), placement), stop);
}

ImpulseResponse renderStageSources(std::int32_t spaceIndex, const SpacePlacement& placement,
                                   double stageWidth, const RenderStop& stop) {
    if (!isValidSpaceIndex(spaceIndex)) {
        return {};
    }
    return renderRoomStageSources(rowRender(spaceRow(spaceIndex), placement), stageWidth, stop);
}

ImpulseResponse renderSpaceLegacy(std::int32_t spaceIndex, const SpacePlacement& placement,
                                  const RenderStop& stop) {
    if (!isValidSpaceIndex(spaceIndex)) {
        return {};
    }
    // The legacy table's row, which also supplies the device that voices the finished response.
    const SpaceRow& row = legacySpaceRow(spaceIndex);
    auto rendered = renderImpulseResponseLegacy(renderInputs(rowRender(row, placement)), stop);
    // A stopped legacy render has no channels, so it returns empty instead of finishing an empty
    // render.
    if (rendered.channels.empty()) {
        return {};
    }
    return finishImpulseResponse(std::move(rendered), row, placement.sampleRate, Voicing::On);
}

}  // namespace corvane
