#pragma once

#include <juce_core/juce_core.h>

#include <array>
#include <cstddef>
#include <string_view>

namespace corvane {

/// A number rounded with the framework's roundToInt (halves go to the even
/// neighbour), printed as a decimal integer. A float is rounded as it is, so a
/// product of floats is formed in single precision first.
struct WholeNumber {
    explicit WholeNumber(float number) : value(static_cast<double>(number)) {}
    explicit WholeNumber(double number) : value(number) {}
    double value;
};

/// A number with exactly `places` digits after the point, trailing zeros kept,
/// as the framework's decimal String constructor prints it.
struct Decimals {
    Decimals(float number, int digits) : value(static_cast<double>(number)), places(digits) {}
    Decimals(double number, int digits) : value(number), places(digits) {}
    double value;
    int places;
};

/// Composes a value phrase in a fixed buffer, so that producing a text
/// allocates nothing but the finished string.
class Phrase {
public:
    Phrase& operator<<(std::string_view text);
    Phrase& operator<<(int number);
    Phrase& operator<<(WholeNumber number);
    Phrase& operator<<(Decimals number);

    juce::String text() const;

private:
    static constexpr std::size_t capacity = 192;
    std::array<char, capacity> characters{};
    std::size_t length = 0;
};

// The phrases of the parameters whose plain value describes itself.
juce::String listenerAngleText(float degrees);
juce::String mixText(float mix);
juce::String preDelayText(float milliseconds);
juce::String widthText(float width);
juce::String lowCutText(float hertz);
juce::String highCutText(float hertz);
juce::String outputText(float decibels);
juce::String characterText(float character);
/// Reads the note length at `tempo` beats per minute (below 1 counts as 1).
juce::String preDelaySyncText(int entry, float tempo);
juce::String tailModulationText(float percent);
juce::String tailModulationRateText(float hertz);
juce::String crossfeedText(float percent);
juce::String duckingText(float decibels);
juce::String duckingThresholdText(float decibels);
juce::String duckingReleaseText(float milliseconds);
juce::String diffusionText(float factor);
juce::String tailDampingText(float factor);
juce::String earlyLateBalanceText(float balance);
juce::String listenerHeightText(float metres);
juce::String sourceElevationText(float metres);
juce::String sourceDirectivityText(float directivity);
juce::String headSizeText(float factor);
juce::String freezeText(bool on);
juce::String stageWidthText(float degrees);

}  // namespace corvane
