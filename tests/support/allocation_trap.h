#pragma once

#include <chrono>
#include <cstddef>
#include <string>
#include <vector>

#include "support/call_stack.h"

namespace corvane::testing {

/// One place that allocated or released memory on the trapped thread.
struct AllocationSite {
    int count = 0;
    std::vector<Frame> frames;
};

/// Counts the heap allocations and releases made on the constructing thread
/// while it is alive and not paused, whatever made them: operator new and
/// delete, malloc, calloc, realloc, posix_memalign, aligned_alloc, memalign
/// and free (a release of nothing is no work and not counted). Keeps the
/// distinct stacks that made them. In the plain build the test executable
/// interposes those functions for every library in the process, a loaded
/// bundle's included; under a sanitizer, whose runtime owns them, the trap
/// listens to the runtime's allocation hooks instead.
class AllocationTrap {
public:
    AllocationTrap();
    ~AllocationTrap();
    AllocationTrap(const AllocationTrap&) = delete;
    AllocationTrap& operator=(const AllocationTrap&) = delete;

    /// Stops counting until resume(), for work that is not under test.
    void pause();
    void resume();

    int count() const;
    /// Stack of the first allocation seen, empty when there was none.
    std::string firstAllocation() const;
    /// Every distinct place seen so far; the trap is off while it looks.
    std::vector<AllocationSite> sites() const;
};

/// While alive, every allocation through operator new of at least the given
/// size fails with std::bad_alloc, on every thread: a machine that has run
/// out of memory for large blocks. Under ThreadSanitizer, whose runtime owns
/// the allocation functions, it cannot make them fail: see available().
class LargeAllocationFailure {
public:
    explicit LargeAllocationFailure(std::size_t bytes);
    ~LargeAllocationFailure();
    LargeAllocationFailure(const LargeAllocationFailure&) = delete;
    LargeAllocationFailure& operator=(const LargeAllocationFailure&) = delete;

    static bool available();
};

/// While alive, the first allocation through operator new of at least the
/// given size made on a thread other than the constructing one waits there
/// until released: that thread is held at a known point of its work, as long
/// as the test needs. Under ThreadSanitizer, whose runtime owns the allocation
/// functions, it holds nothing: see available().
class LargeAllocationHold {
public:
    explicit LargeAllocationHold(std::size_t bytes);
    /// Releases a thread it holds.
    ~LargeAllocationHold();
    LargeAllocationHold(const LargeAllocationHold&) = delete;
    LargeAllocationHold& operator=(const LargeAllocationHold&) = delete;

    /// Waits until a thread is held, for at most the limit; whether one is.
    bool awaitHeld(std::chrono::milliseconds limit) const;
    void release();

    static bool available();
};

}  // namespace corvane::testing
