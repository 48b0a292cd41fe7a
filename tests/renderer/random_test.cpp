#include "renderer/random.h"

#include <cmath>
#include <cstdint>
#include <vector>

#include <gtest/gtest.h>

namespace corvane {
namespace {

TEST(HashUniform, MatchesTheLowbias32HashScaledToMinusOneToOne) {
    // lowbias32(0) = 0; lowbias32(1) = 0x688990C0; lowbias32(0xFFFFFFFF) = 0x6768824A.
    EXPECT_EQ(hashUniform(0u), -1.0);
    EXPECT_EQ(hashUniform(1u), static_cast<double>(0x688990C0u) * 0x1p-31 - 1.0);
    EXPECT_EQ(hashUniform(0xFFFFFFFFu), static_cast<double>(0x6768824Au) * 0x1p-31 - 1.0);
}

TEST(FillNoise, SumsThreeHashesAroundAWrappingIndex) {
    const std::uint32_t seed = 0x5EED1234u;
    const std::uint32_t stream = 27;
    std::vector<double> noise(5);
    fillNoise(seed, stream, noise);
    for (std::uint32_t i = 0; i < noise.size(); ++i) {
        const std::uint32_t s = seed + i - stream * 0x255992EDu;
        const double expected = 0.7745966692414834 * (hashUniform(s - 0x61C8864Fu) + hashUniform(s) +
                                                      hashUniform(s + 0x3C6EF362u));
        EXPECT_EQ(noise[i], expected) << i;
    }
}

TEST(FillNoise, HasTheRmsOfItsScaleAndDifferentStreamsAreIndependent) {
    const std::size_t n = 200000;
    std::vector<double> a(n);
    std::vector<double> b(n);
    fillNoise(0x5EED1234u, 10, a);
    fillNoise(0x5EED1234u, 20, b);
    double sumA = 0.0;
    double sumSquares = 0.0;
    double cross = 0.0;
    for (std::size_t i = 0; i < n; ++i) {
        sumA += a[i];
        sumSquares += a[i] * a[i];
        cross += a[i] * b[i];
    }
    EXPECT_NEAR(sumA / n, 0.0, 0.01);
    EXPECT_NEAR(std::sqrt(sumSquares / n), std::sqrt(0.6), 0.005);
    EXPECT_NEAR(cross / sumSquares, 0.0, 0.01);
}

}  // namespace
}  // namespace corvane
