# Sourced by the test scripts: the editor's tests open windows, so without a
# display of its own the run gets a virtual one (Xvfb) for as long as the
# script runs.
if [ -z "${DISPLAY:-}" ]; then
    display_file=$(mktemp)
    Xvfb -displayfd 3 -screen 0 1920x1200x24 -nolisten tcp 3>"$display_file" >/dev/null 2>&1 &
    xvfb_pid=$!
    trap 'kill "$xvfb_pid" 2>/dev/null || true; rm -f "$display_file"' EXIT
    for _ in $(seq 100); do
        [ -s "$display_file" ] && break
        sleep 0.1
    done
    if [ ! -s "$display_file" ]; then
        echo "virtual-display: Xvfb did not start" >&2
        exit 1
    fi
    export DISPLAY=":$(cat "$display_file")"
fi
