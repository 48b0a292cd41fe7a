#pragma once

#include <optional>
#include <string_view>

namespace corvane {

/// The id a material is written by in room files: "carpet_on_pad". An index
/// outside 0..39 gives an empty id.
std::string_view materialName(int material);

/// The material an id names, exactly.
std::optional<int> materialNamed(std::string_view name);

}  // namespace corvane
