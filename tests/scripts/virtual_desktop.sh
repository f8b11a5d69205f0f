# Sourced by the window tests: a virtual desktop of a given size, with or
# without a window manager, and what xdotool and xwininfo tell of a window.
# Every wait is bounded.

# desktop_start SIZE WM: an Xvfb of SIZE ("1366x768") on a free display,
# and openbox on it when WM is "wm". Sets DISPLAY.
desktop_start() {
    local size=$1 wm=$2 numfile
    numfile="$(mktemp)"
    Xvfb -displayfd 7 -screen 0 "${size}x24" -nolisten tcp 7>"$numfile" 2>/dev/null &
    desktop_xvfb=$!
    local i
    for i in $(seq 100); do
        [ -s "$numfile" ] && break
        sleep 0.05
    done
    export DISPLAY=":$(head -n1 "$numfile")"
    rm -f "$numfile"
    desktop_wm=""
    if [ "$wm" = wm ]; then
        openbox --sm-disable >/dev/null 2>&1 &
        desktop_wm=$!
        # Up once it announces itself on the root window.
        for i in $(seq 100); do
            xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q "window id" && break
            sleep 0.05
        done
    fi
}

desktop_stop() {
    [ -n "${desktop_wm:-}" ] && kill "$desktop_wm" 2>/dev/null && wait "$desktop_wm" 2>/dev/null
    [ -n "${desktop_xvfb:-}" ] && kill "$desktop_xvfb" 2>/dev/null && wait "$desktop_xvfb" 2>/dev/null
    desktop_wm="" desktop_xvfb=""
}

# window_id: the game's window once it is mapped (within 30 s), or nothing.
window_id() {
    timeout 30 xdotool search --sync --onlyvisible --name '^Gloobix' 2>/dev/null | head -n1
}

# window_rect ID: "X Y W H" of the window's inside on the screen.
window_rect() {
    xwininfo -id "$1" | awk '/Absolute upper-left X/ {x=$4} /Absolute upper-left Y/ {y=$4}
        /^ *Width:/ {w=$2} /^ *Height:/ {h=$2} END {print x, y, w, h}'
}

# window_frame ID: "LEFT RIGHT TOP BOTTOM" of the window manager's frame (0s without one).
window_frame() {
    local f
    f="$(xprop -id "$1" _NET_FRAME_EXTENTS 2>/dev/null | grep -oE '[0-9]+, [0-9]+, [0-9]+, [0-9]+' | tr -d ,)"
    echo "${f:-0 0 0 0}"
}
