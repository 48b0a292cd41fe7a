#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace corvane::cli {

/// The space a user names: an index 0..189, a space name or a program name
/// ("Venues: Concert hall"), or the start of just one of them ("concert"),
/// names matched without regard to case. The start of several names is an
/// input error that lists them; anything else one that lists the closest names.
int findSpace(std::string_view text);

/// The names of the spaces closest to a text, closest first: names that
/// contain it, then by edit distance.
std::vector<std::string> closestSpaceNames(std::string_view text, std::size_t count);

/// A space name as a file name: "concert-hall".
std::string spaceSlug(int space);

/// A space's index and name as a file name: "035-concert-hall".
std::string spaceFileStem(int space);

}  // namespace corvane::cli
