#include "catalogue/pipeline.h"

#include <algorithm>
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

/// The current model's render of a row, before finishing.
RenderedResponse renderRow(const SpaceRow& row, double distance, double size, double decay, double facing,
                           std::int32_t rigMode, double sampleRate, std::int32_t seed,
                           const RenderTuning& tuning, const RenderStop& stop) {
    return renderRoomUnfinished({.row = row,
                                 .source = std::nullopt,
                                 .listener = std::nullopt,
                                 .distance = distance,
                                 .size = size,
                                 .decay = decay,
                                 .facing = facing,
                                 .rigMode = rigMode,
                                 .sampleRate = sampleRate,
                                 .seed = seed,
                                 .tuning = tuning},
                                stop);
}

}  // namespace

ImpulseResponse renderSpace(std::int32_t spaceIndex, double distance, double size, double decay,
                            double facing, std::int32_t rigMode, double sampleRate, std::int32_t seed,
                            const RenderTuning& tuning, const RenderStop& stop) {
    if (!isValidSpaceIndex(spaceIndex)) {
        return {};
    }
    const SpaceRow& row = spaceRow(spaceIndex);
    auto rendered = renderRow(row, distance, size, decay, facing, rigMode, sampleRate, seed, tuning, stop);
    if (rendered.channels.empty()) {
        return {};
    }
    return finishImpulseResponse(std::move(rendered), row, sampleRate, Voicing::Off);
}

ImpulseResponse renderStageSources(std::int32_t spaceIndex, double distance, double size, double decay,
                                   double facing, std::int32_t rigMode, double sampleRate, double stageWidth,
                                   const RenderTuning& tuning, const RenderStop& stop) {
    if (!isValidSpaceIndex(spaceIndex)) {
        return {};
    }
    const SpaceRow& row = spaceRow(spaceIndex);
    const double halfWidth = std::clamp(stageWidth, 0.0, 180.0) * 0.5;
    RenderTuning right = tuning;
    right.stageAzimuth = halfWidth;
    RenderTuning left = tuning;
    left.stageAzimuth = -halfWidth;
    auto rightSource =
        renderRow(row, distance, size, decay, facing, rigMode, sampleRate, kStageSourceSeed, right, stop);
    if (rightSource.channels.empty()) {
        return {};
    }
    auto leftSource =
        renderRow(row, distance, size, decay, facing, rigMode, sampleRate, kRenderSeed, left, stop);
    if (leftSource.channels.empty()) {
        return {};
    }
    return combineStageRenders(std::move(leftSource), std::move(rightSource), sampleRate);
}

ImpulseResponse renderSpaceLegacy(std::int32_t spaceIndex, double distance, double size, double decay,
                                  double facing, std::int32_t rigMode, double sampleRate, std::int32_t seed,
                                  const RenderStop& stop) {
    if (!isValidSpaceIndex(spaceIndex)) {
        return {};
    }
    const SpaceRow& row = legacySpaceRow(spaceIndex);
    const RoomModel room = buildRoomModel(row, size);
    auto rendered = renderImpulseResponseLegacy(
        room, sourceFractions(row, room), placeListener(row, room, distance), rigMode, facing, sampleRate,
        row.sourceAim, row.sourceDirectivity, 0.0, seed, decay, stop);
    if (rendered.channels.empty()) {
        return {};
    }
    return finishImpulseResponse(std::move(rendered), row, sampleRate, Voicing::On);
}

}  // namespace corvane
