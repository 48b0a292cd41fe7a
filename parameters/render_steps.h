#pragma once

namespace corvane {

// How finely a rendered response follows the parameters that shape it: the
// render request rounds each to a whole number of steps, so that settings a
// step apart share one response. The value texts say what a rounded value
// renders where it differs from what the control shows.

/// Steps across the whole range of "Distance" (0 to 1).
inline constexpr float distanceSteps = 32.0f;
/// Steps per unit of "Room size", "Decay", "Diffusion", "Tail damping" and
/// "Early late balance".
inline constexpr float factorSteps = 40.0f;
/// Steps per metre of "Listener height" and "Source elevation", and per unit
/// of "Head size".
inline constexpr double fineSteps = 100.0;
/// Steps per unit of "Source directivity".
inline constexpr double directivitySteps = 50.0;
/// "Listener angle" and "Stage width" move in steps of this many degrees.
inline constexpr float angleStepDegrees = 3.0f;

}  // namespace corvane
