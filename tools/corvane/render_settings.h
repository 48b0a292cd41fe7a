#pragma once

#include <string>
#include <vector>

#include "plugin/processor.h"
#include "plugin/render_request.h"
#include "tools/corvane/command_line.h"

namespace corvane::cli {

/// The parameters that change a rendered response, each an option of the
/// same name ("--distance 0.8"), and --rate: shared by render and room.
void addRenderSettingOptions(std::vector<OptionSpec>& specs);

/// Whether the parameter is one of them.
bool isRenderParameter(const std::string& id);

/// Their lines for a help text: "  --distance  Distance, 0 to 1; ...".
std::string renderSettingHelp();

/// Sets the processor's parameters from the options given; true when any was.
bool applyRenderSettings(const ParsedArguments& parsed, CorvaneProcessor& processor);

/// --rate, checked, or the default 48000 Hz.
double renderRate(const ParsedArguments& parsed);

/// The request the plug-in would make for a space with these settings.
RenderRequest requestFor(CorvaneProcessor& processor, int space, double sampleRate, bool stage);

}  // namespace corvane::cli
