# Sourced by the test scripts: the editor's tests open windows, so without a
# display of its own the run gets a virtual one (Xvfb) for as long as the
# script runs (end_virtual_display ends it; a caller with an exit trap of its
# own calls it there).
end_virtual_display() {
    if [ -n "${xvfb_pid:-}" ]; then
        kill "$xvfb_pid" 2>/dev/null || true
        rm -f "$display_file"
    fi
}
if [ -z "${DISPLAY:-}" ]; then
    bash "$(dirname "${BASH_SOURCE[0]}")/bootstrap.sh" display
    display_file=$(mktemp)
    # -noreset keeps the server's atoms when a client leaves.
    Xvfb -displayfd 3 -noreset -screen 0 1920x1200x24 -nolisten tcp 3>"$display_file" >/dev/null 2>&1 &
    xvfb_pid=$!
    trap end_virtual_display EXIT
    for _ in $(seq 100); do
        [ -s "$display_file" ] && break
        sleep 0.1
    done
    if [ ! -s "$display_file" ]; then
        echo "virtual-display: Xvfb did not start" >&2
        exit 1
    fi
    export DISPLAY=":$(cat "$display_file")"
    # A window manager would have made these atoms. Without one, JUCE finds
    # them missing, sets its window properties with atom 0, and Xlib ends
    # the process on the server's BadAtom.
    for atom in WM_PROTOCOLS WM_TAKE_FOCUS WM_DELETE_WINDOW WM_CHANGE_STATE WM_STATE _NET_WM_PING \
        _NET_WM_WINDOW_TYPE _NET_WM_WINDOW_TYPE_NORMAL _NET_WM_WINDOW_TYPE_COMBO _NET_WM_STATE \
        _NET_WM_STATE_HIDDEN _NET_WM_STATE_FULLSCREEN _NET_WM_STATE_SKIP_TASKBAR _NET_WM_STATE_ABOVE \
        _MOTIF_WM_HINTS _NET_WM_ALLOWED_ACTIONS _NET_WM_ACTION_MOVE _NET_WM_ACTION_RESIZE \
        _NET_WM_ACTION_CLOSE _NET_WM_ACTION_MINIMIZE _NET_WM_ACTION_FULLSCREEN _NET_FRAME_EXTENTS \
        _NET_WORKAREA _NET_WM_MOVERESIZE; do
        xprop -root -f CORVANE_ATOM 32a -set CORVANE_ATOM "$atom"
    done
fi
