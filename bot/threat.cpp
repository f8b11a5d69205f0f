#include "bot/threat.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <utility>

#include "bot/reach.h"

namespace bot {

namespace {

// Each drop adds at most one to a pixel's count: past this many drops of a
// colour, 16 bits may not hold it.
constexpr std::size_t kNarrowDrops = 0xFFFF / 360;

template <class Pick>
std::vector<Point> drops_in(const Field& f, Pick pick) {
    std::vector<Point> out;
    for (int y = kFieldTop; y <= kFieldBottom; ++y) {
        const std::uint8_t* row = f.row(y);
        for (int x = kFieldLeft; x <= kFieldRight; ++x) {
            if (pick(row[x])) out.push_back({x, y});
        }
    }
    return out;
}

// The steps i >= 1 at which floor(i v / 256) lies in a..b, and maybe a step
// more at either end (C++ division rounds towards zero).
std::pair<int, int> steps_about(int v, int a, int b) {
    if (v > 0) return {256 * a / v, 256 * (b + 1) / v};
    if (v < 0) return {256 * (-b - 1) / -v, 256 * -a / -v + 1};
    return a <= 0 && b >= 0 ? std::pair{1, INT_MAX} : std::pair{1, 0};
}

// Where boxes a and b meet; empty (x0 > x1 or y0 > y1) where they do not.
template <class Box>
Box overlap(const Box& a, const Box& b) {
    return {std::max(a.x0, b.x0), std::max(a.y0, b.y0), std::min(a.x1, b.x1), std::min(a.y1, b.y1)};
}

// Box u made to hold box o as well; an empty u (x0 > x1) becomes o.
template <class Box>
void widen(Box& u, const Box& o) {
    u = u.x0 > u.x1 ? o : Box{std::min(u.x0, o.x0), std::min(u.y0, o.y0), std::max(u.x1, o.x1), std::max(u.y1, o.y1)};
}

// The steps of a leg's first `n` whose targets lie in box `u`, as one
// stretch (the targets run one way along each axis), which may hold a few
// steps more: the stamps may look at more steps than share a pixel, never
// fewer. Empty (first > last) when none does; first is at most n + 1.
template <class Box>
std::pair<int, int> stretch_in(const Leg& leg, int n, const Box& u) {
    if (u.x0 > u.x1) return {n + 1, n};
    const auto [x_from, x_to] = steps_about(leg.c, u.x0 - leg.x0, u.x1 - leg.x0);
    const auto [y_from, y_to] = steps_about(leg.s, leg.y0 - u.y1, leg.y0 - u.y0);
    return {std::min(std::max({1, x_from, y_from}), n + 1), std::min({n, x_to, y_to})};
}

}  // namespace

std::vector<Point> own_drops(const Field& f, int own) {
    return drops_in(f, [own](int c) { return c == own; });
}
std::vector<Point> enemy_drops(const Field& f, int own) {
    return drops_in(f, [own](int c) { return is_drop(c) && c != own; });
}

std::vector<std::uint16_t> threat_map(const Field& f, int own, const std::function<void()>& poll) {
    std::vector<std::uint16_t> threat(static_cast<std::size_t>(pc98::kScreenWidth * pc98::kScreenHeight), 0);
    std::vector<std::uint32_t> stamp(threat.size(), 0);
    std::uint32_t path_no = 0;
    for (const Point e : enemy_drops(f, own)) {
        if (poll) poll();
        for (int a = 0; a < 360; ++a) {
            ++path_no;
            for (const Step& s : trace(f, e, a).steps) {
                if (s.x < 0 || s.x >= pc98::kScreenWidth || s.y < 0 || s.y >= pc98::kScreenHeight) continue;
                const std::size_t i = index_of({s.x, s.y});
                if (stamp[i] == path_no) continue;
                stamp[i] = path_no;
                if (threat[i] < 0xFFFF) ++threat[i];
            }
        }
    }
    return threat;
}

ThreatKeeper::Box ThreatKeeper::Counted::shared(std::size_t l) const {
    const std::size_t a = flight[l];
    const Box b = box_of(l);
    Box u{1, 1, 0, 0};
    for (std::size_t m = fan.begin[a]; m < fan.begin[a + 1]; ++m) {
        if (m == l) continue;
        const Box o = overlap(b, box_of(m));
        if (o.x0 > o.x1 || o.y0 > o.y1) continue;
        widen(u, o);
    }
    return u;
}

bool ThreatKeeper::Counted::shared_all(std::size_t a, Box* out) const {
    const std::uint32_t first = fan.begin[a], legs = fan.begin[a + 1] - first;
    constexpr Box kNone{1, 1, 0, 0};
    std::fill_n(out, legs, kNone);
    if (legs < 2) return false;
    // Each pair of legs once: their overlap widens the shared box of both.
    const std::size_t n = box.size() / 4;
    const std::int16_t *x0s = box.data() + first, *y0s = x0s + n, *x1s = y0s + n, *y1s = x1s + n;
    bool any = false;
    for (std::uint32_t l = 0; l < legs; ++l) {
        for (std::uint32_t m = l + 1; m < legs; ++m) {
            const std::int16_t ox0 = std::max(x0s[l], x0s[m]), oy0 = std::max(y0s[l], y0s[m]);
            const std::int16_t ox1 = std::min(x1s[l], x1s[m]), oy1 = std::min(y1s[l], y1s[m]);
            if (ox0 > ox1 || oy0 > oy1) continue;
            any = true;
            widen(out[l], Box{ox0, oy0, ox1, oy1});
            widen(out[m], Box{ox0, oy0, ox1, oy1});
        }
    }
    return any;
}

void ThreatKeeper::cover(std::size_t drop, int colour, int sign, bool now) {
    const auto k = static_cast<std::size_t>(colour - 1);
    const Point e{static_cast<int>(drop % pc98::kScreenWidth), static_cast<int>(drop / pc98::kScreenWidth)};
    auto [it, fresh] = fans_.try_emplace(drop);
    if (fresh) {
        it->second = std::make_shared<Counted>();
        Counted& c = *it->second;
        Fan& fan = c.fan;
        // Traced once while the walls stand: it looks at the same pixels
        // whenever it is flown again.
        auto look = [&](int x, int y) {
            if (on_screen({x, y})) looked_[index_of({x, y})] = 1;
        };
        look(e.x, e.y);
        if (clear_stale_) {
            constexpr std::size_t kPixels = pc98::kScreenWidth * pc98::kScreenHeight;
            blocked_.resize(kPixels);
            // Plain moves stay on the field, where what shows off it
            // changes all the time and the frame keeps flights in; the
            // legs keep them there by themselves, so the frame does not
            // cut short the moves along it.
            for (int y = kFieldTop; y <= kFieldBottom; ++y)
                for (int x = kFieldLeft; x <= kFieldRight; ++x)
                    blocked_[index_of({x, y})] = walls_.meets(x, y) != Meets::open ? 1 : 0;
            fill_clearance(blocked_, clear_, false);
            clear_stale_ = false;
        }
        for (int a = 0; a < 360; ++a) {
            fan.begin[static_cast<std::size_t>(a)] = static_cast<std::uint32_t>(fan.legs.size());
            // A step looks at its target and at the two pixels beside the way
            // there (along an axis the drop did not move, that pixel is where
            // it stands); plain moves look only at open pixels of the field,
            // and update() starts afresh once any of those stops being open.
            fan.stuck[static_cast<std::size_t>(a)] =
                !trace_legs(walls_, clear_.data(), e, a, 255, fan.legs, [&](const Step& s, Point at) {
                    const int dx = s.x - at.x, dy = s.y - at.y;
                    // Away from the screen's edge all three are on it.
                    if (static_cast<unsigned>(at.x - 1) < unsigned{pc98::kScreenWidth - 2} &&
                        static_cast<unsigned>(at.y - 1) < unsigned{pc98::kScreenHeight - 2}) {
                        std::uint8_t* here = looked_.data() + index_of(at);
                        here[dy * pc98::kScreenWidth + dx] = 1;
                        if (dx != 0) here[dx] = 1;
                        if (dy != 0) here[dy * pc98::kScreenWidth] = 1;
                        return;
                    }
                    look(s.x, s.y);
                    if (dx != 0) look(s.x, at.y);
                    if (dy != 0) look(at.x, s.y);
                });
        }
        fan.begin[360] = static_cast<std::uint32_t>(fan.legs.size());
        fan.legs.shrink_to_fit();
        const std::size_t legs = fan.legs.size();
        // Whole runs: the boxes after the last leg meet nothing.
        const std::size_t run = (legs + kBoxRun - 1) / kBoxRun * kBoxRun;
        c.box.assign(4 * run, 0);
        std::fill_n(c.box.begin(), run, INT16_MAX);
        std::fill_n(c.box.begin() + static_cast<std::ptrdiff_t>(2 * run), run, INT16_MIN);
        c.flight.resize(legs);
        for (std::size_t a = 0; a < 360; ++a)
            for (std::size_t l = fan.begin[a]; l < fan.begin[a + 1]; ++l) c.flight[l] = static_cast<std::uint16_t>(a);
        for (std::size_t l = 0; l < legs; ++l) {
            const Leg& leg = fan.legs[l];
            const Point p = leg.target(1), q = leg.target(leg.steps());
            const int x0 = std::min(p.x, q.x), y0 = std::min(p.y, q.y), x1 = std::max(p.x, q.x),
                      y1 = std::max(p.y, q.y);
            c.box[l] = static_cast<std::int16_t>(x0);
            c.box[run + l] = static_cast<std::int16_t>(y0);
            c.box[2 * run + l] = static_cast<std::int16_t>(x1);
            c.box[3 * run + l] = static_cast<std::int16_t>(y1);
            c.off_near = c.off_near || x0 < kNearLeft || y0 < kNearTop || x1 >= kNearLeft + kNearWidth ||
                         y1 >= kNearTop + kNearHeight;
        }
        c.runs.assign(run / kBoxRun, Box{1, 1, 0, 0});
        for (std::size_t l = 0; l < legs; ++l) widen(c.runs[l / kBoxRun], c.box_of(l));
    }
    const Counted& c = *it->second;
    const auto add = static_cast<std::uint32_t>(sign);
    if (now) {
        if (wide_) {
            count_fan<Part::all>(c, k, add, wide_near_[k].data());
        } else {
            count_fan<Part::all>(c, k, add, near_[k].data());
        }
        return;
    }
    // Beyond the pixels around the field the counts are made at once (few
    // flights go there); around it, block by block as they are read.
    if (c.off_near) count_fan<Part::far>(c, k, add, near_[k].data());
    std::vector<Change>& changes = changes_[k];
    changes.push_back({it->second, add});
    if (changes.size() > kMostChanges) {
        // The blocks this far behind are counted afresh when read.
        const std::size_t gone = changes.size() - kMostChanges;
        changes.erase(changes.begin(), changes.begin() + static_cast<std::ptrdiff_t>(gone));
        changes_from_[k] += gone;
    }
    changes_end_[k] = changes_from_[k] + changes.size();
}

namespace {

// Calls fn(l) for each of a fan's `legs` legs whose box meets the box
// left..right, top..bottom: `box` holds the legs' x0s, y0s, x1s, y1s as four
// runs of whole `kRun`, which are compared a run at a time, and `runs` the
// box of each run's legs, which passes over a run that none of them meets.
template <std::size_t kRun, typename Box, typename Fn>
[[gnu::always_inline]] inline void each_leg_meeting(const std::vector<std::int16_t>& box, const std::vector<Box>& runs,
                                                    std::size_t legs, int left, int top, int right, int bottom,
                                                    Fn&& fn) {
    const std::size_t run = box.size() / 4;
    const std::int16_t* x0s = box.data();
    const std::int16_t* y0s = x0s + run;
    const std::int16_t* x1s = y0s + run;
    const std::int16_t* y1s = x1s + run;
    for (std::size_t l0 = 0; l0 < legs; l0 += kRun) {
        const Box& r = runs[l0 / kRun];
        if (r.x0 > right || r.x1 < left || r.y0 > bottom || r.y1 < top) continue;
        std::array<std::uint8_t, kRun> meets{};
        for (std::size_t i = 0; i < kRun; ++i)
            meets[i] = static_cast<std::uint8_t>((x0s[l0 + i] <= right) & (x1s[l0 + i] >= left) &
                                                 (y0s[l0 + i] <= bottom) & (y1s[l0 + i] >= top));
        for (std::size_t w = 0; w < kRun; w += 8) {
            std::uint64_t word = 0;
            std::memcpy(&word, meets.data() + w, 8);
            for (; word != 0; word &= word - 1) fn(l0 + w + static_cast<std::size_t>(__builtin_ctzll(word)) / 8);
        }
    }
}

// By angle and step i (1-256) of a leg, how its target moves from that of
// step i - 1 (the leg's start for step 1), as (dx + 1) + 3 (dy + 1), plus
// kCounts when the step adds to its pixel: the first step, and every step
// that moves. The moves depend on the angle alone. A leg of the counted
// flights (power 255) makes at most 255 moves and the step that bounces.
constexpr unsigned kCounts = 9;
constexpr int kLegSteps = 256;
using StepTable = std::array<std::array<std::uint8_t, kLegSteps + 1>, 360>;
[[gnu::noinline]] StepTable make_step_table() {
    StepTable t{};
    for (int a = 0; a < 360; ++a) {
        const int c = cos256(a), s = sin256(a);
        // i c and i s as running sums: the table is made in every run.
        int ic = 0, is = 0;
        for (int i = 1; i <= kLegSteps; ++i) {
            const int dx = ((ic + c) >> 8) - (ic >> 8), dy = (is >> 8) - ((is + s) >> 8);
            ic += c;
            is += s;
            const auto move = static_cast<unsigned>((dx + 1) + 3 * (dy + 1));
            t[static_cast<std::size_t>(a)][static_cast<std::size_t>(i)] =
                static_cast<std::uint8_t>(move + (i == 1 || move != 4 ? kCounts : 0));
        }
    }
    return t;
}
// How far each move of the table takes an index into rows `width` long.
template <class Index = int>
constexpr std::array<Index, 2 * kCounts> moves_across(int width) {
    std::array<Index, 2 * kCounts> d{};
    for (unsigned k = 0; k < 2 * kCounts; ++k)
        d[k] =
            static_cast<Index>(static_cast<int>(k % kCounts % 3) - 1 + (static_cast<int>(k % kCounts / 3) - 1) * width);
    return d;
}
constexpr std::array<int, 2 * kCounts> kScreenMoves = moves_across(pc98::kScreenWidth);
// Made at first use: the sine table is filled before main in another file.
// Inline, so that a count pays only the test of the guard.
[[gnu::always_inline]] inline const StepTable& step_table() {
    static const StepTable t = make_step_table();
    return t;
}

}  // namespace

// Steps from..to of a leg whose targets all lie near the field and are met
// by no other leg of the flight: each new pixel counts once. A step that
// targets the pixel of the one before adds nothing, rather than take a
// branch.
template <class Count>
inline void ThreatKeeper::count_plain(const Leg& leg, int from, int to, std::uint32_t add, Count* near) {
    // How far each move takes the count, and what it adds: a flight counts
    // or uncounts one, so those two tables stand ready (a leg's stretches
    // in the maze are short).
    static constexpr std::array<std::ptrdiff_t, 2 * kCounts> kAhead = moves_across<std::ptrdiff_t>(kNearWidth);
    static constexpr std::uint32_t kTake = 0xFFFFFFFF;
    static constexpr std::array<std::uint32_t, 2 * kCounts> kAddOne = {0, 0, 0, 0, 0, 0, 0, 0, 0,
                                                                       1, 1, 1, 1, 1, 1, 1, 1, 1};
    static constexpr std::array<std::uint32_t, 2 * kCounts> kTakeOne = {
        0, 0, 0, 0, 0, 0, 0, 0, 0, kTake, kTake, kTake, kTake, kTake, kTake, kTake, kTake, kTake};
    if (from > to) return;
    std::array<std::uint32_t, 2 * kCounts> other;  // filled where it is used
    const std::uint32_t* adds = add == 1 ? kAddOne.data() : kTakeOne.data();
    if (add != 1 && add != kTake) {
        std::fill(other.begin(), other.begin() + kCounts, 0U);
        std::fill(other.begin() + kCounts, other.end(), add);
        adds = other.data();
    }
    const std::uint8_t* moves = step_table()[leg.angle].data();
    Count* at = near + (leg.y0 - kNearTop - (((from - 1) * leg.s) >> 8)) * kNearWidth + leg.x0 - kNearLeft +
                (((from - 1) * leg.c) >> 8);
    // The moves as pointer steps and the loop unrolled: a step is then its
    // table read, the pointer moved and the add.
    const std::uint8_t* const end = moves + to + 1;
#pragma GCC unroll 4
    for (const std::uint8_t* m = moves + from; m != end; ++m) {
        const unsigned k = *m;
        at += kAhead[k];
        *at = static_cast<Count>(*at + adds[k]);
    }
}

template <ThreatKeeper::Part kPart, class Count>
void ThreatKeeper::count_fan(const Counted& c, std::size_t k, std::uint32_t add, Count* near) const {
    if (c.dups_known) {
        // Beyond the pixels around the field it holds no steps.
        if constexpr (kPart != Part::far) count_fan_runs(c, add, near);
        return;
    }
    // The first whole count of a fan near the field notes the steps its
    // stamps leave out, for the counts after it.
    const bool record = kPart != Part::far && !c.off_near;
    if (record) c.dup_at.assign(c.fan.legs.size() + 1, 0);
    std::uint16_t* stamp = stamp_.data();
    const Fan& fan = c.fan;
    std::vector<Box>& shared = shared_;
    for (std::size_t a = 0; a < 360; ++a) {
        const std::uint32_t first = fan.begin[a], end = fan.begin[a + 1];
        shared.resize(end - first);
        const bool any = c.shared_all(a, shared.data());
        if (any && ++path_no_ == 0) {
            std::fill(stamp_.begin(), stamp_.end(), 0);
            path_no_ = 1;
        }
        for (std::uint32_t l = first; l < end; ++l) {
            if (record) c.dup_at[l] = static_cast<std::uint32_t>(c.dups.size());
            const Leg& leg = fan.legs[l];
            const Box& u = shared[l - first];
            const Box b = c.box_of(l);
            const int steps = leg.steps();
            if (b.x0 >= kNearLeft && b.y0 >= kNearTop && b.x1 < kNearLeft + kNearWidth &&
                b.y1 < kNearTop + kNearHeight) {
                if constexpr (kPart == Part::far) continue;
                // Near the field all along: only the stretch in the shared
                // box needs the stamps.
                const auto [from, to] = stretch_in(leg, steps, u);
                count_plain(leg, 1, from - 1, add, near);
                if (from <= to) {
                    static constexpr std::array<int, 2 * kCounts> kAhead = moves_across(kNearWidth);
                    const std::uint8_t* moves = step_table()[leg.angle].data();
                    const Point t = leg.target(from - 1);
                    int cell = (t.y - kNearTop) * kNearWidth + t.x - kNearLeft;
                    int at = t.y * pc98::kScreenWidth + t.x;
                    bool in_run = false;  // a step that comes back joins the run of the one before
                    for (int i = from; i <= to; ++i) {
                        const unsigned move = moves[i];
                        cell += kAhead[move];
                        at += kScreenMoves[move];
                        if (move < kCounts) continue;
                        if (stamp[at] == path_no_) {
                            if (!record) continue;
                            if (in_run) {
                                c.dups.back().last = static_cast<std::uint16_t>(i);
                            } else {
                                c.dups.push_back({static_cast<std::uint16_t>(i), static_cast<std::uint16_t>(i)});
                                in_run = true;
                            }
                            continue;
                        }
                        stamp[at] = path_no_;
                        in_run = false;
                        near[cell] = static_cast<Count>(near[cell] + add);
                    }
                }
                count_plain(leg, std::max(from, to + 1), steps, add, near);
                continue;
            }
            // Where neither axis moves on, a step targets the pixel of the one before.
            Point last{-1, -1};
            for (int i = 1; i <= steps; ++i) {
                const Point t = leg.target(i);
                if (t == last) continue;
                last = t;
                if (!on_screen(t)) continue;
                const auto nx = static_cast<unsigned>(t.x - kNearLeft), ny = static_cast<unsigned>(t.y - kNearTop);
                const bool in_near = nx < unsigned{kNearWidth} && ny < unsigned{kNearHeight};
                if (kPart == Part::near && !in_near) continue;
                if (kPart == Part::far && in_near) continue;
                if (t.x >= u.x0 && t.x <= u.x1 && t.y >= u.y0 && t.y <= u.y1) {
                    const std::size_t at = index_of(t);
                    if (stamp[at] == path_no_) continue;
                    stamp[at] = path_no_;
                }
                if (in_near) {
                    near[ny * kNearWidth + nx] = static_cast<Count>(near[ny * kNearWidth + nx] + add);
                } else {
                    std::vector<std::uint32_t>& far = far_[k];
                    if (far.empty()) far.assign(static_cast<std::size_t>(pc98::kScreenWidth * pc98::kScreenHeight), 0);
                    far[index_of(t)] += add;
                }
            }
        }
    }
    if (!record) return;
    c.dup_at.back() = static_cast<std::uint32_t>(c.dups.size());
    if (c.dups.empty()) {
        c.dup_at.clear();
        c.dup_at.shrink_to_fit();
    }
    c.dups.shrink_to_fit();
    c.dups_known = true;
}

// A fan near the field all along whose steps that come back are known:
// the steps between them count each new pixel.
template <class Count>
void ThreatKeeper::count_fan_runs(const Counted& c, std::uint32_t add, Count* near) {
    const Fan& fan = c.fan;
    for (std::size_t l = 0; l < fan.legs.size(); ++l) {
        const Leg& leg = fan.legs[l];
        auto [d, dend] = c.dups_of(l);
        int from = 1;
        for (; d != dend; ++d) {
            count_plain(leg, from, d->first - 1, add, near);
            from = d->last + 1;
        }
        count_plain(leg, from, leg.steps(), add, near);
    }
}

// The steps of `c`'s flights whose targets lie in one block, as count_fan
// makes them: a leg goes into the block for one stretch, and its stretch in
// the box it shares goes by the block's own stamps, unless the steps that
// come back are known.
template <class Count>
void ThreatKeeper::count_block(const Counted& c, std::uint32_t add, std::size_t block, Count* near) const {
    static constexpr std::array<int, 2 * kCounts> kAhead = moves_across(kNearWidth);
    static constexpr std::array<int, 2 * kCounts> kInBlock = moves_across(kBlock);
    const int bx0 = kNearLeft + static_cast<int>(block % kBlocksAcross) * kBlock;
    const int by0 = kNearTop + static_cast<int>(block / kBlocksAcross) * kBlock;
    const int bx1 = std::min(bx0 + kBlock, kNearLeft + kNearWidth) - 1;
    const int by1 = std::min(by0 + kBlock, kNearTop + kNearHeight) - 1;
    const Box in{static_cast<std::int16_t>(bx0), static_cast<std::int16_t>(by0), static_cast<std::int16_t>(bx1),
                 static_cast<std::int16_t>(by1)};
    auto inside = [&](Point t) { return t.x >= bx0 && t.x <= bx1 && t.y >= by0 && t.y <= by1; };
    const Fan& fan = c.fan;
    const std::size_t legs = fan.legs.size();
    std::size_t stamped_flight = SIZE_MAX;
    auto count_leg = [&](std::size_t l) {
        const Leg& leg = fan.legs[l];
        // Step i's target lies within a pixel of x0 + i c / 256, y0 - i s /
        // 256 (down and to the left), so none is in the block when that
        // line passes clear of it a pixel wider each way.
        const int s = leg.s, co = leg.c;
        const int f0 = ((s >= 0 ? bx0 : bx1 + 1) - leg.x0) * s + ((co >= 0 ? by0 - 1 : by1) - leg.y0) * co;
        const int f1 = ((s >= 0 ? bx1 + 1 : bx0) - leg.x0) * s + ((co >= 0 ? by1 : by0 - 1) - leg.y0) * co;
        if (f0 > 0 || f1 < 0) return;
        const int steps = leg.steps();
        auto [from, to] = stretch_in(leg, steps, in);
        while (from <= to && !inside(leg.target(from))) ++from;
        while (to >= from && !inside(leg.target(to))) --to;
        if (from > to) return;
        if (c.dups_known) {
            auto [d, dend] = c.dups_of(l);
            while (d != dend && d->last < from) ++d;
            for (; d != dend && d->first <= to; ++d) {
                count_plain(leg, from, d->first - 1, add, near);
                from = d->last + 1;
            }
            count_plain(leg, from, to, add, near);
            return;
        }
        const std::size_t a = c.flight[l];
        Box u{1, 1, 0, 0};
        if (fan.begin[a + 1] - fan.begin[a] > 1) {
            u = overlap(c.shared(l), in);
        }
        auto [shared_from, shared_to] =
            u.x0 <= u.x1 && u.y0 <= u.y1 ? stretch_in(leg, steps, u) : std::pair{steps + 1, steps};
        shared_from = std::max(shared_from, from);
        shared_to = std::min(shared_to, to);
        if (shared_from > shared_to) {
            count_plain(leg, from, to, add, near);
            return;
        }
        // A flight's stamps start afresh.
        if (a != stamped_flight) {
            stamped_flight = a;
            if (++block_path_no_ == 0) {
                block_stamp_.fill(0);
                block_path_no_ = 1;
            }
        }
        count_plain(leg, from, shared_from - 1, add, near);
        const std::uint8_t* moves = step_table()[leg.angle].data();
        const Point t = leg.target(shared_from - 1);
        int cell = (t.y - kNearTop) * kNearWidth + t.x - kNearLeft;
        int at = (t.y - by0) * kBlock + t.x - bx0;
        for (int i = shared_from; i <= shared_to; ++i) {
            const unsigned move = moves[i];
            cell += kAhead[move];
            at += kInBlock[move];
            if (move < kCounts || block_stamp_[static_cast<std::size_t>(at)] == block_path_no_) continue;
            block_stamp_[static_cast<std::size_t>(at)] = block_path_no_;
            near[cell] = static_cast<Count>(near[cell] + add);
        }
        count_plain(leg, shared_to + 1, to, add, near);
    };
    // The legs whose boxes meet the block.
    const auto [left, top, right, bottom] = in;
    each_leg_meeting<kBoxRun>(c.box, c.runs, legs, left, top, right, bottom, count_leg);
}

template <class Count>
void ThreatKeeper::bring_block(std::size_t k, std::size_t block, Count* near) const {
    const std::uint64_t end = changes_from_[k] + changes_[k].size();
    std::uint64_t& at = block_at_[k][block];
    if (at < changes_from_[k] || end - at > drops_[k].size()) {
        // Afresh from the flights there are.
        const int bx0 = static_cast<int>(block % kBlocksAcross) * kBlock;
        const int by0 = static_cast<int>(block / kBlocksAcross) * kBlock;
        const int w = std::min(kBlock, kNearWidth - bx0);
        for (int y = by0; y < std::min(by0 + kBlock, kNearHeight); ++y)
            std::fill_n(near + y * kNearWidth + bx0, w, Count{0});
        for (const std::size_t d : drops_[k]) count_block(*fans_.at(d), 1, block, near);
    } else {
        for (; at < end; ++at) {
            const Change& c = changes_[k][static_cast<std::size_t>(at - changes_from_[k])];
            count_block(*c.counted, c.add, block, near);
        }
    }
    at = end;
}

template <class Count>
void ThreatKeeper::settle_colour(std::size_t k, Count* near) const {
    const std::uint64_t from = changes_from_[k], end = from + changes_[k].size();
    std::array<std::uint64_t, kBlocks>& blocks = block_at_[k];
    const std::uint64_t least = *std::min_element(blocks.begin(), blocks.end());
    if (least == end) return;
    if (least < from || end - least > drops_[k].size()) {
        // Afresh from the flights there are; beyond the pixels around the
        // field the counts stand.
        std::fill_n(near, std::size_t{kNearWidth} * kNearHeight, Count{0});
        for (const std::size_t d : drops_[k]) count_fan<Part::near>(*fans_.at(d), k, 1, near);
    } else {
        // Each change made over all the blocks, then taken back from those
        // that had it already.
        for (std::uint64_t j = least; j < end; ++j) {
            const Change& c = changes_[k][static_cast<std::size_t>(j - from)];
            count_fan<Part::near>(*c.counted, k, c.add, near);
            for (std::size_t b = 0; b < kBlocks; ++b)
                if (blocks[b] > j) count_block(*c.counted, 0 - c.add, b, near);
        }
    }
    blocks.fill(end);
}

void ThreatKeeper::settle(int own) const {
    if (!built_) return;
    for (std::size_t k = 0; k < 4; ++k) {
        if (static_cast<int>(k) + 1 == own) continue;
        if (wide_) {
            settle_colour(k, wide_near_[k].data());
        } else {
            settle_colour(k, near_[k].data());
        }
    }
}

std::vector<Point> ThreatKeeper::drops(int colour) const {
    std::vector<Point> out;
    if (!is_drop(colour)) return out;
    for (const std::size_t d : seen_[static_cast<std::size_t>(colour - 1)])
        out.push_back({static_cast<int>(d % pc98::kScreenWidth), static_cast<int>(d / pc98::kScreenWidth)});
    return out;
}

std::size_t ThreatKeeper::others(int colour) const {
    std::size_t n = 0;
    for (int c = 1; c <= 4; ++c) n += c == colour ? 0 : seen_[static_cast<std::size_t>(c - 1)].size();
    return n;
}

void ThreatKeeper::near_drops(int colour, NearDrops& near) const {
    std::array<const std::vector<std::size_t>*, 4> lists{};
    std::size_t n = 0;
    for (int c = 1; c <= 4; ++c)
        if (c != colour) lists[n++] = &seen_[static_cast<std::size_t>(c - 1)];
    near.fill(std::span(lists.data(), n));
}

const std::array<std::vector<Hit>, 360>* ThreatKeeper::hits(Point d, int own, const NearDrops& near) const {
    if (!on_screen(d)) return nullptr;
    const auto it = fans_.find(index_of(d));
    if (it == fans_.end()) return nullptr;
    const Counted& c = *it->second;
    const Fan& fan = c.fan;
    if (!c.hits) c.hits = std::make_unique<std::array<std::vector<Hit>, 360>>();
    std::array<std::vector<Hit>, 360>& hits = *c.hits;
    const std::uint64_t end = moved_from_ + moved_.size();
    // Beyond the pixels around the field drops come and go unseen.
    std::array<bool, 360> again{};
    if (c.hits_for != own || c.off_near || c.hits_at < moved_from_ || end - c.hits_at > kMostMoved / 4) {
        again.fill(true);
    } else {
        // A flight finds what it found while none of its targets changed.
        for (std::uint64_t j = c.hits_at; j < end; ++j) {
            const std::size_t p = moved_[static_cast<std::size_t>(j - moved_from_)];
            const auto px = static_cast<std::int16_t>(p % pc98::kScreenWidth);
            const auto py = static_cast<std::int16_t>(p / pc98::kScreenWidth);
            const Box at{px, py, px, py};
            each_leg_meeting<kBoxRun>(c.box, c.runs, fan.legs.size(), px, py, px, py, [&](std::size_t l) {
                if (again[c.flight[l]]) return;
                const Leg& leg = fan.legs[l];
                auto [from, to] = stretch_in(leg, leg.steps(), at);
                while (from <= to && leg.target(from) != Point{px, py}) ++from;
                if (from <= to) again[c.flight[l]] = true;
            });
        }
    }
    for (std::size_t a = 0; a < 360; ++a)
        if (again[a]) hits_into(walls_, &near, fan.flight(d, static_cast<int>(a)), own, hits[a]);
    c.hits_for = own;
    c.hits_at = end;
    return &hits;
}

const Fan* ThreatKeeper::fan(Point p) const {
    if (!on_screen(p)) return nullptr;
    const auto it = fans_.find(index_of(p));
    return it == fans_.end() ? nullptr : &it->second->fan;
}

bool ThreatKeeper::update(const Field& f, const std::function<void()>& poll, std::size_t budget) {
    constexpr std::size_t kPixels = pc98::kScreenWidth * pc98::kScreenHeight;
    // Only the rows that changed are looked at: mostly only a few drops moved.
    bool same = built_;
    // The clearance holds, if low in places, while no open pixel of the
    // field turns into one that flights do not pass; flights looked at the
    // open pixels along their plain moves without marking them.
    bool blocked_more = false;
    std::array<std::vector<std::size_t>, 4>& came = came_;
    for (auto& c : came) c.clear();
    std::vector<std::size_t>& changed_pixels = changed_;
    changed_pixels.clear();
    for (int y = 0; y < pc98::kScreenHeight; ++y) {
        const std::uint8_t* row = f.row(y);
        const std::uint8_t* was = walls_.row(y);
        if (std::memcmp(was, row, pc98::kScreenWidth) == 0) continue;
        const bool field_row = y >= kFieldTop && y <= kFieldBottom;
        const bool near_row = y >= kNearTop && y < kNearTop + kNearHeight;
        // Only the pixels that changed can tell anything: found by words.
        const bool look = same && !blocked_more;
        const std::uint8_t* looked = look ? looked_.data() + static_cast<std::size_t>(y * pc98::kScreenWidth) : nullptr;
        bool row_same = true, row_blocked = false;
        for (int w = 0; w < pc98::kScreenWidth; w += 8) {
            std::uint64_t a = 0, b = 0;
            std::memcpy(&a, was + w, 8);
            std::memcpy(&b, row + w, 8);
            for (std::uint64_t d = a ^ b; d != 0;) {
                const int bit = __builtin_ctzll(d) & ~7;
                d &= ~(std::uint64_t{0xFF} << bit);
                const int x = w + bit / 8;
                const std::size_t at = index_of({x, y});
                if (near_row && x >= kNearLeft && x < kNearLeft + kNearWidth && (is_drop(was[x]) || is_drop(row[x])))
                    moved_.push_back(at);
                const bool field_pixel = field_row && x >= kFieldLeft && x <= kFieldRight;
                if (look) {
                    const Meets m0 = meets_colour(was[x]), m1 = meets_colour(row[x]);
                    row_same = row_same && (!looked[x] || m0 == m1);
                    row_blocked = row_blocked || (field_pixel && m0 == Meets::open && m1 != Meets::open);
                }
                if (field_pixel) {
                    changed_pixels.push_back(at);
                    if (is_drop(row[x])) came[static_cast<std::size_t>(row[x] - 1)].push_back(at);
                }
            }
        }
        if (look) {
            same = row_same;
            blocked_more = row_blocked;
        }
        walls_.copy_row(f, y);
    }
    if (moved_.size() > kMostMoved) {
        const std::size_t gone = moved_.size() - kMostMoved;
        moved_.erase(moved_.begin(), moved_.begin() + static_cast<std::ptrdiff_t>(gone));
        moved_from_ += gone;
    }
    // The drops of the field: those of the pixels that stayed as they were,
    // and those of the pixels that changed, in the order of their pixels.
    for (std::size_t k = 0; k < 4; ++k) {
        std::vector<std::size_t>& had = seen_[k];
        std::vector<std::size_t>& is = now_;
        is.clear();
        std::size_t j = 0, c = 0;
        for (const std::size_t d : had) {
            for (; c < changed_pixels.size() && changed_pixels[c] < d; ++c) {
            }
            if (c < changed_pixels.size() && changed_pixels[c] == d) continue;
            for (; j < came[k].size() && came[k][j] < d; ++j) is.push_back(came[k][j]);
            is.push_back(d);
        }
        is.insert(is.end(), came[k].begin() + static_cast<std::ptrdiff_t>(j), came[k].end());
        std::swap(had, is);
    }
    clear_stale_ = clear_stale_ || blocked_more;
    same = same && !blocked_more;
    if (!same) {
        built_ = true;
        looked_.assign(kPixels, 0);
        stamp_.assign(kPixels, 0);
        path_no_ = 0;
        for (auto& c : near_) c.assign(static_cast<std::size_t>(kNearWidth * kNearHeight), 0);
        for (auto& c : wide_near_) c.assign(wide_ ? static_cast<std::size_t>(kNearWidth * kNearHeight) : 0, 0);
        for (auto& c : far_) c.clear();
        for (auto& d : drops_) d.clear();
        fans_.clear();
        for (auto& c : changes_) c.clear();
        changes_from_.fill(0);
        changes_end_.fill(0);
        for (auto& b : block_at_) b.fill(0);
    }
    const std::array<std::vector<std::size_t>, 4>& now = seen_;
    if (!wide_ && std::any_of(now.begin(), now.end(), [](const auto& d) { return d.size() > kNarrowDrops; })) {
        // The blocks' counts made whole first: part made, they wrap round.
        for (std::size_t k = 0; k < 4; ++k) settle_colour(k, near_[k].data());
        wide_ = true;
        for (std::size_t k = 0; k < 4; ++k) wide_near_[k].assign(near_[k].begin(), near_[k].end());
    }
    // Drops are open to flights, so the field's own colours do not matter to
    // the paths: they are traced over the field the walls were taken from.
    // Counts add up alike in any order, so the work may be left half done.
    std::size_t changed = 0;
    for (std::size_t k = 0; k < 4 && changed <= kLazyChanges; ++k) {
        const std::vector<std::size_t>&was = drops_[k], &is = now[k];
        std::size_t i = 0, j = 0;
        while (i < was.size() && j < is.size()) {
            if (was[i] == is[j]) {
                ++i;
                ++j;
                continue;
            }
            ++changed;
            (was[i] < is[j] ? i : j)++;
        }
        changed += was.size() - i + is.size() - j;
    }
    const bool now_counted = changed > kLazyChanges;
    std::size_t done = 0;
    bool complete = true;
    for (std::size_t k = 0; complete && k < 4; ++k) {
        const int colour = static_cast<int>(k) + 1;
        const std::vector<std::size_t>& was = drops_[k];
        const std::vector<std::size_t>& is = now[k];
        std::vector<std::size_t>& after = now_;
        after.clear();
        std::size_t i = 0, j = 0;
        while (i < was.size() || j < is.size()) {
            if (done == budget) {
                // Still counted as they were.
                after.insert(after.end(), was.begin() + static_cast<std::ptrdiff_t>(i), was.end());
                complete = false;
                break;
            }
            if (j == is.size() || (i < was.size() && was[i] < is[j])) {
                if (poll) poll();
                cover(was[i++], colour, -1, now_counted);
                ++done;
            } else if (i == was.size() || is[j] < was[i]) {
                if (poll) poll();
                cover(is[j], colour, +1, now_counted);
                after.push_back(is[j++]);
                ++done;
            } else {
                after.push_back(was[i]);
                ++i;
                ++j;
            }
        }
        std::swap(drops_[k], after);
    }
    if (!complete) return false;
    // Keep the flights of the drops that stand, for the planners.
    std::erase_if(fans_, [&](const auto& kv) {
        return !is_drop(
            f.at(static_cast<int>(kv.first % pc98::kScreenWidth), static_cast<int>(kv.first / pc98::kScreenWidth)));
    });
    return true;
}

template <class Count>
std::uint32_t ThreatKeeper::near_danger(std::array<std::vector<Count>, 4>& counts, std::size_t n, std::size_t block,
                                        int own) const {
    std::uint32_t sum = 0;
#pragma GCC unroll 4
    for (std::size_t k = 0; k < 4; ++k) {
        if (static_cast<int>(k) + 1 == own) continue;
        if (block_at_[k][block] != changes_end_[k]) bring_block(k, block, counts[k].data());
        sum += counts[k][n];
    }
    return sum;
}

long ThreatKeeper::danger(Point p, int own) const {
    if (!built_) return 0;
    const auto nx = static_cast<unsigned>(p.x - kNearLeft), ny = static_cast<unsigned>(p.y - kNearTop);
    std::uint32_t sum = 0;
    if (nx < unsigned{kNearWidth} && ny < unsigned{kNearHeight}) {
        const std::size_t n = ny * kNearWidth + nx;
        const std::size_t block = ny / kBlock * kBlocksAcross + nx / kBlock;
        sum = wide_ ? near_danger(wide_near_, n, block, own) : near_danger(near_, n, block, own);
    } else {
        if (!on_screen(p)) return 0;
        const std::size_t i = index_of(p);
        for (std::size_t k = 0; k < 4; ++k)
            if (static_cast<int>(k) + 1 != own && !far_[k].empty()) sum += far_[k][i];
    }
    return static_cast<long>(std::min<std::uint32_t>(sum, 0xFFFF));
}

std::vector<int> road_distance(const Field& f, int own) {
    std::vector<std::int32_t> road, queue;
    fill_road(f, own, road, queue);
    return road;
}

}  // namespace bot
