#pragma once

#include <chrono>
#include <cstdint>
#include <mutex>
#include <string>
#include <string_view>

namespace corvane::cli {

/// Says on the error stream what is being done ("rendering Cathedral"),
/// unless quiet: for work that comes before any progress can be counted.
void announce(const std::string& what);

/// Shows how far a long job has come, on the error stream: first a line
/// saying what the job is doing, then a bar redrawn in place on a terminal,
/// plain lines otherwise (one per finished item when the job counts items,
/// one per tenth when it counts samples), with the time left once it can be
/// told. Silent under --quiet. Safe to advance from several threads.
class Progress {
public:
    enum class Unit : bool { Items, Samples };

    /// The announcement is printed at once ("rendering Cathedral").
    Progress(std::string label, std::string announcement, std::int64_t total, Unit unit);
    /// Ends the bar's line on a terminal.
    ~Progress();

    /// Adds to the work done; an item job names the item just finished.
    void advance(std::int64_t amount, std::string_view item = {});

private:
    void drawBar(std::string_view item);
    /// ", 12 s left", once a little of the work is done.
    std::string timeLeft() const;

    std::mutex mutex;
    std::string label;
    std::int64_t total;
    std::int64_t done = 0;
    Unit unit;
    bool terminal;
    bool quiet;
    std::chrono::steady_clock::time_point started = std::chrono::steady_clock::now();
    int lastTenth = 0;
    std::chrono::steady_clock::time_point lastDrawn{};
};

}  // namespace corvane::cli
