#pragma once

#include <cstdint>
#include <span>

#include "catalogue/spaces.h"

namespace corvane {

/// A space whose legacy room differs from its current one: the current row
/// with the legacy room's changes. Only the acoustic fields of the row are
/// rendered; names always come from the current table.
struct LegacyOverride {
    std::int32_t index = 0;
    SpaceRow row;
};

/// The sixteen overrides, in table order.
std::span<const LegacyOverride> legacyOverrides();

/// The row the legacy model renders for a space 0..189: the first override
/// of that index, else the current row.
const SpaceRow& legacySpaceRow(int index);

}  // namespace corvane
