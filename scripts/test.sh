#!/usr/bin/env bash
# Builds everything, checks the format and the core's clang-tidy checks, and
# runs the whole test suite; then the suite again under
# AddressSanitizer and UndefinedBehaviorSanitizer, a bounded fuzzing run, the
# threading tests under ThreadSanitizer, and the Windows build's tests under
# Wine.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build="${CORVANE_BUILD_DIR:-$root/build}"

bash "$root/scripts/bootstrap.sh"
# The Windows cross-build runs beside the Linux stages at the lowest priority,
# on what they leave of the two cores (downloads, links, tests that wait); its
# tests run at the end. It gets a process group of its own (job control on
# while it starts) but stays in this session: the scheduler weighs niceness
# only within a session's group.
mkdir -p "$build"
windows_log="$build/windows-build.log"
set -m
nice -n 19 bash "$root/scripts/build-windows.sh" </dev/null >"$windows_log" 2>&1 &
windows_build=$!
set +m
# shellcheck source=virtual-display.sh
source "$root/scripts/virtual-display.sh"
trap 'kill -- -"$windows_build" 2>/dev/null || true; end_virtual_display' EXIT

bash "$root/scripts/build.sh"
bash "$root/scripts/lint.sh"
ctest --test-dir "$build" --output-on-failure -j "$(nproc)"

bash "$root/scripts/sanitize.sh" address
# A bounded fuzzing run of the state restore and the processing.
bash "$root/scripts/fuzz.sh"
bash "$root/scripts/sanitize.sh" thread

echo "test: waiting for the Windows build"
wait "$windows_build" || { tail -n 60 "$windows_log"; echo "test: the Windows build failed" >&2; exit 1; }
bash "$root/scripts/windows-tests.sh"
