#pragma once

#include "renderer/records.h"
#include "renderer/render_stop.h"

namespace corvane {

/// Renders the impulse response of one source in one box room at one listener.
/// A pure function of its inputs; a stopped render gives no channels.
RenderedResponse renderImpulseResponse(const RenderInputs& inputs, const RenderStop& stop = {});

}  // namespace corvane
