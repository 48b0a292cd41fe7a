#!/usr/bin/env bash
# The tree's habits, checked: every C++ source of ours formatted as
# .clang-format says, and the core (catalogue, renderer, pipeline,
# analysis, convolution) clean under .clang-tidy. The JUCE side is left out of the
# clang-tidy run: its framework headers make it slow and noisy. Needs the
# build folder's compile_commands.json (scripts/build.sh writes it).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build="${CORVANE_BUILD_DIR:-$root/build}"
cd "$root"
bash "$root/scripts/bootstrap.sh" lint

# Our own sources; cmake/windows-include imitates MinGW's headers and keeps their layout.
mapfile -t sources < <(git ls-files '*.h' '*.cpp' ':!:cmake/windows-include/*')
echo "lint: clang-format over ${#sources[@]} files"
clang-format-16 --dry-run --Werror "${sources[@]}"

echo "lint: clang-tidy over the core"
run-clang-tidy-16 -p "$build" -quiet -j "$(nproc)" \
    "^$root/(catalogue|renderer|pipeline|analysis|convolution|platform)/[a-z_]+\.cpp\$" >"$build/clang-tidy.log" 2>&1 ||
    { grep -E 'error:|warning:' -A3 "$build/clang-tidy.log"; echo "lint: clang-tidy found faults"; exit 1; }
