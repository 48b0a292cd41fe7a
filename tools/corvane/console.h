#pragma once

#include <string>

namespace corvane::cli {

/// --quiet: no progress and no report of what was done; errors and warnings
/// are still printed, and what a command was asked to print (a list, an
/// analysis) still is.
void setQuiet(bool quiet);
bool isQuiet();

/// A line of report on standard output, unless quiet.
void report(const std::string& line);

/// A warning on standard error, quiet or not.
void warn(const std::string& line);

}  // namespace corvane::cli
