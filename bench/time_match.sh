#!/usr/bin/env bash
# The headless runner timed from outside: wall time of one scripted
# 4-player, 16-drop match (the opening shuffle and eight turns, from
# bench/match_4x16.keys) against the virtual time it covers.
#
#   bench/time_match.sh [BUILD_DIR] [RUNS]
#
# Uses hyperfine when it is there (installing Debian's package when run as
# root and it is missing), else (or with TIME_MATCH_NO_HYPERFINE=1) a loop
# of bash's own `time`.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="$(cd "${1:-$root/build}" && pwd)"
runs="${2:-20}"
keys="$root/bench/match_4x16.keys"
until_ms=38000
[ -x "$build/gloobix" ] || { echo "time_match: no $build/gloobix; build first" >&2; exit 2; }

if ! command -v hyperfine >/dev/null 2>&1 && [ "$(id -u)" = 0 ] && command -v apt-get >/dev/null 2>&1; then
    (apt-get install -y -q hyperfine >/dev/null 2>&1 ||
        { apt-get update -q >/dev/null 2>&1 && apt-get install -y -q hyperfine >/dev/null 2>&1; }) || true
fi

cd "$build"
cmd=(./gloobix --headless /P4 /D16 "--input=$keys" "--until=$until_ms")
# The virtual time the run covers, as the machine reports it.
virtual_ms=$("${cmd[@]}" --report-time 2>&1 >/dev/null | sed -n 's/^gloobix: virtual time \([0-9]*\) ms$/\1/p')
[ -n "$virtual_ms" ] || { echo "time_match: the run reported no virtual time" >&2; exit 1; }

if [ -z "${TIME_MATCH_NO_HYPERFINE:-}" ] && command -v hyperfine >/dev/null 2>&1; then
    json="$(mktemp)"
    trap 'rm -f "$json"' EXIT
    hyperfine --style basic --warmup 2 --runs "$runs" --export-json "$json" "${cmd[*]} >/dev/null" >&2
    mean_s=$(sed -n 's/^ *"mean": \([0-9.e-]*\),$/\1/p' "$json" | head -1)
else
    TIMEFORMAT=%R
    total=0
    for _ in $(seq "$runs"); do
        t=$( { time "${cmd[@]}" >/dev/null 2>&1; } 2>&1 )
        total=$(awk -v a="$total" -v b="$t" 'BEGIN { print a + b }')
    done
    mean_s=$(awk -v a="$total" -v n="$runs" 'BEGIN { print a / n }')
fi
awk -v w="$mean_s" -v v="$virtual_ms" -v n="$runs" 'BEGIN {
    printf "scripted 4 x 16 match: virtual %.1f s, wall %.1f ms (mean of %d runs), virtual/wall %.0f\n", v / 1000, w * 1000, n, v / 1000 / w
}'
