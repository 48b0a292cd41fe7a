/*
 * Wraps FFTW's in-place double real-to-complex transforms. SpectrumBuffer owns one fftw_malloc
 * block that is read both as real samples and as size/2 + 1 complex bins. RealFft makes a forward
 * plan and an inverse plan once for a size, using a scratch buffer, and then runs them on any
 * SpectrumBuffer of that size through FFTW's new-array execute calls, which rely on the alignment
 * every fftw_malloc block shares.
 */
#include "renderer/fft.h"

#include <memory>
#include <new>
#include <utility>

namespace corvane {

namespace {

void makePlannerThreadSafe() {
    // A static local is initialised exactly once even when several threads construct RealFft at
    // the same time.
    static const bool done = [] {
        fftw_make_planner_thread_safe();
        return true;
    }();
    (void)done;
}

fftw_complex* asFftw(SpectrumBuffer& buffer) {
    return reinterpret_cast<fftw_complex*>(buffer.bins().data());
}

}  // namespace

SpectrumBuffer::SpectrumBuffer(std::size_t size) : size_(size) {
    const std::size_t binCount = size / 2 + 1;
    // An in-place real transform needs size/2 + 1 complex values, which is room for the size real
    // samples plus padding; for size 8 that is 5 bins, or 10 doubles.
    void* memory = fftw_malloc(binCount * sizeof(std::complex<double>));
    if (memory == nullptr) {
        throw std::bad_alloc();
    }
    bins_ = static_cast<std::complex<double>*>(memory);
    std::uninitialized_fill_n(bins_, binCount, std::complex<double>{});
}

SpectrumBuffer::~SpectrumBuffer() {
    if (bins_ != nullptr) {
        fftw_free(bins_);
    }
}

SpectrumBuffer::SpectrumBuffer(SpectrumBuffer&& other) noexcept
    : bins_(std::exchange(other.bins_, nullptr)), size_(std::exchange(other.size_, 0)) {}

SpectrumBuffer& SpectrumBuffer::operator=(SpectrumBuffer&& other) noexcept {
    if (this != &other) {
        if (bins_ != nullptr) {
            fftw_free(bins_);
        }
        bins_ = std::exchange(other.bins_, nullptr);
        size_ = std::exchange(other.size_, 0);
    }
    return *this;
}

RealFft::RealFft(std::size_t size) : size_(size) {
    makePlannerThreadSafe();
    // Estimate planning leaves the buffer untouched; it only fixes the in-place
    // layout and the alignment that every SpectrumBuffer shares.
    SpectrumBuffer layout(size);
    const int n = static_cast<int>(size);
    forwardPlan_ = fftw_plan_dft_r2c_1d(n, layout.samples().data(), asFftw(layout), FFTW_ESTIMATE);
    inversePlan_ = fftw_plan_dft_c2r_1d(n, asFftw(layout), layout.samples().data(), FFTW_ESTIMATE);
}

RealFft::~RealFft() {
    fftw_destroy_plan(forwardPlan_);
    // Each plan is created once per RealFft and destroyed exactly once here.
    fftw_destroy_plan(inversePlan_);
}

void RealFft::forward(SpectrumBuffer& buffer) const {
    fftw_execute_dft_r2c(forwardPlan_, buffer.samples().data(), asFftw(buffer));
}

void RealFft::inverse(SpectrumBuffer& buffer) const {
    // FFTW leaves the inverse unnormalised, so inverse(forward(x)) returns size times x; callers
    // must divide by the size themselves.
    fftw_execute_dft_c2r(inversePlan_, asFftw(buffer), buffer.samples().data());
}

}  // namespace corvane
