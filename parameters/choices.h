#pragma once

#include <array>
#include <string_view>

namespace corvane {

// The choice parameters whose entries the chain acts on: each enum lists the
// entries in the order of its choice list, which is the order hosts and saved
// states number them in.

/// "Listening mode": what hears the room.
enum class ListeningMode { speakers, binaural };
inline constexpr std::array<std::string_view, 2> listeningModeChoices{"Speakers", "Binaural headphones"};

/// "Model version": the spaces as they are now, or as release 0.9 built them.
enum class ModelVersion { current, legacy };
inline constexpr std::array<std::string_view, 2> modelVersionChoices{"Current", "Legacy zero point nine"};

/// "Stereo input": how a stereo input enters the room.
enum class StereoInput { eachSideToItsEar, foldedToCentre, twoStageSources };
inline constexpr std::array<std::string_view, 3> stereoInputChoices{"each side to its own ear, as in 1.0",
                                                                    "folded to one source in the centre",
                                                                    "two sources, left and right on a stage"};

// Each reads the plain value the parameter state holds; a value between
// entries, which only a damaged state could hold, reads as a sound entry.

/// Binaural from the middle of the range up.
ListeningMode listeningModeOf(float plain);
/// Truncated: the legacy model at its entry, the current one anywhere else.
ModelVersion modelVersionOf(float plain);
/// Truncated and clamped to the list.
StereoInput stereoInputOf(float plain);

/// The stereo input in effect: the legacy model had no stage, and plays it as
/// each side to its own ear.
StereoInput effectiveStereoInput(StereoInput chosen, ModelVersion model);

}  // namespace corvane
