#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace corvane {

/// The number of single-character edits that turn one text into the other,
/// ignoring case.
std::size_t editDistance(std::string_view a, std::string_view b);

/// The name closest to a misspelt one, when it is close enough to be what
/// was meant (a third of its letters or fewer differ), for "did you mean".
std::optional<std::string> closestName(std::string_view text, const std::vector<std::string>& names);

}  // namespace corvane
