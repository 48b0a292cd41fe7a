#pragma once

#include <span>

#include "catalogue/device_stage.h"

namespace corvane {

/// Runs the samples through the sections in order, each from rest, in place
/// (transposed direct form II).
void filterFromRest(std::span<double> samples, std::span<const BiquadCoefficients> sections);

}  // namespace corvane
