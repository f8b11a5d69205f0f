#!/usr/bin/env bash
# A shared match over a bad link between two network namespaces this test
# makes: 5 % of the packets into the joining peer's namespace are lost
# (nftables) and every packet between them is delayed 40+-10 ms both ways
# (vde_switch and wirefilter in a third namespace, the wire). The match
# ends as it does on loopback: the same recording, picture and sound on
# both peers, and the same as the loopback run of the same match.
# Skips (status 77) where not root or a tool is missing.
#   lossy_link_test.sh BUILD_DIR
set -uo pipefail

build="$1"
game="$build/gloobix"
# shellcheck source=tests/net/await_room.sh
. "$(dirname "$0")/await_room.sh"
# shellcheck source=tests/net/bad_link.sh
. "$(dirname "$0")/bad_link.sh"
missing="$(bad_link_missing)"
[ -z "$missing" ] || { echo "lossy link: $missing; skipped"; exit 77; }

work="$(mktemp -d)"
cleanup() {
    set +e
    kill $(jobs -p) 2>/dev/null
    drop_bad_link
    [ -n "${KEEP:-}" ] || rm -rf "$work"
}
trap cleanup EXIT
set -e
make_bad_link "gx$$" "$work"
set +e
cd "$work"
switches=(/P2 /D2 --seed=31)

# One shared match: NAME, the host's and the peer's command prefixes, the
# host's address.
shared_match() {
    local name="$1" host_run="$2" peer_run="$3" address="$4"
    $host_run timeout 240 "$game" --headless --host="$address" --cpu=1 "${switches[@]}" \
        --record="$name-host.rec" --shot-at-exit="$name-host.png" --wav="$name-host.wav" \
        >"$name-host.out" 2>"$name-host.err" &
    local host_pid=$!
    local join=""
    await_room "$name-host.err" "lossy link: the $name host" || return 1
    local peer_status=0 host_status=0
    $peer_run timeout 240 "$game" --headless "$join" --seats=2 --cpu=2 --record="$name-peer.rec" \
        --shot-at-exit="$name-peer.png" --wav="$name-peer.wav" >"$name-peer.out" 2>"$name-peer.err" || peer_status=$?
    wait "$host_pid" || host_status=$?
    [ "$peer_status" -eq 0 ] && [ "$host_status" -eq 0 ] && return 0
    echo "lossy link: $name: status host $host_status peer $peer_status" >&2
    tail -n 5 "$name-host.err" "$name-peer.err" >&2
    return 1
}

shared_match loopback "" "" 127.0.0.1:0
shared_match lossy "ip netns exec $ns_host" "ip netns exec $ns_peer" 10.231.0.1:7300
fail=0
for side in host peer; do
    for ext in rec png wav; do
        cmp -s "loopback-host.$ext" "lossy-$side.$ext" ||
            { echo "lossy link: the $side's $ext differs from the loopback match's" >&2; fail=1; }
    done
done
[ "$fail" -eq 0 ] || exit 1
echo "lossy link: 5 % loss and 40+-10 ms each way, the match ends as on loopback"
