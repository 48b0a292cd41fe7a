/*
 * Owns a zeroed float buffer from FFTW's allocator, so its start meets FFTW's alignment. A move
 * hands over the pointer and leaves the source empty with size 0; copying is deleted.
 */
#include "convolution/aligned_floats.h"

#include <fftw3.h>

#include <algorithm>
#include <new>
#include <utility>

namespace corvane {

AlignedFloats::AlignedFloats(std::size_t size) : size_(size) {
    // A zero size allocates nothing and leaves data_ null.
    if (size == 0)
        return;
    data_ = static_cast<float*>(fftwf_malloc(size * sizeof(float)));
    if (data_ == nullptr)
        throw std::bad_alloc();
    // fftwf_malloc leaves memory uninitialised, so it is zeroed here.
    clear();
}

AlignedFloats::~AlignedFloats() {
    fftwf_free(data_);
}

AlignedFloats::AlignedFloats(AlignedFloats&& other) noexcept
    : data_(std::exchange(other.data_, nullptr)), size_(std::exchange(other.size_, 0)) {}

AlignedFloats& AlignedFloats::operator=(AlignedFloats&& other) noexcept {
    if (this != &other) {
        fftwf_free(data_);
        data_ = std::exchange(other.data_, nullptr);
        size_ = std::exchange(other.size_, 0);
    }
    return *this;
}

void AlignedFloats::clear() {
    std::fill_n(data_, size_, 0.0f);
}

}  // namespace corvane
