/*
 * Runs the framework's message loop by hand: pumpMessages dispatches queued messages until a
 * deadline, and pumpMessagesUntil tests its condition between 2 ms runs of it.
 */
#include "support/message_pump.h"

#include <juce_events/juce_events.h>

#include <thread>

namespace juce::detail {
// One step of the framework's message loop: what MessageManager's own loop runs.
bool dispatchNextMessageOnSystemQueue(bool returnIfNoPendingMessages);
}  // namespace juce::detail

namespace corvane::testing {

void pumpMessages(std::chrono::milliseconds duration) {
    const auto end = std::chrono::steady_clock::now() + duration;
    // With nothing pending, a 1 ms sleep stops the loop from spinning.
    while (std::chrono::steady_clock::now() < end)
        if (!juce::detail::dispatchNextMessageOnSystemQueue(true))
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

bool pumpMessagesUntil(const std::function<bool()>& condition, std::chrono::milliseconds limit) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (!condition() && std::chrono::steady_clock::now() < end)
        pumpMessages(std::chrono::milliseconds(2));
    // Tested again after the deadline, so a condition met during the last run still counts.
    return condition();
}

}  // namespace corvane::testing
