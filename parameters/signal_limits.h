#pragma once

namespace corvane {

// Where a parameter's effect on the signal ends or stops: the signal chain acts
// on these and the value texts speak them, so both read them from here.

/// The longest pre-delay, in milliseconds: the end of "Pre-delay", and the
/// length a synchronised note value longer than it is held at.
inline constexpr float maxPreDelayMs = 250.0f;

/// "Low cut" at or below this many hertz leaves the signal alone.
inline constexpr float lowCutOffHz = 20.5f;
/// "High cut" at or above this many hertz leaves the signal alone.
inline constexpr float highCutOffHz = 19500.0f;

/// How far "Tail modulation" at 100 percent moves the tail, in milliseconds.
inline constexpr float maxTailModulationMs = 2.5f;

}  // namespace corvane
