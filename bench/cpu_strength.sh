#!/bin/sh
# Strength of the computer levels, measured from outside: headless matches of
# each level against each other level, on the built-in round and on every
# round the build made (build/rounds/*.dat).
#
#   bench/cpu_strength.sh [BUILD_DIR] [MATCHES] [JOBS] [ROUND...]
#
# MATCHES is the number of matches per pair of levels and round (default
# 200). ROUND is `builtin` or the name of a round file in BUILD_DIR/rounds
# (e.g. maze.dat); without any, all of them. Match n runs with --seed=n; odd
# seeds give the first level of the pair the second seat, even seeds the
# first. LEVELS in the environment names the levels (default "full normal
# easy random").
#
# Per round and pair it prints the first level's win rate, then a table of
# each level's win rate against each other level over all rounds (row
# against column), and for each level the share of its shots that broke a
# drop on turns when a straight line to an enemy drop was free, its mean
# gauge error (columns, against the plan) and the mean number of turns in
# its matches (both players' turns); then runs that failed or ran out of
# machine time, and the wall time.
set -eu
build=${1:-build}
matches=${2:-200}
jobs=${3:-8}
[ $# -gt 3 ] && shift 3 || set --
levels=${LEVELS:-full normal easy random}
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
done

# Every pair once: a against b, a before b in LEVELS.
pairs=""
i=0
for a in $levels; do
    i=$((i + 1))
    j=0
    for b in $levels; do
        j=$((j + 1))
        [ "$j" -gt "$i" ] && pairs="$pairs $a-$b"
    done
done

started=$(date +%s)
for round in $rounds; do
    for pair in $pairs; do
        seq 1 "$matches" | while read -r seed; do echo "$round $pair $seed"; done
    done
done >"$work/runs"
export bin work
xargs -P "$jobs" -n 3 sh -c '
    round=$1 pair=$2 seed=$3
    a=${pair%-*} b=${pair#*-}
    if [ $((seed % 2)) -eq 0 ]; then seats="1:$a,2:$b"; else seats="1:$b,2:$a"; fi
    switch=""; [ "$round" = builtin ] || switch="/R$round"
    out="$work/$round.$pair.$seed"
    cd "$work" && "$bin" --headless --seed="$seed" --cpu="$seats" --cpu-stats="$out.stats" $switch \
        >/dev/null 2>"$out.err" || echo "status $?" >>"$out.stats"
    # A match that runs out of machine time ends with status 0 but no winner.
    [ -s "$out.err" ] && echo "status stopped" >>"$out.stats"
    # One line for the match: round, pair, how the first level of the pair
    # did (1 won, 0 lost, x no winner), turns, a failed run; one line per
    # seat: its level and gauge figures.
    awk -v round="$round" -v pair="$pair" -v a="$a" -v seed="$seed" "
        /^winner/ { w = \$2 }
        /^turns/ { turns = \$2 }
        /^status/ { bad = 1 }
        /^player/ { lv[\$2] = \$4; gs[\$2] = \$16; ge[\$2] = \$18; ft[\$2] = \$12; fb[\$2] = \$14 }
        END {
            r = \"x\"
            if (!bad && (w == 1 || w == 2)) r = (lv[w] == a) ? 1 : 0
            printf \"match %s %s %s %d %d %s\\n\", round, pair, r, turns, bad + 0, seed
            for (p in lv) printf \"seat %s %d %d %d %d\\n\", lv[p], gs[p], ge[p], ft[p], fb[p]
        }" "$out.stats" >"$out.sum"
    true' _ <"$work/runs"
took=$(($(date +%s) - started))

find "$work" -name '*.sum' -exec cat {} + | awk -v levels="$levels" -v rounds="$rounds" -v took="$took" '
    /^match/ {
        key = $2 " " $3; n[key]++; all[$3]++
        if ($4 == "1") { w[key]++; wall[$3]++ }
        if ($4 == "x") { x[$3]++ }
        split($3, ab, "-"); turns[ab[1]] += $5; turns[ab[2]] += $5; tm[ab[1]]++; tm[ab[2]]++
        bad += $6
        if ($6) failed = failed sprintf("  %s %s --seed=%s\n", $2, $3, $7)
    }
    /^seat/ { gs[$2] += $3; ge[$2] += $4; ft[$2] += $5; fb[$2] += $6 }
    END {
        nl = split(levels, L, " "); nr = split(rounds, R, " ")
        for (i = 1; i <= nr; i++) {
            printf "%-14s", R[i]
            for (a = 1; a <= nl; a++) for (b = a + 1; b <= nl; b++) {
                key = R[i] " " L[a] "-" L[b]
                printf "  %s-%s %5.1f %%", L[a], L[b], n[key] ? 100 * w[key] / n[key] : 0
            }
            printf "\n"
        }
        printf "\nwins of the row against the column, all rounds (%d matches a cell)\n", all[L[1] "-" L[2]]
        printf "%-8s", ""
        for (b = 1; b <= nl; b++) printf " %8s", L[b]
        printf "\n"
        for (a = 1; a <= nl; a++) {
            printf "%-8s", L[a]
            for (b = 1; b <= nl; b++) {
                if (a == b) { printf " %8s", "-"; continue }
                if (a < b) { p = L[a] "-" L[b]; v = all[p] ? 100 * wall[p] / all[p] : 0 }
                else { p = L[b] "-" L[a]; v = all[p] ? 100 * (all[p] - wall[p] - x[p]) / all[p] : 0 }
                printf " %7.1f%%", v
            }
            printf "\n"
        }
        printf "\n"
        for (a = 1; a <= nl; a++)
            printf "%-8s breaks when a line was free %5.1f %% (%d/%d)  gauge error %.2f  turns/match %.1f\n", L[a],
                ft[L[a]] ? 100 * fb[L[a]] / ft[L[a]] : 0, fb[L[a]], ft[L[a]], gs[L[a]] ? ge[L[a]] / gs[L[a]] : 0,
                tm[L[a]] ? turns[L[a]] / tm[L[a]] : 0
        printf "failed runs %d  %d s\n%s", bad + 0, took, failed
    }'
