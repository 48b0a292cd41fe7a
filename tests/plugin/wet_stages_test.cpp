/*
 * Tests each wet stage on its own, and then the whole WetStages chain, on seeded noise, constants,
 * ramps and sines built by the helpers at the top. Where a setting is neutral or below a
 * threshold, a stage must pass its input bit-exact. Comparing it afterwards with a fresh instance
 * then shows that its state was left untouched. Other checks compare against closed-form curves:
 * tanh saturation, Butterworth and first-order responses, a linear ducking law and an exponential
 * let-go. The last group puts one NaN or infinity into every stateful stage and requires finite
 * output from the next block on.
 */
#include "plugin/wet_stages.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "catalogue/device_stage.h"
#include "catalogue/spaces.h"

namespace corvane {
namespace {

constexpr double kRate = 48000.0;
const juce::dsp::ProcessSpec kSpec{kRate, 1024, 2};

/// Two channels of seeded noise, different on each side.
juce::AudioBuffer<float> noise(int samples, float level = 0.5f, juce::int64 seed = 7) {
    juce::AudioBuffer<float> buffer(2, samples);
    // Seeded, so equal arguments give identical buffers, which the comparisons between fresh and
    // used stages rely on. Samples are uniform in [-level, level). Channel 1 continues the
    // sequence after channel 0, so the two sides differ.
    juce::Random random(seed);
    for (int channel = 0; channel < 2; ++channel)
        for (int i = 0; i < samples; ++i)
            buffer.setSample(channel, i, level * (2.0f * random.nextFloat() - 1.0f));
    return buffer;
}

// Each channel is filled with its own value; the ducking tests use this for +g and -g on the two
// sides.
juce::AudioBuffer<float> constant(int samples, float left, float right) {
    juce::AudioBuffer<float> buffer(2, samples);
    juce::FloatVectorOperations::fill(buffer.getWritePointer(0), left, samples);
    juce::FloatVectorOperations::fill(buffer.getWritePointer(1), right, samples);
    return buffer;
}

/// The part of a buffer from start, count samples long, as a block.
juce::dsp::AudioBlock<float> part(juce::AudioBuffer<float>& buffer, int start, int count) {
    // A view, not a copy: processing the returned block writes straight into the buffer from start
    // on.
    return juce::dsp::AudioBlock<float>(buffer).getSubBlock(static_cast<size_t>(start),
                                                            static_cast<size_t>(count));
}

/// Equal but for rounding: mid/side and back is not bit-exact.
void expectClose(const juce::AudioBuffer<float>& actual, const juce::AudioBuffer<float>& expected) {
    // An absolute tolerance of 1e-7, against samples that are at most 0.5 in size here.
    for (int channel = 0; channel < 2; ++channel)
        for (int i = 0; i < expected.getNumSamples(); ++i)
            ASSERT_NEAR(actual.getSample(channel, i), expected.getSample(channel, i), 1e-7f)
                << channel << " " << i;
}

// Bit-exact only over [start, start + count), so a test can leave out samples a stage is allowed
// to change, such as a fade.
void expectIdentical(const juce::AudioBuffer<float>& actual, const juce::AudioBuffer<float>& expected,
                     int start, int count) {
    for (int channel = 0; channel < 2; ++channel)
        for (int i = start; i < start + count; ++i)
            ASSERT_EQ(actual.getSample(channel, i), expected.getSample(channel, i)) << channel << " " << i;
}

// Character -----------------------------------------------------------------

TEST(CharacterSaturation, DriveFollowsTheSpace) {
    // characterDrive scales a space's drive by the setting: row 68 gives 0.55 at 1 and 1.1 at 2,
    // and row 0 gives 0.
    EXPECT_EQ(characterDrive(1.0f, spaceRow(0)), 0.0);  // the bedroom is linear
    EXPECT_DOUBLE_EQ(characterDrive(1.0f, spaceRow(68)), 0.55);
    EXPECT_DOUBLE_EQ(characterDrive(2.0f, spaceRow(68)), 1.1);
}

TEST(CharacterSaturation, NoDriveLeavesTheSignal) {
    auto input = noise(256);
    auto output = input;
    CharacterSaturation stage;
    stage.process(part(output, 0, 256), characterDrive(1.0f, spaceRow(0)));
    // A drive of 1e-4 must also leave the samples bit-identical, so a tiny drive counts as none.
    stage.process(part(output, 0, 256), 1e-4);
    expectIdentical(output, input, 0, 256);
}

TEST(CharacterSaturation, BendsAsymmetricallyAndKeepsSilence) {
    // Channel 1 holds 0.5 throughout. Channel 0 holds 0, -0.5, 0.9 and -0.9, so one call covers
    // silence, both signs and two levels.
    auto buffer = constant(4, 0.0f, 0.5f);
    buffer.setSample(0, 1, -0.5f);
    buffer.setSample(0, 2, 0.9f);
    buffer.setSample(0, 3, -0.9f);
    CharacterSaturation stage;
    stage.process(part(buffer, 0, 4), 0.55);

    EXPECT_EQ(buffer.getSample(0, 0), 0.0f);
    // The curve expected at drive 0.55: scale 0.35 / 0.55 ≈ 0.636 and bias 0.25 * 0.55 = 0.1375.
    // Subtracting tanh(bias / scale) makes 0 map to 0, which the check on sample 0 above relies
    // on.
    const double scale = 0.35 / 0.55, bias = 0.25 * 0.55;
    auto expected = [&](double x) {
        return (std::tanh((x + bias) / scale) - std::tanh(bias / scale)) * scale;
    };
    EXPECT_NEAR(buffer.getSample(1, 0), expected(0.5), 1e-6);
    EXPECT_NEAR(buffer.getSample(0, 1), expected(-0.5), 1e-6);
    // Compressed, the positive side harder than the negative one.
    EXPECT_LT(buffer.getSample(0, 2), 0.9f);
    // Bent symmetrically, 0.9 and -0.9 would sum to 0. A sum below -0.1 means the positive one
    // lost at least 0.1 more than the negative one.
    EXPECT_LT(buffer.getSample(0, 2) + buffer.getSample(0, 3), -0.1f);
    // The same test at ±0.5, taken from the two channels.
    EXPECT_LT(buffer.getSample(1, 0) + buffer.getSample(0, 1), -0.1f);
}

// Freeze --------------------------------------------------------------------

TEST(Freeze, LoopStartsOnlyAfterMoreThan1024RecordedSamples) {
    Freeze freeze;
    freeze.prepare(kRate);
    auto input = noise(3 * 1024);
    auto output = input;
    // Two blocks of 1024 pass unchanged: at the start of the second only 1024 are recorded.
    freeze.process(part(output, 0, 1024), true);
    freeze.process(part(output, 1024, 1024), true);
    expectIdentical(output, input, 0, 2048);
    // By the third block 2048 samples are recorded, so the loop now plays, and a sample in the
    // middle of this block must differ from the input.
    freeze.process(part(output, 2048, 1024), true);
    EXPECT_NE(output.getSample(0, 2048 + 512), input.getSample(0, 2048 + 512));
}

TEST(Freeze, LoopHasNoJumpAtItsWrap) {
    // A rising ramp recorded and looped: a plain loop would jump from its top
    // back to its bottom; the two raised-cosine heads pass their wraps at weight 0.
    constexpr int recorded = 4800;
    Freeze freeze;
    freeze.prepare(kRate);
    juce::AudioBuffer<float> ramp(2, recorded);
    for (int i = 0; i < recorded; ++i)
        for (int channel = 0; channel < 2; ++channel)
            ramp.setSample(channel, i, static_cast<float>(i) / recorded);
    // Not frozen, so the ramp is only recorded: 4800 samples, 0.1 s at 48 kHz.
    freeze.process(part(ramp, 0, recorded), false);

    constexpr int played = 4 * recorded;
    // The input is silent while frozen, so everything heard is the recording: 19200 samples, 0.4
    // s.
    auto frozen = constant(played, 0.0f, 0.0f);
    freeze.process(part(frozen, 0, played), true);
    // 0.03 * 48000 = 1440, plus 1, so the checks start 1441 samples in.
    const int rampEnd = static_cast<int>(0.03 * kRate) + 1;  // the loop is fully in
    float largestStep = 0.0f;
    float largest = 0.0f;
    for (int i = rampEnd; i + 1 < played; ++i) {
        largestStep = std::max(largestStep, std::abs(frozen.getSample(0, i + 1) - frozen.getSample(0, i)));
        largest = std::max(largest, frozen.getSample(0, i));
    }
    // The ramp rises 1/4800 per sample. A step below four times that rules out the jump of nearly
    // 1 that a plain wrap would make.
    EXPECT_LT(largestStep, 4.0f / recorded);
    EXPECT_GT(largest, 0.4f);  // it is the recording, not silence
    // Both channels recorded the same ramp, so from rampEnd on they must match exactly.
    for (int i = rampEnd; i < played; ++i)
        ASSERT_EQ(frozen.getSample(0, i), frozen.getSample(1, i));
}

TEST(Freeze, ReleaseReturnsToTheLiveSignalWithin30Milliseconds) {
    Freeze freeze;
    freeze.prepare(kRate);
    auto recorded = noise(4800, 0.5f, 1);
    freeze.process(part(recorded, 0, 4800), false);
    // Frozen over 4800 samples of other noise, so the freeze is fully engaged when it is released
    // below.
    auto held = noise(4800, 0.5f, 2);
    freeze.process(part(held, 0, 4800), true);

    auto input = noise(4800, 0.5f, 3);
    auto output = input;
    freeze.process(part(output, 0, 4800), false);
    // 0.03 * 48000 = 1440 samples. At 720, halfway, the frozen sound must still be mixed in; from
    // 1440 on, every sample must be the live input, bit-exact.
    const int fade = static_cast<int>(0.03 * kRate);
    EXPECT_NE(output.getSample(0, fade / 2), input.getSample(0, fade / 2));
    expectIdentical(output, input, fade, 4800 - fade);
}

// Tail modulation -----------------------------------------------------------

TEST(TailModulation, BelowThresholdPassesUndelayedAndHoldsItsState) {
    TailModulation skipped, fresh;
    skipped.prepare(kSpec);
    fresh.prepare(kSpec);
    auto input = noise(1024);
    auto output = input;
    // At 0.04 the stage is skipped: the output is the input bit-exact, with no delay.
    skipped.process(part(output, 0, 1024), 0.04f, 3.0f);
    expectIdentical(output, input, 0, 1024);

    // Neither the delay line nor the oscillator moved: it continues as a fresh one.
    auto a = noise(1024, 0.5f, 9);
    auto b = a;
    // Had the skipped call written into the delay line or advanced the oscillator, this run would
    // differ from the fresh one.
    skipped.process(part(a, 0, 1024), 100.0f, 3.0f);
    fresh.process(part(b, 0, 1024), 100.0f, 3.0f);
    expectIdentical(a, b, 0, 1024);
}

TEST(TailModulation, DelaysByTheCentreAtPhaseZero) {
    TailModulation stage;
    stage.prepare(kSpec);
    auto buffer = constant(1024, 0.0f, 0.0f);
    buffer.setSample(0, 0, 1.0f);
    buffer.setSample(1, 0, 1.0f);
    // A unit impulse on both sides at sample 0, with a rate of 0.05 Hz. Over 1024 samples the
    // phase moves only about a thousandth of a cycle, so the peak lands at the centre of the
    // swing.
    stage.process(part(buffer, 0, 1024), 100.0f, 0.05f);
    // The centre of the swing is 2.5 ms + 2 samples: 122 samples.
    for (int channel = 0; channel < 2; ++channel) {
        const auto* samples = buffer.getReadPointer(channel);
        EXPECT_EQ(std::max_element(samples, samples + 1024) - samples, 122);
        // Sample 0 must be silent: nothing passes undelayed.
        EXPECT_EQ(samples[0], 0.0f);
    }
}

// Cut filters ---------------------------------------------------------------

TEST(CutFilters, AtTheEndsOfTheirRangesNeitherRuns) {
    CutFilters skipped, fresh;
    skipped.prepare(kSpec);
    fresh.prepare(kSpec);
    auto input = noise(1024);
    auto output = input;
    // 20 Hz and 20 kHz are the ends of the ranges, where neither filter runs and the noise passes
    // bit-exact.
    skipped.process(part(output, 0, 1024), 20.0f, 20000.0f);
    expectIdentical(output, input, 0, 1024);

    // Their states were not touched: the filters continue as fresh ones.
    const auto unfiltered = noise(4096, 0.5f, 11);
    auto a = unfiltered;
    auto b = unfiltered;
    // Four blocks at 400 Hz and 2 kHz, which match a fresh pair only if the skipped call left both
    // filter states as prepared.
    for (int start = 0; start < 4096; start += 1024) {
        skipped.process(part(a, start, 1024), 400.0f, 2000.0f);
        fresh.process(part(b, start, 1024), 400.0f, 2000.0f);
    }
    expectIdentical(a, b, 0, 4096);
    // The filters do act at these settings, so the equality above is not just two pass-throughs.
    EXPECT_NE(a.getSample(0, 4000), unfiltered.getSample(0, 4000));
}

TEST(CutFilters, CutWithTwelveDecibelsPerOctave) {
    // Level in dB of a unit sine after the filters: 24000 samples in blocks of 480, with the RMS
    // taken over the second half once the start-up has died away. Multiplying by √2 makes a sine
    // passed at unity read 0 dB.
    auto level = [](float lowCut, float highCut, double frequency) {
        CutFilters filters;
        filters.prepare(kSpec);
        constexpr int samples = 24000;
        juce::AudioBuffer<float> buffer(2, samples);
        for (int i = 0; i < samples; ++i)
            for (int channel = 0; channel < 2; ++channel)
                buffer.setSample(
                    channel, i,
                    static_cast<float>(std::sin(juce::MathConstants<double>::twoPi * frequency * i / kRate)));
        for (int start = 0; start < samples; start += 480)
            filters.process(part(buffer, start, 480), lowCut, highCut);
        const float rms = buffer.getRMSLevel(0, samples / 2, samples / 2);
        return static_cast<double>(juce::Decibels::gainToDecibels(rms * juce::MathConstants<float>::sqrt2));
    };
    // Second-order Butterworth responses through the bilinear transform.
    auto warped = [](double frequency, double corner) {
        // The ratio of the prewarped frequencies, tan(πf/fs) / tan(πfc/fs), on which the response
        // of a bilinear-transform filter depends.
        return std::tan(juce::MathConstants<double>::pi * frequency / kRate) /
               std::tan(juce::MathConstants<double>::pi * corner / kRate);
    };
    // Second-order Butterworth: |H|² = 1 / (1 + w⁴) for the low pass and 1 / (1 + w⁻⁴) for the
    // high pass, where w is the ratio above. At the corner both give -3.01 dB.
    auto lowPassDb = [&](double frequency, double corner) {
        return -10.0 * std::log10(1.0 + std::pow(warped(frequency, corner), 4.0));
    };
    auto highPassDb = [&](double frequency, double corner) {
        return -10.0 * std::log10(1.0 + std::pow(warped(frequency, corner), -4.0));
    };
    // At the corner this is -3.01 dB. At 50 Hz, two octaves below, w ≈ 0.25 gives w⁻⁴ ≈ 256, about
    // -24.1 dB.
    EXPECT_NEAR(level(200.0f, 20000.0f, 200.0), highPassDb(200.0, 200.0), 0.1);
    EXPECT_NEAR(level(200.0f, 20000.0f, 50.0), highPassDb(50.0, 200.0), 0.1);
    // Two octaves above 2 kHz, the warped ratio is tan(π/6) / tan(π/24) ≈ 4.38 rather than 4. Its
    // fourth power is about 368, so the expected level is about -25.7 dB.
    EXPECT_NEAR(level(20.0f, 2000.0f, 8000.0), lowPassDb(8000.0, 2000.0), 0.1);
    EXPECT_NEAR(level(20.0f, 2000.0f, 500.0), lowPassDb(500.0, 2000.0), 0.1);
}

// At 16 kHz the Nyquist frequency is 8 kHz, below the 15 kHz high cut. Fed noise of at most 0.5,
// the output must stay under 2 rather than grow.
TEST(CutFilters, StayStableWhenTheHighCutLiesAboveNyquist) {
    CutFilters filters;
    filters.prepare({16000.0, 500, 2});
    auto buffer = noise(16000);
    for (int start = 0; start < 16000; start += 500)
        filters.process(part(buffer, start, 500), 20.0f, 15000.0f);
    for (int i = 0; i < 16000; ++i)
        ASSERT_LT(std::abs(buffer.getSample(0, i)), 2.0f) << i;
}

// Width ---------------------------------------------------------------------

TEST(Width, OneKeepsTheSignalZeroMakesItMono) {
    Width width;
    width.prepare(kRate);
    auto input = noise(512);
    auto output = input;
    // Width 1 still goes through mid/side and back, so only closeness is asked.
    width.process(part(output, 0, 512), 1.0f);
    expectClose(output, input);

    // 2400 samples, 50 ms, at width 0 first, so that any gradual change of the width has reached 0
    // before the checked block.
    auto settle = noise(2400);
    width.process(part(settle, 0, 2400), 0.0f);
    output = input;
    width.process(part(output, 0, 512), 0.0f);
    for (int i = 0; i < 512; ++i) {
        const float mid = (input.getSample(0, i) + input.getSample(1, i)) * 0.5f;
        // At width 0 both sides must be exactly the mid, (L + R) / 2, bit for bit.
        ASSERT_EQ(output.getSample(0, i), mid);
        ASSERT_EQ(output.getSample(1, i), mid);
    }
}

// Crossfeed -----------------------------------------------------------------

/// Both outputs' levels (RMS over the second half, once settled) for a sine
/// on each input of the given frequency, or silence there.
std::array<double, 2> crossfedLevels(std::optional<double> left, std::optional<double> right, float percent) {
    // One second at 48 kHz, processed in blocks of 480. A side given no frequency is silent, and a
    // sine has amplitude 0.5.
    constexpr int samples = 48000;
    juce::AudioBuffer<float> buffer(2, samples);
    const auto sine = [](std::optional<double> frequency, int i) {
        return frequency ? static_cast<float>(
                               0.5 * std::sin(juce::MathConstants<double>::twoPi * *frequency * i / kRate))
                         : 0.0f;
    };
    for (int i = 0; i < samples; ++i) {
        buffer.setSample(0, i, sine(left, i));
        buffer.setSample(1, i, sine(right, i));
    }
    Crossfeed crossfeed;
    crossfeed.prepare(kRate);
    for (int start = 0; start < samples; start += 480)
        crossfeed.process(part(buffer, start, 480), percent);
    return {static_cast<double>(buffer.getRMSLevel(0, samples / 2, samples / 2)),
            static_cast<double>(buffer.getRMSLevel(1, samples / 2, samples / 2))};
}

// Each side reaches the other low-passed at 700 Hz as a first-order filter
// does (-3 dB at the corner, 6 dB per octave above it), at the setting's
// share of the side's own level; the side itself is not filtered.
TEST(Crossfeed, FeedsTheOppositeSideLowPassedAt700HzByTheSetting) {
    for (const std::size_t side : {0u, 1u}) {
        const auto fromOneSide = [side](double frequency, float percent) {
            return side == 0 ? crossfedLevels(frequency, std::nullopt, percent)
                             : crossfedLevels(std::nullopt, frequency, percent);
        };
        for (const float percent : {100.0f, 50.0f}) {
            for (const double frequency : {50.0, 700.0, 5600.0}) {
                const auto levels = fromOneSide(frequency, percent);
                // First-order low-pass gain 1/√(1 + (f/700)²). At 50 Hz this is ≈ 0.997; at 700 Hz
                // it is 1/√2, -3 dB; at 5600 Hz, three octaves up, it is 1/√65 ≈ 0.124, about
                // -18.1 dB.
                const double lowPass = 1.0 / std::sqrt(1.0 + std::pow(frequency / 700.0, 2.0));
                // The opposite side's level over the fed side's, against percent/100 times that
                // gain. At 50 % and 700 Hz this is 0.5 / √2, about -9.0 dB, within 0.5 dB.
                EXPECT_NEAR(juce::Decibels::gainToDecibels(levels[1 - side] / levels[side]),
                            juce::Decibels::gainToDecibels(static_cast<double>(percent) / 100.0 * lowPass),
                            0.5)
                    << "from side " << side << ", " << percent << " % at " << frequency << " Hz";
            }
        }
        // The fed side's own level at 5600 Hz and at 50 Hz must agree within 0.05 dB.
        EXPECT_NEAR(juce::Decibels::gainToDecibels(fromOneSide(5600.0, 100.0f)[side] /
                                                   fromOneSide(50.0, 100.0f)[side]),
                    0.0, 0.05)
            << "side " << side;
    }
}

// What the crossfeed adds it takes off the whole: a wide stereo signal (the
// two sides at different pitches, so that they do not add up) keeps its
// level within 2 dB, in the bass, where the full opposite side comes in, as
// in the treble, where next to nothing does.
TEST(Crossfeed, KeepsTheLevelOfAWideSignal) {
    // The level of one side alone: a sine of amplitude 0.5 has an RMS of 0.5/√2 ≈ 0.354.
    const double input = 0.5 / std::sqrt(2.0);
    for (const auto& [left, right] : {std::pair{100.0, 131.0}, std::pair{5600.0, 6100.0}}) {
        const auto levels = crossfedLevels(left, right, 100.0f);
        EXPECT_NEAR(juce::Decibels::gainToDecibels(levels[0] / input), 0.0, 2.0) << left << " Hz";
        EXPECT_NEAR(juce::Decibels::gainToDecibels(levels[1] / input), 0.0, 2.0) << right << " Hz";
    }
}

TEST(Crossfeed, BelowHalfAPercentIsSkipped) {
    Crossfeed skipped, fresh;
    skipped.prepare(kRate);
    fresh.prepare(kRate);
    auto input = noise(512);
    auto output = input;
    // 0.4 % is below half a percent, so the noise passes bit-exact.
    skipped.process(part(output, 0, 512), 0.4f);
    expectIdentical(output, input, 0, 512);

    // The low-pass states kept their values (here, still empty).
    auto a = noise(512, 0.5f, 5);
    auto b = a;
    skipped.process(part(a, 0, 512), 50.0f);
    fresh.process(part(b, 0, 512), 50.0f);
    expectIdentical(a, b, 0, 512);
}

// Ducking -------------------------------------------------------------------

/// Ducks a unit wet signal for one second of a steady dry input at the given level.
float settledDuckGain(Ducker& ducker, float inputDb, float duck = 12.0f, float release = 300.0f) {
    // The dry input is +g on the left and -g on the right, so both sides have the same magnitude.
    // With a wet of 1 on both sides, each output sample is the gain itself. Threshold -30 dB.
    const int samples = static_cast<int>(kRate);
    auto dry =
        constant(samples, juce::Decibels::decibelsToGain(inputDb), -juce::Decibels::decibelsToGain(inputDb));
    auto wet = constant(samples, 1.0f, 1.0f);
    for (int start = 0; start < samples; start += 480)
        ducker.process(part(wet, start, 480), juce::dsp::AudioBlock<const float>(dry).getSubBlock(start, 480),
                       duck, -30.0f, release);
    // The last sample, after a full second of steady input, is taken as the settled gain.
    return wet.getSample(0, samples - 1);
}

TEST(Ducker, LowersTheReverbLinearlyOverSixDecibelsAboveThreshold) {
    // With a 12 dB duck and a -30 dB threshold: -27 dB is 3 dB over the threshold, half of the 6
    // dB range, so it ducks by half of 12, -6 dB. At 6 dB over or more (-24, -12) it ducks the
    // full -12 dB; at or below the threshold it does not duck.
    const struct {
        float inputDb;
        float expectedDb;
    } cases[] = {{-12.0f, -12.0f}, {-24.0f, -12.0f}, {-27.0f, -6.0f}, {-30.0f, 0.0f}, {-50.0f, 0.0f}};
    for (const auto& c : cases) {
        Ducker ducker;
        ducker.prepare(kRate);
        EXPECT_NEAR(juce::Decibels::gainToDecibels(settledDuckGain(ducker, c.inputDb)), c.expectedDb, 0.01f)
            << c.inputDb;
    }
}

// Switched off, the ducking lets go with a time constant of 5 ms, whatever
// its release: the gain's distance from unity falls to 1/e in 5 ms and to
// 1/e^2 in 10 ms; once within a thousandth of unity it is no longer applied.
TEST(Ducker, SwitchedOffLetsGoWithAFiveMillisecondTimeConstant) {
    for (float release : {20.0f, 2000.0f}) {
        Ducker ducker;
        ducker.prepare(kRate);
        // Settled at the full duck of -12 dB, a gain of about 0.251, before switching off.
        const double ducked = static_cast<double>(settledDuckGain(ducker, -12.0f, 12.0f, release));
        ASSERT_NEAR(ducked, static_cast<double>(juce::Decibels::decibelsToGain(-12.0f)), 1e-4);

        const int samples = 4800;
        auto dry = constant(samples, 1.0f, 1.0f);
        auto wet = constant(samples, 1.0f, 1.0f);
        // A duck of 0 while the dry input is at 0 dB, well over the threshold, so any rise in the
        // gain comes from switching off and not from the input falling.
        ducker.process(part(wet, 0, samples), juce::dsp::AudioBlock<const float>(dry), 0.0f, -30.0f, release);
        // 1 - gain relative to its value when switched off: 1 at the switch, e⁻¹ ≈ 0.368 after 240
        // samples (5 ms) and e⁻² ≈ 0.135 after 480 samples (10 ms).
        const auto distance = [&](double seconds) {
            return (1.0 - static_cast<double>(wet.getSample(0, static_cast<int>(seconds * kRate)))) /
                   (1.0 - ducked);
        };
        EXPECT_NEAR(distance(0.005), std::exp(-1.0), 0.01) << release;
        EXPECT_NEAR(distance(0.010), std::exp(-2.0), 0.01) << release;
        int i = 0;
        // Up to the first sample at 0.999 or above, the two sides must be equal and each sample
        // strictly higher than the one before.
        for (; i < samples && wet.getSample(0, i) < 0.999f; ++i) {
            ASSERT_EQ(wet.getSample(1, i), wet.getSample(0, i));
            if (i > 0) {
                ASSERT_GT(wet.getSample(0, i), wet.getSample(0, i - 1)) << release << " " << i;
            }
        }
        // Everything after that sample must be exactly 1.
        for (++i; i < samples; ++i)
            ASSERT_EQ(wet.getSample(0, i), 1.0f) << release << " " << i;
    }
}

// All stages ----------------------------------------------------------------

TEST(WetStages, NeutralSettingsLeaveTheSignal) {
    WetStages stages;
    stages.prepare(kSpec);
    auto input = noise(1024);
    auto output = input;
    auto dry = noise(1024, 0.5f, 3);
    // Default settings must leave the wet signal as it is, within rounding, whatever different dry
    // input lies beside it.
    stages.process(part(output, 0, 1024), juce::dsp::AudioBlock<const float>(dry), WetStageSettings{});
    expectClose(output, input);
}

// Non-finite samples --------------------------------------------------------

/// One block through a stage: the wet channels in place, the dry input beside.
using StageRun =
    std::function<void(juce::AudioBuffer<float>& wet, const juce::AudioBuffer<float>& dry, int block)>;

/// Every stage with state, each in a setting where that state is used.
std::vector<std::pair<const char*, std::function<StageRun()>>> statefulStages() {
    const auto dryBlock = [](const juce::AudioBuffer<float>& dry) {
        return juce::dsp::AudioBlock<const float>(dry);
    };
    // Returns a factory for a cut-filter run at the given corners. Each call makes its own stage,
    // so every run starts fresh.
    const auto cuts = [](float lowCutHz, float highCutHz) {
        return [lowCutHz, highCutHz]() -> StageRun {
            // Held by shared_ptr because std::function needs a copyable callable, and the one
            // stage must live as long as the run and keep its state from block to block.
            auto stage = std::make_shared<CutFilters>();
            stage->prepare(kSpec);
            return [stage, lowCutHz, highCutHz](auto& wet, const auto&, int) {
                stage->process(part(wet, 0, wet.getNumSamples()), lowCutHz, highCutHz);
            };
        };
    };
    return {
        {"device stage",
         [] {
             auto stage = std::make_shared<DeviceStage>();
             stage->prepare(kRate);
             stage->setDevice(15);  // a telephone: three filters, drive and compression
             return [stage](auto& wet, const auto&, int) {
                 stage->process(wet.getArrayOfWritePointers(), 2, wet.getNumSamples());
             };
         }},
        {"freeze, frozen after the bad sample",
         [] {
             auto stage = std::make_shared<Freeze>();
             stage->prepare(kRate);
             return [stage](auto& wet, const auto&, int block) {
                 // Recording on block 0, frozen from block 1 on, so the loop plays back a
                 // recording that holds the bad sample.
                 stage->process(part(wet, 0, wet.getNumSamples()), block > 0);
             };
         }},
        {"tail modulation",
         [] {
             auto stage = std::make_shared<TailModulation>();
             stage->prepare(kSpec);
             return [stage](auto& wet, const auto&, int) {
                 stage->process(part(wet, 0, wet.getNumSamples()), 100.0f, 1.0f);
             };
         }},
        {"low cut", cuts(300.0f, 20000.0f)},
        {"high cut", cuts(20.0f, 3000.0f)},
        {"crossfeed",
         [] {
             auto stage = std::make_shared<Crossfeed>();
             stage->prepare(kRate);
             return [stage](auto& wet, const auto&, int) {
                 stage->process(part(wet, 0, wet.getNumSamples()), 100.0f);
             };
         }},
        {"ducker",
         [dryBlock] {
             auto stage = std::make_shared<Ducker>();
             stage->prepare(kRate);
             return [stage, dryBlock](auto& wet, const auto& dry, int) {
                 stage->process(part(wet, 0, wet.getNumSamples()), dryBlock(dry), 12.0f, -30.0f, 300.0f);
             };
         }},
        {"all wet stages",
         [dryBlock] {
             auto stages = std::make_shared<WetStages>();
             stages->prepare(kSpec);
             return [stages, dryBlock](auto& wet, const auto& dry, int) {
                 // Every setting away from neutral, so that each stage in the chain runs with its
                 // state.
                 const WetStageSettings settings{.characterDrive = 0.55,
                                                 .tailModulation = 50.0f,
                                                 .lowCut = 100.0f,
                                                 .highCut = 8000.0f,
                                                 .width = 1.5f,
                                                 .crossfeed = 50.0f,
                                                 .duck = 6.0f};
                 stages->process(part(wet, 0, wet.getNumSamples()), dryBlock(dry), settings);
             };
         }},
    };
}

// Returns false at the first NaN or infinity on any channel.
bool allFinite(const juce::AudioBuffer<float>& buffer) {
    for (int channel = 0; channel < buffer.getNumChannels(); ++channel)
        for (int i = 0; i < buffer.getNumSamples(); ++i)
            if (!std::isfinite(buffer.getSample(channel, i)))
                return false;
    return true;
}

// One bad sample in the wet signal and in the dry input may spoil the rest of
// its block, but not the blocks after it.
TEST(NonFiniteSamples, EveryStatefulStageIsFiniteFromTheNextBlockOn) {
    constexpr int blockSize = 2048;
    for (const auto& [name, makeStage] : statefulStages()) {
        // NaN and infinity each get a fresh stage from makeStage, so what one leaves in the state
        // cannot reach the other.
        for (float bad : {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity()}) {
            const StageRun run = makeStage();
            for (int block = 0; block < 3; ++block) {
                // The seeds differ from block to block, and between wet (block + 1) and dry (block
                // + 11).
                auto wet = noise(blockSize, 0.5f, block + 1);
                const auto dry = [&] {
                    auto input = noise(blockSize, 0.5f, block + 11);
                    if (block == 0)
                        input.setSample(0, 10, bad);
                    return input;
                }();
                // Block 0 carries the bad value at sample 10 of the left channel in both wet and
                // dry; blocks 1 and 2 are clean.
                if (block == 0)
                    wet.setSample(0, 10, bad);
                run(wet, dry, block);
                // Block 0's output is not checked; blocks 1 and 2 must be entirely finite.
                if (block > 0) {
                    EXPECT_TRUE(allFinite(wet)) << name << ", " << bad << ", block " << block;
                }
            }
        }
    }
}

TEST(NonFiniteSamples, AnInfiniteInputSampleDoesNotStopTheDucking) {
    Ducker ducker;
    ducker.prepare(kRate);
    auto wet = constant(512, 1.0f, 1.0f);
    auto dry = constant(512, 0.0f, 0.0f);
    // One infinite dry sample in otherwise silent input. Afterwards the same ducker must still
    // settle at -12 dB for a -12 dB input, as a fresh one does.
    dry.setSample(0, 10, std::numeric_limits<float>::infinity());
    ducker.process(part(wet, 0, 512), juce::dsp::AudioBlock<const float>(dry), 12.0f, -30.0f, 300.0f);
    EXPECT_NEAR(juce::Decibels::gainToDecibels(settledDuckGain(ducker, -12.0f)), -12.0f, 0.01f);
}

}  // namespace
}  // namespace corvane
