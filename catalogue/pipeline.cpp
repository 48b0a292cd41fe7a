#include "catalogue/pipeline.h"

#include "catalogue/finishing.h"
#include "catalogue/legacy_overrides.h"
#include "catalogue/legacy_renderer.h"
#include "catalogue/placement.h"
#include "catalogue/room_model.h"
#include "catalogue/spaces.h"
#include "renderer/render.h"

namespace corvane {

ImpulseResponse renderSpace(std::int32_t spaceIndex, double distance, double size, double decay,
                            double facing, std::int32_t rigMode, double sampleRate, std::int32_t seed,
                            const RenderTuning& tuning) {
    if (!isValidSpaceIndex(spaceIndex)) {
        return {};
    }
    const SpaceRow& row = spaceRow(spaceIndex);
    const RoomModel room = buildRoomModel(row, size);
    return finishImpulseResponse(
        renderImpulseResponse(room, sourceFractions(row, room), placeListener(row, room, distance), rigMode,
                              facing, sampleRate, row.sourceAim, row.sourceDirectivity, 0.0, seed, decay,
                              row.secondSlopeWeight, row.secondSlopeRatio, tuning),
        row, sampleRate, Voicing::Off);
}

ImpulseResponse renderSpaceLegacy(std::int32_t spaceIndex, double distance, double size, double decay,
                                  double facing, std::int32_t rigMode, double sampleRate, std::int32_t seed) {
    if (!isValidSpaceIndex(spaceIndex)) {
        return {};
    }
    const SpaceRow& row = legacySpaceRow(spaceIndex);
    const RoomModel room = buildRoomModel(row, size);
    return finishImpulseResponse(
        renderImpulseResponseLegacy(room, sourceFractions(row, room), placeListener(row, room, distance),
                                    rigMode, facing, sampleRate, row.sourceAim, row.sourceDirectivity, 0.0,
                                    seed, decay),
        row, sampleRate, Voicing::On);
}

}  // namespace corvane
