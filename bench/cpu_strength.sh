#!/bin/sh
# Strength of the computer player, measured from outside: headless matches of
# the full player against the random baseline, on the built-in round and on
# every round the build made (build/rounds/*.dat).
#
#   bench/cpu_strength.sh [BUILD_DIR] [MATCHES] [JOBS] [ROUND...]
#
# ROUND is `builtin` or the name of a round file in BUILD_DIR/rounds (e.g.
# maze.dat); without any, all of them. Match n runs with --seed=n; odd seeds
# give the full player the second seat, even seeds the first. For each round
# it prints the full player's win rate, the share of its shots that broke a
# drop on turns when a straight line to an enemy drop was free, its share of
# breaking shots overall, the mean gauge error (columns), the mean number of
# turns per match (both players' turns), runs that failed or ran out of
# machine time, and the wall time the round took.
set -eu
build=${1:-build}
matches=${2:-200}
jobs=${3:-8}
[ $# -gt 3 ] && shift 3 || set --
bin=$(cd "$build" && pwd)/gloobix
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp "$build/gloob.fnt" "$work/"
rounds="builtin"
for f in "$build"/rounds/*.dat; do
    [ -e "$f" ] || continue
    cp "$f" "$work/"
    rounds="$rounds $(basename "$f")"
done
[ $# -gt 0 ] && rounds="$*"

for round in $rounds; do
    if [ "$round" != builtin ] && [ ! -e "$work/$round" ]; then
        echo "$round: no such round in $build/rounds" >&2
        exit 2
    fi
    started=$(date +%s)
    seq 1 "$matches" >"$work/seeds"
    export bin work
    while read -r seed; do echo "$round $seed"; done <"$work/seeds" |
        xargs -P "$jobs" -n 2 sh -c '
            round=$1 seed=$2
            if [ $((seed % 2)) -eq 0 ]; then seats="1,2:random"; else seats="1:random,2"; fi
            switch=""; [ "$round" = builtin ] || switch="/R$round"
            cd "$work" && "$bin" --headless --seed="$seed" --cpu="$seats" --cpu-stats="$work/$round.$seed.stats" $switch \
                >/dev/null 2>"$work/$round.$seed.err" || echo "status $?" >>"$work/$round.$seed.stats"
            # A match that runs out of machine time ends with status 0 but no winner.
            [ -s "$work/$round.$seed.err" ] && echo "status stopped" >>"$work/$round.$seed.stats"
            true' _
    took=$(($(date +%s) - started))
    cat "$work/$round".*.stats | awk -v round="$round" -v took="$took" '
        /^winner/ { w = $2; matches++ }
        /^turns/ { turns += $2 }
        /^status/ { bad++ }
        /^player/ && $4 == "full" { full = $2; if (w == full) wins++;
            ft += $12; fb += $14; t += $6; b += $8; gs += $16; ge += $18 }
        END {
            printf "%-14s matches %d  full wins %.1f %%  breaks when a line was free %.1f %% (%d/%d)  breaking shots %.1f %%  gauge error %.2f  turns/match %.1f  failed runs %d  %d s\n",
                round, matches, 100 * wins / matches, ft ? 100 * fb / ft : 0, fb, ft, t ? 100 * b / t : 0,
                gs ? ge / gs : 0, turns / matches, bad + 0, took
        }'
done
