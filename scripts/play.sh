#!/usr/bin/env bash
# Builds Gloobix and starts it in a window; arguments go to the game
# (e.g. /P4 /D8 /Rrounds/maze.dat, or --headless ...).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/ensure_packages.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build
# The game looks for gloob.fnt in the current directory, and the build puts it beside the binary.
cd build
exec ./gloobix "$@"
