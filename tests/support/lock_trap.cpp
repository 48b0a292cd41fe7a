/*
 * Catches pthread mutex and read-write lock calls on a chosen thread. The extern "C" definitions
 * note each call when this thread's trap is armed and unpaused, then forward to the definition
 * returned by nextDefinition. All trap state is thread-local, so a LockTrap sees only its own
 * thread. Noting puts a raw stack into a fixed table; sites later names those stacks and picks out
 * the taker and the plug-in frame.
 */
#include "support/lock_trap.h"

#include <pthread.h>

#include <algorithm>
#include <atomic>

#include "support/call_stack.h"
#include "support/next_definition.h"

namespace corvane::testing {

namespace {

// Per thread, so one trap per thread at a time; a second LockTrap on the same thread clears the
// first one's sites.
thread_local bool armed = false;
thread_local bool paused = false;
thread_local CallSites sitesSeen;

// Disarms around the capture, so locks taken while noting are not noted in turn; does nothing
// while a stack capture is under way on this thread.
void noteLock() {
    if (!armed || paused || capturingCallStack())
        return;
    armed = false;
    sitesSeen.note(captureCallStack());
    armed = true;
}

bool isLockingPrimitive(const std::string& function) {
    // Matched as prefixes of demangled names; the taker is the first frame past all of these, so a
    // lock made through a scoped guard is charged to the code that made the guard.
    static const char* const primitives[] = {
        "juce::CriticalSection::", "juce::GenericScopedLock", "juce::GenericScopedTryLock",
        "juce::ReadWriteLock::",   "juce::WaitableEvent::",   "std::mutex::",
        "std::recursive_mutex::",  "std::shared_mutex::",     "std::unique_lock",
        "std::lock_guard",         "std::scoped_lock",        "__gthread",
        "std::__condvar",          "std::condition_variable"};
    return std::any_of(std::begin(primitives), std::end(primitives),
                       [&](const char* prefix) { return function.rfind(prefix, 0) == 0; });
}

/// The plug-in's own code, not the tests' that drive it.
bool isOurs(const std::string& function) {
    const auto startsWith = [&](const char* prefix) { return function.rfind(prefix, 0) == 0; };
    // The tests and the host harness also live under corvane::, so they are excluded; e.g.
    // corvane::testing::AudioThread::run is not ours.
    return startsWith("corvane::") && !startsWith("corvane::testing::") && !startsWith("corvane::host::");
}

}  // namespace

LockTrap::LockTrap() {
    // Starts from an empty table and counts at once, unpaused.
    sitesSeen.clear();
    paused = false;
    armed = true;
}

LockTrap::~LockTrap() {
    armed = false;
    paused = false;
}

void LockTrap::pause() {
    paused = true;
}

void LockTrap::resume() {
    paused = false;
}

int LockTrap::count() const {
    return sitesSeen.total();
}

std::vector<LockSite> LockTrap::sites() const {
    const bool wasArmed = armed;
    // Disarmed while looking, since symbolise locks its cache mutex and runs addr2line, which
    // would otherwise be noted as locks; the previous state is restored after.
    armed = false;
    const auto seen = sitesSeen.sites();
    // sites and stacks come in the same order, so framesOfSites[i] belongs to seen[i].
    const auto framesOfSites = symbolise(sitesSeen.stacks());
    std::vector<LockSite> result;
    for (std::size_t i = 0; i < seen.size(); ++i) {
        const auto& frames = framesOfSites[i];
        LockSite described;
        described.count = seen[i].count;
        const auto taker = std::find_if_not(frames.begin(), frames.end(), [](const Frame& frame) {
            return isLockingPrimitive(frame.function);
        });
        described.taker = taker != frames.end() ? taker->function : "??";
        described.ours = isOurs(described.taker);
        // The innermost frame of our own code; when the taker is ours this is the taker itself,
        // since the frames before it are primitives outside corvane::.
        const auto own = std::find_if(frames.begin(), frames.end(),
                                      [](const Frame& frame) { return isOurs(frame.function); });
        if (own != frames.end())
            described.reachedFrom = own->function;
        described.stack = toText(frames);
        result.push_back(described);
    }
    armed = wasArmed;
    return result;
}

std::string describe(const std::vector<LockSite>& sites) {
    std::string text;
    for (const auto& site : sites) {
        text += std::to_string(site.count) +
                (site.ours ? " lock(s) taken by our own " : " lock(s) taken by ") + site.taker;
        // Left out for our own taker, where it would name the taker again.
        if (!site.ours && !site.reachedFrom.empty())
            text += ", reached from " + site.reachedFrom;
        text += ":\n" + site.stack;
    }
    return text;
}

}  // namespace corvane::testing

using namespace corvane::testing;

extern "C" {

// The interposed locking functions: the test executable's definitions come
// first in the lookup order of every library it loads, the plug-in's bundle too.

int pthread_mutex_lock(pthread_mutex_t* mutex) {
    // Each function keeps its forwarding target in its own static atomic, passed to nextDefinition
    // with the plain and __interceptor_ names; the call is noted before forwarding, so the stack
    // is taken before the lock is held.
    static std::atomic<int (*)(pthread_mutex_t*)> next{nullptr};
    noteLock();
    return nextDefinition(next, "pthread_mutex_lock", "__interceptor_pthread_mutex_lock")(mutex);
}

int pthread_mutex_trylock(pthread_mutex_t* mutex) {
    static std::atomic<int (*)(pthread_mutex_t*)> next{nullptr};
    // Try-locks are noted before the attempt, whether or not they then succeed.
    noteLock();
    return nextDefinition(next, "pthread_mutex_trylock", "__interceptor_pthread_mutex_trylock")(mutex);
}

int pthread_mutex_timedlock(pthread_mutex_t* mutex, const timespec* deadline) {
    static std::atomic<int (*)(pthread_mutex_t*, const timespec*)> next{nullptr};
    noteLock();
    return nextDefinition(next, "pthread_mutex_timedlock", "__interceptor_pthread_mutex_timedlock")(mutex,
                                                                                                    deadline);
}

int pthread_mutex_clocklock(pthread_mutex_t* mutex, clockid_t clock, const timespec* deadline) {
    static std::atomic<int (*)(pthread_mutex_t*, clockid_t, const timespec*)> next{nullptr};
    noteLock();
    return nextDefinition(next, "pthread_mutex_clocklock", "__interceptor_pthread_mutex_clocklock")(
        mutex, clock, deadline);
}

int pthread_rwlock_rdlock(pthread_rwlock_t* lock) {
    static std::atomic<int (*)(pthread_rwlock_t*)> next{nullptr};
    noteLock();
    return nextDefinition(next, "pthread_rwlock_rdlock", "__interceptor_pthread_rwlock_rdlock")(lock);
}

int pthread_rwlock_wrlock(pthread_rwlock_t* lock) {
    static std::atomic<int (*)(pthread_rwlock_t*)> next{nullptr};
    noteLock();
    return nextDefinition(next, "pthread_rwlock_wrlock", "__interceptor_pthread_rwlock_wrlock")(lock);
}

int pthread_rwlock_tryrdlock(pthread_rwlock_t* lock) {
    static std::atomic<int (*)(pthread_rwlock_t*)> next{nullptr};
    noteLock();
    return nextDefinition(next, "pthread_rwlock_tryrdlock", "__interceptor_pthread_rwlock_tryrdlock")(lock);
}

int pthread_rwlock_trywrlock(pthread_rwlock_t* lock) {
    static std::atomic<int (*)(pthread_rwlock_t*)> next{nullptr};
    noteLock();
    return nextDefinition(next, "pthread_rwlock_trywrlock", "__interceptor_pthread_rwlock_trywrlock")(lock);
}
}
