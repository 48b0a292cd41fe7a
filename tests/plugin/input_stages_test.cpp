#include <gtest/gtest.h>
#include <juce_audio_basics/juce_audio_basics.h>

#include <cstdint>

#include "plugin/input_stages.h"

namespace corvane {
namespace {

// A stereo input on a stage that is mono for hours (an hour and a half at
// 384 kHz, three at 192 kHz) keeps its centre source and still leaves it when
// the sides differ. The count of mono samples once passed the range of an int
// there; the sanitizer run reports such an overflow.
TEST(MonoDetection, HoursOfMonoInputKeepTheCentreSource) {
    constexpr int block = 1 << 16;
    constexpr std::int64_t total = (std::int64_t{1} << 31) + 10 * block;
    MonoDetection detection;
    detection.prepare(192000.0, block);
    juce::AudioBuffer<float> mono(2, block);
    juce::Random random(17);
    for (int i = 0; i < block; ++i) {
        const float sample = random.nextFloat() - 0.5f;
        mono.setSample(0, i, sample);
        mono.setSample(1, i, sample);
    }
    for (std::int64_t done = 0; done < total; done += block)
        detection.process(mono, block, true);
    EXPECT_EQ(detection.blend()[block - 1], 1.0f);

    juce::AudioBuffer<float> stereo(mono);
    for (int i = 0; i < block; ++i)
        stereo.setSample(1, i, random.nextFloat() - 0.5f);
    detection.process(stereo, block, true);
    EXPECT_EQ(detection.blend()[block - 1], 0.0f);
    detection.process(mono, block, true);
    EXPECT_EQ(detection.blend()[block - 1], 1.0f);
}

}  // namespace
}  // namespace corvane
