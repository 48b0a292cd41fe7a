/*
 * Turns plain parameter values into the readable phrases the parameters show. Each text function
 * first catches its named cases (off states, ends, the value the room is built with) by
 * thresholds, and otherwise composes a number and its unit in a Phrase. A Phrase is filled by
 * chained << calls into its 192-character buffer and copied into one juce::String by text().
 * Appends that would overrun the buffer are cut short: text is truncated and a number that does
 * not fit is dropped whole.
 */
#include "parameters/value_texts.h"

#include <algorithm>
#include <charconv>
#include <cmath>

#include "parameters/layout.h"
#include "parameters/render_steps.h"
#include "parameters/signal_limits.h"
#include "renderer/listener_rig.h"

namespace corvane {

// Copies only as much of the text as still fits, so length never passes capacity and the rest of
// the text is lost.
Phrase& Phrase::operator<<(std::string_view text) {
    const std::size_t count = std::min(text.size(), capacity - length);
    std::copy_n(text.data(), count, characters.data() + length);
    length += count;
    return *this;
}

// to_chars writes after the current end; on failure length is not moved, so any partial digits
// stay outside the text.
Phrase& Phrase::operator<<(int number) {
    const auto result = std::to_chars(characters.data() + length, characters.data() + capacity, number);
    if (result.ec == std::errc{})
        length = static_cast<std::size_t>(result.ptr - characters.data());
    return *this;
}

// Rounds to an int first, then prints through the int overload.
Phrase& Phrase::operator<<(WholeNumber number) {
    return *this << juce::roundToInt(number.value);
}

Phrase& Phrase::operator<<(Decimals number) {
    // Fixed notation with a precision prints what the framework's decimal
    // String constructor prints, without a locale and without allocating.
    const auto result = std::to_chars(characters.data() + length, characters.data() + capacity, number.value,
                                      std::chars_format::fixed, number.places);
    if (result.ec == std::errc{})
        length = static_cast<std::size_t>(result.ptr - characters.data());
    return *this;
}

// The only allocation: a string of the first length characters, empty for a fresh Phrase.
juce::String Phrase::text() const {
    return juce::String(characters.data(), length);
}

namespace {

// The head of the binaural model at size 1.
constexpr float headRadiusCentimetres = static_cast<float>(kAverageHeadRadius * 100.0);

// A window of half a percent either side of 1, so 0.996 reads as the built value while 1.01 gets
// its own number.
bool isNearOne(float factor) {
    return factor > 0.995f && factor < 1.005f;
}

// The render request rounds the directivity to whole steps, halves away from
// zero, and the renderer takes every value that is not negative after that as
// an amount between omnidirectional and cardioid: the legal value nearest 0, a
// few billionths below it, is rendered omnidirectional.
bool rendersSpaceDirectivity(float directivity) {
    return std::round(static_cast<double>(directivity) * directivitySteps) < 0.0;
}

juce::String heightText(float metres, const char* unchanged) {
    if (std::abs(metres) < 0.005f)
        return unchanged;
    if (metres > 0.0f)
        return (Phrase() << Decimals(metres, 2) << " metres higher").text();
    return (Phrase() << Decimals(-metres, 2) << " metres lower").text();
}

}  // namespace

juce::String listenerAngleText(float degrees) {
    const float turn = std::abs(degrees);
    if (turn < 0.5f)
        return "facing the source";
    if (turn > 179.5f)
        return "facing away";
    return (Phrase() << WholeNumber(turn) << " degrees " << (degrees > 0.0f ? "left" : "right")).text();
}

// Anything at or past the ends takes the named texts; 0.374 gives 37.4, which prints as 37 percent
// wet.
juce::String mixText(float mix) {
    if (mix <= 0.0f)
        return "dry only, source untouched";
    if (mix >= 1.0f)
        return "wet only, impulse response alone";
    return (Phrase() << WholeNumber(mix * 100.0f) << " percent wet, source placed in the room").text();
}

// Values at or below 0.05 ms read as none rather than a near-zero figure with one decimal.
juce::String preDelayText(float milliseconds) {
    if (milliseconds <= 0.05f)
        return "none";
    return (Phrase() << Decimals(milliseconds, 1) << " milliseconds").text();
}

juce::String widthText(float width) {
    if (width <= 0.0f)
        return "mono";
    return (Phrase() << WholeNumber(width * 100.0f) << " percent").text();
}

// At or below lowCutOffHz the filter counts as off; above it, 80.4 reads 80 hertz.
juce::String lowCutText(float hertz) {
    if (hertz <= lowCutOffHz)
        return "off";
    return (Phrase() << WholeNumber(hertz) << " hertz, 12 dB per octave").text();
}

// Shown in kilohertz to one place, 12500 reading 12.5 kilohertz; at or above highCutOffHz it is
// off.
juce::String highCutText(float hertz) {
    if (hertz >= highCutOffHz)
        return "off";
    return (Phrase() << Decimals(hertz / 1000.0f, 1) << " kilohertz, 12 dB per octave").text();
}

juce::String outputText(float decibels) {
    return (Phrase() << Decimals(decibels, 1) << " dB").text();
}

// Below half a percent reads off and near 1 reads as built; 0.5 reads 50 percent.
juce::String characterText(float character) {
    if (character <= 0.005f)
        return "off, the room is linear";
    if (isNearOne(character))
        return "as the room is built";
    return (Phrase() << WholeNumber(character * 100.0f) << " percent").text();
}

// Entry 0 and any index outside NoteValueTable mean the free time. A tempo below 1 counts as 1,
// which keeps the division finite. Example: a one-beat note at 120 bpm gives 60000 / 120 = 500
// milliseconds; a result above maxPreDelayMs is reported as held at the maximum.
juce::String preDelaySyncText(int entry, float tempo) {
    if (entry < 1 || entry >= static_cast<int>(NoteValueTable.size()))
        return "free, set in milliseconds";
    const NoteValue& note = NoteValueTable[static_cast<std::size_t>(entry)];
    const double milliseconds = note.beats * 60000.0 / std::max(static_cast<double>(tempo), 1.0);
    if (milliseconds > static_cast<double>(maxPreDelayMs))
        return (Phrase() << note.name << ", held at the maximum").text();
    return (Phrase() << note.name << ", " << Decimals(milliseconds, 1) << " milliseconds").text();
}

// The movement is that percent of maxTailModulationMs, so 50 percent shows half of it to two
// decimals.
juce::String tailModulationText(float percent) {
    if (percent < 0.05f)
        return "off";
    return (Phrase() << WholeNumber(percent) << " percent, "
                     << Decimals(percent * 0.01f * maxTailModulationMs, 2) << " milliseconds of movement")
        .text();
}

juce::String tailModulationRateText(float hertz) {
    return (Phrase() << Decimals(hertz, 2) << " hertz").text();
}

// Below half a percent rounds to 0, so it reads off.
juce::String crossfeedText(float percent) {
    if (percent < 0.5f)
        return "off";
    return (Phrase() << WholeNumber(percent) << " percent into the opposite ear").text();
}

juce::String duckingText(float decibels) {
    if (decibels < 0.05f)
        return "off";
    return (Phrase() << Decimals(decibels, 1) << " dB out of the way").text();
}

juce::String duckingThresholdText(float decibels) {
    return (Phrase() << Decimals(decibels, 1) << " dB").text();
}

// From 1000 ms on the time is shown in seconds to two places, 1500 reading 1.50 seconds; below
// that in whole milliseconds.
juce::String duckingReleaseText(float milliseconds) {
    if (milliseconds >= 1000.0f)
        return (Phrase() << Decimals(milliseconds / 1000.0f, 2) << " seconds to return").text();
    return (Phrase() << WholeNumber(milliseconds) << " milliseconds to return").text();
}

// Factors above 1 print as they are; below 1 the reciprocal is printed, so 0.5 reads 2.00 times
// slower.
juce::String diffusionText(float factor) {
    if (isNearOne(factor))
        return "as the room is built";
    if (factor > 1.0f)
        return (Phrase() << Decimals(factor, 2) << " times, reflections give way sooner").text();
    return (Phrase() << Decimals(1.0f / factor, 2) << " times slower to become a tail").text();
}

// Same scheme as diffusionText: 0.8 prints its reciprocal, 1.25 times, top end rings longer.
juce::String tailDampingText(float factor) {
    if (isNearOne(factor))
        return "as the room is built";
    if (factor > 1.0f)
        return (Phrase() << Decimals(factor, 2) << " times, top end dies faster").text();
    return (Phrase() << Decimals(1.0f / factor, 2) << " times, top end rings longer").text();
}

// 0.5 is the built balance, with a quarter-percent window. The distance from the middle is doubled
// into percent: 0.3 gives 100 - 60 = 40 percent toward the reflections, 0.8 gives 160 - 100 = 60
// percent toward the tail.
juce::String earlyLateBalanceText(float balance) {
    if (balance <= 0.0f)
        return "reflections only, no tail";
    if (balance >= 1.0f)
        return "tail only, no reflections";
    if (balance > 0.4975f && balance < 0.5025f)
        return "even, as the room is built";
    if (balance < 0.5f)
        return (Phrase() << WholeNumber(100.0f - balance * 200.0f) << " percent toward the reflections")
            .text();
    return (Phrase() << WholeNumber(balance * 200.0f - 100.0f) << " percent toward the tail").text();
}

juce::String listenerHeightText(float metres) {
    return heightText(metres, "as the space seats you");
}

juce::String sourceElevationText(float metres) {
    return heightText(metres, "as the space places it");
}

// Tested first, because the values just below 0 that the renderer treats as the space's own would
// otherwise fall into the omnidirectional case.
juce::String sourceDirectivityText(float directivity) {
    if (rendersSpaceDirectivity(directivity))
        return "as the space is built";
    if (directivity < 0.005f)
        return "omnidirectional";
    if (directivity > 0.995f)
        return "cardioid, aimed at you";
    return (Phrase() << WholeNumber(directivity * 100.0f) << " percent toward cardioid").text();
}

juce::String headSizeText(float factor) {
    if (isNearOne(factor))
        return "average, 8.8 centimetre ears apart";
    return (Phrase() << Decimals(factor * headRadiusCentimetres, 1) << " centimetres, "
                     << (factor > 1.0f ? "wider than average" : "narrower than average"))
        .text();
}

juce::String freezeText(bool on) {
    return on ? "holding the tail" : "off";
}

// Rounded once, so 59.6 matches the 60-degree case and the int overload prints the same whole
// number the cases test.
juce::String stageWidthText(float degrees) {
    const int angle = juce::roundToInt(degrees);
    if (angle == 0)
        return "0 degrees, both sources in the centre";
    if (angle == 60)
        return "60 degrees, like a pair of speakers";
    return (Phrase() << angle << " degrees between the two sources").text();
}

}  // namespace corvane
