#pragma once

#include <string>

namespace corvane::testing {

/// Counts the heap allocations made on the constructing thread while it is
/// alive, and remembers where the first one came from.
class AllocationTrap {
public:
    AllocationTrap();
    ~AllocationTrap();
    AllocationTrap(const AllocationTrap&) = delete;
    AllocationTrap& operator=(const AllocationTrap&) = delete;

    int count() const;
    /// Stack of the first allocation seen, empty when there was none.
    std::string firstAllocation() const;
};

}  // namespace corvane::testing
