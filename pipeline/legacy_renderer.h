#pragma once

#include "renderer/records.h"
#include "renderer/render_stop.h"

namespace corvane {

/// The legacy render model: the current renderer without tuning, second slope,
/// open-space early extension, head-size control or modal low end, and with a
/// steeper cut of the reverberation of open spaces. It reads neither the
/// tuning nor the second slope of its inputs. A stopped render gives no
/// channels.
RenderedResponse renderImpulseResponseLegacy(const RenderInputs& inputs, const RenderStop& stop = {});

}  // namespace corvane
