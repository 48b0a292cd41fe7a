#include "renderer/render_stages.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "renderer/band_buffers.h"
#include "renderer/early_reflections.h"
#include "renderer/end_fade.h"
#include "renderer/image_sources.h"
#include "renderer/listener_rig.h"
#include "renderer/room_modes.h"
#include "renderer/spectral_assembly.h"
#include "renderer/tail.h"

namespace corvane {

namespace {

constexpr std::size_t kMostModes = 120;
constexpr std::uint32_t kModalVariant = 400;

/// Writes each band of each channel, early part and tail, and hands it to the
/// assembly as soon as it is final: one channel after the other, so that no
/// more than one full-length band and one channel spectrum exist at a time.
/// With a modal low end the channels' spectra are held until all are in.
std::vector<std::vector<double>> assembleChannels(const RoomModel& room, const RenderSetup& setup,
                                                  const BandBuffers& early, const ListenerRig& rig,
                                                  double directArrival, const RenderStop& stop) {
    const TailDecay decay{setup.decayTimes, setup.secondSlopeWeight, setup.secondSlopeRatio,
                          setup.tailStart,  setup.mixingTime,        setup.sampleRate};
    const std::vector<BandValues> levels =
        tailLevels(early, levelWindow(setup.sampleCount, setup.sampleRate, setup.tailStart, setup.mixingTime),
                   decay, setup.earlyEnd);
    const BandValues coherence = bandCoherence(rig);
    const double crossover = setup.modalLowEnd ? modalCrossoverFrequency(room, setup.decayTimes) : 0.0;

    SpectralAssembly assembly(setup.sampleCount, setup.sampleRate);
    std::vector<std::vector<double>> channels;
    for (int c = 0; c < rig.channelCount; ++c) {
        for (int k = 0; k < kBandCount; ++k) {
            if (renderStopped(stop))
                return {};
            const auto band = static_cast<std::size_t>(k);
            writeBand(assembly.bandInput(), early, setup.earlyGain, decay,
                      {.channel = c,
                       .band = k,
                       .level = setup.lateGain * levels[static_cast<std::size_t>(c)][band],
                       .coherence = coherence[band],
                       .seed = setup.seed});
            assembly.addBand(k);
        }
        if (crossover > 0.0) {
            assembly.holdChannel();
        } else {
            channels.push_back(assembly.finishChannel());
        }
    }
    if (crossover > 0.0) {
        if (renderStopped(stop))
            return {};
        const std::vector<RoomMode> modes =
            findRoomModes(room, setup.source, setup.listener, setup.decayTimes, 1.5 * crossover, kMostModes);
        const double lastSample = std::max(0.0, static_cast<double>(setup.sampleCount) - 1.0);
        const auto onset = static_cast<std::size_t>(
            std::clamp(std::trunc(setup.sampleRate * directArrival), 0.0, lastSample));
        synthesizeModes(modes, assembly.modalInput(), onset, setup.sampleRate, setup.seed, kModalVariant,
                        stop);
        if (renderStopped(stop))
            return {};
        channels = assembly.heldChannelsWithModalLowEnd(crossover);
    }
    return channels;
}

/// What a set-up that cannot be rendered gives: the rig's channels, silent
/// for the shortest length (and empty at a rate that is no positive number).
/// An extent of zero or a position that is no number has no image sources to
/// find, only a count of them without end.
RenderedResponse silentResponse(const RenderSetup& setup) {
    RenderedResponse response;
    response.sampleRate = setup.sampleRate;
    const bool usableRate = std::isfinite(setup.sampleRate) && setup.sampleRate > 0.0;
    const std::size_t length = usableRate ? responseSampleCount(setup.sampleRate, kShortestResponse, 0.0) : 0;
    const ListenerRig rig = buildListenerRig(setup.rigMode, {}, 0.0, 1.0);
    response.channels.assign(static_cast<std::size_t>(rig.channelCount), std::vector<double>(length, 0.0));
    return response;
}

}  // namespace

RenderedResponse renderStages(const RoomModel& room, const RenderSetup& setup, const RenderStop& stop) {
    RenderedResponse response;
    response.sampleRate = setup.sampleRate;
    if (!isRenderable(room, setup)) {
        return silentResponse(setup);
    }
    const std::vector<AudibleImage> images =
        audibleImages(room, setup.source, setup.listener, setup.earlyEnd, setup.seed);
    if (renderStopped(stop))
        return response;
    const ListenerRig rig = buildListenerRig(setup.rigMode, setup.listener, setup.facing, setup.headsize);
    BandBuffers early(rig.channelCount, setup.sampleCount);
    const std::array<double, 2> arrivals =
        renderEarlyReflections(images, rig, setup.directivity, setup.sampleRate, early);

    response.channels = assembleChannels(room, setup, early, rig, arrivals[0], stop);
    applyEndFade(response.channels, setup.endFade, setup.sampleRate);
    if (renderStopped(stop))
        response.channels.clear();
    response.directArrival = std::min(arrivals[0], arrivals[1]);
    return response;
}

}  // namespace corvane
