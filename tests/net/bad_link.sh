# shellcheck shell=bash
# Sourced by the lossy link test and its benchmark: a bad link between two
# network namespaces made here, as root. The host at 10.231.0.1, the peer
# at 10.231.0.2, joined by a third namespace, the wire: host veth - bridge
# A - tap A - vde hub + wirefilter (40+-10 ms each way) - tap B - bridge B -
# peer veth; 5 % of the packets into the peer's namespace are dropped
# (nftables).

# Says why a bad link cannot be made here (and the caller skips), or
# nothing.
bad_link_missing() {
    local tool
    for tool in ip nft vde_switch wirefilter; do
        command -v "$tool" >/dev/null 2>&1 || { echo "no $tool"; return; }
    done
    [ "$(id -u)" -eq 0 ] || { echo "needs root for network namespaces"; return; }
    [ -c /dev/net/tun ] || echo "no /dev/net/tun"
}

# Makes the link; TAG names its namespaces (TAGh, TAGp, TAGw), WORK holds
# the wire's sockets and logs. Sets ns_host, ns_peer and ns_wire.
make_bad_link() {
    local tag="$1" work="$2" ns
    ns_host="${tag}h"
    ns_peer="${tag}p"
    ns_wire="${tag}w"
    for ns in "$ns_host" "$ns_peer" "$ns_wire"; do
        ip netns add "$ns"
        ip -n "$ns" link set lo up
    done
    ip link add "${tag}a0" netns "$ns_host" type veth peer name a1 netns "$ns_wire"
    ip link add "${tag}b0" netns "$ns_peer" type veth peer name b1 netns "$ns_wire"
    ip -n "$ns_host" addr add 10.231.0.1/24 dev "${tag}a0"
    ip -n "$ns_peer" addr add 10.231.0.2/24 dev "${tag}b0"
    ip -n "$ns_host" link set "${tag}a0" up
    ip -n "$ns_peer" link set "${tag}b0" up
    # shellcheck disable=SC2016  # expanded in the wire's shell
    ip netns exec "$ns_wire" sh -e -c '
        ip tuntap add tapa mode tap
        ip tuntap add tapb mode tap
        for br in bra brb; do ip link add "$br" type bridge; done
        ip link set a1 master bra
        ip link set tapa master bra
        ip link set b1 master brb
        ip link set tapb master brb
        for dev in a1 b1 tapa tapb bra brb; do ip link set "$dev" up; done'
    ip netns exec "$ns_wire" vde_switch --daemon --hub --tap tapa --sock "$work/vde" </dev/null >"$work/vde.log" 2>&1
    for _ in $(seq 50); do [ -e "$work/vde/ctl" ] && break; sleep 0.1; done
    ip netns exec "$ns_wire" setsid -f sh -c "sleep infinity | wirefilter -v $work/vde:tap://tapb -d 40+10" \
        </dev/null >"$work/wire.log" 2>&1
    ip netns exec "$ns_peer" nft -f - <<'NFT'
table inet lossy {
    chain input {
        type filter hook input priority 0; policy accept;
        numgen random mod 100 < 5 drop
    }
}
NFT
}

# Ends what runs in the wire and removes the namespaces.
drop_bad_link() {
    [ -n "${ns_wire:-}" ] || return 0
    ip netns pids "$ns_wire" 2>/dev/null | xargs -r kill 2>/dev/null
    local ns
    for ns in "$ns_host" "$ns_peer" "$ns_wire"; do ip netns del "$ns" 2>/dev/null; done
    return 0
}
