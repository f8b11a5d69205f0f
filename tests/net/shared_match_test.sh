#!/usr/bin/env bash
# Matches shared by 2, 3 and 4 headless peers on loopback, one of them the
# host with the relay inside: every peer's recording, exit picture and WAV
# are the same, and the same as one process replaying that recording.
# Computer matches (each peer's computer player plays its own seat) and a
# scripted one (every peer is given one recording; each one's keys pass
# only while it leads, so the shared match is that recording again).
#   shared_match_test.sh BUILD_DIR
set -euo pipefail

build="$1"
game="$build/gloobix"
# shellcheck source=tests/net/await_room.sh
. "$(dirname "$0")/await_room.sh"
work="$(mktemp -d)"
trap 'kill $(jobs -p) 2>/dev/null || true; rm -rf "$work"' EXIT
cd "$work"
fail=0

# Starts the host in the background (in this shell, so `wait` waits for it)
# and sets `join` to its --join option.
start_host() {
    local name="$1"
    shift
    timeout 120 "$game" --headless --host=127.0.0.1:0 "$@" --record="$name.rec" --shot-at-exit="$name.png" \
        --wav="$name.wav" >"$name.out" 2>"$name.err" &
    host_pid=$!
    await_room "$name.err" "shared match: the host"
}

join_peer() {
    local name="$1"
    shift
    timeout 120 "$game" --headless "$@" --record="$name.rec" --shot-at-exit="$name.png" --wav="$name.wav" \
        >"$name.out" 2>"$name.err"
}

# Every peer's files against the host's, then one process replaying them.
same_outputs() {
    local label="$1"
    shift
    local first="$1"
    for peer in "$@"; do
        for ext in rec png wav; do
            if ! cmp -s "$first.$ext" "$peer.$ext"; then
                echo "shared match ($label): $peer.$ext differs from $first.$ext" >&2
                fail=1
            fi
        done
    done
    "$game" --headless --input="$first.rec" --shot-at-exit=replay.png --wav=replay.wav "${switches[@]}" >/dev/null
    cmp -s replay.png "$first.png" || { echo "shared match ($label): the replay's picture differs" >&2; fail=1; }
    cmp -s replay.wav "$first.wav" || { echo "shared match ($label): the replay's WAV differs" >&2; fail=1; }
    grep -q "down\|type" "$first.rec" || { echo "shared match ($label): no keys were recorded" >&2; fail=1; }
}

for players in 2 3 4; do
    switches=("/P$players" /D2)
    start_host "host$players" --cpu=1 --seed=$((40 + players)) "${switches[@]}"
    peers=()
    pids=()
    for seat in $(seq 2 "$players"); do
        join_peer "peer$players-$seat" "$join" --seats="$seat" --cpu="$seat" &
        pids+=($!)
        peers+=("peer$players-$seat")
    done
    for pid in "${pids[@]}"; do
        wait "$pid" || { echo "shared match ($players players): a peer ended with status $?" >&2; fail=1; }
    done
    wait "$host_pid" || { echo "shared match ($players players): the host ended with status $?" >&2; fail=1; }
    same_outputs "$players players" "host$players" "${peers[@]}"
done

# The scripted match: a recording of one process's computer match, given to
# both peers.
switches=(/P2 /D2)
"$game" --headless --cpu=all --seed=9 "${switches[@]}" --record=ref.rec --shot-at-exit=ref.png --wav=ref.wav >/dev/null
start_host scripted --input=ref.rec --seed=9 "${switches[@]}"
join_peer scripted-2 "$join" --seats=2 --input=ref.rec || { echo "shared match (scripted): the peer failed" >&2; fail=1; }
wait "$host_pid" || { echo "shared match (scripted): the host ended with status $?" >&2; fail=1; }
same_outputs scripted ref scripted scripted-2

if [ "$fail" -ne 0 ]; then
    for f in *.err; do echo "--- $f" >&2; tail -n 5 "$f" >&2; done
    exit 1
fi
echo "shared matches: 2, 3 and 4 peers and a scripted match, every output the same"
