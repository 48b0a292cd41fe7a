#!/usr/bin/env bash
# The Windows stage of CI: cross-builds the Windows bundle and its tests
# (scripts/build-windows.sh) and runs them under Wine: the core's suite, every
# space's render compared with the Linux build's, and the host test that loads
# the Windows bundle.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build="${CORVANE_WINDOWS_BUILD_DIR:-$root/build-windows}"
linux_build="${CORVANE_BUILD_DIR:-$root/build}"
cache="${CORVANE_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/corvane}"

bash "$root/scripts/build-windows.sh"

# shellcheck source=scripts/wine-session.sh
source "$root/scripts/wine-session.sh"
start_wine_session "$cache/windows"
trap end_wine_session EXIT

echo "windows-tests: the core's tests under Wine"
(cd "$build/tests" && wine ./corvane_core_tests.exe --gtest_brief=1)

# Every space renders the same response as on Linux, to within the rounding
# of the two maths libraries: the same length, and the energy of each quarter
# of each channel equal to a relative 1e-7, a single-precision sample's
# rounding (measured: at most 2.6e-9). Not bit for bit: MinGW's runtime rounds
# some of the transcendental functions differently from glibc.
linux_hashes="$linux_build/tests/corvane_space_hashes"
if [ ! -x "$linux_hashes" ]; then
    echo "windows-tests: no Linux build in $linux_build to compare the renders with" >&2
    exit 1
fi
echo "windows-tests: every space's render against the Linux build's"
wine "$build/tests/corvane_space_hashes.exe" --energies | tr -d '\r' >"$build/space_energies.txt"
"$linux_hashes" --energies >"$build/space_energies.linux.txt"
awk 'NR == FNR { linux[FNR] = $0; next }
     { split(linux[FNR], l, " ")
       if ($1 != l[1] || $2 != l[2] || NF != length(l)) { print "space " $1 ": length differs"; bad++; next }
       for (i = 3; i <= NF; ++i) {
           d = $i - l[i]; if (d < 0) d = -d
           m = l[i] < 0 ? -l[i] : l[i]
           if (d > 1e-7 * m) { print "space " $1 ": energy differs: " $i " against " l[i]; bad++; break }
       }
       spaces++ }
     END { if (spaces != 190 || bad) { print bad + 0 " of " spaces + 0 " spaces differ"; exit 1 } }' \
    "$build/space_energies.linux.txt" "$build/space_energies.txt"

echo "windows-tests: the host test with the Windows bundle under Wine"
(cd "$build/tests/windows" && wine ./corvane_windows_host_tests.exe --gtest_brief=1)
