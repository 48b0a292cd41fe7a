/*
 * Shows work on the error stream. announce prints a single line for work that cannot be counted
 * yet. A Progress keeps a running count under a mutex. On a terminal it redraws a bar in place: at
 * most every 100 ms, but at completion and for item jobs on every advance. Otherwise it prints
 * lines: one per item, or one per new tenth for sample jobs. Quiet mode and whether stderr is a
 * terminal are both read once, at construction. timeLeft extrapolates the remaining time from the
 * elapsed time and the share of work done.
 */
#include "tools/corvane/progress.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>

#include "tools/corvane/console.h"

namespace corvane::cli {

namespace {
constexpr int kBarWidth = 30;
constexpr auto kRedrawInterval = std::chrono::milliseconds(100);
}  // namespace

void announce(const std::string& what) {
    if (isQuiet())
        return;
    std::fprintf(stderr, "%s...\n", what.c_str());
    std::fflush(stderr);
}

// The total is clamped to at least 1, so the percent and bar divisions never divide by zero.
Progress::Progress(std::string labelText, std::string announcement, std::int64_t totalWork, Unit unitOfWork)
    : label(std::move(labelText)),
      total(std::max<std::int64_t>(totalWork, 1)),
      unit(unitOfWork),
      terminal(isatty(fileno(stderr)) != 0),
      quiet(isQuiet()) {
    announce(announcement);
}

Progress::~Progress() {
    if (terminal && !quiet)
        std::fputc('\n', stderr);
}

std::string Progress::timeLeft() const {
    const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - started;
    // No estimate is given before any work, after the end, or in the first second, when it would
    // be noise.
    if (done <= 0 || done >= total || elapsed.count() < 1.0)
        return {};
    // For example, 25 of 100 done after 10 s gives 10 * 75 / 25 = 30, shown as ", 30 s left". A
    // result of 150 would show ", 2:30 left".
    const auto left = static_cast<long long>(
        elapsed.count() * static_cast<double>(total - done) / static_cast<double>(done) + 0.5);
    char text[40];
    if (left >= 60)
        std::snprintf(text, sizeof text, ", %lld:%02lld left", left / 60, left % 60);
    else
        std::snprintf(text, sizeof text, ", %lld s left", left);
    return text;
}

void Progress::advance(std::int64_t amount, std::string_view item) {
    if (quiet)
        return;
    const std::lock_guard lock(mutex);
    // done is clamped to total, so extra advances cannot push past 100%.
    done = std::min(total, done + amount);
    const int percent = static_cast<int>(done * 100 / total);

    if (terminal) {
        const auto now = std::chrono::steady_clock::now();
        // Item jobs redraw on every advance so that each finished item's name is shown.
        if (done == total || unit == Unit::Items || now - lastDrawn >= kRedrawInterval) {
            lastDrawn = now;
            drawBar(item);
        }
        return;
    }

    if (unit == Unit::Items) {
        std::fprintf(stderr, "%s: %lld of %lld done%s%.*s%s\n", label.c_str(), static_cast<long long>(done),
                     static_cast<long long>(total), item.empty() ? "" : ", ", static_cast<int>(item.size()),
                     item.data(), timeLeft().c_str());
    } else if (percent / 10 > lastTenth) {
        lastTenth = percent / 10;
        std::fprintf(stderr, "%s: %d%% done%s\n", label.c_str(), lastTenth * 10, timeLeft().c_str());
    }
    std::fflush(stderr);
}

void Progress::drawBar(std::string_view item) {
    // For example, 45 of 100 gives 13 '#' characters and 17 '.' characters.
    const int filled = static_cast<int>(done * kBarWidth / total);
    std::string bar(static_cast<std::size_t>(filled), '#');
    bar.append(static_cast<std::size_t>(kBarWidth - filled), '.');
    // The carriage return and the ANSI erase-line code redraw the bar over the previous one.
    std::fprintf(stderr, "\r\033[K%s [%s] %3d%%%s", label.c_str(), bar.c_str(),
                 static_cast<int>(done * 100 / total), timeLeft().c_str());
    if (unit == Unit::Items)
        std::fprintf(stderr, "  %lld/%lld %.*s", static_cast<long long>(done), static_cast<long long>(total),
                     static_cast<int>(item.size()), item.data());
    std::fflush(stderr);
}

}  // namespace corvane::cli
