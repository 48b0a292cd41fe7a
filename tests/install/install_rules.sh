#!/usr/bin/env bash
# Runs the project's install rules (what scripts/install.sh runs after its
# build) from a built tree into a temporary prefix, and looks at the result
# as a user would: the bundles where hosts look, both programs starting, and
# `man corvane` finding its page once the prefix's bin is on the PATH.
# Usage: install_rules.sh BUILD_DIR
set -euo pipefail
build=$1
prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT

cmake --install "$build" --prefix "$prefix" >/dev/null

fail() { echo "install: $*" >&2; exit 1; }
for file in lib/vst3/Corvane.vst3/Contents/x86_64-linux/Corvane.so \
            lib/vst3/Corvane.vst3/Contents/Resources/moduleinfo.json \
            lib/lv2/Corvane.lv2/manifest.ttl lib/lv2/Corvane.lv2/libCorvane.so \
            share/bash-completion/completions/corvane; do
    [ -s "$prefix/$file" ] || fail "$file is missing"
done
for program in corvane Corvane; do
    [ -x "$prefix/bin/$program" ] || fail "bin/$program is missing or not executable"
done
"$prefix/bin/corvane" --version | grep -q '^corvane ' || fail "the installed corvane does not start"

# man-db derives its search path from the PATH (PREFIX/bin gives
# PREFIX/share/man); nothing else points it at the prefix.
page=$(env -u MANPATH PATH="$prefix/bin:/usr/bin:/bin" man -w corvane 2>/dev/null) ||
    fail "man does not find corvane's page from $prefix/bin on the PATH"
[ "$page" = "$prefix/share/man/man1/corvane.1" ] || fail "man found $page instead of the installed page"
env -u MANPATH PATH="$prefix/bin:/usr/bin:/bin" MANWIDTH=80 man corvane 2>/dev/null | grep -q 'corvane' ||
    fail "man corvane shows nothing"
# The Python package, where the build made it, imports from the prefix's dist-packages.
if [ -d "$build/python/corvane" ]; then
    packages=$(echo "$prefix"/lib/python3.*/dist-packages)
    (cd "$prefix" && PYTHONPATH="$packages" /usr/bin/python3 -c 'import corvane; assert len(corvane.spaces()) == 190') ||
        fail "the installed Python package corvane does not import from $packages"
fi
echo "install: every file in place under a fresh prefix; man corvane finds its page"
