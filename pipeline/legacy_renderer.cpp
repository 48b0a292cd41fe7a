#include "pipeline/legacy_renderer.h"

#include <algorithm>

#include "renderer/render_setup.h"
#include "renderer/render_stages.h"

namespace corvane {

namespace {

/// The legacy cut of the reverberation of open spaces: linear, reaching 0 at
/// an open fraction of 0.45.
double legacyOpenFactor(const RoomModel& room) {
    return std::clamp(1.0 - openFraction(room) / 0.45, 0.0, 1.0);
}

}  // namespace

RenderedResponse renderImpulseResponseLegacy(const RenderInputs& inputs, const RenderStop& stop) {
    const RoomModel& room = inputs.room;
    // The legacy model places source and listener as given, has no tuning
    // controls, no second slope, no early extension, no early/late balance, a
    // fixed head and no modal low end.
    RenderSetup setup;
    setup.source = roomPoint(room, inputs.sourceFractions);
    setup.listener = roomPoint(room, inputs.listenerFractions);
    setup.rigMode = inputs.rigMode;
    setup.facing = facingToward(setup.listener, setup.source, inputs.facing);
    setup.headsize = 1.0;
    setup.directivity =
        aimedDirectivity(inputs.spaceDirectivity, inputs.sourceAim, setup.source, setup.listener);
    const BandValues roomTimes = bandReverbTimes(room, legacyOpenFactor(room));
    for (std::size_t k = 0; k < roomTimes.size(); ++k) {
        setup.decayTimes[k] = roomTimes[k] * inputs.decayScale;
    }
    setup.mixingTime = mixingTime(room, 1.0);
    setup.tailStart = length(setup.source - setup.listener) / kSpeedOfSound + setup.mixingTime;
    setup.earlyEnd = setup.tailStart;
    setup.modalLowEnd = false;
    setup.sampleRate = inputs.sampleRate;
    setup.sampleCount =
        responseSampleCount(inputs.sampleRate, inputs.fixedLength,
                            automaticLength(setup.decayTimes, 0.0, 1.0, setup.tailStart, setup.earlyEnd));
    setup.endFade = setupEndFade(setup, inputs.fixedLength);
    setup.seed = static_cast<std::uint32_t>(inputs.seed);
    return renderStages(room, setup, stop);
}

}  // namespace corvane
