/*
 * Splits a subcommand's arguments into options and operands by a table of OptionSpec, and turns
 * option texts into numbers. Failures throw UsageError for a command line that does not parse and
 * InputError for a value out of range. parseArguments looks each option up through findLong or
 * findShort and records every occurrence in order. ParsedArguments then answers has, last and all
 * from that one list.
 */
#include "tools/corvane/command_line.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>

namespace corvane::cli {

namespace {

// Both lookups test this before the table, so a spec named "help" or with short name 'h' is never
// found.
constexpr OptionSpec kHelpOption{.name = "help", .takesValue = false, .shortName = 'h'};

const OptionSpec* findLong(std::span<const OptionSpec> specs, std::string_view name) {
    if (name == kHelpOption.name)
        return &kHelpOption;
    const auto found =
        std::find_if(specs.begin(), specs.end(), [&](const auto& s) { return s.name == name; });
    return found == specs.end() ? nullptr : &*found;
}

const OptionSpec* findShort(std::span<const OptionSpec> specs, char name) {
    if (name == kHelpOption.shortName)
        return &kHelpOption;
    const auto found =
        std::find_if(specs.begin(), specs.end(), [&](const auto& s) { return s.shortName == name; });
    return found == specs.end() ? nullptr : &*found;
}

}  // namespace

bool ParsedArguments::has(std::string_view name) const {
    return std::any_of(options.begin(), options.end(),
                       [&](const auto& option) { return option.first == name; });
}

// Walks from the end so that a later value wins: "--out a --out b" gives "b".
std::optional<std::string> ParsedArguments::last(std::string_view name) const {
    for (auto it = options.rbegin(); it != options.rend(); ++it)
        if (it->first == name)
            return it->second;
    return std::nullopt;
}

std::vector<std::string> ParsedArguments::all(std::string_view name) const {
    std::vector<std::string> values;
    for (const auto& [optionName, value] : options)
        if (optionName == name)
            values.push_back(value);
    return values;
}

ParsedArguments parseArguments(std::span<const std::string> arguments, std::span<const OptionSpec> specs) {
    ParsedArguments parsed;
    bool optionsEnded = false;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string& argument = arguments[i];
        // An empty argument, a lone "-" and everything after "--" are operands.
        if (optionsEnded || argument.size() < 2 || argument[0] != '-') {
            parsed.operands.push_back(argument);
            continue;
        }
        if (argument == "--") {
            optionsEnded = true;
            continue;
        }

        const OptionSpec* spec = nullptr;
        std::optional<std::string> inlineValue;
        std::string shown = argument;
        // The long form splits at the first '=': "--out=a=b" gives name "out" and value "a=b".
        // shown keeps only "--out", so messages never repeat the value.
        if (argument[1] == '-') {
            const std::string body = argument.substr(2);
            const auto equals = body.find('=');
            const std::string name = body.substr(0, equals);
            if (equals != std::string::npos)
                inlineValue = body.substr(equals + 1);
            spec = findLong(specs, name);
            shown = "--" + name;
        } else if (argument.size() == 2) {
            spec = findShort(specs, argument[1]);
        }
        if (spec == nullptr) {
            std::vector<std::string> names{"--help", "--quiet"};
            for (const auto& known : specs)
                names.push_back("--" + std::string(known.name));
            const auto closest = closestName(shown, names);
            throw UsageError("unknown option '" + shown + "'" +
                             (closest ? " (did you mean '" + *closest + "'?)" : std::string()));
        }

        std::string value;
        // A value comes from "=..." first, else from the next argument whatever it looks like, so
        // "--out --force" takes "--force" as the folder.
        if (spec->takesValue) {
            if (inlineValue) {
                value = *inlineValue;
            } else if (i + 1 < arguments.size()) {
                value = arguments[++i];
            } else {
                throw UsageError("option '" + shown + "' needs a value");
            }
        } else if (inlineValue) {
            throw UsageError("option '" + shown + "' takes no value");
        }
        // The key is the spec's long name, so "-f" and "--force" are both found as "force". A flag
        // is stored with an empty value.
        parsed.options.emplace_back(std::string(spec->name), std::move(value));
    }
    return parsed;
}

// strtod needs a terminated string, hence the copy. The whole text must be consumed and the result
// finite, so "", "1.5x" and "1e999" (which overflows to infinity) are refused.
double parseNumber(std::string_view text, std::string_view what) {
    const std::string copy(text);
    char* end = nullptr;
    const double value = std::strtod(copy.c_str(), &end);
    if (copy.empty() || end != copy.c_str() + copy.size() || !std::isfinite(value))
        throw UsageError(std::string(what) + " must be a number, not '" + copy + "'");
    return value;
}

// from_chars takes no leading '+' or white space and fails on more digits than long long holds, so
// "+3" is refused too.
long long parseInteger(std::string_view text, std::string_view what) {
    long long value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || error != std::errc{} || end != text.data() + text.size())
        throw UsageError(std::string(what) + " must be a whole number, not '" + std::string(text) + "'");
    return value;
}

// Both ends are accepted: a value equal to low or high passes.
void requireRange(double value, double low, double high, std::string_view what) {
    if (value < low || value > high)
        throw InputError(std::string(what) + " " + formatNumber(value) + " is out of range: accepted " +
                         formatNumber(low) + " to " + formatNumber(high));
}

}  // namespace corvane::cli
