#include "support/allocation_trap.h"

#include <atomic>
#include <cstdlib>
#include <limits>
#include <new>
#include <thread>

// ThreadSanitizer's runtime always links its own global allocation functions,
// so under it the trap listens to the sanitizer's allocation hook instead: it
// then notes every allocation, malloc's included.
#if defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define CORVANE_ALLOCATION_HOOK 1
#include <sanitizer/allocator_interface.h>
#endif
#endif

namespace corvane::testing {

namespace {

thread_local bool armed = false;
thread_local CallSites sitesSeen;
std::atomic<std::size_t> smallestFailingSize{std::numeric_limits<std::size_t>::max()};
std::atomic<std::size_t> smallestHeldSize{std::numeric_limits<std::size_t>::max()};
std::atomic<std::thread::id> holdOwner{};

enum HoldState { waitingForOne, holding, released };
std::atomic<int> holdState{waitingForOne};

void noteAllocation() {
    if (!armed || capturingCallStack())
        return;
    armed = false;
    sitesSeen.note(captureCallStack());
    armed = true;
}

#if !defined(CORVANE_ALLOCATION_HOOK)
/// Holds the first large enough allocation of a thread other than the owner's
/// until it is released; sleeping allocates nothing.
void holdIfAsked(std::size_t size) {
    if (size < smallestHeldSize.load(std::memory_order_relaxed) ||
        std::this_thread::get_id() == holdOwner.load())
        return;
    int expected = waitingForOne;
    if (!holdState.compare_exchange_strong(expected, holding))
        return;
    while (holdState.load() == holding)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
}
#endif

#if defined(CORVANE_ALLOCATION_HOOK)
void onAllocation(const volatile void*, std::size_t) {
    noteAllocation();
}

void onRelease(const volatile void*) {}

[[maybe_unused]] const bool hooked = __sanitizer_install_malloc_and_free_hooks(onAllocation, onRelease) != 0;
#else
void* allocate(std::size_t size) {
    noteAllocation();
    holdIfAsked(size);
    if (size >= smallestFailingSize.load(std::memory_order_relaxed))
        throw std::bad_alloc();
    if (void* p = std::malloc(size == 0 ? 1 : size))
        return p;
    throw std::bad_alloc();
}

void* allocateAligned(std::size_t size, std::align_val_t alignment) {
    noteAllocation();
    holdIfAsked(size);
    if (size >= smallestFailingSize.load(std::memory_order_relaxed))
        throw std::bad_alloc();
    const auto align = static_cast<std::size_t>(alignment);
    if (void* p = std::aligned_alloc(align, (size + align - 1) / align * align))
        return p;
    throw std::bad_alloc();
}
#endif

}  // namespace

AllocationTrap::AllocationTrap() {
    sitesSeen.clear();
    armed = true;
}

AllocationTrap::~AllocationTrap() {
    armed = false;
}

int AllocationTrap::count() const {
    return sitesSeen.total();
}

std::string AllocationTrap::firstAllocation() const {
    const auto all = sites();
    return all.empty() ? std::string{} : toText(all.front().frames);
}

std::vector<AllocationSite> AllocationTrap::sites() const {
    const bool wasArmed = armed;
    armed = false;
    const auto seen = sitesSeen.sites();
    const auto frames = symbolise(sitesSeen.stacks());
    std::vector<AllocationSite> result;
    for (std::size_t i = 0; i < seen.size(); ++i)
        result.push_back({seen[i].count, frames[i]});
    armed = wasArmed;
    return result;
}

LargeAllocationFailure::LargeAllocationFailure(std::size_t bytes) {
    smallestFailingSize = bytes;
}

LargeAllocationFailure::~LargeAllocationFailure() {
    smallestFailingSize = std::numeric_limits<std::size_t>::max();
}

bool LargeAllocationFailure::available() {
#if defined(CORVANE_ALLOCATION_HOOK)
    return false;
#else
    return true;
#endif
}

LargeAllocationHold::LargeAllocationHold(std::size_t bytes) {
    holdOwner = std::this_thread::get_id();
    holdState = waitingForOne;
    smallestHeldSize = bytes;
}

LargeAllocationHold::~LargeAllocationHold() {
    smallestHeldSize = std::numeric_limits<std::size_t>::max();
    release();
}

bool LargeAllocationHold::awaitHeld(std::chrono::milliseconds limit) const {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (holdState.load() != holding && std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return holdState.load() == holding;
}

void LargeAllocationHold::release() {
    holdState = released;
}

bool LargeAllocationHold::available() {
    return LargeAllocationFailure::available();
}

}  // namespace corvane::testing

#if !defined(CORVANE_ALLOCATION_HOOK)
// Every form of the global allocation functions is replaced: a sanitizer's
// runtime defines them all in one object, which a single form left out would
// pull in beside these.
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
void* operator new(std::size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept {
    try {
        return corvane::testing::allocateAligned(size, alignment);
    } catch (...) {
        return nullptr;
    }
}
void* operator new[](std::size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept {
    try {
        return corvane::testing::allocateAligned(size, alignment);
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
void operator delete(void* p, const std::nothrow_t&) noexcept {
    std::free(p);
}
void operator delete[](void* p, const std::nothrow_t&) noexcept {
    std::free(p);
}
void operator delete(void* p, std::align_val_t, const std::nothrow_t&) noexcept {
    std::free(p);
}
void operator delete[](void* p, std::align_val_t, const std::nothrow_t&) noexcept {
    std::free(p);
}
#endif
