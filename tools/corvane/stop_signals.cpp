/*
 * Keeps a fixed table of paths of files being written, so that a SIGINT or SIGTERM handler can
 * delete them before the process exits. A registration claims a slot and publishes its path, its
 * destructor withdraws it, and the handler reads only slots marked ready.
 */
#include "tools/corvane/stop_signals.h"

#include <unistd.h>

#include <array>
#include <atomic>
#include <csignal>
#include <cstring>

namespace corvane::cli {

namespace {

constexpr std::size_t kSlotCount = 64;
constexpr std::size_t kPathCapacity = 4096;

/// A path the handler may remove: written while taken but not ready, read by
/// the handler only once ready.
struct Slot {
    std::atomic<bool> taken{false};
    std::atomic<bool> ready{false};
    std::array<char, kPathCapacity> path{};
};

std::array<Slot, kSlotCount> slots;

static_assert(std::atomic<bool>::is_always_lock_free, "the handler reads the flags");

// The exit status is 128 plus the signal number: SIGINT (2) gives 130 and SIGTERM (15) gives 143.
extern "C" void removePartialFilesAndExit(int signalNumber) {
    for (auto& slot : slots)
        if (slot.ready.load(std::memory_order_acquire))
            ::unlink(slot.path.data());
    ::_exit(128 + signalNumber);
}

}  // namespace

void installStopSignalHandlers() {
    struct sigaction action {};
    action.sa_handler = removePartialFilesAndExit;
    sigemptyset(&action.sa_mask);
    // Both signals stay blocked while the handler runs, so a second signal cannot interrupt the
    // unlink loop.
    sigaddset(&action.sa_mask, SIGINT);
    sigaddset(&action.sa_mask, SIGTERM);
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
}

PartialFileRegistration::PartialFileRegistration(const juce::File& file) {
    const auto path = file.getFullPathName().toStdString();
    // The path needs a byte for its terminator: a 4095-character path fits, but a 4096-character
    // one is not registered.
    if (path.size() >= kPathCapacity)
        return;
    for (std::size_t i = 0; i < kSlotCount; ++i) {
        bool expected = false;
        if (slots[i].taken.compare_exchange_strong(expected, true, std::memory_order_acquire)) {
            // The path and its terminator are copied before ready is released, so the handler's
            // acquire load never sees a half-written path.
            std::memcpy(slots[i].path.data(), path.c_str(), path.size() + 1);
            slots[i].ready.store(true, std::memory_order_release);
            slot = static_cast<int>(i);
            return;
        }
    }
}

PartialFileRegistration::~PartialFileRegistration() {
    if (slot < 0)
        return;
    auto& entry = slots[static_cast<std::size_t>(slot)];
    // ready is cleared before taken, so a new registration can only overwrite a path that the
    // handler no longer reads.
    entry.ready.store(false, std::memory_order_release);
    entry.taken.store(false, std::memory_order_release);
}

}  // namespace corvane::cli
