#pragma once

#include <array>
#include <cstdint>
#include <optional>

#include "catalogue/placement.h"
#include "catalogue/room_model.h"
#include "catalogue/spaces.h"
#include "pipeline/pipeline.h"
#include "renderer/records.h"
#include "renderer/render_stop.h"

namespace corvane {

/// A room to render that need not be a row of the table: the fields a row
/// holds (a user's room file fills them), the source and listener either
/// placed directly or by the row's own placement, and the space's placement.
struct RoomRender {
    SpaceRow row{};
    /// Absorption of a face's own in place of its material's, in the row's
    /// face order; unset: the material's.
    std::array<std::optional<BandValues>, 6> ownFaceAbsorption{};
    /// The same for the row's extra surfaces.
    std::array<std::optional<BandValues>, 4> ownSurfaceAbsorption{};
    /// Fractions of the room's width, length and height; unset: the row's source.
    std::optional<Position> source{};
    /// Fractions of the room's width, length and height; unset: between the
    /// row's near and far listener positions, at the distance.
    std::optional<Position> listener{};
    /// The listener's distance (unless placed directly), the size, decay and
    /// the render's settings.
    SpacePlacement placement{};
};

/// The room's model at its size, with the absorption of its own.
RoomModel buildRoomModel(const RoomRender& room);

/// The inputs of the room's render: its model, source and listener placed,
/// the row's aim, directivity and second slope, and the render's settings.
RenderInputs renderInputs(const RoomRender& room);

/// Renders the room with the current model, before finishing.
RenderedResponse renderRoomUnfinished(const RoomRender& room, const RenderStop& stop = {});

/// Renders and finishes the room as renderSpace does a row of the table: the
/// pure room, bit for bit the same for a row taken from the table.
ImpulseResponse renderRoom(const RoomRender& room, const RenderStop& stop = {});

/// Renders the room's two stage sources as renderStageSources does a row of
/// the table: the source turned about the listener by minus and plus half the
/// stage width (clamped to 0..180 degrees), both ears of the left source,
/// then of the right. A stopped render gives no channels.
ImpulseResponse renderRoomStageSources(const RoomRender& room, double stageWidth,
                                       const RenderStop& stop = {});

}  // namespace corvane
