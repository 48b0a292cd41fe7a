/*
 * Turns the plain values stored for choice parameters into their enums, rounding stray values to
 * valid entries, and picks the stereo input the chosen model can play.
 */
#include "parameters/choices.h"

#include <algorithm>

namespace corvane {

ListeningMode listeningModeOf(float plain) {
    return plain > 0.5f ? ListeningMode::binaural : ListeningMode::speakers;
}

ModelVersion modelVersionOf(float plain) {
    // 1.7 truncates to 1 and reads as legacy; 2.0 reads as current.
    return static_cast<int>(plain) == 1 ? ModelVersion::legacy : ModelVersion::current;
}

StereoInput stereoInputOf(float plain) {
    // -0.5 reads as entry 0, 3.9 as entry 2.
    return static_cast<StereoInput>(std::clamp(static_cast<int>(plain), 0, 2));
}

StereoInput effectiveStereoInput(StereoInput chosen, ModelVersion model) {
    return chosen == StereoInput::twoStageSources && model == ModelVersion::legacy
               ? StereoInput::eachSideToItsEar
               : chosen;
}

}  // namespace corvane
