/*
 * Passes loaded responses between threads through two atomic slots: offer replaces any untaken
 * one, swap trades the held response for the offered one, and collect frees returned ones.
 */
#include "convolution/response_exchange.h"

namespace corvane {

ResponseExchange::~ResponseExchange() {
    delete offered.exchange(nullptr);
    delete returned.exchange(nullptr);
}

void ResponseExchange::offer(std::unique_ptr<LoadedResponse> response) {
    collect();
    delete offered.exchange(response.release(), std::memory_order_acq_rel);
}

void ResponseExchange::collect() {
    delete returned.exchange(nullptr, std::memory_order_acq_rel);
}

LoadedResponse* ResponseExchange::swap(LoadedResponse* held) noexcept {
    // Only this thread fills the return slot: once seen empty it stays empty.
    if (returned.load(std::memory_order_acquire) != nullptr)
        return nullptr;
    auto* taken = offered.exchange(nullptr, std::memory_order_acq_rel);
    // The held pointer, possibly null, goes back only when something was taken up.
    if (taken != nullptr)
        returned.store(held, std::memory_order_release);
    return taken;
}

}  // namespace corvane
