#!/usr/bin/env bash
# Plays audio through the built VST3 in Ardour's engine, headless on Ardour's
# dummy audio back end (no display, no sound card), saves the session with a
# space other than the first, reopens it and checks the space came back; each
# time the space is heard: after the input stops, the output rings on at the
# space's rate (tests/daw/corvane_session.lua does the work).
#
#   ardour_session.sh VST3_BUNDLE
#
# Ardour runs with a configuration, plug-in cache and session of its own in
# a temporary folder; the plug-in is found through VST3_PATH only.
set -euo pipefail
bundle=$(realpath "$1")
here=$(cd "$(dirname "$0")" && pwd)
lua=$(command -v ardour7-lua || true)
scanner=/usr/lib/ardour7/ardour-vst3-scanner
if [ -z "$lua" ] || [ ! -x "$scanner" ]; then
    echo "ardour_session: Ardour 7 is not installed (scripts/bootstrap.sh installs it)" >&2
    exit 1
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export HOME="$work/home" XDG_CONFIG_HOME="$work/config" XDG_CACHE_HOME="$work/cache"
export VST3_PATH=$(dirname "$bundle") LV2_PATH="$work/no-lv2"
mkdir -p "$HOME" "$XDG_CONFIG_HOME/ardour7/scripts" "$XDG_CACHE_HOME" "$LV2_PATH"
# The level probe the session puts after Corvane, where Ardour finds scripts.
cp "$here/corvane_level_probe.lua" "$XDG_CONFIG_HOME/ardour7/scripts/"

# Ardour reads VST3 plug-ins from the cache its scanner writes.
LD_LIBRARY_PATH=/usr/lib/ardour7 timeout 120 "$scanner" -q "$bundle"

# Each step is bounded: a loaded machine is slow, but never this slow.
for step in create reopen; do
    log="$work/$step.log"
    if ! timeout 300 "$lua" "$here/corvane_session.lua" "$work/session" "$step" >"$log" 2>&1; then
        cat "$log" >&2
        echo "ardour_session: the $step step failed" >&2
        exit 1
    fi
    grep '^corvane-session:' "$log"
done
echo "ardour_session: played, saved and reopened with the space restored"
