#pragma once

#if !defined(_WIN32)
#include <semaphore.h>
#endif

namespace corvane {

/// Wakes the render thread from the audio thread without a lock: a signal is
/// an atomic increment and, only when the thread sleeps, one system call to
/// wake it. (JUCE's WaitableEvent locks a mutex that the waiting thread holds
/// while it checks its state: the audio thread could wait for the render
/// thread, which runs at a low priority.)
class RenderWake {
public:
    RenderWake();
    ~RenderWake();
    RenderWake(const RenderWake&) = delete;
    RenderWake& operator=(const RenderWake&) = delete;

    /// Any thread, the audio thread included.
    void signal() noexcept;
    /// The render thread: waits for a signal at most the given time; true when
    /// signalled. The signals given meanwhile wake it once.
    bool wait(int milliseconds) noexcept;

private:
#if defined(_WIN32)
    void* semaphore = nullptr;
#else
    sem_t semaphore{};
#endif
};

}  // namespace corvane
