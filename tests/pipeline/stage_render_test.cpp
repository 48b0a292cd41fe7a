#include <gtest/gtest.h>

#include <cmath>

#include "pipeline/pipeline.h"

namespace corvane {
namespace {

double energy(const std::vector<double>& channel, std::size_t count) {
    double sum = 0.0;
    for (std::size_t i = 0; i < std::min(count, channel.size()); ++i)
        sum += channel[i] * channel[i];
    return sum;
}

TEST(StageSources, LeftSourceThenRightSourceNormalisedTogether) {
    const auto stage = renderStageSources(19, {}, 120.0);
    ASSERT_EQ(stage.channels.size(), 4u);
    EXPECT_DOUBLE_EQ(stage.sampleRate, 48000.0);
    for (const auto& channel : stage.channels)
        EXPECT_EQ(channel.size(), stage.channels[0].size());

    double total = 0.0;
    for (const auto& channel : stage.channels)
        total += energy(channel, channel.size());
    EXPECT_NEAR(total, 1.0, 1e-9);  // 0.5 per source on average

    // The direct sound of the left source is louder in the left ear, and the
    // other way round for the right source.
    const std::size_t early = 480;
    EXPECT_GT(energy(stage.channels[0], early), energy(stage.channels[1], early));
    EXPECT_LT(energy(stage.channels[2], early), energy(stage.channels[3], early));
}

TEST(StageSources, OutsideTheTableGivesNothing) {
    for (int space : {-1, 190}) {
        const auto stage = renderStageSources(space, {.sampleRate = 44100.0}, 60.0);
        EXPECT_TRUE(stage.channels.empty());
        EXPECT_DOUBLE_EQ(stage.sampleRate, 48000.0);
    }
}

}  // namespace
}  // namespace corvane
