#!/usr/bin/env bash
# The speed figures of docs/figures.md, measured from outside on a built tree:
# each figure is taken in one run, several runs give min / median / max.
#
#   bench/speed_figures.sh [BUILD_DIR] [RUNS]
#
# Ratios are virtual time (as the run reports it with --report-time) over
# the wall time of the whole command; the first plan's stall comes from
# bench/plan_stall_bench (wall time of the planning calls themselves), peak
# memory from /usr/bin/time. SOAK_MATCHES (default 200) sets the
# soak's length; WINDOW=1 adds the window's CPU share at an idle aiming
# screen (scale 2, under Xvfb, SDL's software renderer; 10 s and
# WINDOW_LONG s of wall time, whole and without the start) and how late keys
# reach it.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="$(cd "${1:-$root/build}" && pwd)"
runs="${2:-5}"
soak_matches="${SOAK_MATCHES:-200}"
[ -x "$build/gloobix" ] || { echo "speed_figures: no $build/gloobix; build first" >&2; exit 2; }
cd "$build"

now_ns() { date +%s%N; }

# stats: min / median / max of the numbers on stdin.
stats() {
    sort -g | awk '{ v[NR] = $1 } END {
        if (NR == 0) { print "-"; exit }
        m = (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2
        printf "%.4g / %.4g / %.4g\n", v[1], m, v[NR] }'
}

# ratio ARGS...: one run of the headless game, virtual over wall time.
ratio() {
    local t0 t1 err virtual
    err=$(mktemp)
    t0=$(now_ns)
    ./gloobix --headless --report-time "$@" >/dev/null 2>"$err" </dev/null
    t1=$(now_ns)
    virtual=$(sed -n 's/^gloobix: virtual time \([0-9]*\) ms$/\1/p' "$err")
    rm -f "$err"
    awk -v v="$virtual" -v a="$t0" -v b="$t1" 'BEGIN { printf "%.1f\n", v / ((b - a) / 1e6) }'
}

figure() {
    local name=$1
    shift
    printf '%-44s ' "$name"
    for _ in $(seq "$runs"); do ratio "$@"; done | stats
}

echo "virtual / wall time, min / median / max of $runs runs"
figure "idle aiming, 10 virtual minutes" --seed=3 --until=600000
figure "scripted 4 x 16 opening" /P4 /D16 "--input=$root/bench/match_4x16.keys" --until=38000
figure "computer match 2 x 3 (seed 1)" --cpu=all:full --seed=1
figure "computer match 4 x 16 (seed 1)" /P4 /D16 --cpu=all:full --seed=1
figure "computer match maze 3 x 8 (seed 1)" /P3 /D8 /Rrounds/maze.dat --cpu=all:full --seed=1

# Peak resident memory of the 4 x 16 computer match, from the kernel's count.
peak_mb() {
    local t
    t=$(mktemp)
    /usr/bin/time -o "$t" -f '%M' ./gloobix --headless /P4 /D16 --cpu=all:full --seed=1 >/dev/null 2>&1 </dev/null
    awk '{ printf "%.1f\n", $1 / 1024 }' "$t"
    rm -f "$t"
}
printf '%-44s ' "peak memory, computer match 4 x 16, MB"
for _ in $(seq "$runs"); do peak_mb; done | stats

# The first plan of a 4 x 16 match: the longest frame it holds up, as the
# player spreads it over frames, and the whole plan made at once.
first_plan() {
    bench/plan_stall_bench --benchmark_filter="$1" --benchmark_format=csv 2>/dev/null |
        awk -F, -v want="$1" 'index($1, want) { printf "%.2f\n", $3 }'
}
if [ -x bench/plan_stall_bench ]; then
    printf '%-44s ' "first plan 4 x 16, longest frame, ms"
    for _ in $(seq "$runs"); do first_plan BM_first_plan_longest_frame; done | stats
    printf '%-44s ' "first plan 4 x 16, all at once, ms"
    for _ in $(seq "$runs"); do first_plan BM_first_plan_at_once; done | stats
fi

# --version: CPU time of the process, over 100 runs at a time (bash's
# `times` counts the finished children to the millisecond; it is read into
# a file, as a command substitution would count a shell of its own).
version_cpu() {
    local before after
    before=$(mktemp)
    after=$(mktemp)
    times >"$before"
    for _ in $(seq 100); do ./gloobix --version >/dev/null; done
    times >"$after"
    awk 'function s(t,   p) { split(t, p, "m"); sub("s", "", p[2]); return p[1] * 60 + p[2] }
        FNR == 2 { c[FILENAME == ARGV[1] ? 0 : 1] = s($1) + s($2) }
        END { printf "%.2f\n", (c[1] - c[0]) * 1000 / 100 }' "$before" "$after"
    rm -f "$before" "$after"
}
printf '%-44s ' "--version, CPU ms"
for _ in $(seq "$runs"); do version_cpu; done | stats

# Exec to the first PNG: the whole command, which ends once the shot is written.
first_png() {
    local dir t0 t1
    dir=$(mktemp -d)
    cp gloob.fnt "$dir/"
    t0=$(now_ns)
    (cd "$dir" && "$build/gloobix" --headless --shot=1:x.png --until=2 >/dev/null 2>&1)
    t1=$(now_ns)
    [ -s "$dir/x.png" ] || echo "speed_figures: no shot written" >&2
    rm -rf "$dir"
    awk -v a="$t0" -v b="$t1" 'BEGIN { printf "%.2f\n", (b - a) / 1e6 }'
}
printf '%-44s ' "exec to first PNG, wall ms"
for _ in $(seq $((runs * 4))); do first_png; done | stats

printf '%-44s ' "soak, 8 processes, matches/s ($soak_matches)"
for _ in $(seq "$runs"); do
    bench/gloobix-soak --matches="$soak_matches" --jobs=8 --seed=2027 "--build=$build" 2>&1 |
        sed -n 's/.* \([0-9.]*\) matches per second$/\1/p' | tail -1
done | stats

if [ "${WINDOW:-0}" = 1 ]; then
    # The window's CPU share at an idle aiming screen (bench/window_idle.py:
    # scale 2, under Xvfb, SDL's software renderer), over 10 s and over
    # WINDOW_LONG (default 60) s of wall time: the whole command (its start
    # included: libraries, the window, the first picture, some 0.08 s of
    # CPU) and from 2 s to half a second before its end (the aiming screen
    # alone), with the process's wake-ups a second over that span.
    window_idle() {
        local seconds=$1 runs_out
        runs_out=$(mktemp)
        for _ in $(seq "$runs"); do
            xvfb-run -a -s '-screen 0 1920x1080x24' "$root/bench/window_idle.py" ./gloobix "$seconds" >>"$runs_out"
        done
        printf '%-44s ' "window idle aiming, ${seconds} s whole, CPU %"
        awk '{ print $1 }' "$runs_out" | stats
        printf '%-44s ' "window idle aiming, ${seconds} s less start, CPU %"
        awk '{ print $2 }' "$runs_out" | stats
        printf '%-44s ' "window idle aiming, ${seconds} s, wake-ups/s"
        awk '{ print $3 }' "$runs_out" | stats
        rm -f "$runs_out"
    }
    window_idle 10
    window_idle "${WINDOW_LONG:-60}"
    # How late keys reach the machine (bench/key_latency.py), 50 taps.
    if command -v xdotool >/dev/null; then
        printf '%-44s ' "window, keys later than the earliest"
        xvfb-run -a -s '-screen 0 1280x1024x24' "$root/bench/key_latency.py" ./gloobix 50 | sed 's/^keys [0-9/]*, later than the earliest: //'
    fi
fi
