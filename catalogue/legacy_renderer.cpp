#include "catalogue/legacy_renderer.h"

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

RenderedResponse renderImpulseResponseLegacy(const RoomModel& room, const Position& sourceFractions,
                                             const Position& listenerFractions, std::int32_t rigMode,
                                             double facing, double sampleRate, double sourceAim,
                                             double spaceDirectivity, double fixedLength, std::int32_t seed,
                                             double decayScale, const RenderStop& stop) {
    // The legacy model places source and listener as given, has no tuning
    // controls, no second slope, no early extension, no early/late balance, a
    // fixed head and no modal low end.
    RenderSetup setup;
    setup.source = roomPoint(room, sourceFractions);
    setup.listener = roomPoint(room, listenerFractions);
    setup.rigMode = rigMode;
    setup.facing = facingToward(setup.listener, setup.source, facing);
    setup.headsize = 1.0;
    setup.directivity = aimedDirectivity(spaceDirectivity, sourceAim, setup.source, setup.listener);
    const BandValues roomTimes = bandReverbTimes(room, legacyOpenFactor(room));
    for (std::size_t k = 0; k < roomTimes.size(); ++k) {
        setup.decayTimes[k] = roomTimes[k] * decayScale;
    }
    setup.mixingTime = mixingTime(room, 1.0);
    setup.tailStart = length(setup.source - setup.listener) / kSpeedOfSound + setup.mixingTime;
    setup.earlyEnd = setup.tailStart;
    setup.modalLowEnd = false;
    setup.sampleRate = sampleRate;
    setup.sampleCount =
        responseSampleCount(sampleRate, fixedLength,
                            automaticLength(setup.decayTimes, 0.0, 1.0, setup.tailStart, setup.earlyEnd));
    setup.seed = static_cast<std::uint32_t>(seed);
    return renderStages(room, setup, stop);
}

}  // namespace corvane
