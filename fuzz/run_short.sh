#!/usr/bin/env bash
# Builds the fuzz targets in build-fuzz/ and runs each one briefly over its
# committed seed corpus. Fails on any crash, leak or sanitizer report.
#   fuzz/run_short.sh            every target, 5 s each
#   FUZZ_SECONDS=600 fuzz/run_short.sh key_script   one target, longer
set -euo pipefail

root="$(cd "$(dirname "$0")/.." && pwd)"
build="$root/build-fuzz"
seconds="${FUZZ_SECONDS:-5}"

CC=clang CXX=clang++ cmake -S "$root" -B "$build" -G Ninja -DGLOOBIX_FUZZ=ON -DBUILD_TESTING=OFF \
    -DGLOOBIX_BENCH=OFF -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
ninja -C "$build" -j"${FUZZ_JOBS:-8}" fuzzers

if [ "$#" -gt 0 ]; then
    targets=("$@")
else
    targets=()
    for dir in "$root"/fuzz/corpus/*/; do targets+=("$(basename "$dir")"); done
fi

mkdir -p "$build/artifacts"
failed=0
for t in "${targets[@]}"; do
    exe="$build/fuzz/${t}_fuzz"
    seeds="$root/fuzz/corpus/$t"
    if [ ! -x "$exe" ] || [ ! -d "$seeds" ]; then
        echo "fuzz: no target or corpus named '$t'" >&2
        failed=1
        continue
    fi
    # New finds go to a scratch corpus, so the committed seeds stay small;
    # targets that make files do so under a scratch TMPDIR, removed after
    # (libFuzzer's time limit ends the process without its exit handlers),
    # and run from there, so a relative name an input makes up (the round
    # tool's target writing to "compile") lands in scratch, not the checkout.
    work="$(mktemp -d)"
    scratch="$(mktemp -d)"
    echo "fuzz: $t for ${seconds}s"
    if ! (cd "$scratch" && TMPDIR="$scratch" "$exe" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -print_final_stats=0 \
            -artifact_prefix="$build/artifacts/$t-" "$work" "$seeds") >"$build/artifacts/$t.log" 2>&1; then
        echo "fuzz: $t FAILED; log in $build/artifacts/$t.log, input in $build/artifacts/" >&2
        tail -n 30 "$build/artifacts/$t.log" >&2
        failed=1
    fi
    rm -rf "$work" "$scratch"
done

if [ "$failed" -ne 0 ]; then
    echo "fuzz: failures" >&2
    exit 1
fi
echo "fuzz: ${#targets[@]} targets ran clean"
