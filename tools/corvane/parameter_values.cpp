#include "tools/corvane/parameter_values.h"

#include <vector>

#include "parameters/ids.h"
#include "tools/corvane/command_line.h"
#include "tools/corvane/space_lookup.h"

namespace corvane::cli {

namespace {

juce::RangedAudioParameter& findParameter(juce::AudioProcessorValueTreeState& parameters,
                                          std::string_view id) {
    if (auto* parameter = parameters.getParameter(juce::String(std::string(id))))
        return *parameter;
    throw UsageError("there is no parameter '" + std::string(id) +
                     "' ('corvane process --help' lists the 35 identifiers)");
}

/// The index of the one choice whose name starts with the text, ignoring case.
std::optional<int> choiceNamed(const juce::AudioParameterChoice& choice, const juce::String& text) {
    std::optional<int> found;
    for (int i = 0; i < choice.choices.size(); ++i) {
        if (choice.choices[i].equalsIgnoreCase(text))
            return i;
        if (choice.choices[i].startsWithIgnoreCase(text)) {
            if (found)
                throw UsageError("'" + text.toStdString() + "' names more than one choice of " +
                                 choice.paramID.toStdString());
            found = i;
        }
    }
    return found;
}

float plainValue(juce::RangedAudioParameter& parameter, std::string_view text) {
    const std::string id = parameter.paramID.toStdString();
    const juce::String value = juce::String(std::string(text)).trim();

    if (dynamic_cast<juce::AudioParameterBool*>(&parameter) != nullptr) {
        for (const char* on : {"1", "on", "true", "yes"})
            if (value.equalsIgnoreCase(on))
                return 1.0f;
        for (const char* off : {"0", "off", "false", "no"})
            if (value.equalsIgnoreCase(off))
                return 0.0f;
        throw UsageError(id + " is a switch: on or off, not '" + std::string(text) + "'");
    }

    if (id == ids::scene)
        return static_cast<float>(findSpace(text));

    if (auto* choice = dynamic_cast<juce::AudioParameterChoice*>(&parameter);
        choice != nullptr && !value.containsOnly("0123456789.-+")) {
        if (const auto index = choiceNamed(*choice, value))
            return static_cast<float>(*index);
        throw UsageError("'" + std::string(text) + "' is none of the choices of " + id +
                         " ('corvane process --help' lists them)");
    }

    const double number = parseNumber(value.toStdString(), id);
    const auto& range = parameter.getNormalisableRange();
    requireRange(number, static_cast<double>(range.start), static_cast<double>(range.end), id);
    return static_cast<float>(number);
}

}  // namespace

void setParameterFromText(juce::AudioProcessorValueTreeState& parameters, std::string_view id,
                          std::string_view text) {
    auto& parameter = findParameter(parameters, id);
    parameter.setValueNotifyingHost(parameter.convertTo0to1(plainValue(parameter, text)));
}

std::pair<std::string, std::string> splitAssignment(std::string_view text) {
    const auto equals = text.find('=');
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
        if (dynamic_cast<juce::AudioParameterBool*>(parameter) != nullptr) {
            accepted = "on or off";
        } else if (auto* choice = dynamic_cast<juce::AudioParameterChoice*>(parameter)) {
            if (choice->choices.size() <= 4) {
                for (int i = 0; i < choice->choices.size(); ++i)
                    accepted +=
                        (i == 0 ? "" : "; ") + std::to_string(i) + " = " + choice->choices[i].toStdString();
            } else {
                accepted = "0 to " + std::to_string(choice->choices.size() - 1);
            }
        } else {
            const auto& range = parameter->getNormalisableRange();
            accepted = formatNumber(static_cast<double>(range.start)) + " to " +
                       formatNumber(static_cast<double>(range.end));
        }
        const std::string id = parameter->paramID.toStdString();
        lines += "  " + id + std::string(id.size() < 20 ? 20 - id.size() : 1, ' ') +
                 parameter->getName(64).toStdString() + ", " + accepted + "; default " +
                 formatNumber(static_cast<double>(parameter->convertFrom0to1(parameter->getDefaultValue()))) +
                 ", \"" + parameter->getText(parameter->getDefaultValue(), 1024).toStdString() + "\"\n";
    }
    return lines;
}

}  // namespace corvane::cli
