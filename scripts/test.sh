#!/usr/bin/env bash
# Builds everything, checks the format and the core's clang-tidy checks, and
# runs the whole test suite; then the suite again under
# AddressSanitizer and UndefinedBehaviorSanitizer, a bounded fuzzing run, the
# threading tests under ThreadSanitizer, and the Windows build's tests under
# Wine.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build="${CORVANE_BUILD_DIR:-$root/build}"

# Each stage's wall time, printed at the end of the log whatever the outcome.
run_start=$SECONDS
stage_times=()
stage() {
    local name=$1 start=$SECONDS status=0
    shift
    echo "test: stage: $name"
    "$@" || status=$?
    stage_times+=("$(printf '%-34s %5d s' "$name" $((SECONDS - start)))")
    return "$status"
}
print_stage_times() {
    echo "test: wall time of each stage"
    local line
    for line in "${stage_times[@]}"; do echo "  $line"; done
    [ ! -f "$build/windows-build.seconds" ] ||
        printf '  %-34s %5d s (in the background, from the start)\n' "windows build" "$(cat "$build/windows-build.seconds")"
    printf '  %-34s %5d s\n' "whole run" $((SECONDS - run_start))
}

# Everything the stages need, in one go: the stages' own scripts then find it.
stage "set-up" bash "$root/scripts/bootstrap.sh" tests python display lint sanitizers daw
# The Windows cross-build runs beside the Linux stages at the lowest priority,
# on what they leave of the two cores (downloads, links, tests that wait); its
# tests run at the end. It gets a process group of its own (job control on
# while it starts) but stays in this session: the scheduler weighs niceness
# only within a session's group.
mkdir -p "$build"
windows_log="$build/windows-build.log"
set -m
rm -f "$build/windows-build.seconds"
nice -n 19 bash -c 'start=$SECONDS; bash "$1/scripts/build-windows.sh" && echo $((SECONDS - start)) >"$2/windows-build.seconds"' \
    windows-build "$root" "$build" </dev/null >"$windows_log" 2>&1 &
windows_build=$!
set +m
# shellcheck source=virtual-display.sh
source "$root/scripts/virtual-display.sh"
trap 'print_stage_times; kill -- -"$windows_build" 2>/dev/null || true; end_virtual_display' EXIT

stage "build" bash "$root/scripts/build.sh"
stage "lint" bash "$root/scripts/lint.sh"
stage "tests" ctest --test-dir "$build" --output-on-failure -j "$(nproc)"

stage "AddressSanitizer build" bash "$root/scripts/sanitizer-build.sh" address >/dev/null
stage "AddressSanitizer tests" bash "$root/scripts/sanitize.sh" address
# A bounded fuzzing run of the state restore and the processing.
stage "fuzzing" bash "$root/scripts/fuzz.sh"
stage "ThreadSanitizer build and tests" bash "$root/scripts/sanitize.sh" thread

echo "test: waiting for the Windows build"
stage "waiting for the Windows build" wait "$windows_build" ||
    { tail -n 60 "$windows_log"; echo "test: the Windows build failed" >&2; exit 1; }
stage "Windows tests" bash "$root/scripts/windows-tests.sh"
