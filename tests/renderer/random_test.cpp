#include "renderer/random.h"

#include <algorithm>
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

// A sum of three uniforms: bounded at three times the scale, with an excess
// kurtosis of -1.2 / 3 (a Gaussian's is 0, a single uniform's -1.2); and
// white: no sample tells anything about its neighbours.
TEST(FillNoise, IsWhiteAndDistributedAsASumOfThreeUniforms) {
    const std::size_t n = 200000;
    std::vector<double> noise(n);
    fillNoise(0x5EED1234u, 27, noise);
    double m2 = 0.0, m4 = 0.0, largest = 0.0;
    for (const double x : noise) {
        m2 += x * x;
        m4 += x * x * x * x;
        largest = std::max(largest, std::abs(x));
    }
    m2 /= n;
    m4 /= n;
    EXPECT_NEAR(m4 / (m2 * m2) - 3.0, -0.4, 0.05);
    const double bound = 3.0 * std::sqrt(0.6);
    EXPECT_LT(largest, bound);
    EXPECT_GT(largest, 0.85 * bound);
    for (std::size_t lag = 1; lag <= 16; ++lag) {
        double sum = 0.0;
        for (std::size_t i = lag; i < n; ++i)
            sum += noise[i] * noise[i - lag];
        EXPECT_NEAR(sum / (n * m2), 0.0, 0.01) << "lag " << lag;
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
