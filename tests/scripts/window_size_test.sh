#!/usr/bin/env bash
# The window opens as large as the desktop allows, frame and all on screen,
# centred; --scale=N that does not fit is clamped with a note.
# Usage: window_size_test.sh GLOOBIX
set -uo pipefail
gloobix="$1"
for tool in Xvfb xdotool xwininfo xprop openbox; do
    command -v "$tool" >/dev/null || { echo "window_size_test: $tool is missing"; exit 77; }
done
. "$(dirname "$0")/virtual_desktop.sh"
tmp="$(mktemp -d)"
trap 'desktop_stop; rm -rf "$tmp"' EXIT
cp "$(dirname "$gloobix")/gloob.fnt" "$tmp/"
status=0
# Also from inside $(...): the mark is a file.
fail() { echo "window_size_test: $*" >&2; touch "$tmp/failed"; }

# check SIZE WM SCALE WANT_W WANT_H: the inside's size when known (0: as large as fits).
check() {
    local size=$1 wm=$2 scale=$3 sw=${1%x*} sh=${1#*x}
    local pid id x y w h left right top bottom what="$size ${wm} ${scale:+--scale=$scale}" attempt
    # A window manager still starting can take the map request and never
    # answer it, and the display library then waits for the map for good:
    # that desktop is given up and one fresh desktop tried.
    for attempt in 1 2; do
        desktop_start "$size" "$wm"
        # The system's display libraries keep what they allocate; under the
        # sanitizers only our own faults count, as in the windowed C++ tests.
        (cd "$tmp" && SDL_AUDIODRIVER=dummy ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0" exec "$gloobix" --no-settings --until=4000 ${scale:+--scale=$scale} \
            >/dev/null 2>err.txt) &
        pid=$!
        id="$(window_id)"
        [ -n "$id" ] && break
        local manager=none
        [ -n "$desktop_wm" ] && { kill -0 "$desktop_wm" 2>/dev/null && manager=running || manager=gone; }
        echo "window_size_test: $what: no window on desktop $attempt (window manager: $manager)" >&2
        # Waiting for the map, it takes no signal it could answer.
        kill -KILL "$pid" 2>/dev/null
        wait "$pid" 2>/dev/null
        desktop_stop
    done
    if [ -z "$id" ]; then
        fail "$what: no window"
        echo "0 0"
        return
    else
        # The window settles once mapped (the frame, the place, the size the
        # program asks for): read it until two readings agree, within 30 s.
        local last="" now i
        for i in $(seq 150); do
            now="$(window_rect "$id") $(window_frame "$id")"
            [ "$now" = "$last" ] && break
            last="$now"
            sleep 0.2
        done
        read -r x y w h left right top bottom <<<"$now"
        [ "$x" -ge "$left" ] && [ "$y" -ge "$top" ] && [ $((x + w + right)) -le "$sw" ] &&
            [ $((y + h + bottom)) -le "$sh" ] || fail "$what: $w x $h at $x,$y (frame $left $right $top $bottom) is not wholly on screen"
        local room_w=$((sw - left - right)) room_h=$((sh - top - bottom))
        if [ -z "$scale" ]; then
            # As large as fits: the limiting side is filled, the shape kept.
            [ "$w" -ge $((room_w - 1)) ] || [ "$h" -ge $((room_h - 1)) ] ||
                fail "$what: $w x $h is not as large as fits $room_w x $room_h"
            [ $(( (w * 400 - h * 640) ** 2 )) -le $((640 * 640)) ] || fail "$what: $w x $h is not 640:400"
            # Centred in the room left by the frame.
            local dx=$(( (x - left) - (room_w - w - (x - left)) )) dy=$(( (y - top) - (room_h - h - (y - top)) ))
            [ "${dx#-}" -le 2 ] && [ "${dy#-}" -le 2 ] || fail "$what: $w x $h at $x,$y is not centred"
        fi
    fi
    # The run is 4 s of machine time: well within 60 s of wall time.
    for _ in $(seq 600); do
        kill -0 "$pid" 2>/dev/null || break
        sleep 0.1
    done
    if kill -0 "$pid" 2>/dev/null; then
        kill -KILL "$pid" 2>/dev/null
        fail "$what: the run had not ended after 60 s"
    fi
    wait "$pid" || fail "$what: the run ended with status $?"
    desktop_stop
    echo "$w $h"
}

for size in 1366x768 1920x1080; do
    for wm in nowm wm; do
        got="$(check "$size" "$wm" "")"
        echo "window_size_test: $size $wm: $got"
    done
done
# A whole factor that fits is kept; one that does not is clamped and said.
got="$(check 1920x1080 wm 2)"
[ "$got" = "1280 800" ] || fail "--scale=2 on 1920x1080: $got, not 1280 800"
got="$(check 1366x768 wm 2)"
[ "$got" = "640 400" ] || fail "--scale=2 on 1366x768: $got, not 640 400"
grep -q -- "--scale=2: 1280 x 800 does not fit the desktop (1366 x 768); opened at 1" "$tmp/err.txt" ||
    fail "--scale=2 on 1366x768 is not said: $(cat "$tmp/err.txt")"
[ -e "$tmp/failed" ] && status=1
exit "$status"
