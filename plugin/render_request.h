#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <cstdint>
#include <memory>

#include "parameters/choices.h"
#include "parameters/parameter_set.h"
#include "renderer/records.h"

namespace corvane {

struct RoomRender;

/// The quantised snapshot of every input that changes a rendered response:
/// the key of the render cache.
struct RenderRequest {
    std::int32_t spaceIndex = 0;
    float distance = 0.35f;
    float roomSize = 1.0f;
    float decay = 1.0f;
    float facing = 0.0f;
    ListeningMode listeningMode = ListeningMode::speakers;
    double sampleRate = 48000.0;
    ModelVersion modelVersion = ModelVersion::current;
    RenderTuning tuning;
    bool twoSources = false;
    float stageWidth = 60.0f;
    /// A room of the user's own, heard in place of the space with its own
    /// settings (but the sample rate and the stage); none: the space.
    /// Requests for the same room share it, so that they compare alike.
    std::shared_ptr<const RoomRender> room;
};

/// Field-by-field comparison, the continuous fields approximately, rooms by
/// identity; the stage azimuth takes no part.
bool operator==(const RenderRequest& a, const RenderRequest& b);

/// Builds the request from the parameters' current values.
RenderRequest makeRenderRequest(const ParameterSet& parameters, double sampleRate, int inputChannels);

}  // namespace corvane
