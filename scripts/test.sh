#!/usr/bin/env bash
# Builds and runs every test: a normal build, then a second build under
# AddressSanitizer and UndefinedBehaviorSanitizer, the web page in a real
# browser, then short fuzz runs and the formatting and clang-tidy checks.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/ensure_packages.sh test web
jobs=$(( $(nproc) > 8 ? 8 : $(nproc) ))

cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DGLOOBIX_WERROR=ON -DBUILD_TESTING=ON -DGLOOBIX_BENCH=ON >/dev/null
cmake --build build -j "$jobs"
ctest --test-dir build --output-on-failure -j "$jobs"

export ASAN_OPTIONS=halt_on_error=1:abort_on_error=1:detect_leaks=1
export UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1
# -O1: the computer players' planning at -O0 took most of this pass's time.
cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS_DEBUG="-g -O1" -DGLOOBIX_WERROR=ON \
      -DGLOOBIX_SANITIZE=ON -DGLOOBIX_BENCH=OFF \
      -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ >/dev/null
cmake --build build-asan -j "$jobs"
ctest --test-dir build-asan --output-on-failure -j "$jobs"

# The web page, built with emscripten and driven in the system's Chromium
# against the native build; the driver comes from npm, as locked.
scripts/web.sh --build-only >/dev/null
if [ ! tests/web/node_modules/.package-lock.json -nt tests/web/package-lock.json ]; then
    (cd tests/web && npm ci --no-audit --no-fund --loglevel=error)
fi
node --test tests/web/layout.test.mjs tests/web/server.test.mjs tests/web/page.test.mjs tests/web/phone.test.mjs tests/web/shared.test.mjs

# Short fuzz runs over the committed seed corpora (FUZZ_SECONDS=600 for longer).
fuzz/run_short.sh

# Formatting and clang-tidy over the project's sources.
scripts/check_style.sh build
