#include "pipeline/pipeline.h"

#include <algorithm>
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

/// The placement of one stage source: its seed, turned about the listener.
SpacePlacement stageSource(const SpacePlacement& placement, std::int32_t seed, double azimuth) {
    SpacePlacement source = placement;
    source.seed = seed;
    source.tuning.stageAzimuth = azimuth;
    return source;
}

}  // namespace

ImpulseResponse renderSpace(std::int32_t spaceIndex, const SpacePlacement& placement,
                            const RenderStop& stop) {
    if (!isValidSpaceIndex(spaceIndex)) {
        return {};
    }
    const SpaceRow& row = spaceRow(spaceIndex);
    auto rendered = renderRoomUnfinished(rowRender(row, placement), stop);
    if (rendered.channels.empty()) {
        return {};
    }
    return finishImpulseResponse(std::move(rendered), row, placement.sampleRate, Voicing::Off);
}

ImpulseResponse renderStageSources(std::int32_t spaceIndex, const SpacePlacement& placement,
                                   double stageWidth, const RenderStop& stop) {
    if (!isValidSpaceIndex(spaceIndex)) {
        return {};
    }
    const SpaceRow& row = spaceRow(spaceIndex);
    const double halfWidth = std::clamp(stageWidth, 0.0, 180.0) * 0.5;
    auto rightSource =
        renderRoomUnfinished(rowRender(row, stageSource(placement, kStageSourceSeed, halfWidth)), stop);
    if (rightSource.channels.empty()) {
        return {};
    }
    auto leftSource =
        renderRoomUnfinished(rowRender(row, stageSource(placement, kRenderSeed, -halfWidth)), stop);
    if (leftSource.channels.empty()) {
        return {};
    }
    return combineStageRenders(std::move(leftSource), std::move(rightSource), placement.sampleRate);
}

ImpulseResponse renderSpaceLegacy(std::int32_t spaceIndex, const SpacePlacement& placement,
                                  const RenderStop& stop) {
    if (!isValidSpaceIndex(spaceIndex)) {
        return {};
    }
    const SpaceRow& row = legacySpaceRow(spaceIndex);
    auto rendered = renderImpulseResponseLegacy(renderInputs(rowRender(row, placement)), stop);
    if (rendered.channels.empty()) {
        return {};
    }
    return finishImpulseResponse(std::move(rendered), row, placement.sampleRate, Voicing::On);
}

}  // namespace corvane
