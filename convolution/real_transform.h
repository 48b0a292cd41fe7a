#pragma once

#include <fftw3.h>

namespace corvane {

/// Single-precision real transforms of one size between samples and split
/// spectra (size / 2 + 1 bins: the real parts, then the imaginary parts
/// AlignedFloats::roundUp(bins) floats further on), unscaled. Every array
/// handed to them must be aligned as AlignedFloats aligns its slices. Running them is safe on any thread,
/// the audio thread included.
struct RealTransform {
    int size = 0;
    fftwf_plan forwardPlan = nullptr;
    fftwf_plan inversePlan = nullptr;

    void forward(float* samples, float* re, float* im) const {
        fftwf_execute_split_dft_r2c(forwardPlan, samples, re, im);
    }
    /// Overwrites the spectrum.
    void inverse(float* re, float* im, float* samples) const {
        fftwf_execute_split_dft_c2r(inversePlan, re, im, samples);
    }
};

/// The transforms of one size, planned on first use and kept until the
/// process ends or the module holding them is unloaded. Plans are made under
/// FFTW's planner lock, which every user of the library in the process shares,
/// so this is called only where waiting is allowed (loading a response, never
/// the audio thread).
const RealTransform& realTransform(int size);

}  // namespace corvane
