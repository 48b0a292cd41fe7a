#!/usr/bin/env bash
# Builds Corvane without its tests and installs it:
#   bash scripts/install.sh            the VST3 in ~/.vst3, the LV2 in ~/.lv2, the
#                                      Standalone and corvane in ~/.local/bin, the
#                                      man page and completion under ~/.local/share,
#                                      the Python package corvane in the user's site
#   bash scripts/install.sh PREFIX     the same under PREFIX: PREFIX/lib/vst3,
#                                      PREFIX/lib/lv2, PREFIX/bin, PREFIX/share,
#                                      PREFIX/lib/python3.X/dist-packages
# It runs every install rule of the project (cmake --install).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build="${CORVANE_INSTALL_BUILD_DIR:-$root/build-install}"

if [ $# -ge 1 ]; then
    prefix=$(realpath -m "$1")
    vst3_dir=lib/vst3
    lv2_dir=lib/lv2
    python_user_site=OFF
else
    # The folders where Linux hosts look for a user's own plug-ins.
    prefix="$HOME/.local"
    vst3_dir="$HOME/.vst3"
    lv2_dir="$HOME/.lv2"
    python_user_site=ON
fi

CORVANE_BUILD_DIR="$build" bash "$root/scripts/build.sh" \
    -DCORVANE_BUILD_TESTS=OFF -DCORVANE_BUILD_BENCHMARKS=OFF \
    -DCMAKE_INSTALL_PREFIX="$prefix" \
    -DCORVANE_VST3_INSTALL_DIR="$vst3_dir" -DCORVANE_LV2_INSTALL_DIR="$lv2_dir" \
    -DCORVANE_PYTHON_USER_SITE="$python_user_site"
cmake --install "$build"
echo "install: Corvane installed under $prefix (VST3 in $vst3_dir, LV2 in $lv2_dir)"
# The shell finds the programs, and man the page, through the PATH.
case ":$PATH:" in
*":$prefix/bin:"*) ;;
*) echo "install: $prefix/bin is not on your PATH yet; add it (for example in ~/.profile) to run" \
        "Corvane and corvane by name and read 'man corvane'" ;;
esac
