#pragma once

#include <cstdint>

#include "catalogue/placement.h"
#include "catalogue/room_model.h"
#include "renderer/records.h"
#include "renderer/render_stop.h"

namespace corvane {

/// The legacy render model: the current renderer without tuning, second slope,
/// open-space early extension, head-size control or modal low end, and with a
/// steeper cut of the reverberation of open spaces. A stopped render gives no
/// channels.
RenderedResponse renderImpulseResponseLegacy(const RoomModel& room, const Position& sourceFractions,
                                             const Position& listenerFractions, std::int32_t rigMode,
                                             double facing, double sampleRate, double sourceAim,
                                             double spaceDirectivity, double fixedLength, std::int32_t seed,
                                             double decayScale, const RenderStop& stop = {});

}  // namespace corvane
