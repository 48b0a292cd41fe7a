/*
 * Keeps --quiet in one process-wide atomic flag that report reads on each call, so setQuiet must
 * run before any report it should silence. Warnings ignore the flag.
 */
#include "tools/corvane/console.h"

#include <atomic>
#include <cstdio>

namespace corvane::cli {

namespace {
std::atomic<bool> quietRun{false};
}  // namespace

void setQuiet(bool quiet) {
    quietRun = quiet;
}

bool isQuiet() {
    return quietRun;
}

void report(const std::string& line) {
    if (quietRun)
        return;
    std::fputs(line.c_str(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

void warn(const std::string& line) {
    std::fputs(line.c_str(), stderr);
    std::fputc('\n', stderr);
}

}  // namespace corvane::cli
