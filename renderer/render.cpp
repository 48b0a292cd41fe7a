#include "renderer/render.h"

#include "renderer/render_setup.h"
#include "renderer/render_stages.h"

namespace corvane {

RenderedResponse renderImpulseResponse(const RoomModel& room, const Position& sourceFractions,
                                       const Position& listenerFractions, std::int32_t rigMode, double facing,
                                       double sampleRate, double sourceAim, double spaceDirectivity,
                                       double fixedLength, std::int32_t seed, double decayScale,
                                       double secondSlopeWeight, double secondSlopeRatio,
                                       const RenderTuning& tuning, const RenderStop& stop) {
    return renderStages(room,
                        currentRenderSetup(room, sourceFractions, listenerFractions, rigMode, facing,
                                           sampleRate, sourceAim, spaceDirectivity, fixedLength, seed,
                                           decayScale, secondSlopeWeight, secondSlopeRatio, tuning),
                        stop);
}

}  // namespace corvane
