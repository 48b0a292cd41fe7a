#include "plugin/render_request.h"
#include <algorithm>

#include <cmath>

#include "parameters/ids.h"

namespace corvane {

namespace {

float quantised(float value, float steps) {
    return std::round(value * steps) / steps;
}
double quantised(double value, double steps) {
    return std::round(value * steps) / steps;
}

}  // namespace

bool operator==(const RenderRequest& a, const RenderRequest& b) {
    using juce::approximatelyEqual;
    const auto& ta = a.tuning;
    const auto& tb = b.tuning;
    return a.spaceIndex == b.spaceIndex && a.binaural == b.binaural && a.modelVersion == b.modelVersion &&
           a.twoSources == b.twoSources && a.room == b.room && approximatelyEqual(a.distance, b.distance) &&
           approximatelyEqual(a.roomSize, b.roomSize) && approximatelyEqual(a.decay, b.decay) &&
           approximatelyEqual(a.facing, b.facing) && approximatelyEqual(a.stageWidth, b.stageWidth) &&
           approximatelyEqual(a.sampleRate, b.sampleRate) && approximatelyEqual(ta.diffusion, tb.diffusion) &&
           approximatelyEqual(ta.taildamping, tb.taildamping) &&
           approximatelyEqual(ta.earlylate, tb.earlylate) &&
           approximatelyEqual(ta.listenerheight, tb.listenerheight) &&
           approximatelyEqual(ta.sourceelevation, tb.sourceelevation) &&
           approximatelyEqual(ta.sourcedirectivity, tb.sourcedirectivity) &&
           approximatelyEqual(ta.headsize, tb.headsize);
}

int effectiveStereoInputMode(float stereoInput, float modelVersion) {
    const int mode = std::clamp(static_cast<int>(stereoInput), 0, 2);
    return (mode == 2 && static_cast<int>(modelVersion) == 1) ? 0 : mode;
}

RenderRequest makeRenderRequest(const juce::AudioProcessorValueTreeState& parameters, double sampleRate,
                                int inputChannels) {
    auto raw = [&parameters](const char* id) { return parameters.getRawParameterValue(id)->load(); };
    auto rawDouble = [&raw](const char* id) { return static_cast<double>(raw(id)); };

    RenderRequest request;
    request.spaceIndex = static_cast<std::int32_t>(raw(ids::scene));
    request.distance = std::round(raw(ids::distance) * 32.0f) * 0.03125f;
    request.roomSize = quantised(raw(ids::size), 40.0f);
    request.decay = quantised(raw(ids::decay), 40.0f);
    request.facing = std::round(raw(ids::facing) / 3.0f) * 3.0f;
    request.binaural = raw(ids::mode) > 0.5f;
    request.sampleRate = sampleRate;
    const int model = static_cast<int>(raw(ids::modelversion));
    request.modelVersion = (model == 0 || model == 1) ? model : 0;
    request.tuning = RenderTuning{
        .diffusion = quantised(rawDouble(ids::diffusion), 40.0),
        .taildamping = quantised(rawDouble(ids::taildamping), 40.0),
        .earlylate = quantised(rawDouble(ids::earlylate), 40.0),
        .listenerheight = quantised(rawDouble(ids::listenerheight), 100.0),
        .sourceelevation = quantised(rawDouble(ids::sourceelevation), 100.0),
        .sourcedirectivity = quantised(rawDouble(ids::sourcedirectivity), 50.0),
        .headsize = quantised(rawDouble(ids::headsize), 100.0),
        .stageAzimuth = 0.0,
    };
    request.twoSources =
        effectiveStereoInputMode(raw(ids::stereoinput), raw(ids::modelversion)) == 2 && inputChannels >= 2;
    request.stageWidth = request.twoSources ? std::round(raw(ids::stagewidth) / 3.0f) * 3.0f : 0.0f;
    return request;
}

}  // namespace corvane
