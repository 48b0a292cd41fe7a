/*
 * These checks cover RealFft on seeded noise. The forward transform's n/2 + 1 bins must match a
 * plain complex reference FFT, and forward followed by inverse must return the input scaled by n.
 * Several threads each planning and transforming the same input at once must give bins
 * bit-identical to a single-threaded run. SpectrumBuffer supplies both the real sample view that
 * is filled and the bin view that is read.
 */
#include "renderer/fft.h"

#include <cmath>
#include <complex>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "renderer/random.h"
#include "tests/renderer/reference_fft.h"

namespace corvane {
namespace {

// The fixed seed with a per-test stream gives each test its own input, repeatable run to run.
std::vector<double> noise(std::size_t n, std::uint32_t stream) {
    std::vector<double> samples(n);
    fillNoise(0x1234u, stream, samples);
    return samples;
}

TEST(RealFft, ForwardMatchesTheComplexReferenceTransform) {
    // The sizes range from the smallest transform, 2, to 4096.
    for (const std::size_t n : {2u, 16u, 4096u}) {
        const RealFft fft(n);
        SpectrumBuffer buffer(n);
        const std::vector<double> input = noise(n, 1);
        std::copy(input.begin(), input.end(), buffer.samples().begin());
        fft.forward(buffer);

        std::vector<std::complex<double>> reference(input.begin(), input.end());
        testing::referenceFft(reference, false);
        // A real input of n samples yields only the n/2 + 1 bins from DC to Nyquist.
        ASSERT_EQ(buffer.bins().size(), n / 2 + 1);
        for (std::size_t i = 0; i < buffer.bins().size(); ++i) {
            // The tolerance grows with n, as the rounding error of a longer transform does.
            EXPECT_NEAR(buffer.bins()[i].real(), reference[i].real(), 1e-12 * n) << n << " bin " << i;
            EXPECT_NEAR(buffer.bins()[i].imag(), reference[i].imag(), 1e-12 * n) << n << " bin " << i;
        }
    }
}

TEST(RealFft, InverseOfForwardGivesTheInputTimesTheSize) {
    const std::size_t n = 1024;
    const RealFft fft(n);
    SpectrumBuffer buffer(n);
    const std::vector<double> input = noise(n, 2);
    std::copy(input.begin(), input.end(), buffer.samples().begin());
    fft.forward(buffer);
    fft.inverse(buffer);
    for (std::size_t i = 0; i < n; ++i) {
        // The inverse is unnormalised, so each sample is divided by n before it is compared with
        // the input.
        EXPECT_NEAR(buffer.samples()[i] / static_cast<double>(n), input[i], 1e-13) << i;
    }
}

TEST(RealFft, PlansAndTransformsOnSeveralThreadsAtOnceGiveIdenticalResults) {
    constexpr std::size_t n = 1 << 14;
    const std::vector<double> input = noise(n, 3);
    const auto transform = [&input] {
        const RealFft fft(n);
        SpectrumBuffer buffer(n);
        std::copy(input.begin(), input.end(), buffer.samples().begin());
        fft.forward(buffer);
        return std::vector<std::complex<double>>(buffer.bins().begin(), buffer.bins().end());
    };
    // The single-threaded bins are the baseline, and every threaded result must equal them
    // exactly, not merely within a tolerance.
    const std::vector<std::complex<double>> alone = transform();
    std::vector<std::vector<std::complex<double>>> results(4);
    std::vector<std::thread> threads;
    for (auto& result : results) {
        // Each thread builds its own RealFft and buffer and shares only the read-only input.
        // results is sized before the threads start, so the references they write through stay
        // valid.
        threads.emplace_back([&result, &transform] { result = transform(); });
    }
    for (std::thread& thread : threads) {
        thread.join();
    }
    for (const auto& result : results) {
        EXPECT_EQ(result, alone);
    }
}

}  // namespace
}  // namespace corvane
