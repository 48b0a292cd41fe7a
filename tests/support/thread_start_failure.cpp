/*
 * Makes thread creation fail on demand: while a ThreadStartFailure lives, its process-wide flag
 * makes the interposed pthread_create answer EAGAIN; otherwise each call goes on to the definition
 * nextDefinition finds.
 */
#include "support/thread_start_failure.h"

#include <pthread.h>

#include <atomic>
#include <cerrno>

#include "support/next_definition.h"

namespace corvane::testing {

namespace {
std::atomic<bool> failing{false};
}

ThreadStartFailure::ThreadStartFailure() {
    failing = true;
}

ThreadStartFailure::~ThreadStartFailure() {
    failing = false;
}

}  // namespace corvane::testing

// Interposed for every library in the process, as the traps interpose theirs.
extern "C" int pthread_create(pthread_t* thread, const pthread_attr_t* attributes, void* (*start)(void*),
                              void* argument) {
    using Create = int (*)(pthread_t*, const pthread_attr_t*, void* (*)(void*), void*);
    // Holds that definition once it is found, for every later call on any thread.
    static std::atomic<Create> next{nullptr};
    if (corvane::testing::failing)
        return EAGAIN;
    return corvane::testing::nextDefinition(next, "pthread_create", "__interceptor_pthread_create")(
        thread, attributes, start, argument);
}
