#!/usr/bin/env bash
# Cross-builds Corvane.vst3 for 64-bit Windows with Debian's MinGW-w64 and the
# core's tests and a host test that run under Wine, in build-windows/ (set
# CORVANE_WINDOWS_BUILD_DIR to change it). Everything fetched or built once
# (sources, the header overlay, the patched JUCE copy, the cross-built
# libraries) is kept in the cache next to JUCE's tree, so a second run only
# builds what changed. Arguments name the targets to build (default: all of
# the Windows build's own).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
# shellcheck source=scripts/cmake-generator.sh
source "$root/scripts/cmake-generator.sh"
build="${CORVANE_WINDOWS_BUILD_DIR:-$root/build-windows}"
jobs="${CORVANE_JOBS:-$(nproc)}"
cache="${CORVANE_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/corvane}"
win="$cache/windows"
prefix="$win/prefix"
triplet=x86_64-w64-mingw32
toolchain="$root/cmake/windows-toolchain.cmake"
# shellcheck source=scripts/debian-source.sh
source "$root/scripts/debian-source.sh"

PACKAGES=(g++-mingw-w64-x86-64-posix mingw-w64-tools libz-mingw-w64-dev wine64 wine libgtest-dev
          cmake ccache dpkg-dev xz-utils bzip2)
as_root() { if [ "$(id -u)" -eq 0 ]; then "$@"; else sudo "$@"; fi; }
missing=()
for p in "${PACKAGES[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
    echo "build-windows: installing ${missing[*]}"
    as_root apt-get -o DPkg::Lock::Timeout=900 update -qq
    DEBIAN_FRONTEND=noninteractive as_root apt-get -o DPkg::Lock::Timeout=900 install -y -qq \
        "${missing[@]}" >/dev/null
fi
bash "$root/scripts/bootstrap.sh"

step() { echo "build-windows: $*"; }
# Long builds of other people's code yield to the machine's interactive work.
quietly() { nice -n 10 "$@" >"$win/log" 2>&1 || { tail -n 40 "$win/log" >&2; return 1; }; }
mkdir -p "$win/sources" "$prefix"

# --- Sources ---------------------------------------------------------------
# Debian 12's libraries for the target, and mingw-w64 12's headers (Debian 13's
# source package; the mirror may keep its upstream tarball alone).
src="$win/sources"
fetch() {
    local stamp="$src/.${2//[:=]/_}"
    [ -f "$stamp" ] && return 0
    step "fetching $2"
    fetch_debian_source "$@"
    touch "$stamp"
}
fetch bookworm libpng1.6=1.6.39-2+deb12u5 "$src" \
    7b86211030a34deb6b0a2cd7e1d9db0fe92443fd30cab537fb89b1e7f7c9f188 libpng1.6_1.6.39-2+deb12u5.dsc \
    a00e9d2f2f664186e4202db9299397f851aea71b36a35e74910b8820e380d441 libpng1.6_1.6.39.orig.tar.gz \
    ab14906eda9fddf14cbb1e589b9ba7439c22e233dc3c5e3cf9356c9625565a82 libpng1.6_1.6.39-2+deb12u5.debian.tar.xz
fetch bookworm libjpeg-turbo=1:2.1.5-2 "$src" \
    d718ead0dfbcbc8523665c02a7f7152e31039ded641d022868722623bb3b486d libjpeg-turbo_2.1.5-2.dsc \
    254f3642b04e309fee775123133c6464181addc150499561020312ec61c1bf7c libjpeg-turbo_2.1.5.orig.tar.gz \
    cdb2433c2f7101345c1ffa14efb943787c675b86354691a32490845fe4bc9237 libjpeg-turbo_2.1.5-2.debian.tar.xz
fetch bookworm fftw3=3.3.10-1 "$src" \
    5c6a64c8047e33f122fb1eebd4316178e3da86da16de70da0527906adcf22924 fftw3_3.3.10-1.dsc \
    56c932549852cddcfafdab3820b0200c7742675be92179e59e6215b340e26467 fftw3_3.3.10.orig.tar.gz \
    a19c2fa4eebb123626a8df89387e3437369d234f68799d3b2c0c9fb84b9ca875 fftw3_3.3.10-1.debian.tar.xz
fetch trixie mingw-w64=12.0.0-5 "$src" \
    cc41898aac4b6e8dd5cffd7331b9d9515b912df4420a3a612b5ea2955bbeed2f mingw-w64_12.0.0.orig.tar.bz2

# --- Header overlay --------------------------------------------------------
# Debian 12's mingw-w64 10 lacks the Direct2D 1.2/1.3 headers that JUCE 8's
# renderer includes and has incomplete UI Automation headers; version 12's
# copies of these ten are searched before the toolchain's own.
overlay="$win/mingw-w64-12.0.0-include"
if [ ! -f "$overlay/.complete" ]; then
    step "unpacking the mingw-w64 12 header overlay"
    rm -rf "$overlay"
    mkdir -p "$overlay"
    headers=(d2d1_2.h d2d1_2helper.h d2d1_3.h d2d1_3helper.h d2d1effects_1.h d2d1effects_2.h d2d1svg.h
             uiautomationclient.h uiautomationcore.h uiautomationcoreapi.h)
    tar xjf "$src/mingw-w64_12.0.0.orig.tar.bz2" -C "$overlay" --strip-components=3 \
        "${headers[@]/#/mingw-w64-v12.0.0/mingw-w64-headers/include/}"
    touch "$overlay/.complete"
fi

# --- Cross-built libraries -------------------------------------------------
# Static, so the bundle needs no DLL of its own. A library is rebuilt when its
# version or the toolchain file changes.
toolchain_id=$(sha256sum "$toolchain" | cut -c1-12)
unpack() {  # unpack DSC DIR: the Debian source with Debian's patches applied
    rm -rf "$2"
    mkdir -p "$(dirname "$2")"
    dpkg-source --no-check -x "$src/$1" "$2" >/dev/null
}
cmake_library() {  # cmake_library NAME DSC EXTRA-HEADERS CMAKE-OPTIONS...
    local name=$1 dsc=$2 headers=$3 stamp="$prefix/.$1-$2-$toolchain_id"
    shift 3
    [ -f "$stamp" ] && return 0
    step "cross-building $name"
    local work="$win/work/$name"
    unpack "$dsc" "$work/src"
    quietly cmake -S "$work/src" -B "$work/build" -DCMAKE_TOOLCHAIN_FILE="$toolchain" \
        -DCORVANE_WINDOWS_PREFIX="$prefix" -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$prefix" \
        -DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache "$@"
    quietly cmake --build "$work/build" -j "$jobs" --target install
    for header in $headers; do
        install -m 644 "$work/src/$header" "$prefix/include/"
    done
    rm -rf "$work"
    touch "$stamp"
}
cmake_library libpng libpng1.6_1.6.39-2+deb12u5.dsc "" -DPNG_SHARED=OFF -DPNG_TESTS=OFF -DPNG_EXECUTABLES=OFF
# JUCE's JPEG loader reads libjpeg's internals, as Debian's -dev package allows.
cmake_library libjpeg-turbo libjpeg-turbo_2.1.5-2.dsc jpegint.h -DENABLE_SHARED=OFF -DWITH_TURBOJPEG=OFF \
    -DWITH_SIMD=OFF
# GoogleTest from Debian's own source copy, for the tests that run under Wine.
gtest_version=$(dpkg-query -W -f='${Version}' libgtest-dev)
gtest_stamp="$prefix/.googletest-$gtest_version-$toolchain_id"
if [ ! -f "$gtest_stamp" ]; then
    step "cross-building GoogleTest"
    quietly cmake -S /usr/src/googletest -B "$win/work/googletest" -DCMAKE_TOOLCHAIN_FILE="$toolchain" \
        -DCORVANE_WINDOWS_PREFIX="$prefix" -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$prefix" \
        -DCMAKE_CXX_COMPILER_LAUNCHER=ccache
    quietly cmake --build "$win/work/googletest" -j "$jobs" --target install
    rm -rf "$win/work/googletest"
    touch "$gtest_stamp"
fi
# FFTW twice: double precision for the renderer, single for the convolution.
# Only the libraries are built (no Fortran wrappers, documentation or tests),
# with the SIMD codelets Debian's amd64 packages have.
fftw_library() {  # fftw_library NAME CONFIGURE-OPTIONS...
    local name=$1 stamp="$prefix/.$1-fftw3_3.3.10-1-$toolchain_id"
    shift
    [ -f "$stamp" ] && return 0
    step "cross-building $name"
    local work="$win/work/$name"
    unpack fftw3_3.3.10-1.dsc "$work"
    # Only the library's own folders and the library: no benchmarks, tools or tests.
    (cd "$work" &&
     quietly ./configure --host=$triplet --prefix="$prefix" --disable-shared --enable-static \
        --enable-threads --disable-fortran --disable-doc --with-our-malloc \
        CC="ccache $triplet-gcc-posix" "$@" &&
     for part in support kernel simd-support dft rdft reodft api; do
         quietly make -j "$jobs" -C $part || exit 1
     done &&
     quietly make "lib$name.la" && quietly make -j "$jobs" -C threads &&
     quietly make install-libLTLIBRARIES install-pkgconfigDATA &&
     quietly make -C api install && quietly make -C threads install)
    rm -rf "$work"
    touch "$stamp"
}
fftw_library fftw3 --enable-sse2 --enable-avx
fftw_library fftw3f --enable-float --enable-sse --enable-avx

# --- JUCE for Windows -------------------------------------------------------
# A copy of the bootstrap's JUCE tree (patches/juce applied) with the MinGW
# patches on top (patches/juce-windows, each says what it fixes), named as the
# build finds it (cmake/CorvaneJuce.cmake); made again when a patch changes.
# shellcheck source=scripts/juce-patches.sh
source "$root/scripts/juce-patches.sh"
juce_src="$cache/juce-8.0.6+ds-2-p$(juce_patch_hash "$root/patches/juce")"
juce_win="$juce_src-windows"
windows_patches_id=$(juce_patch_hash "$root/patches/juce-windows")
if [ ! -f "$juce_win/.patched-$windows_patches_id" ]; then
    step "making the patched JUCE copy"
    rm -rf "$juce_win"
    cp -a "$juce_src" "$juce_win"
    apply_juce_patches "$root/patches/juce-windows" "$juce_win"
    touch "$juce_win/.patched-$windows_patches_id"
fi

# --- The plug-in and the tests ----------------------------------------------
# shellcheck source=scripts/wine-session.sh
source "$root/scripts/wine-session.sh"
start_wine_session "$win"
trap end_wine_session EXIT
step "building in $build"
cmake -S "$root" -B "$build" -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DCORVANE_WINDOWS_PREFIX="$prefix" \
    -DCMAKE_BUILD_TYPE=Release -DCORVANE_WINDOWS_HEADER_OVERLAY="$overlay" \
    -DCORVANE_PLUGIN_FORMATS=VST3 -DCORVANE_BUILD_BENCHMARKS=OFF >"$win/configure.log" 2>&1 ||
    { tail -n 40 "$win/configure.log" >&2; exit 1; }
targets=("$@")
[ ${#targets[@]} -gt 0 ] || targets=(Corvane_VST3 corvane_core_tests corvane_space_hashes corvane_windows_host_tests)
nice -n 5 cmake --build "$build" -j "$jobs" --target "${targets[@]}"
step "built $build/plugin/Corvane_artefacts/Release/VST3/Corvane.vst3"
