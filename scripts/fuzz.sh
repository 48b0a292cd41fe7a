#!/usr/bin/env bash
# Runs the libFuzzer targets, built in the address sanitizer build
# (scripts/sanitizer-build.sh), each for a fixed number of inputs (about a
# minute each here) from the seed CORVANE_FUZZ_SEED (default 1), so that a run
# finds the same faults again. To explore, CORVANE_FUZZ_SEED=0 draws a new seed
# and CORVANE_FUZZ_SECONDS=N runs each target for N seconds instead. Fails on
# a crash, a sanitizer report or a fuzzer's own check.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
seed="${CORVANE_FUZZ_SEED:-1}"
seconds="${CORVANE_FUZZ_SECONDS:-}"

build=$(bash "$root/scripts/sanitizer-build.sh" address state_fuzz process_fuzz room_file_fuzz)

export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=0}"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}"
# New inputs go to a corpus in the build folder, the first directory named;
# the checked-in seeds after it are only read. Crash reproducers land in the
# build folder too.
run() {
    local fuzzer=$1 runs=$2
    shift 2
    local corpus="$build/corpus/$fuzzer"
    local bound=(-runs="$runs")
    [ -z "$seconds" ] || bound=(-runs=-1 -max_total_time="$seconds")
    mkdir -p "$corpus"
    echo "fuzz: $fuzzer, ${bound[*]}, seed $seed"
    (cd "$build" && "$build/tests/fuzz/$fuzzer" "${bound[@]}" -seed="$seed" -print_final_stats=1 "$corpus" "$@")
}
# Under the sanitizers on the 2-core machine, restoring a state takes under a
# millisecond; playing four blocks after setting every parameter, with the
# renders that asks for, about a third of a second; reading a room file about
# half a millisecond.
run state_fuzz 70000 -dict="$root/tests/fuzz/state.dict" "$root/tests/fuzz/seeds/state"
run process_fuzz 180
run room_file_fuzz 120000 -dict="$root/tests/fuzz/room.dict" "$root/tests/fuzz/seeds/room"
