/*
 * Chains one running FNV-1a value through the planes, the palette, the match fields and the
 * generator's state, in that fixed order. Peers compare only the final number, so the choice,
 * order and width of the pieces are part of what they agree on: a build that changes one of them
 * reports a mismatch on an identical match.
 */
#include "host/net/state_hash.h"

#include "src/match/match_state.h"
#include "src/platform/clib.h"

namespace host::net {

namespace {

// FNV-1a carried on from one piece to the next.
void mix(std::uint64_t& h, const void* data, std::size_t n) {
    const auto* p = static_cast<const std::uint8_t*>(data);
    for (std::size_t i = 0; i < n; ++i) {
        h ^= p[i];
        h *= 0x100000001b3ull;
    }
}

}  // namespace

std::uint64_t state_hash(const pc98::Machine& m) {
    std::uint64_t h = 0xcbf29ce484222325ull;
    for (int page = 0; page < 2; ++page) {
        for (int plane = 0; plane < pc98::kPlanes; ++plane) {
            const auto& bytes = m.gvram.plane(page, plane);
            mix(h, bytes.data(), bytes.size());
        }
    }
    for (const auto& e : m.palette.entries()) {
        const std::uint8_t rgb[3] = {e.green, e.red, e.blue};
        mix(h, rgb, sizeof rgb);
    }
    // Field by field: the structure's padding is nobody's state.
    const gloobix::MatchState& s = gloobix::match;
    const std::uint8_t current = s.current_player;
    mix(h, &current, 1);
    for (const gloobix::PlayerRecord& p : s.players) {
        for (const gloobix::DropSlot& d : p.drops) {
            // Both coordinates go in as they lie in memory, so two peers agree only if their
            // machines share a byte order.
            const std::int16_t xy[2] = {d.x, d.y};
            mix(h, xy, sizeof xy);
            mix(h, &d.alive, 1);
        }
        const std::uint8_t rest[3] = {static_cast<std::uint8_t>(p.selected), p.drops_left, p.colour};
        mix(h, rest, sizeof rest);
    }
    const std::int16_t shot[2] = {s.shot_angle, s.shot_power};
    mix(h, shot, sizeof shot);
    const std::uint32_t rand = platform::c_rand_state();
    mix(h, &rand, sizeof rand);
    return h;
}

}  // namespace host::net
