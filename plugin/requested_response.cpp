#include "plugin/requested_response.h"

#include <algorithm>
#include <exception>
#include <thread>

#include "catalogue/pipeline.h"

namespace corvane {

namespace {

std::int32_t rigModeOf(const RenderRequest& request) {
    return request.listeningMode == ListeningMode::binaural ? 2 : 1;
}

/// The request holds its quantised values as the parameters' floats; the
/// renderer works in doubles.
double wide(float value) {
    return static_cast<double>(value);
}

ImpulseResponse renderSingle(const RenderRequest& request, const RenderStop& stop) {
    if (request.modelVersion == ModelVersion::legacy)
        return renderSpaceLegacy(request.spaceIndex, wide(request.distance), wide(request.roomSize),
                                 wide(request.decay), wide(request.facing), rigModeOf(request),
                                 request.sampleRate, kRenderSeed, stop);
    return renderSpace(request.spaceIndex, wide(request.distance), wide(request.roomSize),
                       wide(request.decay), wide(request.facing), rigModeOf(request), request.sampleRate,
                       kRenderSeed, request.tuning, stop);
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
    ImpulseResponse stage;
    {
        std::jthread worker([&request, &centre, &centreFailure, &stop] {
            try {
                centre = renderSingle(request, stop);
            } catch (...) {
                centreFailure = std::current_exception();
            }
        });
        stage = renderStageSources(request.spaceIndex, wide(request.distance), wide(request.roomSize),
                                   wide(request.decay), wide(request.facing), rigModeOf(request),
                                   request.sampleRate, wide(request.stageWidth), request.tuning, stop);
    }
    if (centreFailure)
        std::rethrow_exception(centreFailure);
    if (centre.channels.empty() || stage.channels.empty())
        return {};
    return mergeCentreAndStage(std::move(centre), std::move(stage));
}

}  // namespace corvane
