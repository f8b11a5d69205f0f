#!/usr/bin/env bash
# Runs the headless game over a fixed set of workloads and compares a
# SHA-256 of every output (shots, console bytes, stderr, WAV, recordings,
# computer players' figures, exit status) with the committed expectations.
# Changes that should not change the game's behaviour must leave every
# hash as it is.
#
#   check_outputs.sh BUILD_DIR [--long] [--update]
#
# --long   also the slow set (whole computer matches), against expected_long.txt
# --update write the expectations from this build instead of comparing
#
# Only the binary's command line is used, so the check holds whatever shape
# the code behind it takes.
set -euo pipefail

usage() {
    echo "usage: $0 BUILD_DIR [--long] [--update]" >&2
    exit 2
}

[ $# -ge 1 ] || usage
build=$(cd "$1" && pwd) || usage
shift
update=0
long=0
for a in "$@"; do
    case "$a" in
        --update) update=1 ;;
        --long) long=1 ;;
        *) usage ;;
    esac
done

here=$(cd "$(dirname "$0")" && pwd)
source_dir=$(cd "$here/../.." && pwd)
binary="$build/gloobix"
[ -x "$binary" ] || { echo "$0: no game binary at $binary" >&2; exit 2; }
[ -f "$build/gloob.fnt" ] || { echo "$0: no gloob.fnt in $build" >&2; exit 2; }

work=$(mktemp -d "${TMPDIR:-/tmp}/gloobix-golden.XXXXXX")
trap 'rm -rf "$work"' EXIT
cp "$build/gloob.fnt" "$work/"
cd "$work"

# A fire, then the quit prompt and RETURN while the drop is still flying.
cat > quit_in_flight.keys <<'KEYS'
seed 7
5000 down kp5
5030 up kp5
5400 down kp5
5430 up kp5
5600 down kp0
5630 up kp0
6000 down return
6030 up return
KEYS

# run NAME ARGS...: the game with ARGS; NAME.stdout, NAME.stderr, NAME.status.
run() {
    local name=$1
    shift
    local status=0
    LC_ALL=C "$binary" --headless --console=raw --report-time "$@" >"$name.stdout" 2>"$name.stderr" </dev/null ||
        status=$?
    echo "$status" >"$name.status"
}

short_set() {
    run idle --seed=3 --until=600000 --shot=1000:idle_1000.png --shot=4000:idle_4000.png --shot=20000:idle_20000.png \
        --shot=300017:idle_300017.png --shot=599990:idle_599990.png --shot-at-exit=idle_exit.png &
    run opening /P4 /D16 --input="$source_dir/bench/match_4x16.keys" --until=38000 --wav=opening.wav \
        --shot=13500:opening_13500.png --shot=16700:opening_16700.png --shot=30000:opening_30000.png \
        --shot=37990:opening_37990.png &
    run cpu2x3_s1 --cpu=all:full --seed=1 --record=cpu2x3_s1.keys --cpu-stats=cpu2x3_s1.stats \
        --shot-at-exit=cpu2x3_s1_exit.png &
    run cpu2x3_s4 --cpu=all:full --seed=4 --record=cpu2x3_s4.keys --cpu-stats=cpu2x3_s4.stats &
    run cpu4x16_s1 /P4 /D16 --cpu=all:full --seed=1 --until=60000 --record=cpu4x16_s1.keys \
        --cpu-stats=cpu4x16_s1.stats --shot=45000:cpu4x16_s1_45000.png &
    run quit_in_flight --input=quit_in_flight.keys --shot=5550:quit_5550.png --shot=5800:quit_5800.png \
        --wav=quit_in_flight.wav &
    wait
}

long_set() {
    run long_cpu4x16_s1 /P4 /D16 --cpu=all:full --seed=1 --record=long_cpu4x16_s1.keys \
        --cpu-stats=long_cpu4x16_s1.stats --shot-at-exit=long_cpu4x16_s1_exit.png &
    run long_cpu4x16_s2 /P4 /D16 --cpu=all:full --seed=2 --record=long_cpu4x16_s2.keys \
        --cpu-stats=long_cpu4x16_s2.stats &
    run long_cpu3x8_s5 /P3 /D8 --cpu=all:full --seed=5 --record=long_cpu3x8_s5.keys \
        --cpu-stats=long_cpu3x8_s5.stats &
    wait
}

# compare EXPECTED PATTERN: every output named PATTERN against EXPECTED.
compare() {
    local expected=$1 pattern=$2 actual
    actual=$(find . -maxdepth 1 -type f -name "$pattern" ! -name '*.fnt' ! -name 'quit_in_flight.keys' -printf '%P\n' |
        LC_ALL=C sort | xargs sha256sum)
    if [ "$update" = 1 ]; then
        {
            echo "# SHA-256 of every output of tests/golden/check_outputs.sh; regenerate with --update"
            echo "$actual"
        } >"$expected"
        echo "wrote $(echo "$actual" | wc -l) hashes to $expected"
        return 0
    fi
    [ -f "$expected" ] || { echo "$0: no expectations in $expected" >&2; return 1; }
    local want
    want=$(grep -v '^#' "$expected")
    if [ "$want" = "$actual" ]; then
        echo "all $(echo "$actual" | wc -l) outputs as expected ($(basename "$expected"))"
        return 0
    fi
    echo "outputs differ from $expected:" >&2
    diff <(echo "$want") <(echo "$actual") >&2 || true
    for f in *.stderr *.status; do
        echo "--- $f: $(head -c 300 "$f")" >&2
    done
    return 1
}

short_set
result=0
compare "$here/expected.txt" '[!l]*' || result=1
if [ "$long" = 1 ]; then
    long_set
    compare "$here/expected_long.txt" 'long_*' || result=1
fi
exit "$result"
