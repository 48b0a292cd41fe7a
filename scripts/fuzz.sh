#!/usr/bin/env bash
# Runs the libFuzzer targets, built in the address sanitizer build
# (scripts/sanitizer-build.sh), each for CORVANE_FUZZ_RUNS inputs (default
# 60000, about a minute each) from the seed CORVANE_FUZZ_SEED (default 1), so
# that a run finds the same faults again; CORVANE_FUZZ_SEED=0 draws a new seed
# each run, to explore (set CORVANE_FUZZ_RUNS=-1 and CORVANE_FUZZ_SECONDS to
# run for a time instead). Fails on a crash, a sanitizer report or a fuzzer's
# own check.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
runs="${CORVANE_FUZZ_RUNS:-60000}"
seed="${CORVANE_FUZZ_SEED:-1}"
seconds="${CORVANE_FUZZ_SECONDS:-0}"

build=$(bash "$root/scripts/sanitizer-build.sh" address state_fuzz process_fuzz)

export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=0}"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}"
# New inputs go to a corpus in the build folder, the first directory named;
# the checked-in seeds after it are only read. Crash reproducers land in the
# build folder too.
run() {
    local fuzzer=$1
    shift
    local corpus="$build/corpus/$fuzzer"
    mkdir -p "$corpus"
    echo "fuzz: $fuzzer, $runs inputs from seed $seed"
    (cd "$build" && "$build/tests/fuzz/$fuzzer" -runs="$runs" -seed="$seed" -max_total_time="$seconds" \
        -print_final_stats=1 "$corpus" "$@")
}
run state_fuzz -dict="$root/tests/fuzz/state.dict" "$root/tests/fuzz/seeds/state"
run process_fuzz
