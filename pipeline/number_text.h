#pragma once

#include <string>

namespace corvane {

/// A number as messages show it, the short way: six significant digits, no
/// trailing zeros.
std::string formatNumber(double value);

}  // namespace corvane
