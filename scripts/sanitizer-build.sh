#!/usr/bin/env bash
# Configures and builds a sanitizer build with clang 16 (clang 14 cannot compile
# the core's ranges against GCC 12's library):
#
#   sanitizer-build.sh address [target...]   in build-asan/ (CORVANE_ASAN_BUILD_DIR):
#       AddressSanitizer, LeakSanitizer and UndefinedBehaviorSanitizer, with the fuzzers
#   sanitizer-build.sh thread [target...]    in build-tsan/ (CORVANE_TSAN_BUILD_DIR):
#       ThreadSanitizer
#
# Builds everything unless targets are named; prints the build folder last.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
# shellcheck source=scripts/cmake-generator.sh
source "$root/scripts/cmake-generator.sh"
jobs="${CORVANE_JOBS:-$(nproc)}"
mode="${1:-}"
shift || true

case "$mode" in
address)
    build="${CORVANE_ASAN_BUILD_DIR:-$root/build-asan}"
    options=(-DCORVANE_BUILD_FUZZERS=ON)
    ;;
thread)
    build="${CORVANE_TSAN_BUILD_DIR:-$root/build-tsan}"
    options=()
    ;;
*)
    echo "usage: sanitizer-build.sh address|thread [target...]" >&2
    exit 2
    ;;
esac

bash "$root/scripts/bootstrap.sh" tests sanitizers >&2
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_C_COMPILER=clang-16 -DCMAKE_CXX_COMPILER=clang++-16 \
    -DCORVANE_SANITIZE="$mode" -DCORVANE_PLUGIN_FORMATS=VST3 \
    -DCORVANE_BUILD_BENCHMARKS=OFF "${options[@]}" >/dev/null

targets=()
for target in "$@"; do targets+=(--target "$target"); done
# The framework's build helpers load the bundle and exit without tearing down
# the framework's singletons: leaks are looked for in the tests only.
ASAN_OPTIONS=detect_leaks=0 cmake --build "$build" -j "$jobs" "${targets[@]}" >&2
echo "$build"
