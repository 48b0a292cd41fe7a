/*
 * Suggests the name a misspelt text most likely meant. Case-insensitive edit distance is computed
 * with one rolling row, and the nearest candidate within a limit that grows with the text's length
 * is returned.
 */
#include "pipeline/closest_name.h"

#include <algorithm>
#include <cctype>
#include <numeric>

namespace corvane {

namespace {

char lower(char c) {
    return static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
}

}  // namespace

// row[j] holds the distance between a's first i characters and b's first j; diagonal keeps the
// previous row's row[j-1] before it is overwritten.
std::size_t editDistance(std::string_view a, std::string_view b) {
    std::vector<std::size_t> row(b.size() + 1);
    std::iota(row.begin(), row.end(), std::size_t{0});
    for (std::size_t i = 1; i <= a.size(); ++i) {
        std::size_t diagonal = row[0];
        row[0] = i;
        for (std::size_t j = 1; j <= b.size(); ++j) {
            const std::size_t above = row[j];
            const std::size_t substitution = diagonal + (lower(a[i - 1]) == lower(b[j - 1]) ? 0 : 1);
            row[j] = std::min({above + 1, row[j - 1] + 1, substitution});
            diagonal = above;
        }
    }
    return row[b.size()];
}

std::optional<std::string> closestName(std::string_view text, const std::vector<std::string>& names) {
    std::optional<std::string> best;
    // Distances must stay below max(1, size / 3) + 1: a 9-letter text accepts up to 3 edits, a
    // 2-letter one up to 1. The strict comparison keeps the first of tied names.
    std::size_t bestDistance = std::max<std::size_t>(1, text.size() / 3) + 1;
    for (const auto& name : names) {
        const auto distance = editDistance(text, name);
        if (distance < bestDistance) {
            bestDistance = distance;
            best = name;
        }
    }
    return best;
}

}  // namespace corvane
