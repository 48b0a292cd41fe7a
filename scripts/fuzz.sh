#!/usr/bin/env bash
# Builds the libFuzzer targets with clang 16, AddressSanitizer and
# UndefinedBehaviorSanitizer in build-fuzz/ (set CORVANE_FUZZ_BUILD_DIR to
# change it), then runs each for CORVANE_FUZZ_SECONDS (default 60) seconds.
# (Clang 14 cannot compile the core's ranges against GCC 12's library.)
# Fails on a crash, a sanitizer report or a fuzzer's own check.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build="${CORVANE_FUZZ_BUILD_DIR:-$root/build-fuzz}"
seconds="${CORVANE_FUZZ_SECONDS:-60}"
jobs="${CORVANE_JOBS:-$(nproc)}"

bash "$root/scripts/bootstrap.sh"
sanitizers="-fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer"
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_C_COMPILER=clang-16 -DCMAKE_CXX_COMPILER=clang++-16 \
    -DCMAKE_C_FLAGS="$sanitizers" -DCMAKE_CXX_FLAGS="$sanitizers" \
    -DCORVANE_BUILD_PLUGIN=OFF -DCORVANE_BUILD_TESTS=OFF -DCORVANE_BUILD_BENCHMARKS=OFF \
    -DCORVANE_BUILD_FUZZERS=ON >/dev/null
cmake --build "$build" -j "$jobs" --target state_fuzz process_fuzz

export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=0}"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1}"
# New inputs go to a corpus in the build folder, the first directory named;
# the checked-in seeds after it are only read. Crash reproducers land in the
# build folder too.
run() {
    local fuzzer=$1
    shift
    local corpus="$build/corpus/$fuzzer"
    mkdir -p "$corpus"
    echo "fuzz: $fuzzer for $seconds s"
    (cd "$build" && "$build/tests/fuzz/$fuzzer" -max_total_time="$seconds" -print_final_stats=1 "$corpus" "$@")
}
run state_fuzz -dict="$root/tests/fuzz/state.dict" "$root/tests/fuzz/seeds/state"
run process_fuzz
