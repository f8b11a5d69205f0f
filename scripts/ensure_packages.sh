#!/usr/bin/env bash
# Installs the Debian packages of the named sets, if any is missing: with
# apt-get as root, through sudo otherwise, or says what to install.
#
#   scripts/ensure_packages.sh play    # build and run the game
#   scripts/ensure_packages.sh test    # the above, plus everything the tests and checks use
#
# Several sets may be named; without one, `test` (everything) is meant.
set -euo pipefail

# Building the game, its font, round tool and rounds, and playing in a window.
play_packages=(cmake ninja-build g++ pkg-config libpng-dev libgif-dev libsdl2-dev)

# The test suite, the sanitizer and fuzz builds, the benchmarks, the style
# checks, the windowed tests on a virtual display (xwd reads it back) and
# the man page check.
test_packages=("${play_packages[@]}" clang clang-format clang-tidy libclang-rt-14-dev
               libgtest-dev libgmock-dev libbenchmark-dev xvfb xauth x11-apps man-db desktop-file-utils)

[ $# -eq 0 ] && set -- test
packages=()
for set_name in "$@"; do
    case "$set_name" in
        play) packages+=("${play_packages[@]}") ;;
        test) packages+=("${test_packages[@]}") ;;
        *) echo "ensure_packages: unknown package set '$set_name' (play, test)" >&2; exit 2 ;;
    esac
done

missing=()
for p in "${packages[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
        # Each package once, even when two sets name it.
        [[ " ${missing[*]} " == *" $p "* ]] || missing+=("$p")
    fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "Installing missing packages: ${missing[*]}"
if [ "$(id -u)" -eq 0 ]; then
    apt-get update -qq
    DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "${missing[@]}"
elif command -v sudo >/dev/null 2>&1; then
    sudo apt-get update -qq
    sudo DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "${missing[@]}"
else
    echo "Please install these Debian packages and run again: ${missing[*]}" >&2
    exit 1
fi
