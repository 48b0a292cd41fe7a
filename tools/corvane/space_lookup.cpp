/*
 * Turns a user's text into a catalogue space index, and makes file names from a space. findSpace
 * accepts an index written in digits, or a name matched case-insensitively, either bare or as
 * "category: name", then by a unique prefix; otherwise it throws an InputError listing candidates,
 * ranked by closestSpaceNames. spaceSlug and spaceFileStem build lowercase hyphenated names from a
 * space's name.
 */
#include "tools/corvane/space_lookup.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <tuple>
#include <vector>

#include "catalogue/categories.h"
#include "catalogue/spaces.h"
#include "tools/corvane/command_line.h"

namespace corvane::cli {

namespace {

// Caps how many prefix candidates are listed; the rest are only counted.
constexpr std::size_t kMostCandidatesListed = 10;

std::string lowerCase(std::string_view text) {
    std::string lowered(text);
    std::transform(lowered.begin(), lowered.end(), lowered.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return lowered;
}

std::string trimmed(std::string_view text) {
    // Only spaces and tabs are trimmed; an all-blank text becomes empty.
    const auto first = text.find_first_not_of(" \t");
    if (first == std::string_view::npos)
        return {};
    const auto last = text.find_last_not_of(" \t");
    return std::string(text.substr(first, last - first + 1));
}

bool allDigits(std::string_view text) {
    return !text.empty() &&
           std::all_of(text.begin(), text.end(), [](unsigned char c) { return std::isdigit(c); });
}

}  // namespace

int findSpace(std::string_view text) {
    const std::string wanted = trimmed(text);
    if (allDigits(wanted)) {
        // More than six digits are mapped to kSpaceCount, which requireRange then refuses, so
        // 0000001 is refused even though its value is 1.
        const long long index = wanted.size() > 6 ? kSpaceCount : parseInteger(wanted, "the space index");
        requireRange(static_cast<double>(index), 0, kSpaceCount - 1, "space index");
        return static_cast<int>(index);
    }

    const std::string lowered = lowerCase(wanted);
    std::vector<int> starting;
    for (int space = 0; space < kSpaceCount; ++space) {
        const auto& row = spaceRow(space);
        const std::string name = lowerCase(row.name);
        const std::string programName = lowerCase(std::string(categoryName(row.category)) + ": " + name);
        // An exact match returns at once, before any prefix matches are weighed.
        if (name == lowered || programName == lowered)
            return space;
        // Empty text would be a prefix of every name, so it collects none and falls through to the
        // closest names.
        if (!lowered.empty() && (name.starts_with(lowered) || programName.starts_with(lowered)))
            starting.push_back(space);
    }
    if (starting.size() == 1)
        return starting.front();
    if (starting.size() > 1) {
        std::string message = "'" + wanted + "' is the start of " + std::to_string(starting.size()) +
                              " spaces' names; give more of the one you mean:";
        for (std::size_t i = 0; i < std::min(starting.size(), kMostCandidatesListed); ++i)
            message += "\n  " + std::string(spaceRow(starting[i]).name);
        if (starting.size() > kMostCandidatesListed)
            message += "\n  and " + std::to_string(starting.size() - kMostCandidatesListed) + " more";
        throw InputError(message);
    }

    std::string message = "no space is named '" + wanted + "'; the closest names are:";
    for (const auto& name : closestSpaceNames(wanted, 5))
        message += "\n  " + name;
    message += "\n('corvane spaces' lists all 190)";
    throw InputError(message);
}

std::vector<std::string> closestSpaceNames(std::string_view text, std::size_t count) {
    const std::string lowered = lowerCase(text);
    std::vector<std::tuple<bool, std::size_t, int>> ranked;
    for (int space = 0; space < kSpaceCount; ++space) {
        const std::string name = lowerCase(spaceRow(space).name);
        const bool contains = !lowered.empty() && name.find(lowered) != std::string::npos;
        // Sorting puts names that contain the text first (false before true), then orders by edit
        // distance, then by index.
        ranked.emplace_back(!contains, editDistance(lowered, name), space);
    }
    std::sort(ranked.begin(), ranked.end());
    std::vector<std::string> names;
    for (std::size_t i = 0; i < std::min(count, ranked.size()); ++i)
        names.emplace_back(spaceRow(std::get<2>(ranked[i])).name);
    return names;
}

std::string spaceSlug(int space) {
    std::string slug;
    bool gap = false;
    // Lowercases runs of letters and digits and joins them with single hyphens, with none leading
    // or trailing; for example, "St. Mary's Hall" gives st-mary-s-hall.
    for (unsigned char c : spaceRow(space).name) {
        if (std::isalnum(c)) {
            if (gap && !slug.empty())
                slug += '-';
            slug += static_cast<char>(std::tolower(c));
            gap = false;
        } else {
            gap = true;
        }
    }
    return slug;
}

std::string spaceFileStem(int space) {
    char number[8];
    // Zero-padded to three digits, so space 7 gives 007-.
    std::snprintf(number, sizeof number, "%03d-", space);
    return number + spaceSlug(space);
}

}  // namespace corvane::cli
