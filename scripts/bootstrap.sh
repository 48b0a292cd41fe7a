#!/usr/bin/env bash
# Installs what a job needs on a fresh machine: Debian's packages and the JUCE 8
# source tree (Debian's source package, verified and unpacked once into a cache
# outside the build folder, with our patches in patches/juce applied). A second
# run does nothing when all is present.
#
#   bootstrap.sh [GROUP...]
#
# Without groups it installs what the tool and the plug-ins need to build and
# run. Each group adds what one kind of check needs; the script that runs the
# check names its group:
#   tests       the test suite's and the benchmarks' libraries, the LV2 host
#               test's tools, man (the install test), numpy and scipy (the
#               analysis's independent check)
#   python      the Python module's build and its tests: pybind11, the
#               interpreter's headers, numpy and pytest (Debian's python3)
#   display     a virtual display for the editor's tests
#   lint        clang-format and clang-tidy
#   sanitizers  clang with its sanitizer runtimes
#   daw         Ardour, whose engine the DAW test plays through
set -euo pipefail

ROOT=$(cd "$(dirname "$0")/.." && pwd)
. "$ROOT/scripts/juce-patches.sh"

JUCE_VERSION=8.0.6+ds-2
JUCE_SUITE=trixie
JUCE_PATCHES="$ROOT/patches/juce"
CACHE_ROOT="${CORVANE_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/corvane}"
# The folder is named after the patch set too: changed patches unpack anew.
JUCE_DIR="$CACHE_ROOT/juce-$JUCE_VERSION-p$(juce_patch_hash "$JUCE_PATCHES")"

BUILD_PACKAGES=(
    cmake ninja-build pkg-config dpkg-dev xz-utils patch ccache
    libfftw3-dev
    libasound2-dev libjack-jackd2-dev libfreetype-dev libfontconfig1-dev
    libx11-dev libxcomposite-dev libxcursor-dev libxext-dev libxinerama-dev libxrandr-dev libxrender-dev
    libjpeg-dev libpng-dev zlib1g-dev libflac-dev libogg-dev libvorbis-dev
    lv2-dev fonts-dejavu-core
)
TESTS_PACKAGES=(libgtest-dev libgmock-dev libbenchmark-dev libzita-convolver-dev sordi liblilv-dev man-db
                python3-numpy python3-scipy)
PYTHON_PACKAGES=(pybind11-dev python3-dev python3-numpy python3-pytest)
DISPLAY_PACKAGES=(xvfb xauth x11-utils)
LINT_PACKAGES=(clang-format-16 clang-tidy-16)
SANITIZERS_PACKAGES=(clang-16 libclang-rt-16-dev)
# Ardour's headless session tool, without its recommendations, which are its desktop's.
DAW_PACKAGES=(ardour)

as_root() { if [ "$(id -u)" -eq 0 ]; then "$@"; else sudo "$@"; fi; }

updated=no
# Installs those of the named packages that are missing, with apt-get's extra options first.
install_missing() {
    local options=() missing=() p
    while [ $# -gt 0 ] && [ "$1" != -- ]; do options+=("$1"); shift; done
    shift
    for p in "$@"; do
        dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
    done
    if [ ${#missing[@]} -gt 0 ]; then
        echo "bootstrap: installing ${missing[*]}"
        if [ "$updated" = no ]; then as_root apt-get update -qq; updated=yes; fi
        DEBIAN_FRONTEND=noninteractive as_root apt-get -o DPkg::Lock::Timeout=900 install -y -qq "${options[@]}" "${missing[@]}" >/dev/null
    fi
}
wanted=("${BUILD_PACKAGES[@]}")
daw=no
for group in "$@"; do
    case "$group" in
    tests) wanted+=("${TESTS_PACKAGES[@]}") ;;
    python) wanted+=("${PYTHON_PACKAGES[@]}") ;;
    display) wanted+=("${DISPLAY_PACKAGES[@]}") ;;
    lint) wanted+=("${LINT_PACKAGES[@]}") ;;
    sanitizers) wanted+=("${SANITIZERS_PACKAGES[@]}") ;;
    daw) daw=yes ;;
    *) echo "bootstrap: unknown group '$group' (tests, python, display, lint, sanitizers, daw)" >&2; exit 2 ;;
    esac
done
install_missing -- "${wanted[@]}"
[ "$daw" = no ] || install_missing --no-install-recommends -- "${DAW_PACKAGES[@]}"

if [ -f "$JUCE_DIR/.complete" ]; then
    exit 0
fi

echo "bootstrap: fetching the JUCE $JUCE_VERSION source package"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# The mirror is the one this machine's own apt configuration names.
mirror=$( (grep -h -E '^URIs:' /etc/apt/sources.list.d/*.sources 2>/dev/null | awk '{print $2}';
           grep -h -E '^deb ' /etc/apt/sources.list /etc/apt/sources.list.d/*.list 2>/dev/null | awk '{for (i=2;i<=NF;i++) if ($i ~ /^[a-z]+:\/\//) {print $i; break}}') |
         grep -v -e security -e '\.gpg' | grep -E '/debian/?$' | head -n 1) || true
if [ -z "$mirror" ]; then
    echo "bootstrap: no Debian mirror found in the apt configuration" >&2
    exit 1
fi
keyring=/usr/share/keyrings/debian-archive-keyring.gpg
mkdir -p "$work/lists/partial" "$work/cache/archives/partial" "$work/dl"
echo "deb-src [signed-by=$keyring] ${mirror%/} $JUCE_SUITE main" > "$work/sources.list"
apt_opts=(-o Dir::Etc::SourceList="$work/sources.list" -o Dir::Etc::SourceParts=/dev/null
          -o Dir::State::Lists="$work/lists" -o Dir::Cache="$work/cache" -o APT::Sandbox::User=root)
apt-get "${apt_opts[@]}" update -qq
(cd "$work/dl" && apt-get "${apt_opts[@]}" --download-only -qq source "juce=$JUCE_VERSION" >/dev/null)

(cd "$work/dl" && sha256sum -c --quiet - <<'SUMS'
4126ec8066866a1ccbc9cdd2beac712fd51e55ac7f24d8fdc45077b187a358ef  juce_8.0.6+ds.orig.tar.xz
98f781365d85d35639b5c47416b769c3d68ad9858c8559fc6c80bb95710976a1  juce_8.0.6+ds-2.debian.tar.xz
875f60aa9810331de2b41dcc3b2d3af86dbcb8bbb4571b30d26e34cc3f96db58  juce_8.0.6+ds-2.dsc
SUMS
)

mkdir -p "$CACHE_ROOT"
rm -rf "$JUCE_DIR"
(cd "$work/dl" && dpkg-source --no-check -x "juce_$JUCE_VERSION.dsc" "$JUCE_DIR" >/dev/null)
apply_juce_patches "$JUCE_PATCHES" "$JUCE_DIR"
rm -f "$CACHE_ROOT"/juce_*.orig.tar.*
touch "$JUCE_DIR/.complete"
echo "bootstrap: JUCE ready in $JUCE_DIR"
