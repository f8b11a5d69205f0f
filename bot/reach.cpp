#include "bot/reach.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <functional>
#include <limits>
#include <queue>

namespace bot {

namespace {
constexpr int kW = pc98::kScreenWidth, kH = pc98::kScreenHeight;
constexpr std::size_t kPixels = std::size_t{kW} * kH;
// The pixels of the field: a search queues each once, the spots are listed by them.
constexpr std::size_t kField = std::size_t{kFieldRight - kFieldLeft + 1} * (kFieldBottom - kFieldTop + 1);

// What a road map holds besides steps: none leads (a wall, off the field, or
// out of reach), not yet entered; and the most steps it holds.
template <class T>
struct Marks;
template <>
struct Marks<std::int32_t> {
    static constexpr std::int32_t none = -1, unvisited = -3, most = 0x7FFFFFFE;
};
template <>
struct Marks<std::uint16_t> {
    static constexpr std::uint16_t none = kNoShortRoad, unvisited = 0xFFFE, most = 0xFFFD;
};

// The walls of row `row` of the field into `out`, the rest unvisited; the
// open pixels counted. (Written so that it goes many pixels at a time.)
template <class T, class M = Marks<T>>
std::size_t mark_row(const std::uint8_t* __restrict row, T* __restrict out) {
    // A row's count fits 16 bits, which the compiler adds many at a time.
    static_assert(kFieldRight - kFieldLeft + 1 <= 0xffff);
    std::uint16_t open = 0;
    for (int x = kFieldLeft; x <= kFieldRight; ++x) {
        const bool wall = is_wall(row[x]);
        out[x] = wall ? M::none : M::unvisited;
        open = static_cast<std::uint16_t>(open + (wall ? 0 : 1));
    }
    return open;
}

// Where ranking spots, a spot's pixel not yet come to has a mark of its
// own, and the road holds one step fewer.
struct SpotMarks {
    // Both unvisited marks above the rest, so that one comparison tells a
    // pixel worth entering.
    static constexpr std::uint16_t none = 0xFFFD, unvisited = 0xFFFE, spot = 0xFFFF, most = 0xFFFC;
};

// Marks no spots and never stops.
struct Everywhere {
    std::int32_t* met() { return nullptr; }
    void mark(std::uint16_t*) {}
    void meet(const std::int32_t*, std::size_t, long) {}
    bool enough(long) { return false; }
};

template <class M>
concept WithSpots = requires {
    M::spot;
};

// With spots (M::spot), `come.mark` marks their pixels once the map is
// made, `come.met` has room for all of them, `come.meet` is told the spots' pixels the search comes to and how
// many steps away they are, and once every pixel so many steps away has
// been come to, `come.enough` may stop the search there, leaving the
// pixels not yet come to as they were marked.
template <class T, class M = Marks<T>, class Come = Everywhere>
bool search(const Field& f, int own, std::vector<T>& road, std::vector<std::int32_t>& queue, Come&& come = {}) {
    // Walls and everything off the field hold their final mark throughout,
    // apart from the unvisited, so one comparison tells a pixel worth
    // entering; the field lies inside the screen, so the pixels round it
    // are there to read.
    // Nothing off the field is written: once set, it stays.
    if (road.size() != kPixels) road.assign(kPixels, M::none);
    // Each pixel of the field is entered once.
    if (queue.size() < kField) queue.resize(kField);
    std::int32_t* q = queue.data();
    std::size_t tail = 0, open = 0;
    T* d = road.data();
    for (int y = kFieldTop; y <= kFieldBottom; ++y) {
        const std::uint8_t* row = f.row(y);
        T* out = d + y * kW;
        open += mark_row<T, M>(row, out);
        std::uint8_t drop = 0;
        for (int x = kFieldLeft; x <= kFieldRight; ++x) drop |= static_cast<std::uint8_t>(row[x] - 1) < 4;
        if (!drop) continue;
        for (int x = kFieldLeft; x <= kFieldRight; ++x) {
            if (is_drop(row[x]) && row[x] != own) {
                out[x] = 0;
                q[tail++] = y * kW + x;
            }
        }
    }
    // The spots' pixels come to in this stretch: each is come to once.
    std::int32_t* const met = come.met();
    std::size_t meeting = 0;
    auto enter = [&](std::int32_t n, T next) __attribute__((always_inline)) {
        if constexpr (WithSpots<M>) {
            static_assert(M::spot > M::unvisited && M::unvisited > M::none && M::unvisited > M::most);
            const T v = d[n];
            if (v < M::unvisited) return;
            if (v == M::spot) met[meeting++] = n;
        } else {
            if (d[n] != M::unvisited) return;
        }
        d[n] = next;
        q[tail++] = n;
    };
    if constexpr (WithSpots<M>) {
        come.mark(d);
        if (come.enough(0)) return true;
    }
    // The queue runs nearer pixels first, a stretch of it a step further
    // than the one before: the sources, then those one step away, and so
    // on.
    T steps = 0;
    for (std::size_t head = 0; head < tail; ++steps) {
        if (steps == M::most) return false;
        const auto next = static_cast<T>(steps + 1);
        for (const std::size_t end = tail; head < end; ++head) {
            const std::int32_t at = q[head];
            enter(at + 1, next);
            enter(at - 1, next);
            enter(at + kW, next);
            enter(at - kW, next);
        }
        if constexpr (WithSpots<M>) {
            come.meet(met, meeting, next);
            meeting = 0;
            if (come.enough(next)) return true;
        }
    }
    // Where the road reached every open pixel, none is left unvisited; the
    // spots' worth is all that is read of a search for them.
    if (tail == open || WithSpots<M>) return true;
    for (int y = kFieldTop; y <= kFieldBottom; ++y) {
        T* out = d + y * kW;
        for (int x = kFieldLeft; x <= kFieldRight; ++x) out[x] = out[x] == M::unvisited ? M::none : out[x];
    }
    return true;
}
}  // namespace

void fill_road(const Field& f, int own, std::vector<std::int32_t>& road, std::vector<std::int32_t>& queue) {
    // No road on the field is as long as 32 bits hold.
    search(f, own, road, queue);
}

bool fill_short_road(const Field& f, int own, std::vector<std::uint16_t>& road, std::vector<std::int32_t>& queue) {
    return search(f, own, road, queue);
}

namespace {
// The spots' worth as the road's search comes to them, and whether the best
// are known.
struct Ranking {
    static constexpr std::int32_t kUnknown = std::numeric_limits<std::int32_t>::min();
    const Field& f;
    std::span<const RoadSpot> spots;
    std::size_t best;
    RoadMemory& mem;
    // The best worth so far among spots whose worth is known, the least on top.
    std::priority_queue<std::int32_t, std::vector<std::int32_t>, std::greater<>> top{};
    std::size_t waiting = 0, dangerous = 0;

    static std::int32_t worth_of(const RoadSpot& s, long away) {
        return static_cast<std::int32_t>(static_cast<long>(s.danger) * 4096 - away);
    }
    static bool inside(Point p) {
        return p.x >= kFieldLeft && p.x <= kFieldRight && p.y >= kFieldTop && p.y <= kFieldBottom;
    }
    void known(std::size_t i, long away) {
        mem.worth[i] = worth_of(spots[i], away);
        if (best == 0) return;
        top.push(mem.worth[i]);
        if (top.size() > best) top.pop();
    }
    // By pixel of the field, where spots are marked.
    static std::size_t field_index(Point p) {
        return static_cast<std::size_t>((p.y - kFieldTop) * (kFieldRight - kFieldLeft + 1) + p.x - kFieldLeft);
    }
    void mark(std::uint16_t* d) {
        const std::size_t n = spots.size();
        mem.worth.assign(n, kUnknown);
        mem.next.resize(n);
        mem.pending.clear();
        if (mem.first.size() != kField) mem.first.resize(kField);
        for (std::size_t i = 0; i < n; ++i) {
            const Point p = spots[i].at;
            // Walls and what lies off the field are never come to.
            if (!inside(p) || is_wall(f.at(p.x, p.y))) {
                known(i, kNoRoad);
                continue;
            }
            const std::size_t at = index_of(p);
            if (d[at] == 0) {
                known(i, 0);  // an enemy drop's
                continue;
            }
            // The spots of one pixel in a list, the pixel's mark saying where
            // it starts is of this search.
            std::uint32_t& first = mem.first[field_index(p)];
            mem.next[i] = d[at] == SpotMarks::spot ? first : static_cast<std::uint32_t>(n);
            first = static_cast<std::uint32_t>(i);
            d[at] = SpotMarks::spot;
            ++waiting;
            if (spots[i].danger > 0) mem.pending.push_back(static_cast<std::uint32_t>(i));
        }
        // The spots not yet come to, the most dangerous first: how much one
        // of them could be worth at most.
        std::sort(mem.pending.begin(), mem.pending.end(),
                  [&](std::uint32_t a, std::uint32_t b) { return spots[a].danger > spots[b].danger; });
    }
    std::int32_t* met() {
        mem.met.resize(spots.size());
        return mem.met.data();
    }
    void meet(const std::int32_t* pixels, std::size_t count, long away) {
        const auto n = static_cast<std::uint32_t>(spots.size());
        for (std::size_t k = 0; k < count; ++k) {
            for (std::uint32_t i = mem.first[field_index({pixels[k] % kW, pixels[k] / kW})]; i < n; i = mem.next[i]) {
                known(i, away);
                --waiting;
            }
        }
    }
    bool enough(long away) {
        if (best == 0 || top.size() < best) return false;
        if (waiting == 0) return true;
        while (dangerous < mem.pending.size() && mem.worth[mem.pending[dangerous]] != kUnknown) ++dangerous;
        const long most = dangerous < mem.pending.size() ? spots[mem.pending[dangerous]].danger : 0;
        // Every spot not come to is further than `away`.
        return most * 4096 - (away + 1) < top.top();
    }
};
// Whether the field holds no wall; if so, where its enemy drops are. A field
// with walls mostly has some in its first rows. (This and the ranking in the
// open are kept out of rank_by_road: inlined, they left the search's loop
// worse compiled.)
[[gnu::noinline]] bool wall_free(const Field& f, int own, std::vector<std::int32_t>& xs,
                                 std::vector<std::int32_t>& ys) {
    xs.clear();
    ys.clear();
    for (int y = kFieldTop; y <= kFieldBottom; ++y) {
        const std::uint8_t* row = f.row(y);
        std::uint8_t wall = 0, drop = 0;
        for (int x = kFieldLeft; x <= kFieldRight; ++x) {
            wall |= static_cast<std::uint8_t>(is_wall(row[x]));
            drop |= static_cast<std::uint8_t>(static_cast<std::uint8_t>(row[x] - 1) < 4);
        }
        if (wall) return false;
        if (!drop) continue;
        for (int x = kFieldLeft; x <= kFieldRight; ++x) {
            if (is_drop(row[x]) && row[x] != own) {
                xs.push_back(x);
                ys.push_back(y);
            }
        }
    }
    return true;
}

// Over a field with no walls a road bends once at most: its steps are the
// city-block distance to the nearest enemy drop, which stays in the field.
[[gnu::noinline]] void rank_in_the_open(std::span<const RoadSpot> spots, RoadMemory& mem) {
    const std::size_t enemies = mem.enemy_x.size();
    const std::int32_t* xs = mem.enemy_x.data();
    const std::int32_t* ys = mem.enemy_y.data();
    mem.worth.resize(spots.size());
    for (std::size_t i = 0; i < spots.size(); ++i) {
        const Point p = spots[i].at;
        long away = kNoRoad;
        if (enemies > 0 && Ranking::inside(p)) {
            std::int32_t least = std::numeric_limits<std::int32_t>::max();
            for (std::size_t e = 0; e < enemies; ++e)
                least = std::min(least, std::abs(p.x - xs[e]) + std::abs(p.y - ys[e]));
            away = least;
        }
        mem.worth[i] = Ranking::worth_of(spots[i], away);
    }
}
}  // namespace

void rank_by_road(const Field& f, int own, std::span<const RoadSpot> spots, std::size_t best, RoadMemory& mem,
                  std::vector<std::pair<long, std::uint32_t>>& order, std::vector<long>& steps) {
    const std::size_t n = spots.size();
    best = std::min(best, n);
    Ranking ranking{f, spots, best, mem};
    if (wall_free(f, own, mem.enemy_x, mem.enemy_y)) {
        rank_in_the_open(spots, mem);
    } else if (!search<std::uint16_t, SpotMarks>(f, own, mem.road, mem.queue, ranking)) {
        // Too far for 16 bits: every spot from the whole road.
        search(f, own, mem.long_road, mem.queue);
        for (std::size_t i = 0; i < n; ++i) {
            const Point p = spots[i].at;
            const std::int32_t d = Ranking::inside(p) ? mem.long_road[index_of(p)] : -1;
            mem.worth[i] = Ranking::worth_of(spots[i], d < 0 ? kNoRoad : d);
        }
    }
    // Spots left waiting: no road leads to them, or they are worth less than
    // the best (and stay below them).
    order.resize(n);
    for (std::size_t i = 0; i < n; ++i) {
        if (mem.worth[i] == Ranking::kUnknown) mem.worth[i] = Ranking::worth_of(spots[i], kNoRoad);
        order[i] = {-mem.worth[i], static_cast<std::uint32_t>(i)};
    }
    const auto looked = order.begin() + static_cast<std::ptrdiff_t>(best);
    std::nth_element(order.begin(), looked, order.end());
    std::sort(order.begin(), looked);
    steps.resize(best);
    for (std::size_t k = 0; k < best; ++k) {
        const std::size_t i = order[k].second;
        steps[k] = static_cast<long>(spots[i].danger) * 4096 - mem.worth[i];
    }
}

}  // namespace bot
