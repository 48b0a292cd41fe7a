#include "tools/corvane/progress.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>

namespace corvane::cli {

namespace {
constexpr int kBarWidth = 30;
constexpr auto kRedrawInterval = std::chrono::milliseconds(100);
}  // namespace

Progress::Progress(std::string labelText, std::int64_t totalWork, Unit unitOfWork)
    : label(std::move(labelText)),
      total(std::max<std::int64_t>(totalWork, 1)),
      unit(unitOfWork),
      terminal(isatty(fileno(stderr)) != 0) {}

Progress::~Progress() {
    if (terminal)
        std::fputc('\n', stderr);
}

void Progress::advance(std::int64_t amount, std::string_view item) {
    const std::lock_guard lock(mutex);
    done = std::min(total, done + amount);
    const int percent = static_cast<int>(done * 100 / total);

    if (terminal) {
        const auto now = std::chrono::steady_clock::now();
        if (done == total || unit == Unit::Items || now - lastDrawn >= kRedrawInterval) {
            lastDrawn = now;
            drawBar(item);
        }
        return;
    }

    if (unit == Unit::Items) {
        std::fprintf(stderr, "%s: %lld of %lld done%s%.*s\n", label.c_str(), static_cast<long long>(done),
                     static_cast<long long>(total), item.empty() ? "" : ", ", static_cast<int>(item.size()),
                     item.data());
    } else if (percent / 10 > lastTenth) {
        lastTenth = percent / 10;
        std::fprintf(stderr, "%s: %d%% done\n", label.c_str(), lastTenth * 10);
    }
    std::fflush(stderr);
}

void Progress::drawBar(std::string_view item) {
    const int filled = static_cast<int>(done * kBarWidth / total);
    std::string bar(static_cast<std::size_t>(filled), '#');
    bar.append(static_cast<std::size_t>(kBarWidth - filled), '.');
    std::fprintf(stderr, "\r\033[K%s [%s] %3d%%", label.c_str(), bar.c_str(),
                 static_cast<int>(done * 100 / total));
    if (unit == Unit::Items)
        std::fprintf(stderr, "  %lld/%lld %.*s", static_cast<long long>(done), static_cast<long long>(total),
                     static_cast<int>(item.size()), item.data());
    std::fflush(stderr);
}

}  // namespace corvane::cli
