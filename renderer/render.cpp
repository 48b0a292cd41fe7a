/*
 * Runs the shared render stages on the current model's set-up, built from the inputs.
 */
#include "renderer/render.h"

#include "renderer/render_setup.h"
#include "renderer/render_stages.h"

namespace corvane {

RenderedResponse renderImpulseResponse(const RenderInputs& inputs, const RenderStop& stop) {
    return renderStages(inputs.room, currentRenderSetup(inputs), stop);
}

}  // namespace corvane
