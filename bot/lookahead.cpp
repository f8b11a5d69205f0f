#include "bot/lookahead.h"

#include <algorithm>
#include <cstring>

#include "bot/threat.h"

namespace bot {

namespace {
constexpr int kW = pc98::kScreenWidth, kH = pc98::kScreenHeight;
constexpr std::uint8_t kEnemyBit = 4;

// Off the screen a flight meets nothing.
inline std::uint8_t cell_at(const std::uint8_t* cells, int x, int y) {
    return (static_cast<unsigned>(x) < unsigned{kW} && static_cast<unsigned>(y) < unsigned{kH}) ? cells[y * kW + x] : 0;
}
// Row `row` of the field into `out`, as the cells hold it; whether it holds
// an enemy drop or an in-between colour. (Written so that it goes many
// pixels at a time.)
bool classify(const std::uint8_t* __restrict row, std::uint8_t* __restrict out, std::uint8_t mine) {
    static_assert(meets_colour(4) == Meets::open && meets_colour(5) == Meets::neither &&
                  meets_colour(7) == Meets::neither && meets_colour(8) == Meets::wall);
    std::uint8_t rare = 0;
    for (int x = 0; x < kW; ++x) {
        const std::uint8_t c = row[x];
        const auto enemy = static_cast<std::uint8_t>((static_cast<std::uint8_t>(c - 1) < 4) & (c != mine));
        out[x] = static_cast<std::uint8_t>((c > 4) + (c > 7) + (enemy << 2));
        rare |= static_cast<std::uint8_t>(enemy | (static_cast<std::uint8_t>(c - 5) < 3));
    }
    return rare != 0;
}

// Whether any of the `rows` rows from `y` changed.
bool any_changed(const std::array<bool, kH>& changed, int y, int rows) {
    const auto* from = changed.data() + y;
    return std::find(from, from + rows, true) != from + rows;
}

// n / v for 0 <= n < 2^20 and 1 <= v <= 256, by a multiplication: exact
// there, as a search over every such pair shows.
const std::array<std::uint64_t, 257> kReciprocal = [] {
    std::array<std::uint64_t, 257> t{};
    for (std::uint64_t v = 1; v <= 256; ++v) t[static_cast<std::size_t>(v)] = ((std::uint64_t{1} << 32) + v - 1) / v;
    return t;
}();
inline int over(int n, int v) {
    return static_cast<int>((static_cast<std::uint64_t>(n) * kReciprocal[static_cast<std::size_t>(v)]) >> 32);
}

}  // namespace

void LookField::fill(const Field& f, int own) {
    // No pixel reads a colour beyond a byte, and 0 is no drop.
    const auto mine = static_cast<std::uint8_t>(own >= 0 && own <= 255 ? own : 0);
    const bool first = cells_.size() != std::size_t{kW} * kH;
    cells_.resize(std::size_t{kW} * kH);
    enemies_.clear();
    between_.clear();
    constexpr auto kBetween = static_cast<std::uint8_t>(Meets::neither);
    for (int y = 0; y < kH; ++y) {
        std::array<std::uint8_t, kW> now;
        const bool rare = classify(f.row(y), now.data(), mine);
        std::uint8_t* out = cells_.data() + static_cast<std::size_t>(y * kW);
        const auto row = static_cast<std::size_t>(y);
        changed_[row] = first || std::memcmp(out, now.data(), kW) != 0;
        if (changed_[row]) {
            std::memcpy(out, now.data(), kW);
            rare_[row] = rare;
        }
        if (!rare_[row]) continue;
        // Eight pixels at a time passed over where none has the enemy's
        // bit or is 1 (in-between).
        static_assert(kW % 8 == 0 && kBetween == 1);
        constexpr std::uint64_t kOnes = 0x0101010101010101u, kHigh = 0x8080808080808080u;
        for (int x0 = 0; x0 < kW; x0 += 8) {
            std::uint64_t v = 0;
            std::memcpy(&v, out + x0, 8);
            const std::uint64_t not_one = v ^ kOnes;
            if ((v & kOnes * kEnemyBit) == 0 && ((not_one - kOnes) & ~not_one & kHigh) == 0) continue;
            for (int x = x0; x < x0 + 8; ++x) {
                if (out[x] == kEnemyBit) enemies_.push_back(y * kW + x);
                if (out[x] == kBetween) between_.push_back(y * kW + x);
            }
        }
    }
    fill_boxes();
    fill_near();
    kept_ = 0;
    if (++plan_ == 0) {
        for (KeptLeg& k : legs_) k.plan = 0;
        plan_ = 1;
    }
}

void LookField::fill_boxes() {
    // The field's blocks start at a block's corner; those beyond it are shut.
    static_assert(kFieldLeft % 8 == 0 && kFieldTop % 8 == 0 && (kFieldRight + 1) % 8 == 0 &&
                  (kFieldBottom + 1) % 8 == 0);
    // Any pixel that is not open field, or holds an enemy drop.
    constexpr std::uint64_t kNotPlain = 0x0707070707070707u;
    auto at = [&](int bx, int by) -> std::int32_t& { return shut_[static_cast<std::size_t>(by * (kAcross + 1) + bx)]; };
    for (int by = 0; by < kDown; ++by) {
        const bool again = any_changed(changed_, by * 8, 8);
        std::int32_t row_sum = 0;
        for (int bx = 0; bx < kAcross; ++bx) {
            bool& closed = block_shut_[static_cast<std::size_t>(by * kAcross + bx)];
            if (again) {
                closed = bx < kFieldLeft / 8 || bx > kFieldRight / 8 || by < kFieldTop / 8 || by > kFieldBottom / 8;
                std::uint64_t any = 0;
                for (int y = by * 8; y < by * 8 + 8 && !closed; ++y) {
                    std::uint64_t v = 0;
                    std::memcpy(&v, cells_.data() + static_cast<std::size_t>(y * kW + bx * 8), 8);
                    any |= v;
                }
                closed = closed || (any & kNotPlain) != 0;
            }
            row_sum += closed ? 1 : 0;
            at(bx + 1, by + 1) = at(bx + 1, by) + row_sum;
        }
    }
    auto run = [&](int k, int bx, int by) -> std::uint8_t& {
        return runs_[static_cast<std::size_t>(k)][static_cast<std::size_t>(by * kAcross + bx)];
    };
    auto open = [&](int bx, int by) { return !block_shut_[static_cast<std::size_t>(by * kAcross + bx)]; };
    // The edge blocks are shut: every run ends inside.
    for (int by = 0; by < kDown; ++by) {
        for (int bx = kAcross - 2; bx >= 1; --bx)
            run(0, bx, by) = open(bx, by) ? static_cast<std::uint8_t>(run(0, bx + 1, by) + 1) : 0;
        for (int bx = 1; bx < kAcross - 1; ++bx)
            run(1, bx, by) = open(bx, by) ? static_cast<std::uint8_t>(run(1, bx - 1, by) + 1) : 0;
    }
    for (int bx = 0; bx < kAcross; ++bx) {
        for (int by = kDown - 2; by >= 1; --by)
            run(2, bx, by) = open(bx, by) ? static_cast<std::uint8_t>(run(2, bx, by + 1) + 1) : 0;
        for (int by = 1; by < kDown - 1; ++by)
            run(3, bx, by) = open(bx, by) ? static_cast<std::uint8_t>(run(3, bx, by - 1) + 1) : 0;
    }
}

void LookField::fill_near() {
    // A move takes a drop one pixel each way at most, into no wall unless
    // a pixel of the in-between colours stands beside it (no bounce rule
    // fires then): a cell holding a pixel it may enter is entered. kCell
    // moves from a pixel end in the cells round its own at the furthest, so
    // a pixel in a cell d such steps from an enemy's is more than
    // kCell (d - 1) moves away. A flight that leaves the screen meets
    // nothing and never comes back.
    //
    // The search goes a whole ring of cells at a time, a row of cells as a
    // few words of bits: the cells d steps away are those round the ring
    // d - 1 away that may be entered and were not reached before. Beyond
    // the step whose bound passes 255 it has nothing more to say.
    using Row = CellRow;
    // The ring has a row of no cells above and below the screen's.
    std::array<Row, kCellsDown> seen{}, next{};
    std::array<Row, kCellsDown + 2> ring{};
    auto mark = [](Row& r, int cx) { r[static_cast<std::size_t>(cx >> 6)] |= std::uint64_t{1} << (cx & 63); };
    // A cell's row is one word of four pixels: two cells' rows are read as
    // one of eight, over the cell's four rows in turn.
    static_assert(kCell == 4 && kW % 8 == 0);
    constexpr std::uint64_t kWalls = 0x0202020202020202u, kMeets = 0x0303030303030303u;
    for (int cy = 0; cy < kCellsDown; ++cy) {
        if (!any_changed(changed_, cy * kCell, kCell)) continue;
        no_wall_[static_cast<std::size_t>(cy)] = Row{};
        const std::uint8_t* p = cells_.data() + static_cast<std::size_t>(cy * kCell * kW);
        for (int x0 = 0; x0 < kW; x0 += 8) {
            std::uint64_t any = 0;
            for (int r = 0; r < kCell; ++r) {
                std::uint64_t v = 0;
                std::memcpy(&v, p + static_cast<std::ptrdiff_t>(r) * kW + x0, 8);
                any |= (v & kMeets) ^ kWalls;
            }
            if (any & 0xFFFFFFFFu) mark(no_wall_[static_cast<std::size_t>(cy)], x0 / kCell);
            if (any >> 32) mark(no_wall_[static_cast<std::size_t>(cy)], x0 / kCell + 1);
        }
    }
    std::array<Row, kCellsDown> enterable = no_wall_;
    // An in-between pixel's own cell is enterable already (it is no wall);
    // only one by a cell's edge opens the cells beside.
    for (const std::int32_t at : between_) {
        const int x = at % kW, y = at / kW;
        const int cx0 = std::max(x - 1, 0) / kCell, cx1 = std::min(x + 1, kW - 1) / kCell;
        const int cy0 = std::max(y - 1, 0) / kCell, cy1 = std::min(y + 1, kH - 1) / kCell;
        if (cx0 == cx1 && cy0 == cy1) continue;
        for (int cy = cy0; cy <= cy1; ++cy)
            for (int cx = cx0; cx <= cx1; ++cx) mark(enterable[static_cast<std::size_t>(cy)], cx);
    }
    near_.fill(255);
    int lo = kCellsDown, hi = -1;  // the rows the ring touches
    for (const std::int32_t at : enemies_) {
        const int cx = at % kW / kCell, cy = at / kW / kCell;
        mark(seen[static_cast<std::size_t>(cy)], cx);
        mark(ring[static_cast<std::size_t>(cy + 1)], cx);
        near_[static_cast<std::size_t>(cy * kCellsAcross + cx)] = 0;
        lo = std::min(lo, cy);
        hi = std::max(hi, cy);
    }
    for (int d = 1; kCell * (d - 1) + 1 < 255 && lo <= hi; ++d) {
        const auto bound = static_cast<std::uint8_t>(kCell * (d - 1) + 1);
        const int y0 = std::max(lo - 1, 0), y1 = std::min(hi + 1, kCellsDown - 1);
        lo = kCellsDown;
        hi = -1;
        for (int y = y0; y <= y1; ++y) {
            const auto row = static_cast<std::size_t>(y);
            Row column;
            std::uint64_t near = 0;
            for (std::size_t w = 0; w < kRowWords; ++w) {
                column[w] = ring[row][w] | ring[row + 1][w] | ring[row + 2][w];
                near |= column[w];
            }
            if (near == 0) {
                next[row] = Row{};
                continue;
            }
            std::uint64_t any = 0;
            for (std::size_t w = 0; w < kRowWords; ++w) {
                std::uint64_t round = column[w] | column[w] << 1 | column[w] >> 1;
                if (w > 0) round |= column[w - 1] >> 63;
                if (w + 1 < kRowWords) round |= column[w + 1] << 63;
                next[row][w] = round & enterable[row][w] & ~seen[row][w];
                any |= next[row][w];
            }
            if (any) {
                lo = std::min(lo, y);
                hi = y;
            }
        }
        for (int y = y0; y <= y1; ++y) {
            const auto row = static_cast<std::size_t>(y);
            ring[row + 1] = next[row];
            for (std::size_t w = 0; w < kRowWords; ++w) {
                seen[row][w] |= next[row][w];
                for (std::uint64_t bits = next[row][w]; bits != 0; bits &= bits - 1)
                    near_[row * kCellsAcross + w * 64 + static_cast<std::size_t>(__builtin_ctzll(bits))] = bound;
            }
        }
    }
}

inline __attribute__((always_inline)) bool LookField::open_box(int x0, int y0, int x1, int y1) const {
    // The blocks off the field are shut: a box reaching off it is not open.
    const int bx0 = x0 >> 3, by0 = y0 >> 3, bx1 = (x1 >> 3) + 1, by1 = (y1 >> 3) + 1;
    auto at = [&](int bx, int by) { return shut_[static_cast<std::size_t>(by * (kAcross + 1) + bx)]; };
    return at(bx1, by1) - at(bx0, by1) - at(bx1, by0) + at(bx0, by0) == 0;
}

inline __attribute__((always_inline)) int LookField::plain_moves(const FlightLeg& leg, int most) const {
    // Every pixel a step looks at lies in the box between where the drop
    // stands and its target, and the targets of a leg run one way along
    // each axis: the moves up to k are plain when the box from here to the
    // k-th target is open and holds no enemy drop.
    if (!on_screen({leg.bx, leg.by})) return 0;
    auto fits = [&](int k) {
        const int i = leg.i + k - 1;
        const int tx = leg.x0 + ((i * leg.c) >> 8), ty = leg.y0 - ((i * leg.s) >> 8);
        // The drop stands on the screen: the box is on it where the target is.
        if (static_cast<unsigned>(tx) >= unsigned{kW} || static_cast<unsigned>(ty) >= unsigned{kH}) return false;
        return open_box(std::min(leg.bx, tx), std::min(leg.by, ty), std::max(leg.bx, tx), std::max(leg.by, ty));
    };
    {
        // The box holds the row and the column of blocks from here on: the
        // targets leave them once past the open blocks each runs along.
        const int bx = leg.bx >> 3, by = leg.by >> 3;
        const auto b = static_cast<std::size_t>(by * kAcross + bx);
        // Where the drop stands is shut: no box is open.
        if (runs_[0][b] == 0) return 0;
        const int n0 = leg.i - 1;
        if (leg.c > 0) {
            most = std::min(most, over(256 * (8 * (bx + runs_[0][b]) - leg.x0) - 1, leg.c) - n0);
        } else if (leg.c < 0) {
            most = std::min(most, over(-256 * (8 * (bx - runs_[1][b] + 1) - leg.x0), -leg.c) - n0);
        }
        if (leg.s > 0) {
            most = std::min(most, over(256 * (leg.y0 - 8 * (by - runs_[3][b] + 1) + 1) - 1, leg.s) - n0);
        } else if (leg.s < 0) {
            most = std::min(most, over(-256 * (leg.y0 - 8 * (by + runs_[2][b]) + 1), -leg.s) - n0);
        }
    }
    if (most < 1) return 0;
    if (fits(most)) return most;
    if (!fits(1)) return 0;
    int lo = 1, hi = most;
    while (hi - lo > 1) {
        const int mid = lo + (hi - lo) / 2;
        (fits(mid) ? lo : hi) = mid;
    }
    return lo;
}

inline __attribute__((always_inline)) LookField::KeptLeg& LookField::kept(std::uint32_t key) {
    const std::size_t mask = legs_.size() - 1;
    for (std::size_t i = home_of(key);; i = (i + 1) & mask) {
        KeptLeg& k = legs_[i];
        if (k.plan != plan_) {
            k = {key, 0, plan_, 0, LegEnd::unknown};
            ++kept_;
            return k;
        }
        if (k.key == key) return k;
    }
}

inline __attribute__((always_inline)) bool LookField::pass(Flier& f, const KeptLeg& leg, int longest,
                                                           std::array<int, 360>& need) {
    switch (leg.end) {
        case LegEnd::enemy:
            if (f.moves + leg.moves < longest) need[static_cast<std::size_t>(f.angle)] = f.moves + leg.moves + 1;
            return false;
        case LegEnd::unknown:
        case LegEnd::gone: return false;
        case LegEnd::turn: break;
    }
    f.key = leg.next;
    f.moves += leg.moves;
    return bounces_of(f.key) < kStuckBounces;
}

void LookField::first_hits(Point from, int longest, std::array<int, 360>& need) {
    need.fill(-1);
    const bool on = on_screen(from);
    // No enemy drop is near enough for any flight from here.
    if (on && near_at(from.x, from.y) > longest) return;
    const std::size_t at = index_of(from);
    if (!on || cells_[at] != 0) {
        // The drop's own pixel is open to its flights, and to no other
        // flight: these go alone. (A spot off the screen opens the pixel its
        // index names on the screen, as it always did.)
        std::uint8_t none = 0;
        std::uint8_t& start = at < cells_.size() ? cells_[at] : none;
        const std::uint8_t was = start;
        start = 0;
        for (int a = 0; a < 360; ++a) need[static_cast<std::size_t>(a)] = walk(from, a, longest);
        start = was;
        return;
    }
    // The flights go a leg each in turn, so that the kept legs they come to
    // next are fetched all at once. Unlike walk, no flight counts its steps:
    // with at most three bounces on the spot between moves and 255 moves,
    // none makes as many as it may.
    static_assert(kMaxSteps > 255 + (255 + 1) * kStuckBounces);
    std::size_t n = 0;
    for (int a = 0; a < 360; ++a) {
        Flier f{key_of(from.x, from.y, a, 0), 0, a};
        KeptLeg first{0, 0, 0, 0, LegEnd::unknown};
        if (extend(first, f, longest) && pass(f, first, longest, need)) flying_[n++] = f;
    }
    while (n > 0) {
        if (2 * (kept_ + n) > legs_.size()) grow(kept_ + n);
        std::size_t going = 0;
        for (std::size_t k = 0; k < n; ++k) {
            const Flier& f = flying_[k];
            // Given up where no enemy drop can be near enough (legs begin on the screen).
            if (near_at(x_of(f.key), y_of(f.key)) > longest - f.moves) continue;
            __builtin_prefetch(&legs_[home_of(f.key)]);
            flying_[going++] = f;
        }
        n = 0;
        for (std::size_t k = 0; k < going; ++k) {
            Flier f = flying_[k];
            KeptLeg& leg = kept(f.key);
            if (leg.end == LegEnd::unknown && !extend(leg, f, longest)) continue;
            if (pass(f, leg, longest, need)) flying_[n++] = f;
        }
    }
}

void LookField::grow(std::size_t entries) {
    // Half full at most, so that a search ends soon.
    std::size_t size = std::max<std::size_t>(legs_.size(), std::size_t{1} << 14);
    while (size < 2 * entries) size *= 2;
    if (size == legs_.size()) return;
    std::vector<KeptLeg> was(size);
    was.swap(legs_);
    kept_ = 0;
    for (const KeptLeg& k : was)
        if (k.plan == plan_) kept(k.key) = k;
}

bool LookField::extend(KeptLeg& kept, const Flier& f, int longest) const {
    // As walk, with what a flight from here has made before; the leg ends
    // where it turns.
    const std::uint8_t* cells = cells_.data();
    auto cls = [&](int x, int y) { return static_cast<Meets>(cell_at(cells, x, y) & 3); };
    FlightLeg leg({x_of(f.key), y_of(f.key)}, a_of(f.key), 255 - f.moves);
    leg.moves = f.moves;
    leg.bounces_on_spot = bounces_of(f.key);
    if (kept.moves > 0) {
        leg.skip(kept.moves);
        if (near_at(leg.bx, leg.by) > longest - leg.moves) return false;
    }
    while (leg.i <= leg.power) {
        const int k = plain_moves(leg, leg.power - leg.i + 1);
        if (k >= 1) {
            leg.skip(k);
            kept.moves = static_cast<std::uint8_t>(kept.moves + k);
            if (near_at(leg.bx, leg.by) > longest - leg.moves) return false;
            continue;
        }
        const int tx = leg.target_x(), ty = leg.target_y();
        const Meets xp = tx != leg.bx ? cls(tx, leg.by) : Meets::open;
        const Meets yp = ty != leg.by ? cls(leg.bx, ty) : Meets::open;
        const std::uint8_t target = cell_at(cells, tx, ty);
        int to = 0;
        const bool turned = bounce_rule(
            xp, yp, [&] { return static_cast<Meets>(target & 3); }, leg.a, to);
        if (target & kEnemyBit) {
            kept.end = LegEnd::enemy;
            return true;
        }
        if (turned) {
            // The drop stays where it stands; a leg of no moves is one more
            // bounce on the spot.
            kept.end = LegEnd::turn;
            kept.next = key_of(leg.bx, leg.by, normalise_angle(to), kept.moves == 0 ? bounces_of(f.key) + 1 : 0);
            return true;
        }
        leg.move_to(tx, ty);
        kept.moves = static_cast<std::uint8_t>(kept.moves + 1);
        // Off the screen a flight meets nothing, and it never comes back.
        if (!on_screen({leg.bx, leg.by})) {
            kept.end = LegEnd::gone;
            return true;
        }
        if (near_at(leg.bx, leg.by) > longest - leg.moves) return false;
    }
    return false;
}

int LookField::walk(Point from, int a, int longest) const {
    const std::uint8_t* cells = cells_.data();
    std::size_t steps = 0;
    auto cls = [&](int x, int y) { return static_cast<Meets>(cell_at(cells, x, y) & 3); };
    FlightLeg leg(from, a, 255);
    while (leg.i <= leg.power) {
        // A stretch of plain moves meets nothing; the flight is given up
        // where it ends, if not before (the bound is a bound anywhere).
        const int k = plain_moves(leg, std::min(leg.power - leg.i + 1, static_cast<int>(kMaxSteps - steps)));
        if (k >= 1) {
            steps += static_cast<std::size_t>(k);
            leg.skip(k);
            if (near_at(leg.bx, leg.by) > longest - leg.moves) return -1;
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
        if (target & kEnemyBit) return leg.moves < longest ? leg.moves + 1 : -1;
        if (turned) {
            leg.turn_to(to);
        } else {
            leg.move_to(tx, ty);
        }
        // A later step of need n ends within n - moves of here.
        if (on_screen({leg.bx, leg.by}) && near_at(leg.bx, leg.by) > longest - leg.moves) return -1;
        if (turned && leg.bounces_on_spot >= kStuckBounces) return -1;
    }
    return -1;
}

}  // namespace bot
