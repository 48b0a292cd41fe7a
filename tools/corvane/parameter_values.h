#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <string>
#include <string_view>
#include <utility>

namespace corvane::cli {

/// Sets one of the 35 parameters, by identifier, to a plain value written as
/// text, the way a host sets it: a number in the parameter's own unit; for a
/// choice its number or the start of one of its names ("binaural"); for a
/// switch on/off. An unknown identifier or a malformed value is a usage
/// error, a value outside the parameter's range an input error that gives
/// the range.
void setParameterFromText(juce::AudioProcessorValueTreeState& parameters, std::string_view id,
                          std::string_view text);

/// "ID=VALUE" split at the first "=", or a usage error.
std::pair<std::string, std::string> splitAssignment(std::string_view text);

/// One line per parameter: identifier, name and accepted values with units.
std::string describeParameters(juce::AudioProcessorValueTreeState& parameters);

/// The identifiers of all parameters, separated by spaces.
std::string parameterIdentifiers();

}  // namespace corvane::cli
