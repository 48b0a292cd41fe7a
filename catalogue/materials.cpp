/*
 * Holds per-material absorption coefficients in eight bands, indexed by material id, and turns a
 * coefficient into an amplitude reflection factor. An invalid material reads acoustic_foam's row.
 * In every row the first two bands are equal. The open material absorbs 1 in every band, so its
 * reflection factor is 0.
 */
#include "catalogue/materials.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace corvane {

namespace {

// Absorption coefficients, bands 63 Hz .. 8 kHz, in the order of the Material ids.
constexpr std::array<BandValues, kMaterialCount> kMaterialTable = {{
    /* acoustic_foam       */ {0.14, 0.14, 0.35, 0.82, 0.98, 0.99, 0.99, 0.99},
    /* acoustic_tile       */ {0.34, 0.34, 0.4, 0.6, 0.67, 0.74, 0.72, 0.72},
    /* asphalt             */ {0.02, 0.02, 0.03, 0.03, 0.03, 0.03, 0.02, 0.02},
    /* audience_seated     */ {0.6, 0.6, 0.74, 0.88, 0.96, 0.93, 0.85, 0.85},
    /* bedding             */ {0.2, 0.2, 0.35, 0.55, 0.7, 0.75, 0.78, 0.78},
    /* brick_painted       */ {0.01, 0.01, 0.01, 0.02, 0.02, 0.02, 0.03, 0.03},
    /* brick_unglazed      */ {0.03, 0.03, 0.03, 0.03, 0.04, 0.05, 0.07, 0.07},
    /* carpet_on_concrete  */ {0.02, 0.02, 0.06, 0.14, 0.37, 0.6, 0.65, 0.65},
    /* carpet_on_pad       */ {0.08, 0.08, 0.24, 0.57, 0.69, 0.71, 0.73, 0.73},
    /* ceramic_tile        */ {0.01, 0.01, 0.01, 0.01, 0.01, 0.02, 0.02, 0.03},
    /* concrete_painted    */ {0.1, 0.1, 0.05, 0.06, 0.07, 0.09, 0.08, 0.08},
    /* concrete_rough      */ {0.36, 0.36, 0.44, 0.31, 0.29, 0.39, 0.25, 0.25},
    /* concrete_sealed     */ {0.01, 0.01, 0.01, 0.02, 0.02, 0.02, 0.05, 0.05},
    /* curtain_heavy       */ {0.14, 0.14, 0.35, 0.55, 0.72, 0.7, 0.65, 0.65},
    /* curtain_light       */ {0.03, 0.03, 0.04, 0.11, 0.17, 0.24, 0.35, 0.35},
    /* foliage             */ {0.2, 0.2, 0.3, 0.4, 0.5, 0.6, 0.7, 0.7},
    /* glass_heavy_plate   */ {0.18, 0.18, 0.06, 0.04, 0.03, 0.02, 0.02, 0.02},
    /* glass_window        */ {0.35, 0.35, 0.25, 0.18, 0.12, 0.07, 0.04, 0.04},
    /* grass               */ {0.11, 0.11, 0.26, 0.6, 0.69, 0.92, 0.99, 0.99},
    /* gravel              */ {0.25, 0.25, 0.6, 0.65, 0.7, 0.75, 0.8, 0.8},
    /* gypsum_board        */ {0.29, 0.29, 0.1, 0.05, 0.04, 0.07, 0.09, 0.09},
    /* marble_tile         */ {0.01, 0.01, 0.01, 0.01, 0.01, 0.02, 0.02, 0.02},
    /* metal_panel         */ {0.02, 0.02, 0.02, 0.03, 0.03, 0.04, 0.04, 0.04},
    /* mineral_wool_panel  */ {0.3, 0.3, 0.65, 0.95, 0.99, 0.99, 0.98, 0.98},
    /* open                */ {1, 1, 1, 1, 1, 1, 1, 1},
    /* parquet_on_concrete */ {0.04, 0.04, 0.04, 0.07, 0.06, 0.06, 0.07, 0.07},
    /* perforated_absorber */ {0.3, 0.3, 0.55, 0.8, 0.9, 0.85, 0.7, 0.7},
    /* plaster_on_masonry  */ {0.01, 0.01, 0.02, 0.02, 0.03, 0.04, 0.05, 0.05},
    /* plywood_panel       */ {0.28, 0.28, 0.22, 0.17, 0.09, 0.1, 0.11, 0.11},
    /* seats_upholstered   */ {0.49, 0.49, 0.66, 0.8, 0.88, 0.82, 0.7, 0.7},
    /* seats_wooden        */ {0.15, 0.15, 0.19, 0.22, 0.39, 0.38, 0.3, 0.3},
    /* sheet_metal_wall    */ {0.05, 0.05, 0.04, 0.04, 0.03, 0.03, 0.03, 0.03},
    /* snow_fresh          */ {0.45, 0.45, 0.75, 0.9, 0.95, 0.95, 0.95, 0.95},
    /* soil                */ {0.15, 0.15, 0.25, 0.4, 0.55, 0.6, 0.6, 0.6},
    /* stone_masonry       */ {0.02, 0.02, 0.02, 0.03, 0.03, 0.04, 0.05, 0.05},
    /* stored_goods        */ {0.15, 0.15, 0.25, 0.4, 0.55, 0.6, 0.6, 0.6},
    /* upholstery          */ {0.25, 0.25, 0.4, 0.55, 0.65, 0.7, 0.7, 0.7},
    /* water_surface       */ {0.01, 0.01, 0.01, 0.01, 0.02, 0.02, 0.03, 0.03},
    /* wood_floor          */ {0.15, 0.15, 0.11, 0.1, 0.07, 0.06, 0.07, 0.07},
    /* wood_panelling      */ {0.19, 0.19, 0.14, 0.09, 0.06, 0.06, 0.05, 0.05},
}};

}  // namespace

// Any id outside 0..kMaterialCount-1, such as -1 or 40, reads acoustic_foam's row instead of
// failing. The reference points into a constexpr table, so it stays valid for the whole program.
const BandValues& materialAbsorption(int material) {
    const bool valid = material >= 0 && material < kMaterialCount;
    return kMaterialTable[static_cast<std::size_t>(valid ? material : acoustic_foam)];
}

// The band must be in 0..7 for the eight-band rows; it is not clamped here.
double absorption(int material, int band) {
    return materialAbsorption(material)[static_cast<std::size_t>(band)];
}

// Looks up the coefficient and passes it to the double overload.
double reflectionFactor(int material, int band) {
    return reflectionFactor(absorption(material, band));
}

// Absorption is the fraction of energy lost, so the reflected energy is 1 - alpha and the
// amplitude factor is its square root. The clamp keeps the root's argument in 0..1. For example,
// concrete_painted at 63 Hz has alpha 0.1, giving sqrt(0.9), about 0.949; open has alpha 1, giving
// 0; alpha 1.2 clamps to 1 and gives 0; and a negative alpha clamps to 0 and gives 1.
double reflectionFactor(double alpha) {
    return std::sqrt(1.0 - std::clamp(alpha, 0.0, 1.0));
}

}  // namespace corvane
