#pragma once

#include <chrono>
#include <cstdint>
#include <mutex>
#include <string>
#include <string_view>

namespace corvane::cli {

/// Shows how far a long job has come, on the error stream: a bar redrawn in
/// place on a terminal, plain lines otherwise (one per finished item when the
/// job counts items, one per tenth when it counts samples). Safe to advance
/// from several threads.
class Progress {
public:
    enum class Unit : bool { Items, Samples };

    Progress(std::string label, std::int64_t total, Unit unit);
    /// Ends the bar's line on a terminal.
    ~Progress();

    /// Adds to the work done; an item job names the item just finished.
    void advance(std::int64_t amount, std::string_view item = {});

private:
    void drawBar(std::string_view item);

    std::mutex mutex;
    std::string label;
    std::int64_t total;
    std::int64_t done = 0;
    Unit unit;
    bool terminal;
    int lastTenth = 0;
    std::chrono::steady_clock::time_point lastDrawn{};
};

}  // namespace corvane::cli
