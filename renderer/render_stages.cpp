#include "renderer/render_stages.h"

#include <algorithm>
#include <vector>

#include "renderer/band_buffers.h"
#include "renderer/early_reflections.h"
#include "renderer/image_sources.h"
#include "renderer/listener_rig.h"
#include "renderer/random.h"
#include "renderer/room_modes.h"
#include "renderer/spectral_assembly.h"
#include "renderer/tail.h"

namespace corvane {

namespace {

constexpr std::size_t kMostModes = 120;
constexpr std::uint32_t kModalVariant = 400;

/// Adds each band's tail to its early part and hands the finished band to the
/// assembly. Band by band, so the noise shared by the channels is made once
/// and no more than one full-length band exists at a time.
void assembleBands(const BandBuffers& early, const RenderSetup& setup, const BandValues& coherence,
                   SpectralAssembly& assembly) {
    const std::vector<BandValues> levels = bandLevels(
        early, levelWindow(setup.sampleCount, setup.sampleRate, setup.tailStart, setup.mixingTime));
    const TailDecay decay{setup.decayTimes, setup.secondSlopeWeight, setup.secondSlopeRatio,
                          setup.tailStart,  setup.mixingTime,        setup.sampleRate};
    std::vector<double> sharedNoise;
    for (int k = 0; k < kBandCount; ++k) {
        const auto band = static_cast<std::size_t>(k);
        const bool hasTail = setup.decayTimes[band] >= kShortestTailDecay && setup.lateGain > 0.0;
        if (hasTail) {
            sharedNoise.resize(setup.sampleCount);
            fillNoise(setup.seed, sharedNoiseStream(k), sharedNoise);
        }
        for (int c = 0; c < early.channelCount(); ++c) {
            const std::span<double> input = assembly.bandInput();
            const std::span<const double> earlyPart = early.band(c, k);
            std::transform(earlyPart.begin(), earlyPart.end(), input.begin(),
                           [gain = setup.earlyGain](double x) { return gain < 1.0 ? x * gain : x; });
            if (hasTail) {
                addTail(input, decay, k, c, setup.lateGain * levels[static_cast<std::size_t>(c)][band],
                        coherence[band], sharedNoise, setup.seed);
            }
            assembly.addBand(c, k);
        }
    }
}

}  // namespace

RenderedResponse renderStages(const RoomModel& room, const RenderSetup& setup) {
    const std::vector<AudibleImage> images =
        audibleImages(room, imageSources(room, setup.source, setup.listener, setup.earlyEnd, setup.seed));
    const ListenerRig rig = buildListenerRig(setup.rigMode, setup.listener, setup.facing, setup.headsize);

    BandBuffers early(rig.channelCount, setup.sampleCount);
    const std::array<double, 2> arrivals =
        renderEarlyReflections(images, rig, setup.directivity, setup.sampleRate, early);

    SpectralAssembly assembly(setup.sampleCount, setup.sampleRate, rig.channelCount);
    assembleBands(early, setup, bandCoherence(rig), assembly);

    RenderedResponse response;
    response.sampleRate = setup.sampleRate;
    response.directArrival = std::min(arrivals[0], arrivals[1]);
    const double crossover = setup.modalLowEnd ? modalCrossoverFrequency(room, setup.decayTimes) : 0.0;
    if (crossover > 0.0) {
        const std::vector<RoomMode> modes =
            findRoomModes(room, setup.source, setup.listener, setup.decayTimes, 1.5 * crossover, kMostModes);
        const double lastSample = std::max(0.0, static_cast<double>(setup.sampleCount) - 1.0);
        const auto onset =
            static_cast<std::size_t>(std::clamp(std::trunc(setup.sampleRate * arrivals[0]), 0.0, lastSample));
        synthesizeModes(modes, assembly.modalInput(), onset, setup.sampleRate, setup.seed, kModalVariant);
        response.channels = assembly.channelsWithModalLowEnd(crossover);
    } else {
        response.channels = assembly.channels();
    }
    return response;
}

}  // namespace corvane
