#pragma once

#include <vector>

namespace corvane {

/// One input convolved with one response channel into one output.
struct ConvolutionPath {
    int input = 0;
    int output = 0;
    /// Folded into the response as it is loaded.
    float gain = 1.0f;
};

/// The inputs and outputs of a multi-input form. Each input is transformed
/// once however many paths read it; each output sums its paths before its
/// inverse transform.
struct ConvolutionLayout {
    int inputs = 0;
    int outputs = 0;
    std::vector<ConvolutionPath> paths;
};

}  // namespace corvane
