#pragma once

#include <cstddef>

namespace corvane {

/// Zeroed floats in FFTW-aligned memory. Slices that start at a multiple of
/// alignedFloats keep the alignment the transforms were planned with.
class AlignedFloats {
public:
    static constexpr std::size_t alignedFloats = 16;

    AlignedFloats() = default;
    explicit AlignedFloats(std::size_t size);
    ~AlignedFloats();
    AlignedFloats(AlignedFloats&& other) noexcept;
    AlignedFloats& operator=(AlignedFloats&& other) noexcept;
    AlignedFloats(const AlignedFloats&) = delete;
    AlignedFloats& operator=(const AlignedFloats&) = delete;

    float* data() { return data_; }
    const float* data() const { return data_; }
    std::size_t size() const { return size_; }
    void clear();

    /// The size rounded up to a whole number of aligned slices.
    static std::size_t roundUp(std::size_t size) {
        return (size + alignedFloats - 1) / alignedFloats * alignedFloats;
    }

private:
    float* data_ = nullptr;
    std::size_t size_ = 0;
};

}  // namespace corvane
