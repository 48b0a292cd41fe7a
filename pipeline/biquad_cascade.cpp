/*
 * Filters one buffer in place through each biquad section in turn, every section starting from
 * zeroed state.
 */
#include "pipeline/biquad_cascade.h"

namespace corvane {

void filterFromRest(std::span<double> samples, std::span<const BiquadCoefficients> sections) {
    for (const BiquadCoefficients& c : sections) {
        double z1 = 0.0;
        double z2 = 0.0;
        for (double& sample : samples) {
            const double x = sample;
            // Transposed direct form II: z1 and z2 carry the weighted past inputs and outputs into
            // the next sample.
            const double y = c.b0 * x + z1;
            z1 = c.b1 * x - c.a1 * y + z2;
            z2 = c.b2 * x - c.a2 * y;
            sample = y;
        }
    }
}

}  // namespace corvane
