#pragma once

#include <complex>
#include <cstddef>
#include <span>

#include <fftw3.h>

namespace corvane {

/// The working buffer of one real transform of size N, in FFTW-aligned memory:
/// N real samples before a forward transform, N / 2 + 1 complex bins after it
/// (and the other way round for the inverse). Starts out zero.
class SpectrumBuffer {
public:
    /// An empty buffer that owns no memory.
    SpectrumBuffer() = default;
    explicit SpectrumBuffer(std::size_t size);
    ~SpectrumBuffer();
    SpectrumBuffer(SpectrumBuffer&& other) noexcept;
    SpectrumBuffer& operator=(SpectrumBuffer&& other) noexcept;
    SpectrumBuffer(const SpectrumBuffer&) = delete;
    SpectrumBuffer& operator=(const SpectrumBuffer&) = delete;

    std::size_t size() const { return size_; }
    std::span<double> samples() { return {reinterpret_cast<double*>(bins_), size_}; }
    std::span<const double> samples() const { return {reinterpret_cast<const double*>(bins_), size_}; }
    std::span<std::complex<double>> bins() { return {bins_, binCount()}; }
    std::span<const std::complex<double>> bins() const { return {bins_, binCount()}; }

private:
    std::size_t binCount() const { return bins_ != nullptr ? size_ / 2 + 1 : 0; }

    std::complex<double>* bins_ = nullptr;
    std::size_t size_ = 0;
};

/// In-place real-to-complex and complex-to-real transforms of one size N
/// (a power of two, at least 2), planned once and run on any SpectrumBuffer of
/// that size. Planning is by estimate only, so the same size always gets the
/// same plan and the same results; several threads may plan and run at once.
class RealFft {
public:
    explicit RealFft(std::size_t size);
    ~RealFft();
    RealFft(const RealFft&) = delete;
    RealFft& operator=(const RealFft&) = delete;

    std::size_t size() const { return size_; }
    std::size_t binCount() const { return size_ / 2 + 1; }

    /// Samples to bins, kernel e^(-2 pi i kn / N), unscaled.
    void forward(SpectrumBuffer& buffer) const;
    /// Bins (taken as the lower half of a Hermitian spectrum) to samples,
    /// kernel e^(+2 pi i kn / N), unscaled: the result is N times the inverse.
    void inverse(SpectrumBuffer& buffer) const;

private:
    std::size_t size_;
    fftw_plan forwardPlan_ = nullptr;
    fftw_plan inversePlan_ = nullptr;
};

}  // namespace corvane
