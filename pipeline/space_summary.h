#pragma once

#include <string>

#include "catalogue/bands.h"

namespace corvane {

/// What the catalogue tells of a space at a glance: its name, category,
/// dimensions in metres and decay time at its own size.
struct SpaceSummary {
    int index = 0;
    std::string name;
    std::string category;
    double width = 0.0;
    double length = 0.0;
    double height = 0.0;
    /// Seconds per octave band, 63 Hz to 8 kHz.
    BandValues decay{};
    /// The mean of the 500 Hz and 1 kHz bands.
    double decayMid = 0.0;
};

/// The summary of a space 0..189.
SpaceSummary summariseSpace(int space);

}  // namespace corvane
