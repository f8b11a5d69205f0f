#include "bot/lookahead.h"

#include <algorithm>
#include <cstring>

#include "bot/reach.h"
#include "bot/threat.h"

namespace bot {

namespace {
constexpr int kW = pc98::kScreenWidth, kH = pc98::kScreenHeight;
constexpr std::uint8_t kEnemyBit = 4;

// Off the screen a flight meets nothing.
inline std::uint8_t cell_at(const std::uint8_t* cells, int x, int y) {
    return (static_cast<unsigned>(x) < unsigned{kW} && static_cast<unsigned>(y) < unsigned{kH}) ? cells[y * kW + x] : 0;
}
}  // namespace

void LookField::fill(const Field& f, int own, std::vector<std::int32_t>& queue) {
    std::array<std::uint8_t, 256> by_colour{};
    for (int c = 0; c < 256; ++c)
        by_colour[static_cast<std::size_t>(c)] =
            static_cast<std::uint8_t>(static_cast<int>(meets_colour(c)) | (is_drop(c) && c != own ? kEnemyBit : 0));
    cells_.resize(std::size_t{kW} * kH);
    for (int y = 0; y < kH; ++y) {
        const std::uint8_t* row = f.row(y);
        std::uint8_t* out = cells_.data() + static_cast<std::size_t>(y * kW);
        for (int x = 0; x < kW; ++x) out[x] = by_colour[row[x]];
    }
    fill_reach(f, own, reach_, queue);
    // The field's blocks start at a block's corner; those beyond it are shut.
    static_assert(kFieldLeft % 8 == 0 && kFieldTop % 8 == 0 && (kFieldRight + 1) % 8 == 0 &&
                  (kFieldBottom + 1) % 8 == 0);
    constexpr std::uint64_t kMeets = 0x0303030303030303u;
    auto at = [&](int bx, int by) -> std::int32_t& { return shut_[static_cast<std::size_t>(by * (kAcross + 1) + bx)]; };
    for (int by = 0; by < kDown; ++by) {
        std::int32_t row_sum = 0;
        for (int bx = 0; bx < kAcross; ++bx) {
            bool shut = bx < kFieldLeft / 8 || bx > kFieldRight / 8 || by < kFieldTop / 8 || by > kFieldBottom / 8;
            for (int y = by * 8; y < by * 8 + 8 && !shut; ++y) {
                std::uint64_t v = 0;
                std::memcpy(&v, cells_.data() + static_cast<std::size_t>(y * kW + bx * 8), 8);
                shut = (v & kMeets) != 0;
            }
            row_sum += shut ? 1 : 0;
            at(bx + 1, by + 1) = at(bx + 1, by) + row_sum;
        }
    }
    auto open_block = [&](int bx, int by) {
        return at(bx + 1, by + 1) - at(bx, by + 1) - at(bx + 1, by) + at(bx, by) == 0;
    };
    auto run = [&](int k, int bx, int by) -> std::uint8_t& {
        return runs_[static_cast<std::size_t>(k)][static_cast<std::size_t>(by * kAcross + bx)];
    };
    for (int by = 0; by < kDown; ++by) {
        for (int bx = kAcross - 1; bx >= 0; --bx)
            run(0, bx, by) =
                open_block(bx, by) ? static_cast<std::uint8_t>(bx + 1 < kAcross ? run(0, bx + 1, by) + 1 : 1) : 0;
        for (int bx = 0; bx < kAcross; ++bx)
            run(1, bx, by) = open_block(bx, by) ? static_cast<std::uint8_t>(bx > 0 ? run(1, bx - 1, by) + 1 : 1) : 0;
    }
    for (int bx = 0; bx < kAcross; ++bx) {
        for (int by = kDown - 1; by >= 0; --by)
            run(2, bx, by) =
                open_block(bx, by) ? static_cast<std::uint8_t>(by + 1 < kDown ? run(2, bx, by + 1) + 1 : 1) : 0;
        for (int by = 0; by < kDown; ++by)
            run(3, bx, by) = open_block(bx, by) ? static_cast<std::uint8_t>(by > 0 ? run(3, bx, by - 1) + 1 : 1) : 0;
    }
}

bool LookField::open_box(int x0, int y0, int x1, int y1) const {
    if (x0 < kFieldLeft || x1 > kFieldRight || y0 < kFieldTop || y1 > kFieldBottom) return false;
    const int bx0 = x0 >> 3, by0 = y0 >> 3, bx1 = (x1 >> 3) + 1, by1 = (y1 >> 3) + 1;
    auto at = [&](int bx, int by) { return shut_[static_cast<std::size_t>(by * (kAcross + 1) + bx)]; };
    return at(bx1, by1) - at(bx0, by1) - at(bx1, by0) + at(bx0, by0) == 0;
}

int LookField::plain_moves(const FlightLeg& leg, int most) const {
    // Every pixel a step looks at lies in the box between where the drop
    // stands and its target, and the targets of a leg run one way along
    // each axis: the moves up to k are plain when the box from here to the
    // k-th target is open. An enemy drop k moves along would be within k of
    // here.
    if (!on_screen({leg.bx, leg.by})) return 0;
    most = std::min(most, reach_[index_of({leg.bx, leg.by})] - 1);
    auto fits = [&](int k) {
        const int i = leg.i + k - 1;
        const int tx = leg.x0 + ((i * leg.c) >> 8), ty = leg.y0 - ((i * leg.s) >> 8);
        return open_box(std::min(leg.bx, tx), std::min(leg.by, ty), std::max(leg.bx, tx), std::max(leg.by, ty));
    };
    {
        // The box holds the row and the column of blocks from here on: the
        // targets leave them once past the open blocks each runs along.
        const int bx = leg.bx >> 3, by = leg.by >> 3;
        const auto b = static_cast<std::size_t>(by * kAcross + bx);
        const int n0 = leg.i - 1;
        if (leg.c > 0) {
            const int d = 8 * (bx + runs_[0][b]) - 1 - leg.x0;
            most = std::min(most, (256 * (d + 1) - 1) / leg.c - n0);
        } else if (leg.c < 0) {
            const int e = 8 * (bx - runs_[1][b] + 1) - leg.x0;
            most = std::min(most, (-256 * e) / -leg.c - n0);
        }
        if (leg.s > 0) {
            const int d = leg.y0 - 8 * (by - runs_[3][b] + 1);
            most = std::min(most, (256 * (d + 1) - 1) / leg.s - n0);
        } else if (leg.s < 0) {
            const int e = leg.y0 - 8 * (by + runs_[2][b]) + 1;
            most = std::min(most, (-256 * e) / -leg.s - n0);
        }
    }
    if (most < 1) return 0;
    if (!fits(1)) return 0;
    if (fits(most)) return most;
    int lo = 1, hi = most;
    while (hi - lo > 1) {
        const int mid = lo + (hi - lo) / 2;
        (fits(mid) ? lo : hi) = mid;
    }
    return lo;
}

int LookField::first_hit(Point from, int a, int longest) {
    // The drop's own pixel is open to its flights.
    std::uint8_t& start = cells_[index_of(from)];
    const std::uint8_t was = start;
    start = 0;
    const int need = walk(from, a, longest);
    start = was;
    return need;
}

int LookField::walk(Point from, int a, int longest) const {
    const std::uint8_t* cells = cells_.data();
    const std::uint8_t* reach = reach_.data();
    std::size_t steps = 0;
    auto cls = [&](int x, int y) { return static_cast<Meets>(cell_at(cells, x, y) & 3); };
    FlightLeg leg(from, a, 255);
    while (leg.i <= leg.power) {
        // Plain moves all the way: the reach plus the moves made never
        // falls from one pixel to the next, so where the flight would be
        // given up along the way it is given up at the end.
        const int k = plain_moves(leg, std::min(leg.power - leg.i + 1, static_cast<int>(kMaxSteps - steps)));
        if (k >= 1) {
            steps += static_cast<std::size_t>(k);
            leg.skip(k);
            if (reach[index_of({leg.bx, leg.by})] > longest - leg.moves) return -1;
            continue;
        }
        if (++steps > kMaxSteps) return -1;
        const int tx = leg.target_x(), ty = leg.target_y();
        const Meets xp = tx != leg.bx ? cls(tx, leg.by) : Meets::open;
        const Meets yp = ty != leg.by ? cls(leg.bx, ty) : Meets::open;
        const std::uint8_t target = cell_at(cells, tx, ty);
        int to = 0;
        const bool turned = bounce_rule(
            xp, yp, [&] { return static_cast<Meets>(target & 3); }, leg.a, to);
        if (target & kEnemyBit) return leg.moves + 1;
        if (turned) {
            leg.turn_to(to);
        } else {
            leg.move_to(tx, ty);
        }
        // A later step of need n ends within n - moves of here.
        if (on_screen({leg.bx, leg.by}) && reach[index_of({leg.bx, leg.by})] > longest - leg.moves) return -1;
        if (turned && leg.bounces_on_spot >= kStuckBounces) return -1;
    }
    return -1;
}

}  // namespace bot
