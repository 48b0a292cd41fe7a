/*
 * Turns command-line text into parameter values, and parameters into help text, for the
 * processor's parameter tree. setParameterFromText first finds the parameter by identifier, and on
 * a miss suggests the closest name among all ranged identifiers. plainValue then reads the text
 * according to the parameter's shape: switch words for a switch, the space lookup for "scene", a
 * unique name prefix for a choice, and otherwise a number checked against the float range.
 * setPlainValue applies the result. describeParameters and parameterIdentifiers walk the
 * processor's ranged parameters in their registered order, and kUnits supplies the unit shown
 * after each range.
 */
#include "tools/corvane/parameter_values.h"

#include <vector>

#include "parameters/ids.h"
#include "plugin/processor.h"
#include "tools/corvane/command_line.h"
#include "tools/corvane/space_lookup.h"

namespace corvane::cli {

namespace {

/// The unit each ranged parameter's plain values are in, for the help; the
/// rest are plain factors or fractions.
struct ParameterUnit {
    const char* id;
    const char* unit;
};

// The table is searched linearly by identifier. A parameter missing from it gets no unit suffix in
// its range text.
constexpr ParameterUnit kUnits[] = {
    {.id = ids::facing, .unit = "degrees"},    {.id = ids::predelay, .unit = "ms"},
    {.id = ids::lowcut, .unit = "Hz"},         {.id = ids::highcut, .unit = "Hz"},
    {.id = ids::output, .unit = "dB"},         {.id = ids::tailmod, .unit = "%"},
    {.id = ids::tailmodrate, .unit = "Hz"},    {.id = ids::crossfeed, .unit = "%"},
    {.id = ids::duck, .unit = "dB"},           {.id = ids::duckthreshold, .unit = "dB"},
    {.id = ids::duckrelease, .unit = "ms"},    {.id = ids::listenerheight, .unit = "m"},
    {.id = ids::sourceelevation, .unit = "m"}, {.id = ids::stagewidth, .unit = "degrees"},
    {.id = ids::size, .unit = "times"},        {.id = ids::decay, .unit = "times"},
    {.id = ids::diffusion, .unit = "times"},   {.id = ids::taildamping, .unit = "times"},
    {.id = ids::headsize, .unit = "times"},
};

// For example, predelay gives " ms". Any identifier not in kUnits gives an empty string.
std::string unitSuffix(const juce::String& id) {
    for (const auto& entry : kUnits)
        if (id == entry.id)
            return std::string(" ") + entry.unit;
    return {};
}

// Only ranged parameters are listed, in the processor's order, because only those can be set by
// identifier.
std::vector<std::string> identifiers(juce::AudioProcessorValueTreeState& parameters) {
    std::vector<std::string> names;
    for (auto* base : parameters.processor.getParameters())
        if (auto* parameter = dynamic_cast<juce::RangedAudioParameter*>(base))
            names.push_back(parameter->paramID.toStdString());
    return names;
}

juce::RangedAudioParameter& findParameter(juce::AudioProcessorValueTreeState& parameters,
                                          std::string_view id) {
    if (auto* parameter = parameters.getParameter(juce::String(std::string(id))))
        return *parameter;
    std::string message = "there is no parameter '" + std::string(id) + "'";
    // The suggestion is made from the full identifier list and is left out when closestName finds
    // nothing.
    if (const auto closest = closestName(id, identifiers(parameters)))
        message += " (did you mean '" + *closest + "'?)";
    throw UsageError(message + "; 'corvane process --help' lists the 35 identifiers");
}

/// The index of the one choice whose name starts with the text, ignoring case.
std::optional<int> choiceNamed(const juce::AudioParameterChoice& choice, const juce::String& text) {
    // An exact match, ignoring case, returns at once, even if the same text also begins another
    // choice. For example, with "Room" and "Roomy", "room" gives Room. A prefix must begin only
    // one choice: "roo" there is a usage error.
    std::optional<int> found;
    for (int i = 0; i < choice.choices.size(); ++i) {
        if (choice.choices[i].equalsIgnoreCase(text))
            return i;
        if (choice.choices[i].startsWithIgnoreCase(text)) {
            // A second prefix match makes the text ambiguous.
            if (found)
                throw UsageError("'" + text.toStdString() + "' names more than one choice of " +
                                 choice.paramID.toStdString());
            found = i;
        }
    }
    return found;
}

/// A two-state parameter, however the layout builds it: two steps, no
/// choice names.
bool isSwitch(const juce::RangedAudioParameter& parameter) {
    // This catches a bool parameter, or a float parameter stepped 0 to 1 by 1. A two-entry choice
    // is excluded so that it keeps its names.
    return dynamic_cast<const juce::AudioParameterChoice*>(&parameter) == nullptr &&
           parameter.getNumSteps() == 2 && parameter.getNormalisableRange().start == 0.0f &&
           parameter.getNormalisableRange().end == 1.0f && parameter.getNormalisableRange().interval == 1.0f;
}

std::string rangeText(const juce::RangedAudioParameter& parameter) {
    const auto& range = parameter.getNormalisableRange();
    return formatNumber(static_cast<double>(range.start)) + " to " +
           formatNumber(static_cast<double>(range.end)) + unitSuffix(parameter.paramID);
}

float plainValue(juce::RangedAudioParameter& parameter, std::string_view text) {
    const std::string id = parameter.paramID.toStdString();
    const juce::String value = juce::String(std::string(text)).trim();

    // Words are compared after trimming and ignoring case, so " On " gives 1.
    if (isSwitch(parameter)) {
        for (const char* on : {"1", "on", "true", "yes"})
            if (value.equalsIgnoreCase(on))
                return 1.0f;
        for (const char* off : {"0", "off", "false", "no"})
            if (value.equalsIgnoreCase(off))
                return 0.0f;
        throw UsageError(id + " is a switch: on or off, not '" + std::string(text) + "'");
    }

    // The scene is handled before the choice branch so that findSpace can take an index, a name or
    // the start of a name. The space index it returns is used as the plain value.
    if (id == ids::scene)
        return static_cast<float>(findSpace(text));

    // Text made only of digits, signs and dots skips the name lookup and is range-checked as a
    // plain index below. For example, "2" selects choice 2 and "-1" is out of range.
    if (auto* choice = dynamic_cast<juce::AudioParameterChoice*>(&parameter);
        choice != nullptr && !value.containsOnly("0123456789.-+")) {
        if (const auto index = choiceNamed(*choice, value))
            return static_cast<float>(*index);
        throw UsageError("'" + std::string(text) + "' is none of the choices of " + id +
                         " ('corvane process --help' lists them)");
    }

    // Compared as the parameter stores it: "0.2" is the float range's start,
    // though the double 0.2 lies just below it.
    const auto number = static_cast<float>(parseNumber(value.toStdString(), id));
    const auto& range = parameter.getNormalisableRange();
    // Both ends of the range are accepted values. A value outside them is an input error that
    // names the range.
    if (number < range.start || number > range.end)
        throw InputError(id + " " + formatNumber(static_cast<double>(number)) +
                         " is out of range: accepted " + rangeText(parameter));
    return number;
}

}  // namespace

void setParameterFromText(juce::AudioProcessorValueTreeState& parameters, std::string_view id,
                          std::string_view text) {
    // The identifier is resolved first, so an unknown identifier is reported before its value is
    // read.
    auto& parameter = findParameter(parameters, id);
    setPlainValue(parameter, plainValue(parameter, text));
}

std::pair<std::string, std::string> splitAssignment(std::string_view text) {
    const auto equals = text.find('=');
    // The text is split at the first "=", so the value may itself contain "=": "a=b=c" gives ("a",
    // "b=c"). Text with no "=", or with an empty ID or value ("=x", "x="), is refused.
    if (equals == std::string_view::npos || equals == 0 || equals + 1 == text.size())
        throw UsageError("'" + std::string(text) + "' is not ID=VALUE");
    return {std::string(text.substr(0, equals)), std::string(text.substr(equals + 1))};
}

std::string describeParameters(juce::AudioProcessorValueTreeState& parameters) {
    std::string lines;
    for (auto* base : parameters.processor.getParameters()) {
        auto* parameter = dynamic_cast<juce::RangedAudioParameter*>(base);
        if (parameter == nullptr)
            continue;
        std::string accepted;
        if (isSwitch(*parameter)) {
            accepted = "on or off";
        } else if (auto* choice = dynamic_cast<juce::AudioParameterChoice*>(parameter)) {
            // Up to four choices are listed by number and name. A longer list shows only its index
            // range, so ten choices give "0 to 9".
            if (choice->choices.size() <= 4) {
                for (int i = 0; i < choice->choices.size(); ++i)
                    accepted +=
                        (i == 0 ? "" : "; ") + std::to_string(i) + " = " + choice->choices[i].toStdString();
            } else {
                accepted = "0 to " + std::to_string(choice->choices.size() - 1);
            }
        } else {
            accepted = rangeText(*parameter);
        }
        const std::string id = parameter->paramID.toStdString();
        // The identifier is padded to 20 columns. A longer one is followed by a single space.
        lines += "  " + id + std::string(id.size() < 20 ? 20 - id.size() : 1, ' ') +
                 parameter->getName(64).toStdString() + ", " + accepted + "; default " +
                 formatNumber(static_cast<double>(parameter->convertFrom0to1(parameter->getDefaultValue()))) +
                 ", \"" + parameter->getText(parameter->getDefaultValue(), 1024).toStdString() + "\"\n";
    }
    return lines;
}

std::string parameterIdentifiers() {
    // A processor is built here only to read its parameter tree.
    CorvaneProcessor processor;
    std::string words;
    for (const auto& id : identifiers(processor.getParameterState()))
        words += (words.empty() ? "" : " ") + id;
    return words;
}

}  // namespace corvane::cli
