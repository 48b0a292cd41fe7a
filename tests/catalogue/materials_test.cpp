/*
 * Checks the per-band absorption table and the lookups built on it. `materialAbsorption` returns a
 * row of eight band values. `absorption` reads one band from it, and `reflectionFactor` derives an
 * amplitude factor from that band. Every lookup is expected to fall back to the `acoustic_foam`
 * row when the material index is out of range.
 */
#include "catalogue/materials.h"

#include <gtest/gtest.h>

#include <cmath>

namespace corvane {
namespace {

TEST(Materials, IndexOutsideTheTableReadsAcousticFoam) {
    // Indices on both sides of the table and far outside it all read foam. For example, band 3 of
    // foam is 0.82.
    for (const int index : {-1, 40, 1000, -1000}) {
        EXPECT_EQ(materialAbsorption(index), materialAbsorption(acoustic_foam)) << index;
        EXPECT_EQ(absorption(index, 3), 0.82) << index;
        EXPECT_EQ(reflectionFactor(index, 4), reflectionFactor(acoustic_foam, 4)) << index;
    }
}

TEST(Materials, TableRowsSpotChecked) {
    EXPECT_EQ(materialAbsorption(acoustic_foam),
              (BandValues{0.14, 0.14, 0.35, 0.82, 0.98, 0.99, 0.99, 0.99}));
    EXPECT_EQ(materialAbsorption(ceramic_tile), (BandValues{0.01, 0.01, 0.01, 0.01, 0.01, 0.02, 0.02, 0.03}));
    EXPECT_EQ(materialAbsorption(gypsum_board), (BandValues{0.29, 0.29, 0.1, 0.05, 0.04, 0.07, 0.09, 0.09}));
    EXPECT_EQ(materialAbsorption(wood_panelling),
              (BandValues{0.19, 0.19, 0.14, 0.09, 0.06, 0.06, 0.05, 0.05}));
}

// Band 0 must copy band 1, and band 7 must copy band 6. The one exception is ceramic tile, whose
// top band is 0.03 against 0.02. Every value must stay within [0, 1].
TEST(Materials, LowestBandRepeats125HzAndTopBandRepeats4kHzExceptCeramicTile) {
    for (int m = 0; m < kMaterialCount; ++m) {
        const BandValues& alpha = materialAbsorption(m);
        EXPECT_EQ(alpha[0], alpha[1]) << m;
        if (m != ceramic_tile) {
            EXPECT_EQ(alpha[7], alpha[6]) << m;
        }
        for (const double a : alpha) {
            EXPECT_GE(a, 0.0) << m;
            EXPECT_LE(a, 1.0) << m;
        }
    }
}

TEST(Materials, ReflectionFactorIsRootOfReflectedEnergy) {
    // Worked case: gypsum board absorbs 0.29 in band 0, so its factor is √(1 − 0.29) = √0.71.
    EXPECT_DOUBLE_EQ(reflectionFactor(gypsum_board, 0), std::sqrt(1.0 - 0.29));
    EXPECT_DOUBLE_EQ(reflectionFactor(marble_tile, 7), std::sqrt(0.98));
    // `open` must reflect nothing in any band, which means its absorption is 1 throughout.
    for (int band = 0; band < kBandCount; ++band) {
        EXPECT_EQ(reflectionFactor(open, band), 0.0) << band;
    }
}

}  // namespace
}  // namespace corvane
