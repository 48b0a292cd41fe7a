#pragma once

#include <string>
#include <vector>

#include "support/call_stack.h"

namespace corvane::testing {

/// One place that allocated on the trapped thread.
struct AllocationSite {
    int count = 0;
    std::vector<Frame> frames;
};

/// Counts the heap allocations made on the constructing thread while it is
/// alive, and keeps the distinct stacks that made them.
class AllocationTrap {
public:
    AllocationTrap();
    ~AllocationTrap();
    AllocationTrap(const AllocationTrap&) = delete;
    AllocationTrap& operator=(const AllocationTrap&) = delete;

    int count() const;
    /// Stack of the first allocation seen, empty when there was none.
    std::string firstAllocation() const;
    /// Every distinct place seen so far; the trap is off while it looks.
    std::vector<AllocationSite> sites() const;
};

}  // namespace corvane::testing
