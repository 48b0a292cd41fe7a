#include "analysis/direct_to_reverberant.h"

#include <gtest/gtest.h>

#include <cmath>

namespace corvane {
namespace {

/// Two channels of silence at 48 kHz, 100 ms long.
ImpulseResponse silence() {
    return {.channels = {std::vector<double>(4800, 0.0), std::vector<double>(4800, 0.0)},
            .sampleRate = 48000.0};
}

// The direct sound is what lies within 2.5 ms of the onset, on either side,
// in every channel; all that follows is reverberant.
TEST(DirectToReverberant, WeighsTheWindowAboutTheOnsetAgainstAllAfterIt) {
    auto response = silence();
    response.channels[0][480] = 1.0;  // the onset, at 10 ms
    response.channels[1][530] = 1.0;  // the far ear, 1 ms later: still direct
    response.channels[0][700] = 1.0;  // a reflection 4.6 ms after the onset
    response.channels[1][4000] = std::sqrt(0.5);
    response.channels[0][300] = 5.0;  // before the window: neither
    const auto ratio = directToReverberantRatio(response, 0.010);
    ASSERT_TRUE(ratio.has_value());
    EXPECT_NEAR(*ratio, 10.0 * std::log10(2.0 / 1.5), 1e-12);
}

TEST(DirectToReverberant, IsNoneWithoutSoundAfterTheDirect) {
    auto response = silence();
    response.channels[0][480] = 1.0;
    EXPECT_FALSE(directToReverberantRatio(response, 0.010).has_value());
}

}  // namespace
}  // namespace corvane
