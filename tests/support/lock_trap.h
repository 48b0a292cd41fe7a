#pragma once

#include <string>
#include <vector>

namespace corvane::testing {

/// One place that locked a mutex on the trapped thread.
struct LockSite {
    int count = 0;
    /// The function that took the lock: the first frame past the locking
    /// primitives (juce::CriticalSection, std::mutex, juce::WaitableEvent and
    /// the like).
    std::string taker;
    /// The innermost frame of the plug-in's own code on the way, empty when
    /// there is none.
    std::string reachedFrom;
    /// The taker is our own code, not the framework's or the system's.
    bool ours = false;
    std::string stack;
};

/// Counts the mutexes and read-write locks locked or tried (every pthread
/// function that takes one, as the test executable interposes them for every
/// library in the process) on the constructing thread while it is alive and
/// not paused, whoever's code locks them, and keeps the distinct stacks that
/// locked them.
class LockTrap {
public:
    LockTrap();
    ~LockTrap();
    LockTrap(const LockTrap&) = delete;
    LockTrap& operator=(const LockTrap&) = delete;

    /// Stops counting until resume(), for work that is not under test.
    void pause();
    void resume();

    int count() const;
    /// Every distinct place seen so far; the trap is off while it looks.
    std::vector<LockSite> sites() const;
};

/// The sites as a report, one paragraph each.
std::string describe(const std::vector<LockSite>& sites);

}  // namespace corvane::testing
