#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <atomic>
#include <memory>
#include <string_view>

namespace corvane {

/// The values the audio thread publishes for the value texts; the texts keep
/// shared ownership of the cells they read.
struct SharedCells {
    std::shared_ptr<std::atomic<int>> spaceIndexCell;
    std::shared_ptr<std::atomic<float>> roomSizeCell;
    std::shared_ptr<std::atomic<float>> decayCell;
    std::shared_ptr<std::atomic<float>> tempoCell;
    /// The DryReason of a processor whose preparation failed.
    std::shared_ptr<std::atomic<int>> dryReasonCell;
};

/// One entry of the synchronised pre-delay choice: a note value in beats.
struct NoteValue {
    std::string_view name;
    double beats = 0.0;
};

/// Entry 0 is the free setting and is never used as a length.
inline constexpr std::array<NoteValue, 17> NoteValueTable{{
    {.name = "Free", .beats = 0.0},
    {.name = "Sixty-fourth note", .beats = 0.0625},
    {.name = "Thirty-second triplet", .beats = 1.0 / 12.0},
    {.name = "Thirty-second note", .beats = 0.125},
    {.name = "Sixteenth triplet", .beats = 1.0 / 6.0},
    {.name = "Dotted thirty-second note", .beats = 0.1875},
    {.name = "Sixteenth note", .beats = 0.25},
    {.name = "Eighth triplet", .beats = 1.0 / 3.0},
    {.name = "Dotted sixteenth note", .beats = 0.375},
    {.name = "Eighth note", .beats = 0.5},
    {.name = "Quarter triplet", .beats = 2.0 / 3.0},
    {.name = "Dotted eighth note", .beats = 0.75},
    {.name = "Quarter note", .beats = 1.0},
    {.name = "Half triplet", .beats = 4.0 / 3.0},
    {.name = "Dotted quarter note", .beats = 1.5},
    {.name = "Half note", .beats = 2.0},
    {.name = "Whole note", .beats = 4.0},
}};

/// The program name of a space: its category, ": " and its name; empty
/// outside 0..189.
juce::String spaceProgramName(int spaceIndex);

/// The 35 parameters in host order.
juce::AudioProcessorValueTreeState::ParameterLayout createParameterLayout(const SharedCells& cells);

}  // namespace corvane
