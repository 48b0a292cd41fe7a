/*
 * Turns the fixed list of render-affecting parameter ids into command-line options, and copies any
 * such options a user gives onto a processor's parameter state. addRenderSettingOptions registers
 * "rate" plus each id as an option that takes a value. applyRenderSettings later copies the given
 * ones into the processor. renderRate reads --rate on its own, since the rate is no parameter.
 * requestFor fixes the scene and stereo input, then builds a render request from the resulting
 * state.
 */
#include "tools/corvane/render_settings.h"

#include <algorithm>
#include <iterator>

#include "parameters/ids.h"
#include "pipeline/room_description.h"
#include "tools/corvane/parameter_values.h"

namespace corvane::cli {

namespace {

// Each entry is both a parameter id and the long option name it is given on the command line.
constexpr const char* kRenderParameters[] = {
    ids::distance,  ids::size,           ids::decay,           ids::facing,
    ids::mode,      ids::modelversion,   ids::diffusion,       ids::taildamping,
    ids::earlylate, ids::listenerheight, ids::sourceelevation, ids::sourcedirectivity,
    ids::headsize,  ids::stagewidth,
};

constexpr double kDefaultRate = 48000.0;

}  // namespace

// Exact, case-sensitive match by linear search; "rate" is not in the list, so applyRenderSettings
// leaves it to renderRate.
bool isRenderParameter(const std::string& id) {
    return std::find_if(std::begin(kRenderParameters), std::end(kRenderParameters),
                        [&id](const char* name) { return id == name; }) != std::end(kRenderParameters);
}

void addRenderSettingOptions(std::vector<OptionSpec>& specs) {
    specs.push_back({.name = "rate", .takesValue = true});
    for (const char* id : kRenderParameters)
        specs.push_back({.name = id, .takesValue = true});
}

std::string renderSettingHelp() {
    CorvaneProcessor processor;
    std::string text;
    // A line is kept only when its trimmed text starts with a listed id and a space, so "size"
    // never picks up a line for a longer id that starts with it; output order follows
    // describeParameters, not the array.
    for (const auto& line : juce::StringArray::fromLines(describeParameters(processor.getParameterState())))
        for (const char* id : kRenderParameters)
            if (line.trimStart().startsWith(juce::String(id) + " "))
                text += "  --" + line.trimStart().toStdString() + "\n";
    return text;
}

bool applyRenderSettings(const ParsedArguments& parsed, CorvaneProcessor& processor) {
    bool any = false;
    for (const auto& [name, value] : parsed.options)
        if (isRenderParameter(name)) {
            setParameterFromText(processor.getParameterState(), name, value);
            any = true;
        }
    return any;
}

double renderRate(const ParsedArguments& parsed) {
    const auto rate = parsed.last("rate");
    // No --rate given: 48000 Hz.
    if (!rate)
        return kDefaultRate;
    const double sampleRate = parseNumber(*rate, "--rate");
    requireRange(sampleRate, kLowestRenderRate, kHighestRenderRate, "--rate");
    return sampleRate;
}

// Scene and stereo input are written into the state before the parameter set is read, so the
// request carries them; stage selects stereo input "2" and two sources, otherwise "0" and one.
RenderRequest requestFor(CorvaneProcessor& processor, int space, double sampleRate, bool stage) {
    auto& parameters = processor.getParameterState();
    setParameterFromText(parameters, ids::scene, std::to_string(space));
    setParameterFromText(parameters, ids::stereoinput, stage ? "2" : "0");
    return makeRenderRequest(processor.getParameterSet(), sampleRate, stage ? 2 : 1);
}

}  // namespace corvane::cli
