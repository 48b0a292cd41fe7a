#pragma once

#include "catalogue/room_model.h"
#include "renderer/records.h"
#include "renderer/render_setup.h"
#include "renderer/render_stop.h"

namespace corvane {

/// Renders a set-up room: image sources, listening rig, early reflections,
/// band levels and tail, spectral assembly (with the modal low end when the
/// set-up asks for it), the fade at the end, and the direct arrival. Every render model runs these
/// same stages. A stopped render gives no channels.
RenderedResponse renderStages(const RoomModel& room, const RenderSetup& setup, const RenderStop& stop = {});

}  // namespace corvane
