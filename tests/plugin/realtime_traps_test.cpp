#include <fftw3.h>
#include <gtest/gtest.h>
#include <juce_core/juce_core.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <mutex>
#include <shared_mutex>
#include <thread>

#include "support/allocation_trap.h"
#include "support/lock_trap.h"
#include "support/sanitizer_build.h"

namespace corvane {
namespace {

// What the traps catch must not be optimised away.
void* volatile kept = nullptr;

using testing::threadSanitizer;

struct Call {
    const char* name;
    std::function<void()> run;
    /// ThreadSanitizer's runtime runs no allocation hooks for aligned
    /// allocations: there the plain and the address sanitizer runs catch them.
    bool aligned = false;
};

// The realtime tests prove nothing unless the traps see every way of getting
// or giving back memory, whoever's code calls it: the C library's own
// functions (strdup) and another library's (FFTW's) included.
TEST(RealtimeTraps, TheAllocationTrapCatchesEveryAllocationAndRelease) {
    void* allocated = nullptr;
    const Call calls[] = {
        {"malloc", [] { kept = std::malloc(24); }},
        {"calloc", [] { kept = std::calloc(3, 8); }},
        {"realloc", [] { kept = std::realloc(nullptr, 24); }},
        {"posix_memalign",
         [] {
             void* p = nullptr;
             EXPECT_EQ(posix_memalign(&p, 64, 24), 0);
             kept = p;
         },
         true},
        {"aligned_alloc", [] { kept = std::aligned_alloc(64, 64); }, true},
        {"operator new", [] { kept = ::operator new(24); }},
        {"strdup", [] { kept = strdup("in the C library"); }},
        {"fftwf_malloc", [] { kept = fftwf_malloc(24); }, true},
        {"free", [&] { std::free(allocated); }},
        {"operator delete", [&] { ::operator delete(allocated); }},
    };
    for (const auto& call : calls) {
        if (threadSanitizer && call.aligned)
            continue;
        const bool releases = std::strcmp(call.name, "free") == 0;
        const bool deletes = std::strcmp(call.name, "operator delete") == 0;
        allocated = deletes ? ::operator new(24) : std::malloc(24);
        int count = 0;
        {
            testing::AllocationTrap trap;
            call.run();
            count = trap.count();
        }
        EXPECT_GE(count, 1) << call.name;
        if (!releases && !deletes) {
            std::free(allocated);
            if (std::strcmp(call.name, "operator new") == 0)
                ::operator delete(kept);
            else if (std::strcmp(call.name, "fftwf_malloc") == 0)
                fftwf_free(kept);
            else
                std::free(kept);
        }
    }
}

TEST(RealtimeTraps, TheLockTrapCatchesEveryKindOfLock) {
    std::mutex mutex;
    std::shared_mutex shared;
    juce::CriticalSection section;
    juce::WaitableEvent event;
    juce::ReadWriteLock readWrite;
    const Call calls[] = {
        {"std::mutex", [&] { const std::scoped_lock lock(mutex); }},
        {"std::mutex::try_lock",
         [&] {
             if (mutex.try_lock())
                 mutex.unlock();
         }},
        {"std::shared_mutex", [&] { const std::shared_lock lock(shared); }},
        {"juce::CriticalSection", [&] { const juce::ScopedLock lock(section); }},
        {"juce::WaitableEvent::signal", [&] { event.signal(); }},
        {"juce::ReadWriteLock", [&] { const juce::ScopedReadLock lock(readWrite); }},
    };
    for (const auto& call : calls) {
        testing::LockTrap trap;
        call.run();
        EXPECT_GE(trap.count(), 1) << call.name;
    }
}

// Only the armed thread counts, and only while it is not paused: a test arms
// the traps around the call it checks.
TEST(RealtimeTraps, CountOnlyTheArmedThreadWhileNotPaused) {
    std::mutex mutex;
    const auto allocateUnderLock = [&] {
        const std::scoped_lock lock(mutex);
        void* volatile block = std::malloc(24);
        std::free(block);
    };
    std::atomic<bool> armed{false}, done{false};
    std::thread other([&] {
        while (!armed)
            std::this_thread::yield();
        allocateUnderLock();
        done = true;
    });
    {
        testing::AllocationTrap allocations;
        testing::LockTrap locks;
        armed = true;
        while (!done)
            std::this_thread::yield();
        allocations.pause();
        locks.pause();
        allocateUnderLock();
        allocations.resume();
        locks.resume();
        EXPECT_EQ(allocations.count(), 0) << allocations.firstAllocation();
        EXPECT_EQ(locks.count(), 0) << testing::describe(locks.sites());
    }
    other.join();
}

}  // namespace
}  // namespace corvane
