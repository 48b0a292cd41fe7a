#pragma once

#include <chrono>
#include <functional>

namespace corvane::testing {

/// Runs the pending messages of the test's message thread (timers,
/// asynchronous updates, a loaded bundle's own) for a while, as a host's
/// message loop does between its own work.
void pumpMessages(std::chrono::milliseconds duration);

/// Runs the pending messages of the test's message thread until the
/// condition holds, for at most the limit, which only a hung run reaches.
/// Whether it holds.
bool pumpMessagesUntil(const std::function<bool()>& condition,
                       std::chrono::milliseconds limit = std::chrono::minutes(2));

}  // namespace corvane::testing
