#!/usr/bin/env bash
# Builds everything, checks the format and the core's clang-tidy checks, and
# runs the whole test suite; then the suite again under
# AddressSanitizer and UndefinedBehaviorSanitizer, a bounded fuzzing run, and
# the threading tests under ThreadSanitizer.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build="${CORVANE_BUILD_DIR:-$root/build}"

bash "$root/scripts/build.sh"
bash "$root/scripts/lint.sh"
# shellcheck source=virtual-display.sh
source "$root/scripts/virtual-display.sh"
ctest --test-dir "$build" --output-on-failure -j "$(nproc)"

bash "$root/scripts/sanitize.sh" address
# A bounded fuzzing run of the state restore and the processing.
bash "$root/scripts/fuzz.sh"
bash "$root/scripts/sanitize.sh" thread
