#include "support/allocation_trap.h"

#include <execinfo.h>

#include <cstdlib>
#include <new>

namespace corvane::testing {

namespace {

constexpr int maxFrames = 32;

thread_local bool armed = false;
thread_local int allocations = 0;
thread_local void* firstFrames[maxFrames];
thread_local int firstFrameCount = 0;

void noteAllocation() {
    if (!armed)
        return;
    if (allocations++ == 0) {
        armed = false;  // backtrace() may allocate itself
        firstFrameCount = backtrace(firstFrames, maxFrames);
        armed = true;
    }
}

void* allocate(std::size_t size) {
    noteAllocation();
    if (void* p = std::malloc(size == 0 ? 1 : size))
        return p;
    throw std::bad_alloc();
}

void* allocateAligned(std::size_t size, std::align_val_t alignment) {
    noteAllocation();
    const auto align = static_cast<std::size_t>(alignment);
    if (void* p = std::aligned_alloc(align, (size + align - 1) / align * align))
        return p;
    throw std::bad_alloc();
}

// Resolving symbols allocates: do it once, unarmed, before any test runs.
[[maybe_unused]] const bool backtraceReady = [] {
    void* frames[1];
    return backtrace(frames, 1) >= 0;
}();

}  // namespace

AllocationTrap::AllocationTrap() {
    allocations = 0;
    firstFrameCount = 0;
    armed = true;
}

AllocationTrap::~AllocationTrap() {
    armed = false;
}

int AllocationTrap::count() const {
    return allocations;
}

std::string AllocationTrap::firstAllocation() const {
    if (firstFrameCount == 0)
        return {};
    const bool wasArmed = armed;
    armed = false;
    std::string text;
    if (char** symbols = backtrace_symbols(firstFrames, firstFrameCount)) {
        for (int i = 0; i < firstFrameCount; ++i)
            text += std::string(symbols[i]) + "\n";
        std::free(symbols);
    }
    armed = wasArmed;
    return text;
}

}  // namespace corvane::testing

void* operator new(std::size_t size) {
    return corvane::testing::allocate(size);
}
void* operator new[](std::size_t size) {
    return corvane::testing::allocate(size);
}
void* operator new(std::size_t size, std::align_val_t alignment) {
    return corvane::testing::allocateAligned(size, alignment);
}
void* operator new[](std::size_t size, std::align_val_t alignment) {
    return corvane::testing::allocateAligned(size, alignment);
}
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    try {
        return corvane::testing::allocate(size);
    } catch (...) {
        return nullptr;
    }
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
    try {
        return corvane::testing::allocate(size);
    } catch (...) {
        return nullptr;
    }
}
void operator delete(void* p) noexcept {
    std::free(p);
}
void operator delete[](void* p) noexcept {
    std::free(p);
}
void operator delete(void* p, std::size_t) noexcept {
    std::free(p);
}
void operator delete[](void* p, std::size_t) noexcept {
    std::free(p);
}
void operator delete(void* p, std::align_val_t) noexcept {
    std::free(p);
}
void operator delete[](void* p, std::align_val_t) noexcept {
    std::free(p);
}
void operator delete(void* p, std::size_t, std::align_val_t) noexcept {
    std::free(p);
}
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept {
    std::free(p);
}
