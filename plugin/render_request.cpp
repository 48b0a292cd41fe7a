/*
 * Builds the render-cache key from the parameters and compares keys. Each continuous setting is
 * rounded to a grid from the render steps, so nearby control positions map to one request and one
 * cached response. Stereo staging counts only when the effective stereo input uses two stage
 * sources and the bus has two or more channels. Comparison is approximate for numbers and by
 * pointer for custom rooms.
 */
#include "plugin/render_request.h"

#include <cmath>

#include "parameters/render_steps.h"

namespace corvane {

namespace {

// With 20 steps, 0.37 becomes round(7.4) / 20 = 0.35; steps must not be zero.
float quantised(float value, float steps) {
    return std::round(value * steps) / steps;
}
double quantised(double value, double steps) {
    return std::round(value * steps) / steps;
}

}  // namespace

// Rooms compare by pointer, so two separately made rooms with equal settings do not match; the
// tolerance absorbs rounding noise left by quantising.
bool operator==(const RenderRequest& a, const RenderRequest& b) {
    using juce::approximatelyEqual;
    const auto& ta = a.tuning;
    const auto& tb = b.tuning;
    return a.spaceIndex == b.spaceIndex && a.listeningMode == b.listeningMode &&
           a.modelVersion == b.modelVersion && a.twoSources == b.twoSources && a.room == b.room &&
           approximatelyEqual(a.distance, b.distance) && approximatelyEqual(a.roomSize, b.roomSize) &&
           approximatelyEqual(a.decay, b.decay) && approximatelyEqual(a.facing, b.facing) &&
           approximatelyEqual(a.stageWidth, b.stageWidth) && approximatelyEqual(a.sampleRate, b.sampleRate) &&
           approximatelyEqual(ta.diffusion, tb.diffusion) &&
           approximatelyEqual(ta.taildamping, tb.taildamping) &&
           approximatelyEqual(ta.earlylate, tb.earlylate) &&
           approximatelyEqual(ta.listenerheight, tb.listenerheight) &&
           approximatelyEqual(ta.sourceelevation, tb.sourceelevation) &&
           approximatelyEqual(ta.sourcedirectivity, tb.sourcedirectivity) &&
           approximatelyEqual(ta.headsize, tb.headsize);
}

RenderRequest makeRenderRequest(const ParameterSet& parameters, double sampleRate, int inputChannels) {
    // The tuning is rendered in double precision, whatever type a step has.
    const auto fine = [](const NumberReference& parameter, auto steps) {
        // Both arguments are double here, so the double overload is chosen.
        return quantised(static_cast<double>(parameter.get()), static_cast<double>(steps));
    };

    RenderRequest request;
    request.spaceIndex = static_cast<std::int32_t>(parameters.space.get());
    request.distance = quantised(parameters.distance.get(), distanceSteps);
    request.roomSize = quantised(parameters.roomSize.get(), factorSteps);
    request.decay = quantised(parameters.decay.get(), factorSteps);
    // Facing snaps to the nearest multiple of the angle step: with a 5° step, 17° gives round(3.4)
    // × 5 = 15°.
    request.facing = std::round(parameters.facing.get() / angleStepDegrees) * angleStepDegrees;
    request.listeningMode = parameters.listeningMode.get();
    request.sampleRate = sampleRate;
    request.modelVersion = parameters.modelVersion.get();
    request.tuning = RenderTuning{
        .diffusion = fine(parameters.diffusion, factorSteps),
        .taildamping = fine(parameters.tailDamping, factorSteps),
        .earlylate = fine(parameters.earlyLateBalance, factorSteps),
        .listenerheight = fine(parameters.listenerHeight, fineSteps),
        .sourceelevation = fine(parameters.sourceElevation, fineSteps),
        .sourcedirectivity = fine(parameters.sourceDirectivity, directivitySteps),
        .headsize = fine(parameters.headSize, fineSteps),
        .stageAzimuth = 0.0,
    };
    // A mono input never renders two sources, whatever the setting says.
    request.twoSources = effectiveStereoInput(parameters.stereoInput.get(), request.modelVersion) ==
                             StereoInput::twoStageSources &&
                         inputChannels >= 2;
    // Without two sources the width is zeroed, so moving it does not change the request and causes
    // no new render.
    request.stageWidth = request.twoSources
                             ? std::round(parameters.stageWidth.get() / angleStepDegrees) * angleStepDegrees
                             : 0.0f;
    return request;
}

}  // namespace corvane
