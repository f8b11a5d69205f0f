#!/bin/sh
# Strength of the computer player, measured from outside: headless matches of
# the full player against the random baseline, on the built-in round and on
# every round the build made (build/rounds/*.dat).
#
#   bench/cpu_strength.sh [BUILD_DIR] [MATCHES] [JOBS]
#
# Half the matches give the full player the first seat, half the second. For
# each round it prints the full player's win rate, the share of its shots
# that broke a drop on turns when a straight line to an enemy drop was free,
# its share of breaking shots overall, the mean gauge error and the mean
# number of turns per match.
set -eu
build=${1:-build}
matches=${2:-200}
jobs=${3:-8}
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

for round in $rounds; do
    seq 1 "$matches" >"$work/seeds"
    export bin work
    while read -r seed; do echo "$round $seed"; done <"$work/seeds" |
        xargs -P "$jobs" -n 2 sh -c '
            round=$1 seed=$2
            if [ $((seed % 2)) -eq 0 ]; then seats="1,2:random"; else seats="1:random,2"; fi
            switch=""; [ "$round" = builtin ] || switch="/R$round"
            cd "$work" && "$bin" --headless --seed="$seed" --cpu="$seats" --cpu-stats="$work/$round.$seed.stats" $switch \
                >/dev/null 2>&1 || echo "status $?" >>"$work/$round.$seed.stats"' _
    cat "$work/$round".*.stats | awk -v round="$round" -v n="$matches" '
        /^winner/ { w = $2; matches++ }
        /^turns/ { turns += $2 }
        /^status/ { bad++ }
        /^player/ && $4 == "full" { full = $2; if (w == full) wins++;
            ft += $12; fb += $14; t += $6; b += $8; gs += $16; ge += $18 }
        END {
            printf "%-12s matches %d  full wins %.1f %%  breaks when a line was free %.1f %% (%d/%d)  breaking shots %.1f %%  gauge error %.2f  turns/match %.1f  failed runs %d\n",
                round, matches, 100 * wins / matches, ft ? 100 * fb / ft : 0, fb, ft, t ? 100 * b / t : 0,
                gs ? ge / gs : 0, turns / matches, bad + 0
        }'
done
