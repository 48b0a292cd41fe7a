#include "plugin/requested_response.h"

#include <algorithm>
#include <exception>
#include <system_error>
#include <thread>

#include "pipeline/pipeline.h"
#include "pipeline/room_render.h"

namespace corvane {

namespace {

/// The request holds its quantised values as the parameters' floats; the
/// renderer works in doubles.
double wide(float value) {
    return static_cast<double>(value);
}

/// The request's own room at the request's rate.
RoomRender roomAtRate(const RenderRequest& request) {
    RoomRender room = *request.room;
    room.placement.sampleRate = request.sampleRate;
    return room;
}

SpacePlacement placementOf(const RenderRequest& request) {
    return {
        .distance = wide(request.distance),
        .size = wide(request.roomSize),
        .decay = wide(request.decay),
        .facing = wide(request.facing),
        .rigMode = request.listeningMode == ListeningMode::binaural ? RigMode::Binaural : RigMode::Speaker,
        .sampleRate = request.sampleRate,
        .seed = kRenderSeed,
        .tuning = request.tuning};
}

ImpulseResponse renderSingle(const RenderRequest& request, const RenderStop& stop) {
    if (request.room)
        return renderRoom(roomAtRate(request), stop);
    if (request.modelVersion == ModelVersion::legacy)
        return renderSpaceLegacy(request.spaceIndex, placementOf(request), stop);
    return renderSpace(request.spaceIndex, placementOf(request), stop);
}

/// The six channels of a two-source render: the centre pair, then the two
/// stage pairs, all cut or padded to the longer of the two renders.
ImpulseResponse mergeCentreAndStage(ImpulseResponse centre, ImpulseResponse stage) {
    const auto firstLength = [](const ImpulseResponse& response) {
        return response.channels.empty() ? std::size_t{0} : response.channels[0].size();
    };
    const std::size_t length = std::max(firstLength(centre), firstLength(stage));
    ImpulseResponse merged;
    merged.sampleRate = centre.sampleRate;
    for (auto* part : {&centre, &stage})
        for (auto& channel : part->channels) {
            channel.resize(length, 0.0);
            merged.channels.push_back(std::move(channel));
        }
    return merged;
}

}  // namespace

ImpulseResponse renderRequestedResponse(const RenderRequest& request, const RenderStop& stop) {
    if (!request.twoSources)
        return renderSingle(request, stop);

    ImpulseResponse centre;
    // A failure on the worker (running out of memory) is the render's failure:
    // it is handed to the caller once both renders are over.
    std::exception_ptr centreFailure;
    const auto renderCentre = [&request, &centre, &centreFailure, &stop] {
        try {
            centre = renderSingle(request, stop);
        } catch (...) {
            centreFailure = std::current_exception();
        }
    };
    ImpulseResponse stage;
    bool centreOnWorker = false;
    {
        std::jthread worker;
        try {
            worker = std::jthread(renderCentre);
            centreOnWorker = true;
        } catch (const std::system_error&) {
            // No thread to be had (the process or the machine is at its limit
            // of threads): the centre is rendered here, after the stage.
        }
        stage = request.room ? renderRoomStageSources(roomAtRate(request), wide(request.stageWidth), stop)
                             : renderStageSources(request.spaceIndex, placementOf(request),
                                                  wide(request.stageWidth), stop);
    }
    if (!centreOnWorker)
        renderCentre();
    if (centreFailure)
        std::rethrow_exception(centreFailure);
    if (centre.channels.empty() || stage.channels.empty())
        return {};
    return mergeCentreAndStage(std::move(centre), std::move(stage));
}

}  // namespace corvane
