#pragma once

#include <vector>

namespace corvane {

/// The tuning values of the current render model, as a request carries them.
struct RenderTuning {
    double diffusion = 1.0;
    double taildamping = 1.0;
    double earlylate = 0.5;
    double listenerheight = 0.0;
    double sourceelevation = 0.0;
    /// Below 0: the space's own directivity.
    double sourcedirectivity = -1.0;
    double headsize = 1.0;
    /// Degrees the source turns about the listener; 0 for a single source.
    double stageAzimuth = 0.0;
};

/// What the renderer produces: two channels, the rate and the direct sound's time.
struct RenderedResponse {
    std::vector<std::vector<double>> channels;
    double sampleRate = 48000.0;
    double directArrival = 0.0;  ///< seconds
};

/// A finished impulse response: two channels for one source, four for two.
struct ImpulseResponse {
    std::vector<std::vector<double>> channels;
    double sampleRate = 48000.0;
};

}  // namespace corvane
