#pragma once

#include <juce_graphics/juce_graphics.h>

#include "analysis/response_analysis.h"

namespace corvane::cli {

/// The energy-decay curves of the eight bands drawn as a chart, level in
/// decibels over time in seconds, drawn off screen.
juce::Image drawDecayCurves(const ResponseAnalysis& analysis, const juce::String& title);

/// Writes an image as PNG through a temporary file next to the target.
void writePng(const juce::File& target, const juce::Image& image);

}  // namespace corvane::cli
