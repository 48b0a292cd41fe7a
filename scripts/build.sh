#!/usr/bin/env bash
# Configures and builds everything in build/ (set CORVANE_BUILD_DIR to change it),
# the Python module (build/python/corvane) included, the tests and benchmarks
# too unless the arguments, passed on to CMake, turn them off.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
# shellcheck source=scripts/cmake-generator.sh
source "$root/scripts/cmake-generator.sh"
build="${CORVANE_BUILD_DIR:-$root/build}"
jobs="${CORVANE_JOBS:-$(nproc)}"

groups=(python tests)
for argument in "$@"; do
    [ "$argument" != -DCORVANE_BUILD_TESTS=OFF ] || groups=(python)
done
bash "$root/scripts/bootstrap.sh" "${groups[@]}"
# On explicitly: the folder may have been configured by scripts/run.sh without them.
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release \
    -DCORVANE_BUILD_TESTS=ON -DCORVANE_BUILD_BENCHMARKS=ON "$@" >/dev/null
cmake --build "$build" -j "$jobs"
