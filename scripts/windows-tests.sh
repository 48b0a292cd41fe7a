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

# The renders of the Windows build are those of the Linux build, bit for bit.
linux_hashes="$linux_build/tests/corvane_space_hashes"
if [ -x "$linux_hashes" ]; then
    echo "windows-tests: every space's render against the Linux build's"
    if ! diff <(wine "$build/tests/corvane_space_hashes.exe" | tr -d '\r') <("$linux_hashes") \
        >"$build/space_hashes.diff"; then
        echo "windows-tests: $(grep -c '^<' "$build/space_hashes.diff") spaces render differently on Windows" \
             "(see $build/space_hashes.diff)" >&2
        exit 1
    fi
else
    echo "windows-tests: no Linux build in $linux_build to compare the renders with" >&2
    exit 1
fi

echo "windows-tests: the host test with the Windows bundle under Wine"
(cd "$build/tests/windows" && wine ./corvane_windows_host_tests.exe --gtest_brief=1)
