/*
 * Checks the phrases the parameters show a host. A table of examples runs each value through the
 * host's text lookup after storing the space, size, decay and tempo cells those texts read, and
 * direct calls probe the free phrase functions on both sides of their thresholds. Other cases
 * compare the source-directivity phrase with what makeRenderRequest renders, bound how many
 * allocations each text may make, and ask for every text while a second thread processes blocks
 * and moves the space. A last case holds the Phrase builder's number printing to juce::String's.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <thread>
#include <utility>

#include "parameters/ids.h"
#include "parameters/room_texts.h"
#include "parameters/space_selection.h"
#include "parameters/value_texts.h"
#include "plugin/processor.h"
#include "plugin/render_request.h"
#include "support/allocation_trap.h"
#include "support/parameter_host.h"

namespace corvane {
namespace {

// A value as the host asks for it, with what the last processed block
// published into the shared cells.
struct Example {
    const char* id;
    float value;
    const char* text;
    // The last four fields are stored into the shared cells before the lookup. Rows that leave
    // them out get space 0, size and decay 1, and 120 beats per minute.
    int space = 0;
    float size = 1.0f;
    float decay = 1.0f;
    // Only the synced pre-delay texts read the tempo. At 120 a quarter note is 500 ms, so a
    // sixteenth note is 125 ms and an eighth note is 250 ms, as the rows below expect.
    float tempo = 120.0f;
};

// Several rows sit on both sides of a cut-off: highcut 19500 reads off while 19499 prints a
// frequency, and lowcut 20 reads off while 21 does not. Tempo rows show the clamp. At 120 a
// quarter note is 500 ms, past the 250 ms that the plain pre-delay row prints, so it is held at
// the maximum; at 240 it is exactly 250 ms and printed. A 31.25 ms sixty-fourth note prints as
// 31.2, and a mix of 0.125 (12.5 percent) prints 12, the same tie rule as WholeNumber(2.5) at the
// end of this file.
const Example examples[] = {
    {.id = ids::facing, .value = 0, .text = "facing the source"},
    {.id = ids::facing, .value = 90, .text = "90 degrees left"},
    {.id = ids::facing, .value = -90, .text = "90 degrees right"},
    {.id = ids::facing, .value = 180, .text = "facing away"},
    {.id = ids::facing, .value = -180, .text = "facing away"},
    {.id = ids::facing, .value = 179, .text = "179 degrees left"},
    {.id = ids::mix, .value = 0, .text = "dry only, source untouched"},
    {.id = ids::mix, .value = 1, .text = "wet only, impulse response alone"},
    {.id = ids::mix, .value = 0.5f, .text = "50 percent wet, source placed in the room"},
    {.id = ids::mix, .value = 0.125f, .text = "12 percent wet, source placed in the room"},
    {.id = ids::predelay, .value = 0, .text = "none"},
    {.id = ids::predelay, .value = 12.5f, .text = "12.5 milliseconds"},
    {.id = ids::predelay, .value = 250, .text = "250.0 milliseconds"},
    {.id = ids::width, .value = 0, .text = "mono"},
    {.id = ids::width, .value = 1, .text = "100 percent"},
    {.id = ids::lowcut, .value = 20, .text = "off"},
    {.id = ids::lowcut, .value = 21, .text = "21 hertz, 12 dB per octave"},
    {.id = ids::highcut, .value = 20000, .text = "off"},
    {.id = ids::highcut, .value = 19500, .text = "off"},
    {.id = ids::highcut, .value = 19499, .text = "19.5 kilohertz, 12 dB per octave"},
    {.id = ids::highcut, .value = 1000, .text = "1.0 kilohertz, 12 dB per octave"},
    {.id = ids::output, .value = 0, .text = "0.0 dB"},
    {.id = ids::output, .value = -24, .text = "-24.0 dB"},
    {.id = ids::character, .value = 0, .text = "off, the room is linear"},
    {.id = ids::character, .value = 1, .text = "as the room is built"},
    {.id = ids::character, .value = 2, .text = "200 percent"},
    {.id = ids::character, .value = 0.99f, .text = "99 percent"},
    {.id = ids::tailmod, .value = 0, .text = "off"},
    {.id = ids::tailmod, .value = 100, .text = "100 percent, 2.50 milliseconds of movement"},
    {.id = ids::tailmodrate, .value = 0.3f, .text = "0.30 hertz"},
    {.id = ids::crossfeed, .value = 0, .text = "off"},
    {.id = ids::crossfeed, .value = 30, .text = "30 percent into the opposite ear"},
    {.id = ids::duck, .value = 0, .text = "off"},
    {.id = ids::duck, .value = 6, .text = "6.0 dB out of the way"},
    {.id = ids::duckthreshold, .value = -30, .text = "-30.0 dB"},
    {.id = ids::duckrelease, .value = 300, .text = "300 milliseconds to return"},
    {.id = ids::duckrelease, .value = 999, .text = "999 milliseconds to return"},
    {.id = ids::duckrelease, .value = 1000, .text = "1.00 seconds to return"},
    {.id = ids::duckrelease, .value = 2000, .text = "2.00 seconds to return"},
    {.id = ids::diffusion, .value = 1, .text = "as the room is built"},
    {.id = ids::diffusion, .value = 2, .text = "2.00 times, reflections give way sooner"},
    {.id = ids::diffusion, .value = 0.5f, .text = "2.00 times slower to become a tail"},
    {.id = ids::taildamping, .value = 0.5f, .text = "2.00 times, top end rings longer"},
    {.id = ids::taildamping, .value = 2, .text = "2.00 times, top end dies faster"},
    {.id = ids::earlylate, .value = 0, .text = "reflections only, no tail"},
    {.id = ids::earlylate, .value = 1, .text = "tail only, no reflections"},
    {.id = ids::earlylate, .value = 0.5f, .text = "even, as the room is built"},
    {.id = ids::earlylate, .value = 0.25f, .text = "50 percent toward the reflections"},
    {.id = ids::earlylate, .value = 0.75f, .text = "50 percent toward the tail"},
    {.id = ids::earlylate, .value = 0.495f, .text = "1 percent toward the reflections"},
    {.id = ids::earlylate, .value = 0.505f, .text = "1 percent toward the tail"},
    {.id = ids::listenerheight, .value = 0, .text = "as the space seats you"},
    {.id = ids::listenerheight, .value = -1, .text = "1.00 metres lower"},
    {.id = ids::sourceelevation, .value = 0, .text = "as the space places it"},
    {.id = ids::sourceelevation, .value = 0.5f, .text = "0.50 metres higher"},
    {.id = ids::sourcedirectivity, .value = -0.05f, .text = "as the space is built"},
    {.id = ids::sourcedirectivity, .value = 0, .text = "omnidirectional"},
    {.id = ids::sourcedirectivity, .value = 1, .text = "cardioid, aimed at you"},
    {.id = ids::sourcedirectivity, .value = 0.5f, .text = "50 percent toward cardioid"},
    {.id = ids::headsize, .value = 1, .text = "average, 8.8 centimetre ears apart"},
    {.id = ids::headsize, .value = 0.8f, .text = "7.0 centimetres, narrower than average"},
    {.id = ids::headsize, .value = 1.6f, .text = "14.0 centimetres, wider than average"},
    {.id = ids::freeze, .value = 0, .text = "off"},
    {.id = ids::freeze, .value = 1, .text = "holding the tail"},
    {.id = ids::stagewidth, .value = 0, .text = "0 degrees, both sources in the centre"},
    {.id = ids::stagewidth, .value = 60, .text = "60 degrees, like a pair of speakers"},
    {.id = ids::stagewidth, .value = 90, .text = "90 degrees between the two sources"},
    {.id = ids::predelaysync, .value = 0, .text = "free, set in milliseconds"},
    {.id = ids::predelaysync, .value = 6, .text = "Sixteenth note, 125.0 milliseconds"},
    {.id = ids::predelaysync, .value = 9, .text = "Eighth note, 250.0 milliseconds"},
    {.id = ids::predelaysync, .value = 12, .text = "Quarter note, held at the maximum"},
    {.id = ids::predelaysync, .value = 1, .text = "Sixty-fourth note, 31.2 milliseconds"},
    {.id = ids::predelaysync, .value = 12, .text = "Quarter note, 250.0 milliseconds", .tempo = 240},
    {.id = ids::predelaysync, .value = 1, .text = "Sixty-fourth note, held at the maximum", .tempo = 0.5f},
    {.id = ids::randomspace, .value = 0, .text = "press to jump to a random space"},
    {.id = ids::randomspace, .value = 1, .text = "choosing"},
    {.id = ids::categoryposition, .value = 0, .text = "1 of 26, Bedroom"},
    {.id = ids::categoryposition, .value = 0, .text = "1 of 15, Vocal booth", .space = 16},
    {.id = ids::categoryposition, .value = 14, .text = "15 of 15, Dance studio", .space = 16},
    {.id = ids::categoryposition, .value = 30, .text = "past the end of this category", .space = 16},
    {.id = ids::categoryposition, .value = 47, .text = "48 of 48, Through a door", .space = 88},
    {.id = ids::categoryposition, .value = 12, .text = "13 of 20, Elevator, small", .space = 65},
    {.id = ids::categoryposition, .value = 0, .text = "", .space = 190},
    {.id = ids::size, .value = 1, .text = "100 percent, 4.0 by 3.6 by 2.5 metres"},
    {.id = ids::size, .value = 4, .text = "400 percent, 16 by 14 by 10 metres"},
    {.id = ids::size, .value = 0.25f, .text = "25 percent, 1.0 by 0.9 by 0.6 metres"},
    {.id = ids::decay, .value = 1, .text = "100 percent, 0.33 second decay"},
    {.id = ids::decay, .value = 0.15f, .text = "15 percent, 50 millisecond decay"},
    {.id = ids::distance, .value = 0.35f, .text = "1.4 m, into the reverberant field"},
    {.id = ids::distance, .value = 1, .text = "2.4 m, deep in the reverberant field"},
    {.id = ids::distance, .value = 0.35f, .text = "2.1 m, inside the critical distance", .space = 111},
    {.id = ids::distance, .value = 0.35f, .text = "1.4 m, direct sound only", .decay = 0.15f},
    {.id = ids::distance, .value = 0.35f, .text = ", direct sound only", .space = 190},
    {.id = ids::roominfo, .value = 0, .text = "4.0 by 3.6 by 2.5 metres, 0.33 second decay"},
    {.id = ids::roominfo, .value = 0, .text = "6.0 by 7.0 by 5.0 metres, 66 millisecond decay", .space = 111},
    {.id = ids::roominfo, .value = 0, .text = "24 by 80 by 28 metres, 7.82 second decay", .space = 42},
    {.id = ids::roominfo, .value = 0, .text = "28 by 50 by 18 metres, 2.29 second decay", .space = 35},
    {.id = ids::roominfo, .value = 0, .text = "150 by 150 by 60 metres, no measurable decay", .space = 75},
    {.id = ids::roominfo, .value = 1, .text = "4.0 by 3.6 by 2.5 metres, 0.33 second decay", .decay = 0.15f},
    {.id = ids::roominfo, .value = 0, .text = "8.0 by 7.2 by 5.0 metres, 0.66 second decay", .size = 2},
    {.id = ids::roominfo, .value = 0, .text = "", .space = 190},
};

// Space-dependent texts (category position, size, decay, distance, room info) read the cells
// rather than the parameter values, so each row's cells are set first. Example: size 2 doubles the
// room-info dimensions from 4.0 by 3.6 by 2.5 to 8.0 by 7.2 by 5.0.
TEST(ValueTexts, EveryPhraseAsTheHostAsksForIt) {
    // One host serves every row. Each row overwrites all four cells, so no value carries over from
    // the row before.
    ParameterHost host;
    for (const Example& example : examples) {
        host.cells.spaceIndexCell->store(example.space);
        host.cells.roomSizeCell->store(example.size);
        host.cells.decayCell->store(example.decay);
        host.cells.tempoCell->store(example.tempo);
        // The failure message names the id, value and space, because many rows share an id and
        // differ only in their cells.
        EXPECT_EQ(host.textOf(example.id, example.value), example.text)
            << example.id << " at " << example.value << ", space " << example.space;
    }
}

// Values between the legal steps of a parameter, where a threshold decides.
TEST(ValueTexts, ThresholdsBetweenTheSteps) {
    // Each pair of calls uses values that no parameter step lands on, placed on either side of a
    // cut-off. Example: a pre-delay of 0.05 ms reads none, while 0.06 ms prints 0.1 milliseconds.
    // Synced indices 17 and -1 both fall back to the free phrase.
    const std::pair<juce::String, const char*> cases[] = {
        {preDelayText(0.05f), "none"},
        {preDelayText(0.06f), "0.1 milliseconds"},
        {listenerAngleText(0.4f), "facing the source"},
        {listenerAngleText(-179.6f), "facing away"},
        {lowCutText(20.5f), "off"},
        {lowCutText(20.6f), "21 hertz, 12 dB per octave"},
        {characterText(0.005f), "off, the room is linear"},
        {characterText(0.996f), "as the room is built"},
        {tailModulationText(0.04f), "off"},
        {crossfeedText(0.49f), "off"},
        {crossfeedText(0.5f), "0 percent into the opposite ear"},
        {duckingText(0.04f), "off"},
        {diffusionText(1.004f), "as the room is built"},
        {tailDampingText(0.996f), "as the room is built"},
        {earlyLateBalanceText(0.4976f), "even, as the room is built"},
        {listenerHeightText(0.004f), "as the space seats you"},
        {sourceElevationText(-0.004f), "as the space places it"},
        {sourceDirectivityText(0.004f), "omnidirectional"},
        {sourceDirectivityText(0.996f), "cardioid, aimed at you"},
        {headSizeText(1.004f), "average, 8.8 centimetre ears apart"},
        {stageWidthText(59.6f), "60 degrees, like a pair of speakers"},
        {stageWidthText(0.4f), "0 degrees, both sources in the centre"},
        {preDelaySyncText(17, 120.0f), "free, set in milliseconds"},
        {preDelaySyncText(-1, 120.0f), "free, set in milliseconds"},
        {preDelaySyncText(16, 0.0f), "Whole note, held at the maximum"},
        {spaceInCategoryText(-1, 0), "past the end of this category"},
        {spaceInCategoryText(0, -1), ""},
    };
    for (const auto& [text, expected] : cases)
        EXPECT_EQ(text, expected);
}

// "Source directivity" reads as what is rendered: the space's own directivity
// only where the render request carries a negative value.
TEST(ValueTexts, SourceDirectivityReadsAsRendered) {
    ParameterHost host;
    auto& directivity = host.parameter(ids::sourcedirectivity);
    // The normalised range is walked in 105 equal steps and each step is converted to a plain
    // value. The phrase must read "as the space is built" exactly when the render request's
    // directivity comes out negative, whichever way either side rounds.
    const int steps = 105;
    for (int step = 0; step <= steps; ++step) {
        const float value = directivity.convertFrom0to1(static_cast<float>(step) / steps);
        host.set(ids::sourcedirectivity, value);
        const bool spaceDirectivity =
            makeRenderRequest(host.parameterSet, 48000.0, 2).tuning.sourcedirectivity < 0.0;
        // The text is taken from the parameter's current value, the same value makeRenderRequest
        // just read from host.parameterSet.
        const juce::String text = directivity.getCurrentValueAsText();
        EXPECT_EQ(text == "as the space is built", spaceDirectivity) << value << ": " << text;
    }
    // The legal value nearest 0 lies a few billionths below it, and is
    // rendered omnidirectional.
    const float nearestZero = directivity.convertFrom0to1(directivity.convertTo0to1(0.0f));
    EXPECT_LT(nearestZero, 0.0f);
    EXPECT_EQ(sourceDirectivityText(nearestZero), "omnidirectional");
    // A round trip from -0.01 lands below the omnidirectional cut-off, so its phrase keeps the
    // space's own directivity.
    const float stepBelow = directivity.convertFrom0to1(directivity.convertTo0to1(-0.01f));
    EXPECT_EQ(sourceDirectivityText(stepBelow), "as the space is built");
}

// A text costs the returned string; a room text also builds its room model,
// whose list of extra surfaces is the one other allocation, released with it.
TEST(ValueTexts, AllocateOnlyTheirText) {
    ParameterHost host;
    // Space 42 is stored so that the room texts describe a space other than index 0.
    host.cells.spaceIndexCell->store(42);
    for (auto* parameter : host.getParameters()) {
        const juce::String name = parameter->getName(1024);
        // Display names pick out the four texts that build a room. They get a bound of 3
        // allocations below; every other text must stay at 1.
        const bool roomText =
            name == "Distance" || name == "Room size" || name == "Decay" || name == "Room info";
        // Twenty-one normalised values, 0 to 1 in twentieths, cover each parameter's whole range.
        for (int step = 0; step <= 20; ++step) {
            // A fresh trap for each call makes every count cover exactly one getText.
            testing::AllocationTrap trap;
            // getText takes a normalised value and a maximum length of 1024 characters.
            const juce::String text = parameter->getText(static_cast<float>(step) / 20.0f, 1024);
            EXPECT_LE(trap.count(), roomText ? 3 : 1) << name << ": " << text << "\n"
                                                      << trap.firstAllocation();
        }
    }
}

// Texts are asked for while the audio thread processes blocks and moves the
// space, size and decay they read; afterwards they describe the last block.
TEST(ValueTexts, ProducedWhileAudioRuns) {
    CorvaneProcessor processor;
    auto& parameters = processor.getParameterState();
    // Prepared at 48 kHz with 256-sample blocks, the same size as the buffer the audio thread
    // processes.
    processor.prepareToPlay(48000.0, 256);
    std::atomic<bool> running{true};
    std::atomic<int> blocks{0};
    // This thread alone calls processBlock. Every eighth block it also moves the space, size and
    // decay through setPlainValue, so the cells change under the texts being read here.
    std::thread audio([&] {
        juce::AudioBuffer<float> buffer(2, 256);
        juce::MidiBuffer midi;
        // The fixed seed repeats the same sequence of moves on every run.
        juce::Random random(3);
        auto set = [&](const char* id, float value) {
            auto* parameter = parameters.getParameter(id);
            setPlainValue(*parameter, value);
        };
        while (running.load()) {
            // The drawn values fall in set ranges: nextInt(26) picks space 0 to 25, size falls in
            // [0.25, 1.0) and decay in [0.15, 1.0).
            if (blocks.load() % 8 == 0) {
                set(ids::scene, static_cast<float>(random.nextInt(26)));
                set(ids::size, 0.25f + 0.75f * random.nextFloat());
                set(ids::decay, 0.15f + 0.85f * random.nextFloat());
            }
            buffer.clear();
            // A unit sample at the start of each block gives the processor non-silent input.
            buffer.setSample(0, 0, 1.0f);
            processor.processBlock(buffer, midi);
            ++blocks;
        }
    });

    // The loop keeps going until at least five full rounds and 2000 blocks have both passed. At
    // one move every 8 blocks, that is about 250 moves of space, size and decay while texts are
    // being asked for.
    int rounds = 0;
    for (; rounds < 5 || blocks.load() < 2000; ++rounds)
        for (auto* parameter : processor.getParameters())
            for (int step = 0; step <= 50; ++step)
                ASSERT_FALSE(parameter->getText(static_cast<float>(step) / 50.0f, 1024).isEmpty())
                    << parameter->getName(1024) << " at step " << step;
    // Stopping and joining the thread first leaves the cells as the last block wrote them.
    running = false;
    audio.join();

    const int space = static_cast<int>(parameters.getRawParameterValue(ids::scene)->load());
    const float size = parameters.getRawParameterValue(ids::size)->load();
    const float decay = parameters.getRawParameterValue(ids::decay)->load();
    // Room info and distance must now equal the free functions fed the final raw space, size and
    // decay.
    EXPECT_EQ(parameters.getParameter(ids::roominfo)->getCurrentValueAsText(), roomInfoText(space, size));
    EXPECT_EQ(parameters.getParameter(ids::distance)->getText(0.5f, 1024),
              distanceText(0.5f, space, size, decay));
    processor.releaseResources();
}

// The phrase builder prints numbers exactly as the framework does.
TEST(ValueTexts, NumbersPrintAsTheFrameworkPrintsThem) {
    juce::Random random(7);
    // The loop covers 8001 values from -50 to 50 in steps of 0.0125. Many of them have a 5 just
    // past the printed place, where the rounding of a tie decides the last digit.
    for (int i = -4000; i <= 4000; ++i) {
        const double halves = i * 0.0125;
        // A random value in [-10000, 10000) covers the larger magnitudes.
        const double anyValue = (random.nextDouble() - 0.5) * 20000.0;
        for (const double value :
             {halves, anyValue, static_cast<double>(static_cast<float>(halves) * 100.0f)}) {
            for (int places = 1; places <= 2; ++places)
                EXPECT_EQ((Phrase() << Decimals(value, places)).text(), juce::String(value, places)) << value;
            EXPECT_EQ((Phrase() << WholeNumber(value)).text(), juce::String(juce::roundToInt(value)))
                << value;
        }
    }
    // Explicit ties: 2.5 prints 2 and -3.5 prints -4, each going to the even neighbour, the same
    // as juce::roundToInt above.
    EXPECT_EQ((Phrase() << WholeNumber(2.5)).text(), "2");
    EXPECT_EQ((Phrase() << WholeNumber(-3.5f)).text(), "-4");
}

}  // namespace
}  // namespace corvane
