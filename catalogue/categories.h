#pragma once

#include <span>
#include <string_view>

namespace corvane {

/// The eight categories, in index order.
enum SpaceCategory : int {
    Rooms,
    Studio,
    Venues,
    LargeIndoor,
    Enclosed,
    Outdoor,
    ThroughASpeaker,
    Unusual,
};

inline constexpr int kCategoryCount = 8;

/// Name of a category 0..7; empty outside that range.
std::string_view categoryName(int category);

/// The spaces of category k in ascending index order; empty outside 0..7.
std::span<const int> spacesInCategory(int category);

/// Position of a space in its own category's list; 0 when not found.
int positionInCategory(int spaceIndex);

/// Size of the largest category, never less than 1.
int largestCategorySize();

}  // namespace corvane
