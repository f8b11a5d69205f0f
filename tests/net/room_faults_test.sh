#!/usr/bin/env bash
# A shared match when a peer fails, on loopback, headless; both cases run at
# once and each waits out the room's 30 s grace period.
# - A peer forced to differ (another seed) is named at the first state hash
#   and closed; the host's computer takes its seat and the match ends.
# - A follower killed mid-match: the host holds, then its computer plays the
#   seat; the person comes back as a fresh run, catches up from the log and
#   ends with the host's very recording.
#   room_faults_test.sh BUILD_DIR
set -euo pipefail

build="$1"
game="$build/gloobix"
# shellcheck source=tests/net/await_room.sh
. "$(dirname "$0")/await_room.sh"
work="$(mktemp -d)"
trap 'kill $(jobs -p) 2>/dev/null || true; rm -rf "$work"' EXIT
cd "$work"

# Starts a host in the background; sets host_pid and join.
start_host() {
    local name="$1"
    shift
    timeout 200 "$game" --headless --host=127.0.0.1:0 "$@" --record="$name.rec" --shot-at-exit="$name.png" \
        >"$name.out" 2>"$name.err" &
    host_pid=$!
    await_room "$name.err" "room faults: the host"
}

# Waits (bounded) until FILE holds TEXT.
await_text() {
    for _ in $(seq 600); do
        grep -q -- "$2" "$1" 2>/dev/null && return 0
        sleep 0.1
    done
    echo "room faults: '$2' never came in $1" >&2
    return 1
}

replays_to() {
    "$game" --headless --input="$1.rec" --shot-at-exit="$1-replay.png" "${@:2}" >/dev/null
    cmp -s "$1.png" "$1-replay.png"
}

seed_case() {
    start_host seed --cpu=1 --seed=5 /P2 /D2
    local status=0
    timeout 200 "$game" --headless "$join" --seats=2 --cpu=2 --seed=6 >wrong.out 2>wrong.err || status=$?
    [ "$status" -eq 1 ] || { echo "wrong seed: the peer ended with $status, not 1" >&2; return 1; }
    grep -q "this machine's match differs from the room's from virtual second 1 on" wrong.err ||
        { echo "wrong seed: the peer was not told" >&2; return 1; }
    wait "$host_pid" || { echo "wrong seed: the host ended with status $?" >&2; return 1; }
    grep -q "peer 2's match differs from the room's from virtual second 1 on" seed.err ||
        { echo "wrong seed: the host was not told" >&2; return 1; }
    grep -q "a computer player takes over from peer 2" seed.err ||
        { echo "wrong seed: no computer took the seat" >&2; return 1; }
    replays_to seed /P2 /D2 || { echo "wrong seed: the host's recording does not replay" >&2; return 1; }
}

drop_case() {
    start_host drop --cpu=1 --seed=11 /P2 /D6
    # Not under timeout: the kill is for the game itself. The trap ends it
    # if anything goes wrong before.
    "$game" --headless "$join" --seats=2 --cpu=2 --record=first.rec >first.out 2>first.err &
    local first=$!
    for _ in $(seq 300); do
        [ -f first.rec ] && [ "$(wc -l <first.rec)" -ge 40 ] && break
        sleep 0.02
    done
    kill -9 "$first"
    wait "$first" 2>/dev/null || true
    await_text drop.err "peer 2 left; the match holds for 30 s" || return 1
    await_text drop.err "a computer player takes over from peer 2" || return 1
    timeout 200 "$game" --headless "$join" --seats=2 --cpu=2 --record=back.rec --shot-at-exit=back.png \
        >back.out 2>back.err || { echo "drop: the returning peer ended with status $?" >&2; return 1; }
    wait "$host_pid" || { echo "drop: the host ended with status $?" >&2; return 1; }
    cmp -s drop.rec back.rec || { echo "drop: the returning peer's recording is not the host's" >&2; return 1; }
    cmp -s drop.png back.png || { echo "drop: the returning peer's picture is not the host's" >&2; return 1; }
    replays_to drop /P2 /D6 || { echo "drop: the host's recording does not replay" >&2; return 1; }
}

fail=0
(seed_case) &
seed_pid=$!
(drop_case) &
drop_pid=$!
wait "$seed_pid" || fail=1
wait "$drop_pid" || fail=1
if [ "$fail" -ne 0 ]; then
    for f in *.err; do echo "--- $f" >&2; tail -n 6 "$f" >&2; done
    exit 1
fi
echo "room faults: a wrong seed named at the first hash; a dropped peer held for, replaced and back"
