#pragma once

#include <map>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "pipeline/closest_name.h"
#include "pipeline/number_text.h"

namespace corvane::cli {

// The messages' numbers and "did you mean", shared with the core's readers.
using corvane::closestName;
using corvane::editDistance;
using corvane::formatNumber;

/// The exit statuses of every subcommand.
enum ExitStatus : int {
    kSuccess = 0,
    kBadInput = 1,
    kBadUsage = 2,
};

/// A command line that does not say what is wanted: unknown options, missing
/// or malformed values. Exit status 2.
struct UsageError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

/// An input that cannot be used: a file that cannot be read or written, a
/// value outside its range, an unknown space. Exit status 1.
struct InputError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

/// One option a subcommand understands: "--name", or "-x" when it has a
/// short form; an option with a value takes it as the next argument or after
/// "=".
struct OptionSpec {
    std::string_view name;
    bool takesValue = false;
    char shortName = 0;
};

/// A command line split into options (in the order given) and operands.
class ParsedArguments {
public:
    bool has(std::string_view name) const;
    /// The value of the last occurrence of an option.
    std::optional<std::string> last(std::string_view name) const;
    /// Every value of a repeated option, in order.
    std::vector<std::string> all(std::string_view name) const;

    std::vector<std::string> operands;
    std::vector<std::pair<std::string, std::string>> options;
};

/// Splits arguments by the specs; "--help" and "-h" are always understood.
/// After "--" every argument is an operand.
ParsedArguments parseArguments(std::span<const std::string> arguments, std::span<const OptionSpec> specs);

/// A finite number, or a usage error naming what it was for.
double parseNumber(std::string_view text, std::string_view what);

/// A whole number, or a usage error naming what it was for.
long long parseInteger(std::string_view text, std::string_view what);

/// Refuses a value outside [low, high] with an input error that gives the range.
void requireRange(double value, double low, double high, std::string_view what);

}  // namespace corvane::cli
