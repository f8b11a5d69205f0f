#!/usr/bin/env bash
# Makes the README's pictures again, with the program itself, headless:
#   docs/four-players.png  a 4-player computer match on the pillars round,
#                          player 3 aiming, player 4 out of drops
#   docs/match.gif         a whole 2-player, 2-drop computer match on walls
# Both are pure functions of the build: the same build gives the same files.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${1:-$root/build}"

"$root/scripts/ensure_packages.sh" play
if [ ! -f "$build/CMakeCache.txt" ]; then
    cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
          -DBUILD_TESTING=OFF -DGLOOBIX_BENCH=OFF >/dev/null
fi
cmake --build "$build" --target gloobix gloobix_font_file gloobix_rounds >/dev/null
mkdir -p "$root/docs"

# The build folder holds the font and the compiled rounds.
cd "$build"
./gloobix --headless --cpu=all:full --seed=7 /P4 /D6 /Rrounds/pillars.dat \
    --until=67000 --shot=67000:"$root/docs/four-players.png" >/dev/null
./gloobix --headless --cpu=all:full --seed=7 /D2 /Rrounds/walls.dat \
    --gif="$root/docs/match.gif" --report-time >/dev/null
ls -l "$root/docs/four-players.png" "$root/docs/match.gif"
