#pragma once

#include <vector>

namespace corvane {

/// High-passes every channel of a response in place, each from rest: a
/// Butterworth high-pass below the lowest octave band, so that no response
/// carries more gain at and just above 0 Hz than where it is heard. The
/// lowest band's noise tail reaches down to 0 Hz; played through a response
/// that keeps it, an input with an offset comes out as a larger offset.
void removeInfrasound(std::vector<std::vector<double>>& channels, double sampleRate);

}  // namespace corvane
