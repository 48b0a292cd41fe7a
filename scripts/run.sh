#!/usr/bin/env bash
# The main job: builds the command-line tool and runs its demo from the
# repository root, which plays a built-in dry signal through three spaces and
# writes the results into corvane-demo/.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
# shellcheck source=scripts/cmake-generator.sh
source "$root/scripts/cmake-generator.sh"
build="${CORVANE_BUILD_DIR:-$root/build}"
jobs="${CORVANE_JOBS:-$(nproc)}"

# Only what the tool needs: no tests, no benchmarks, none of their packages.
bash "$root/scripts/bootstrap.sh"
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release \
    -DCORVANE_BUILD_TESTS=OFF -DCORVANE_BUILD_BENCHMARKS=OFF >/dev/null
cmake --build "$build" --target corvane -j "$jobs"
cd "$root"
"$build/tools/corvane" demo
