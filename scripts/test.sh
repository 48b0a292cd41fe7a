#!/usr/bin/env bash
# Builds everything and runs the whole test suite; then the Windows build's
# tests under Wine; then the suite again under AddressSanitizer and
# UndefinedBehaviorSanitizer, a bounded fuzzing run, and the threading tests
# under ThreadSanitizer.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build="${CORVANE_BUILD_DIR:-$root/build}"

bash "$root/scripts/build.sh"
ctest --test-dir "$build" --output-on-failure -j "$(nproc)"

# The Windows bundle, cross-built, and its tests under Wine.
bash "$root/scripts/windows-tests.sh"

bash "$root/scripts/sanitize.sh" address
# A bounded fuzzing run of the state restore and the processing.
bash "$root/scripts/fuzz.sh"
bash "$root/scripts/sanitize.sh" thread
