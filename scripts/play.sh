#!/usr/bin/env bash
# Builds the game (only the game, its font, round tool and rounds) and starts
# it in a window, in the directory you run this from; arguments go to the
# game (e.g. /P4 /D8 /Rmaze, or --headless ...); without any, the window
# opens at its set-up screen.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"

# A window needs a display; say so before anything is installed or built.
headless=0
for arg in "$@"; do
    [ "$arg" = "--headless" ] && headless=1
done
if [ "$headless" -eq 0 ] && [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ] && [ -z "${SDL_VIDEODRIVER:-}" ]; then
    echo "play.sh: no display (DISPLAY and WAYLAND_DISPLAY are unset); play in a desktop session, or pass --headless" >&2
    exit 2
fi

"$root/scripts/ensure_packages.sh" play
# A first configure leaves the tests and benchmarks out, so that their
# packages are not needed; a build folder that scripts/test.sh configured
# keeps them, and only the game's targets are built here either way.
if [ -f "$root/build/CMakeCache.txt" ]; then
    cmake -S "$root" -B "$root/build" >/dev/null
else
    cmake -S "$root" -B "$root/build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
          -DBUILD_TESTING=OFF -DGLOOBIX_BENCH=OFF >/dev/null
fi
cmake --build "$root/build" --target gloobix gloobix_font_file gloobix-round gloobix_rounds
# The game runs where you stand, so /R rounds, recordings and F12 pictures
# are yours; it finds its font beside the program.
exec "$root/build/gloobix" "$@"
