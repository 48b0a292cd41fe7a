#include "catalogue/room_render.h"

#include <utility>

#include "catalogue/finishing.h"
#include "renderer/render.h"

namespace corvane {

RoomModel buildRoomModel(const RoomRender& input) {
    RoomModel room = buildRoomModel(input.row, input.size);
    room.ownFaceAbsorption = input.ownFaceAbsorption;
    for (std::size_t i = 0; i < room.extraSurfaces.size(); ++i) {
        room.extraSurfaces[i].ownAbsorption = input.ownSurfaceAbsorption[i];
    }
    return room;
}

RenderedResponse renderRoomUnfinished(const RoomRender& input, const RenderStop& stop) {
    const RoomModel room = buildRoomModel(input);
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

}  // namespace corvane
