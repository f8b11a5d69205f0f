#!/usr/bin/env bash
# The figures of a shared match over a bad link (5 % loss into the
# follower's namespace, 40+-10 ms each way; tests/net/bad_link.sh makes
# it): the relay and the leader in one namespace, as with --host, the
# follower across the link. Run by hand, as root (docs/shared-matches.md).
#   bench/lossy_link_figures.sh BUILD_DIR
set -uo pipefail

build="$(cd "$1" && pwd)"
figures="$build/bench/gloobix-net-figures"
# shellcheck source=tests/net/bad_link.sh
. "$(dirname "$0")/../tests/net/bad_link.sh"
missing="$(bad_link_missing)"
[ -z "$missing" ] || { echo "lossy link figures: $missing" >&2; exit 2; }
[ -x "$figures" ] || { echo "lossy link figures: no $figures (build with -DGLOOBIX_BENCH=ON)" >&2; exit 2; }

work="$(mktemp -d)"
relay_pid=""
cleanup() {
    set +e
    [ -z "$relay_pid" ] || { kill "$relay_pid" 2>/dev/null; wait "$relay_pid" 2>/dev/null; }
    drop_bad_link
    [ -n "${KEEP:-}" ] || rm -rf "$work"
}
trap cleanup EXIT
set -e
make_bad_link "gxf$$" "$work"
# Started straight from here, so each pid is the program's (timeout's,
# which passes a signal on).
ip netns exec "$ns_host" timeout 300 "$build/gloobix-relay" --listen=10.231.0.1:7300 >"$work/relay.out" 2>&1 &
relay_pid=$!
for _ in $(seq 50); do grep -q listening "$work/relay.out" && break; sleep 0.1; done
ip netns exec "$ns_host" timeout 240 "$figures" --lead=10.231.0.1:7300 >"$work/lead.txt" 2>"$work/lead.err" &
lead_pid=$!
code=""
for _ in $(seq 100); do
    code="$(awk '/^room /{print $2}' "$work/lead.txt")"
    [ -n "$code" ] && break
    sleep 0.1
done
[ -n "$code" ] || { echo "lossy link figures: the leader opened no room" >&2; cat "$work/lead.err" >&2; exit 1; }
ip netns exec "$ns_peer" timeout 240 "$figures" --follow="10.231.0.1:7300/$code" >"$work/follow.txt" ||
    { echo "lossy link figures: the follower failed" >&2; exit 1; }
wait "$lead_pid" || { echo "lossy link figures: the leader failed" >&2; cat "$work/lead.err" >&2; exit 1; }

# The median and the 99th percentile of the numbers on standard input.
spread() {
    sort -n | awk '{v[NR] = $1} END {
        if (NR == 0) { print "none"; exit }
        printf "median %.1f ms, 99th percentile %.1f ms (%d samples)", v[int((NR + 1) / 2)], v[int(NR * 0.99 + 0.5)], NR }'
}
behind="$(awk '$1 == "sent" {sent[$2] = $3} $1 == "got" && ($2 in sent) {printf "%.3f\n", $3 - sent[$2]}' \
    "$work/lead.txt" "$work/follow.txt" | spread)"
turn="$(awk '$1 == "turn" {print $2}' "$work/lead.txt" | spread)"
echo "over 5 % loss and 40+-10 ms each way:"
echo "  the leader's added delay: 0 ms (its keys go into its machine when made; nothing on that path waits for the link)"
echo "  a follower behind the leader (a hold from the leader to the follower): $behind"
echo "  the old leader's hold at a turn change (the lead out, the new leader's first hold back): $turn"
