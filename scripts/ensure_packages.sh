#!/usr/bin/env bash
# Installs the Debian packages the build and the tests need, if any is missing:
# with apt-get as root, through sudo otherwise, or says what to install.
#   scripts/ensure_packages.sh          what the game, its build and its tests need
#   scripts/ensure_packages.sh --web    that, and what the web page's build and tests need
set -euo pipefail

packages=(cmake ninja-build g++ clang clang-format clang-tidy libclang-rt-14-dev pkg-config
          libgtest-dev libgmock-dev libbenchmark-dev libpng-dev libsdl2-dev xvfb xauth)
# The web page: emscripten (its optimizer needs node-acorn), node and npm for
# the static server and the browser tests, and the browser they run in.
web_packages=(emscripten node-acorn nodejs npm chromium)

missing_of() {
    for p in "$@"; do
        if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
            # A node installed from elsewhere brings its own npm.
            [ "$p" = npm ] && command -v npm >/dev/null 2>&1 && continue
            echo "$p"
        fi
    done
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
        echo "Please install these Debian packages and run again: ${*/--no-install-recommends/}" >&2
        exit 1
    fi
}

mapfile -t missing < <(missing_of "${packages[@]}")
[ ${#missing[@]} -eq 0 ] || install "${missing[@]}"
if [ "${1:-}" = "--web" ]; then
    # Without what they only recommend (a browser's printing, a desktop).
    mapfile -t missing < <(missing_of "${web_packages[@]}")
    [ ${#missing[@]} -eq 0 ] || install --no-install-recommends "${missing[@]}"
fi
