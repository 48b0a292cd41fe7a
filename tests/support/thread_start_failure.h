#pragma once

namespace corvane::testing {

/// While alive, no thread can be started on any thread of the process:
/// pthread_create answers EAGAIN, as it does when the process or the machine
/// is at its limit of threads (std::thread then throws std::system_error).
class ThreadStartFailure {
public:
    ThreadStartFailure();
    ~ThreadStartFailure();
    ThreadStartFailure(const ThreadStartFailure&) = delete;
    ThreadStartFailure& operator=(const ThreadStartFailure&) = delete;
};

}  // namespace corvane::testing
