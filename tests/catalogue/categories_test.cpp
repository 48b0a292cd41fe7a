/*
 * Checks the catalogue's eight categories against fixed tables: which space indices each holds and
 * in what order, the category names, a space's position in its category, and that indices outside
 * 0..189 or 0..7 give empty or zero answers.
 */
#include "catalogue/categories.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "catalogue/spaces.h"

namespace corvane {
namespace {

// Expands inclusive (first, last) pairs in order: {{0, 1}, {5, 5}} gives 0, 1, 5.
std::vector<int> indices(std::initializer_list<std::pair<int, int>> ranges) {
    std::vector<int> result;
    for (const auto& [first, last] : ranges) {
        for (int i = first; i <= last; ++i) {
            result.push_back(i);
        }
    }
    return result;
}

TEST(Categories, MembershipInTableOrder) {
    const std::vector<std::vector<int>> expected = {
        indices({{0, 15}, {153, 157}, {161, 161}, {167, 168}, {170, 171}}),
        indices({{16, 27}, {145, 147}}),
        indices({{28, 45}, {148, 150}, {181, 182}}),
        indices({{46, 59}, {151, 151}, {159, 160}, {162, 166}, {172, 172}, {179, 180}}),
        indices({{60, 71}, {112, 115}, {158, 158}, {169, 169}, {186, 187}}),
        indices({{72, 87}, {173, 176}, {189, 189}}),
        indices({{88, 103}, {116, 144}, {152, 152}, {183, 184}}),
        indices({{104, 111}, {177, 178}, {185, 185}, {188, 188}}),
    };
    // Each size is the count of the matching expected list: category 0 has 16 + 5 + 1 + 2 + 2 =
    // 26.
    const std::vector<std::size_t> sizes = {26, 15, 23, 25, 20, 21, 48, 12};
    for (int k = 0; k < kCategoryCount; ++k) {
        const auto spaces = spacesInCategory(k);
        EXPECT_EQ(std::vector<int>(spaces.begin(), spaces.end()), expected[static_cast<std::size_t>(k)]) << k;
        EXPECT_EQ(spaces.size(), sizes[static_cast<std::size_t>(k)]) << k;
        for (const int space : spaces) {
            EXPECT_EQ(spaceRow(space).category, k) << space;
        }
    }
}

TEST(Categories, Names) {
    const char* names[] = {
        "Rooms", "Studio", "Venues", "Large indoor", "Enclosed", "Outdoor", "Through a speaker", "Unusual"};
    for (int k = 0; k < kCategoryCount; ++k) {
        EXPECT_EQ(categoryName(k), names[k]);
    }
    EXPECT_TRUE(categoryName(-1).empty());
    EXPECT_TRUE(categoryName(8).empty());
}

TEST(Categories, PositionInCategory) {
    EXPECT_EQ(positionInCategory(0), 0);
    // A position counts the category's members before the space in table order: 153 follows 0..15,
    // so it is 16, and 189 follows the 20 spaces of 72..87 and 173..176, so it is 20.
    EXPECT_EQ(positionInCategory(153), 16);
    EXPECT_EQ(positionInCategory(171), 25);
    EXPECT_EQ(positionInCategory(116), 16);
    EXPECT_EQ(positionInCategory(184), 47);
    EXPECT_EQ(positionInCategory(189), 20);
    EXPECT_EQ(positionInCategory(-1), 0);
    EXPECT_EQ(positionInCategory(190), 0);
}

TEST(Categories, OutOfRangeQueriesAreEmptyAndLargestIsThroughASpeaker) {
    EXPECT_TRUE(spacesInCategory(-1).empty());
    EXPECT_TRUE(spacesInCategory(8).empty());
    // 48 is category 6: 16 + 29 + 1 + 2.
    EXPECT_EQ(largestCategorySize(), 48);
}

TEST(SpaceIndex, ValidRange) {
    EXPECT_TRUE(isValidSpaceIndex(0));
    EXPECT_TRUE(isValidSpaceIndex(189));
    EXPECT_EQ(spaceRow(189).name, "Slot canyon");
    EXPECT_FALSE(isValidSpaceIndex(190));
    EXPECT_FALSE(isValidSpaceIndex(-1));
}

}  // namespace
}  // namespace corvane
