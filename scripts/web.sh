#!/usr/bin/env bash
# Builds the web page into build-web/ and serves it on localhost:
#   scripts/web.sh [--build-only] [--lan] [PORT]
# --lan serves it on every address of this machine, for a phone on the same
# network. The relay for the page's shared matches ("Play with friends")
# runs on loopback beside it; the server passes the page's WebSockets on to
# it, so a --lan page reaches it too. The page's module comes from emscripten
# (build-web/cmake); its font, rounds, icons and the relay from the native
# build (build/).
set -euo pipefail
cd "$(dirname "$0")/.."
build_only=0
lan=()
port=8000
for a in "$@"; do
    case "$a" in
        --build-only) build_only=1 ;;
        --lan) lan=(--lan) ;;
        *) port="$a" ;;
    esac
done
scripts/ensure_packages.sh web
# Debian's emscripten finds its optimizer's parser among Debian's node modules.
export NODE_PATH=/usr/share/nodejs${NODE_PATH:+:$NODE_PATH}

cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build --target gloobix_font_file gloobix_rounds gloobix-icon gloobix-relay
# The module twice: for browsers with WebAssembly's promise integration
# (gloobix-core-jspi), and for the rest (gloobix-core); the page loads one.
emcmake cmake -S . -B build-web/cmake -G Ninja -DCMAKE_BUILD_TYPE=Release -DGLOOBIX_WEB_JSPI=OFF >/dev/null
cmake --build build-web/cmake
emcmake cmake -S . -B build-web/cmake/jspi -G Ninja -DCMAKE_BUILD_TYPE=Release -DGLOOBIX_WEB_JSPI=ON >/dev/null
cmake --build build-web/cmake/jspi

out=build-web
mkdir -p "$out/rounds" "$out/icons"
cp web/index.html web/*.js web/manifest.webmanifest "$out/"
cp build-web/cmake/gloobix-core.js build-web/cmake/gloobix-core.wasm "$out/"
cp build-web/cmake/jspi/gloobix-core-jspi.js build-web/cmake/jspi/gloobix-core-jspi.wasm "$out/"
cp build/gloob.fnt "$out/"
rm -f "$out"/rounds/*.dat
names=()
for f in build/rounds/*.dat; do
    cp "$f" "$out/rounds/"
    names+=("\"$(basename "$f" .dat)\"")
done
(IFS=,; echo "[${names[*]}]") > "$out/rounds/index.json"
for size in 192 256 512; do build/tools/gloobix-icon "$size" "$out/icons/$size.png"; done
# Last: the offline copy's list and name come from every file above.
node scripts/web_offline.mjs "$out" >/dev/null
echo "Built $out/index.html"
[ "$build_only" -eq 1 ] && exit 0
exec node scripts/web_server.mjs "$out" "$port" "${lan[@]}" --relay=build/gloobix-relay
