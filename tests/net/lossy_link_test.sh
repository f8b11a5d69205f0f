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
for tool in ip nft vde_switch wirefilter; do
    command -v "$tool" >/dev/null 2>&1 || { echo "lossy link: no $tool; skipped"; exit 77; }
done
[ "$(id -u)" -eq 0 ] || { echo "lossy link: needs root for network namespaces; skipped"; exit 77; }
[ -c /dev/net/tun ] || { echo "lossy link: no /dev/net/tun; skipped"; exit 77; }

tag="gx$$"
ns_host="${tag}h"
ns_peer="${tag}p"
ns_wire="${tag}w"
work="$(mktemp -d)"
cleanup() {
    set +e
    kill $(jobs -p) 2>/dev/null
    ip netns pids "$ns_wire" 2>/dev/null | xargs -r kill 2>/dev/null
    for ns in "$ns_host" "$ns_peer" "$ns_wire"; do ip netns del "$ns" 2>/dev/null; done
    [ -n "${KEEP:-}" ] || rm -rf "$work"
}
trap cleanup EXIT
set -e

# The namespaces: the host at 10.231.0.1, the peer at 10.231.0.2, joined by
# the wire: host veth - bridge A - tap A - vde hub + wirefilter - tap B -
# bridge B - peer veth.
for ns in "$ns_host" "$ns_peer" "$ns_wire"; do
    ip netns add "$ns"
    ip -n "$ns" link set lo up
done
in_wire() { ip netns exec "$ns_wire" "$@"; }
ip link add "${tag}a0" netns "$ns_host" type veth peer name a1 netns "$ns_wire"
ip link add "${tag}b0" netns "$ns_peer" type veth peer name b1 netns "$ns_wire"
ip -n "$ns_host" addr add 10.231.0.1/24 dev "${tag}a0"
ip -n "$ns_peer" addr add 10.231.0.2/24 dev "${tag}b0"
ip -n "$ns_host" link set "${tag}a0" up
ip -n "$ns_peer" link set "${tag}b0" up
in_wire ip tuntap add tapa mode tap
in_wire ip tuntap add tapb mode tap
for br in bra brb; do in_wire ip link add "$br" type bridge; done
in_wire ip link set a1 master bra
in_wire ip link set tapa master bra
in_wire ip link set b1 master brb
in_wire ip link set tapb master brb
for dev in a1 b1 tapa tapb bra brb; do in_wire ip link set "$dev" up; done
in_wire vde_switch --daemon --hub --tap tapa --sock "$work/vde" </dev/null >"$work/vde.log" 2>&1
for _ in $(seq 50); do [ -e "$work/vde/ctl" ] && break; sleep 0.1; done
in_wire setsid -f sh -c "sleep infinity | wirefilter -v $work/vde:tap://tapb -d 40+10" </dev/null >"$work/wire.log" 2>&1
ip netns exec "$ns_peer" nft -f - <<'EOF'
table inet lossy {
    chain input {
        type filter hook input priority 0; policy accept;
        numgen random mod 100 < 5 drop
    }
}
EOF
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
