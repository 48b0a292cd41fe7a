#pragma once

#include "catalogue/bands.h"

namespace corvane {

/// Surface materials, in table order (alphabetical by id).
enum Material : int {
    acoustic_foam,
    acoustic_tile,
    asphalt,
    audience_seated,
    bedding,
    brick_painted,
    brick_unglazed,
    carpet_on_concrete,
    carpet_on_pad,
    ceramic_tile,
    concrete_painted,
    concrete_rough,
    concrete_sealed,
    curtain_heavy,
    curtain_light,
    foliage,
    glass_heavy_plate,
    glass_window,
    grass,
    gravel,
    gypsum_board,
    marble_tile,
    metal_panel,
    mineral_wool_panel,
    open,
    parquet_on_concrete,
    perforated_absorber,
    plaster_on_masonry,
    plywood_panel,
    seats_upholstered,
    seats_wooden,
    sheet_metal_wall,
    snow_fresh,
    soil,
    stone_masonry,
    stored_goods,
    upholstery,
    water_surface,
    wood_floor,
    wood_panelling,
};

inline constexpr int kMaterialCount = 40;

/// Octave-band absorption coefficients of a material. An index outside
/// 0..39 reads row 0 (acoustic_foam).
const BandValues& materialAbsorption(int material);

/// Absorption coefficient of one material in one band, with the same rule.
double absorption(int material, int band);

/// Per-band reflection amplitude factor sqrt(1 - alpha), alpha clamped to
/// 0..1; exactly 0 for an open side.
double reflectionFactor(int material, int band);

/// The same for an absorption coefficient of any surface.
double reflectionFactor(double alpha);

}  // namespace corvane
