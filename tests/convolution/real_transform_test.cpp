#include <fftw3.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <thread>
#include <vector>

#include "convolution/aligned_floats.h"
#include "convolution/real_transform.h"

namespace corvane {
namespace {

/// The largest error of a transform of a unit impulse, whose spectrum is 1
/// at every bin.
float impulseError(const RealTransform& transform) {
    const auto bins = static_cast<std::size_t>(transform.size) / 2 + 1;
    AlignedFloats samples(static_cast<std::size_t>(transform.size)),
        spectrum(2 * AlignedFloats::roundUp(bins));
    samples.data()[0] = 1.0f;
    float* re = spectrum.data();
    float* im = re + AlignedFloats::roundUp(bins);
    transform.forward(samples.data(), re, im);
    float error = 0.0f;
    for (std::size_t k = 0; k < bins; ++k)
        error = std::max({error, std::abs(re[k] - 1.0f), std::abs(im[k])});
    return error;
}

// Another user of the shared single-precision FFTW in the process (another
// plug-in in the same host) plans and destroys plans of its own without end,
// with no lock of ours, while the engine plans sizes it has not planned yet:
// FFTW's planner lock makes them take turns, and every plan made on either
// side transforms correctly. (Unguarded, the shared planner's tables are
// corrupted within a few hundred plans.)
TEST(RealTransform, PlansSafelyBesideAnotherUserOfFftw) {
    std::atomic<bool> planning{true};
    std::atomic<int> foreignPlans{0}, foreignErrors{0};
    std::thread foreign([&] {
        for (int n = 2; planning; n = n % 3000 + 2) {
            auto* in = fftwf_alloc_real(static_cast<std::size_t>(n));
            auto* out = fftwf_alloc_complex(static_cast<std::size_t>(n / 2 + 1));
            const fftwf_plan plan = fftwf_plan_dft_r2c_1d(n, in, out, FFTW_ESTIMATE);
            std::fill(in, in + n, 0.0f);
            in[0] = 1.0f;
            fftwf_execute(plan);
            if (std::abs(out[n / 2][0] - 1.0f) > 1e-5f || std::abs(out[n / 2][1]) > 1e-5f)
                ++foreignErrors;
            fftwf_destroy_plan(plan);
            fftwf_free(out);
            fftwf_free(in);
            ++foreignPlans;
        }
    });
    while (foreignPlans == 0)
        std::this_thread::yield();
    // Sizes no other test plans, each planned once in the process.
    float worst = 0.0f;
    for (int size = 3002; size < 3802; size += 2)
        worst = std::max(worst, impulseError(realTransform(size)));
    planning = false;
    foreign.join();
    EXPECT_LT(worst, 1e-5f);
    EXPECT_GT(foreignPlans.load(), 0);
    EXPECT_EQ(foreignErrors.load(), 0);
}

}  // namespace
}  // namespace corvane
