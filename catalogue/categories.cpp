/*
 * Names the eight space categories and groups the catalogue's spaces by category, building the
 * grouping once from spaceRow on first use and answering lookups from it; out-of-range categories
 * and spaces yield empty results or 0.
 */
#include "catalogue/categories.h"

#include <algorithm>
#include <array>
#include <vector>

#include "catalogue/spaces.h"

namespace corvane {

namespace {

constexpr std::array<std::string_view, kCategoryCount> kCategoryNames = {
    "Rooms", "Studio", "Venues", "Large indoor", "Enclosed", "Outdoor", "Through a speaker", "Unusual",
};

bool isValidCategory(int category) {
    return category >= 0 && category < kCategoryCount;
}

using CategoryIndex = std::array<std::vector<int>, kCategoryCount>;

CategoryIndex buildCategoryIndex() {
    CategoryIndex index;
    // Ascending iteration keeps each list sorted by space index; a space whose category is out of
    // range is left out of every list.
    for (int space = 0; space < kSpaceCount; ++space) {
        const int category = spaceRow(space).category;
        if (isValidCategory(category)) {
            index[static_cast<std::size_t>(category)].push_back(space);
        }
    }
    return index;
}

// Built on first use; the initialisation of a function-local static is thread-safe.
const CategoryIndex& categoryIndex() {
    static const CategoryIndex index = buildCategoryIndex();
    return index;
}

}  // namespace

std::string_view categoryName(int category) {
    return isValidCategory(category) ? kCategoryNames[static_cast<std::size_t>(category)]
                                     : std::string_view{};
}

std::span<const int> spacesInCategory(int category) {
    if (!isValidCategory(category)) {
        return {};
    }
    return categoryIndex()[static_cast<std::size_t>(category)];
}

int positionInCategory(int spaceIndex) {
    if (!isValidSpaceIndex(spaceIndex)) {
        return 0;
    }
    const std::span<const int> spaces = spacesInCategory(spaceRow(spaceIndex).category);
    const auto found = std::find(spaces.begin(), spaces.end(), spaceIndex);
    // 0 is returned both for the first space in a category and for one not found, so callers
    // cannot tell these apart.
    return found == spaces.end() ? 0 : static_cast<int>(found - spaces.begin());
}

int largestCategorySize() {
    // Starting at 1 keeps the result at least 1 even if every list is empty.
    std::size_t largest = 1;
    for (const auto& spaces : categoryIndex()) {
        largest = std::max(largest, spaces.size());
    }
    return static_cast<int>(largest);
}

}  // namespace corvane
