#include "plugin/render_wake.h"

#if defined(_WIN32)
#ifndef NOMINMAX
#define NOMINMAX
#endif
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

#include <climits>
#else
#include <cerrno>
#include <ctime>
#endif

namespace corvane {

#if defined(_WIN32)

RenderWake::RenderWake() : semaphore(CreateSemaphoreW(nullptr, 0, LONG_MAX, nullptr)) {}

RenderWake::~RenderWake() {
    CloseHandle(semaphore);
}

void RenderWake::signal() noexcept {
    ReleaseSemaphore(semaphore, 1, nullptr);
}

bool RenderWake::wait(int milliseconds) noexcept {
    if (WaitForSingleObject(semaphore, static_cast<DWORD>(milliseconds)) != WAIT_OBJECT_0)
        return false;
    while (WaitForSingleObject(semaphore, 0) == WAIT_OBJECT_0) {
    }
    return true;
}

#else

RenderWake::RenderWake() {
    sem_init(&semaphore, 0, 0);
}

RenderWake::~RenderWake() {
    sem_destroy(&semaphore);
}

void RenderWake::signal() noexcept {
    // glibc's post is an atomic increment and a futex wake when a thread
    // waits: no lock (POSIX lets signal handlers call it).
    sem_post(&semaphore);
}

bool RenderWake::wait(int milliseconds) noexcept {
    // Against the monotonic clock: a change of the wall clock neither cuts
    // the wait short nor stretches it.
    timespec deadline{};
    clock_gettime(CLOCK_MONOTONIC, &deadline);
    deadline.tv_sec += milliseconds / 1000;
    deadline.tv_nsec += static_cast<long>(milliseconds % 1000) * 1000000L;
    if (deadline.tv_nsec >= 1000000000L) {
        ++deadline.tv_sec;
        deadline.tv_nsec -= 1000000000L;
    }
    int result = 0;
    while ((result = sem_clockwait(&semaphore, CLOCK_MONOTONIC, &deadline)) != 0 && errno == EINTR) {
    }
    if (result != 0)
        return false;
    while (sem_trywait(&semaphore) == 0) {
    }
    return true;
}

#endif

}  // namespace corvane
