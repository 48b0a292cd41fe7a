/*
 * Maps material ids to the names written in room files and back, through one array in which each
 * position is the id.
 */
#include "catalogue/material_names.h"

#include <array>

#include "catalogue/materials.h"

namespace corvane {

namespace {

// In the order of the Material ids.
constexpr std::array<std::string_view, kMaterialCount> kMaterialNames = {
    "acoustic_foam",
    "acoustic_tile",
    "asphalt",
    "audience_seated",
    "bedding",
    "brick_painted",
    "brick_unglazed",
    "carpet_on_concrete",
    "carpet_on_pad",
    "ceramic_tile",
    "concrete_painted",
    "concrete_rough",
    "concrete_sealed",
    "curtain_heavy",
    "curtain_light",
    "foliage",
    "glass_heavy_plate",
    "glass_window",
    "grass",
    "gravel",
    "gypsum_board",
    "marble_tile",
    "metal_panel",
    "mineral_wool_panel",
    "open",
    "parquet_on_concrete",
    "perforated_absorber",
    "plaster_on_masonry",
    "plywood_panel",
    "seats_upholstered",
    "seats_wooden",
    "sheet_metal_wall",
    "snow_fresh",
    "soil",
    "stone_masonry",
    "stored_goods",
    "upholstery",
    "water_surface",
    "wood_floor",
    "wood_panelling",
};

}  // namespace

// The range check comes before indexing, so -1 or 40 gives an empty view instead of reading
// outside the array.
std::string_view materialName(int material) {
    if (material < 0 || material >= kMaterialCount)
        return {};
    return kMaterialNames[static_cast<std::size_t>(material)];
}

// A linear, exact, case-sensitive comparison: "Carpet_on_pad" or " carpet_on_pad" gives nullopt.
std::optional<int> materialNamed(std::string_view name) {
    for (int material = 0; material < kMaterialCount; ++material)
        if (kMaterialNames[static_cast<std::size_t>(material)] == name)
            return material;
    return std::nullopt;
}

}  // namespace corvane
