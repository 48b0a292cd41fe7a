#include "support/allocation_trap.h"

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <limits>
#include <new>
#include <thread>

// A sanitizer's runtime owns the allocation functions: it defines malloc and
// its kin weakly, as interceptors, and every allocation, operator new's
// included, goes through its own allocator, which calls the hooks installed
// with it. Under a sanitizer the trap notes from those hooks; in the plain
// build it interposes the functions themselves.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define CORVANE_ALLOCATION_HOOKS 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define CORVANE_ALLOCATION_HOOKS 1
#endif
#endif

// ThreadSanitizer's runtime always links its own global operator new and
// delete; AddressSanitizer's gives way to replacements of them all, which
// make large allocations fail.
#if defined(__SANITIZE_THREAD__)
#define CORVANE_RUNTIME_OWNS_NEW 1
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define CORVANE_RUNTIME_OWNS_NEW 1
#endif
#endif

#if defined(CORVANE_ALLOCATION_HOOKS)
#include <sanitizer/allocator_interface.h>
#else
// The C library's own allocator, under the names it exports for allocators
// that interpose malloc and pass the calls on.
extern "C" {
void* __libc_malloc(std::size_t size);
void* __libc_calloc(std::size_t count, std::size_t size);
void* __libc_realloc(void* pointer, std::size_t size);
void* __libc_memalign(std::size_t alignment, std::size_t size);
void __libc_free(void* pointer);
}
#endif

namespace corvane::testing {

namespace {

thread_local bool armed = false;
thread_local bool paused = false;
thread_local CallSites sitesSeen;
std::atomic<std::size_t> smallestFailingSize{std::numeric_limits<std::size_t>::max()};
std::atomic<std::size_t> smallestHeldSize{std::numeric_limits<std::size_t>::max()};
std::atomic<std::thread::id> holdOwner{};

enum HoldState { waitingForOne, holding, released };
std::atomic<int> holdState{waitingForOne};

void noteAllocation() {
    if (!armed || paused || capturingCallStack())
        return;
    armed = false;
    sitesSeen.note(captureCallStack());
    armed = true;
}

void noteRelease(const volatile void* pointer) {
    if (pointer != nullptr)
        noteAllocation();
}

#if defined(CORVANE_ALLOCATION_HOOKS)
void onAllocation(const volatile void*, std::size_t) {
    noteAllocation();
}

void onRelease(const volatile void* pointer) {
    noteRelease(pointer);
}

[[maybe_unused]] const bool hooked = __sanitizer_install_malloc_and_free_hooks(onAllocation, onRelease) != 0;

// The hooks note what the runtime's allocator does. Where the runtime owns
// operator new too (ThreadSanitizer), nothing here calls these.
[[maybe_unused]] void* plainAllocate(std::size_t size) {
    return std::malloc(size);
}
[[maybe_unused]] void* alignedAllocate(std::size_t alignment, std::size_t size) {
    return std::aligned_alloc(alignment, size);
}
[[maybe_unused]] void release(void* pointer) {
    std::free(pointer);
}
#else
void* plainAllocate(std::size_t size) {
    noteAllocation();
    return __libc_malloc(size);
}
void* alignedAllocate(std::size_t alignment, std::size_t size) {
    noteAllocation();
    return __libc_memalign(alignment, size);
}
void release(void* pointer) {
    noteRelease(pointer);
    __libc_free(pointer);
}
#endif

#if !defined(CORVANE_RUNTIME_OWNS_NEW)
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

void* allocate(std::size_t size) {
    holdIfAsked(size);
    if (size >= smallestFailingSize.load(std::memory_order_relaxed))
        throw std::bad_alloc();
    if (void* p = plainAllocate(size == 0 ? 1 : size))
        return p;
    throw std::bad_alloc();
}

void* allocateAligned(std::size_t size, std::align_val_t alignment) {
    holdIfAsked(size);
    if (size >= smallestFailingSize.load(std::memory_order_relaxed))
        throw std::bad_alloc();
    const auto align = static_cast<std::size_t>(alignment);
    if (void* p = alignedAllocate(align, (size + align - 1) / align * align))
        return p;
    throw std::bad_alloc();
}
#endif

}  // namespace

AllocationTrap::AllocationTrap() {
    sitesSeen.clear();
    paused = false;
    armed = true;
}

AllocationTrap::~AllocationTrap() {
    armed = false;
    paused = false;
}

void AllocationTrap::pause() {
    paused = true;
}

void AllocationTrap::resume() {
    paused = false;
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
#if defined(CORVANE_RUNTIME_OWNS_NEW)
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

#if !defined(CORVANE_ALLOCATION_HOOKS)
// The C allocation functions, interposed for every library in the process:
// the definitions of the executable come first in the lookup order. Each
// notes the call and passes it on to the C library's allocator, which
// malloc_usable_size and the functions not replaced here share.
extern "C" {

void* malloc(std::size_t size) noexcept {
    return corvane::testing::plainAllocate(size);
}

void* calloc(std::size_t count, std::size_t size) noexcept {
    corvane::testing::noteAllocation();
    return __libc_calloc(count, size);
}

void* realloc(void* pointer, std::size_t size) noexcept {
    corvane::testing::noteAllocation();
    return __libc_realloc(pointer, size);
}

void free(void* pointer) noexcept {
    corvane::testing::release(pointer);
}

int posix_memalign(void** result, std::size_t alignment, std::size_t size) noexcept {
    corvane::testing::noteAllocation();
    if (alignment < sizeof(void*) || (alignment & (alignment - 1)) != 0)
        return EINVAL;
    void* p = __libc_memalign(alignment, size);
    if (p == nullptr)
        return ENOMEM;
    *result = p;
    return 0;
}

void* aligned_alloc(std::size_t alignment, std::size_t size) noexcept {
    return corvane::testing::alignedAllocate(alignment, size);
}

void* memalign(std::size_t alignment, std::size_t size) noexcept {
    return corvane::testing::alignedAllocate(alignment, size);
}
}
#endif

#if !defined(CORVANE_RUNTIME_OWNS_NEW)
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
    corvane::testing::release(p);
}
void operator delete[](void* p) noexcept {
    corvane::testing::release(p);
}
void operator delete(void* p, std::size_t) noexcept {
    corvane::testing::release(p);
}
void operator delete[](void* p, std::size_t) noexcept {
    corvane::testing::release(p);
}
void operator delete(void* p, std::align_val_t) noexcept {
    corvane::testing::release(p);
}
void operator delete[](void* p, std::align_val_t) noexcept {
    corvane::testing::release(p);
}
void operator delete(void* p, std::size_t, std::align_val_t) noexcept {
    corvane::testing::release(p);
}
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept {
    corvane::testing::release(p);
}
void operator delete(void* p, const std::nothrow_t&) noexcept {
    corvane::testing::release(p);
}
void operator delete[](void* p, const std::nothrow_t&) noexcept {
    corvane::testing::release(p);
}
void operator delete(void* p, std::align_val_t, const std::nothrow_t&) noexcept {
    corvane::testing::release(p);
}
void operator delete[](void* p, std::align_val_t, const std::nothrow_t&) noexcept {
    corvane::testing::release(p);
}
#endif
