#!/usr/bin/env bash
# Installs the Debian packages of the named sets, if any is missing: with
# apt-get as root, through sudo otherwise, or says what to install.
#
#   scripts/ensure_packages.sh play    # build and run the game
#   scripts/ensure_packages.sh test    # the above, plus everything the tests and checks use
#   scripts/ensure_packages.sh web     # building, serving and testing the web page
#
# Several sets may be named; without one, `test` is meant.
set -euo pipefail

# Building the game, its font, round tool and rounds, and playing in a
# window; installing it, or making its .deb (dpkg-dev).
play_packages=(cmake ninja-build g++ pkg-config libpng-dev libgif-dev libsdl2-dev libinih-dev libwebsockets-dev libev-dev dpkg-dev)

# The test suite, the sanitizer and fuzz builds, the benchmarks, the style
# checks, the windowed tests on a virtual display (xwd reads it back) and
# the man page check; the window tests' desktop (a window manager, and
# xdotool, xwininfo and xprop to drive and measure the window), without
# what they only recommend; the shared match's test over a bad link between
# network namespaces (nftables, vde_switch and wirefilter).
test_packages=("${play_packages[@]}" clang clang-format clang-tidy libclang-rt-14-dev
               libgtest-dev libgmock-dev libbenchmark-dev xvfb xauth x11-apps man-db desktop-file-utils
               nftables vde-switch vde-wirefilter iproute2)
test_lean_packages=(xdotool x11-utils openbox)

# The web page: emscripten (its optimizer needs node-acorn), node and npm for
# the static server and the browser tests, and the browser they run in; the
# native build's tools make the page's font and rounds. Installed without
# what they only recommend (a browser's printing, a desktop).
web_packages=(emscripten node-acorn nodejs npm chromium)

[ $# -eq 0 ] && set -- test
packages=()
lean_packages=()
for set_name in "$@"; do
    case "$set_name" in
        play) packages+=("${play_packages[@]}") ;;
        test) packages+=("${test_packages[@]}"); lean_packages+=("${test_lean_packages[@]}") ;;
        web) packages+=("${play_packages[@]}"); lean_packages+=("${web_packages[@]}") ;;
        *) echo "ensure_packages: unknown package set '$set_name' (play, test, web)" >&2; exit 2 ;;
    esac
done

missing_of() {
    local missing=()
    for p in "$@"; do
        if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
            # A node installed from elsewhere brings its own npm.
            [ "$p" = npm ] && command -v npm >/dev/null 2>&1 && continue
            # Each package once, even when two sets name it.
            [[ " ${missing[*]} " == *" $p "* ]] || missing+=("$p")
        fi
    done
    echo "${missing[@]}"
}

install() {
    echo "Installing missing packages: $*"
    if [ "$(id -u)" -eq 0 ]; then
        apt-get update -qq
        DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "$@"
    elif command -v sudo >/dev/null 2>&1; then
        sudo apt-get update -qq
        sudo DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "$@"
    else
        echo "Please install these Debian packages and run again: ${*#--no-install-recommends}" >&2
        exit 1
    fi
}

read -r -a missing <<< "$(missing_of "${packages[@]}")"
[ ${#missing[@]} -eq 0 ] || install "${missing[@]}"
read -r -a missing <<< "$(missing_of "${lean_packages[@]}")"
[ ${#missing[@]} -eq 0 ] || install --no-install-recommends "${missing[@]}"
