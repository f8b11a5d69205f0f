#pragma once
// The flight model as a player at the screen learns it: the angle tables,
// the field as a flight meets it, and flights followed pixel by pixel with
// the bounce rules that anyone can watch the drops obey.
#include <algorithm>
#include <array>
#include <climits>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "bot/vision.h"

namespace bot {

inline int normalise_angle(int a) {
    // Most angles asked about are within a turn or one turn out; a division
    // is dear.
    if (static_cast<unsigned>(a) < 360u) return a;
    if (static_cast<unsigned>(a + 360) < 360u) return a + 360;
    if (static_cast<unsigned>(a - 360) < 360u) return a - 360;
    a %= 360;
    return a < 0 ? a + 360 : a;
}

namespace detail {
// By whole degree, filled before main: flights read it at every bounce.
extern const std::array<int, 360> sin256_table;
}  // namespace detail

// 256-scaled sine and cosine by whole degree (0-359), made by the same rule as
// the game's own tables: 256 sin(d) moved 0.01 away from zero and truncated.
inline int sin256(int deg) { return detail::sin256_table[static_cast<std::size_t>(normalise_angle(deg))]; }
inline int cos256(int deg) { return sin256(deg + 90); }
// The same for a degree known to be 0-359, as a turning flight has it.
inline int sin256_of(int a) { return detail::sin256_table[static_cast<std::size_t>(a)]; }
inline int cos256_of(int a) { return detail::sin256_table[static_cast<std::size_t>(a < 270 ? a + 90 : a - 270)]; }
// Where the aiming marker stands relative to the drop at this angle.
Point marker_offset(int deg);

inline std::size_t index_of(Point p) { return static_cast<std::size_t>(p.y * pc98::kScreenWidth + p.x); }
inline bool on_screen(Point p) {
    return static_cast<unsigned>(p.x) < unsigned{pc98::kScreenWidth} &&
           static_cast<unsigned>(p.y) < unsigned{pc98::kScreenHeight};
}

// Colours a flight bounces off: the walls and the frame.
inline bool is_wall(int c) { return c >= colour::wall_first; }
// Colours of drops: 1-4.
inline bool is_drop(int c) { return c >= 1 && c <= 4; }

// What a flight makes of a colour: it passes drops and the empty field,
// bounces off walls and the frame, and neither passes nor bounces on the
// few colours between (no bounce rule fires on them).
enum class Meets : std::uint8_t { open, neither, wall };
constexpr Meets meets_colour(int c) { return c <= 4 ? Meets::open : c <= 7 ? Meets::neither : Meets::wall; }

// The playfield as a flight meets it: one colour per pixel.
class Field {
public:
    Field();
    explicit Field(const Screen& s);
    // Row y (0-399) read again from the picture.
    void take_row(const Screen& s, int y);
    // The same for the words of row y (bit k: pixels 64k to 64k + 63) alone.
    void take_words(const Screen& s, int y, unsigned words);
    int at(int x, int y) const {
        return (x < 0 || x >= pc98::kScreenWidth || y < 0 || y >= pc98::kScreenHeight) ? 0
                                                                                       : c_[y * pc98::kScreenWidth + x];
    }
    void set(int x, int y, int c);
    // Row y (on the screen) as it stands.
    const std::uint8_t* row(int y) const { return c_.data() + static_cast<std::size_t>(y * pc98::kScreenWidth); }
    // Row y (0-399) made as it stands in `from`.
    void copy_row(const Field& from, int y) {
        std::copy_n(from.row(y), pc98::kScreenWidth, c_.data() + static_cast<std::size_t>(y * pc98::kScreenWidth));
    }
    // Outside the screen a flight meets nothing.
    Meets meets(int x, int y) const {
        return (static_cast<unsigned>(x) >= unsigned{pc98::kScreenWidth} ||
                static_cast<unsigned>(y) >= unsigned{pc98::kScreenHeight})
                   ? Meets::open
                   : meets_colour(c_[static_cast<std::size_t>(y * pc98::kScreenWidth + x)]);
    }

private:
    std::vector<std::uint8_t> c_;
};

// One step of a flight: its target pixel, and the power a shot needs for the
// step to be made (moves before it + 1).
struct Step {
    std::int16_t x, y;
    std::int16_t need;
    bool bounce;  // the drop stays where it was and turns
};

struct Path {
    Point start;
    std::vector<Step> steps;
    bool stuck = false;  // bounces on the spot; its real end is not foreseeable
    // Where the drop comes to rest after `power` steps.
    Point landing(int power) const;
};

// The flight from `start` at `angle`, as far as `max_power` steps take it.
Path trace(const Field& f, Point start, int angle, int max_power = 255);
// The same into `path`, reusing its storage.
void trace_into(const Field& f, Point start, int angle, int max_power, Path& path);

// Bounces on the spot, one after another, that mean the drop is walled in.
constexpr int kStuckBounces = 3;
// No flight from an open pixel comes near this many steps.
constexpr std::size_t kMaxSteps = 4096;

// By pixel of the field, the Chebyshev distance (at most 254) to the nearest
// pixel that is `blocked` (non-zero) or off the field; 0 off the field. A
// step looks at pixels at most one away from where the drop stands, so where
// nothing blocks but flights' walls, from a pixel of clearance d the next
// d - 1 steps are plain moves. With `edge_blocks` false the pixels off the
// field count as open (254): only the blocked ones tell, and trace_legs
// keeps its plain moves inside the field by itself.
void fill_clearance(const std::vector<std::uint8_t>& blocked, std::vector<std::uint8_t>& clear,
                    bool edge_blocks = true);

// Where a flight stands on its current leg. A leg starts where the drop
// stood when it last turned; step i of it targets x0 + (i c >> 8),
// y0 - (i s >> 8), and (bx, by) is where the drop stands before step i.
struct FlightLeg {
    FlightLeg(Point from, int angle, int max_power)
        : x0(from.x),
          y0(from.y),
          a(normalise_angle(angle)),
          power(max_power),
          c(cos256_of(a)),
          s(sin256_of(a)),
          bx(from.x),
          by(from.y) {}
    int target_x() const { return x0 + ((i * c) >> 8); }
    int target_y() const { return y0 - ((i * s) >> 8); }
    // The step was made: the drop stands on its target.
    void move_to(int tx, int ty) {
        bounces_on_spot = 0;
        ++moves;
        ++i;
        bx = tx;
        by = ty;
    }
    // `k` plain moves at once.
    void skip(int k) {
        i += k;
        moves += k;
        bounces_on_spot = 0;
        bx = x0 + (((i - 1) * c) >> 8);
        by = y0 - (((i - 1) * s) >> 8);
    }
    // The step bounced: a new leg from where the drop stands, with what
    // power is left.
    void turn_to(int angle) {
        bounces_on_spot = i == 1 ? bounces_on_spot + 1 : 0;
        x0 = bx;
        y0 = by;
        a = normalise_angle(angle);
        c = cos256_of(a);
        s = sin256_of(a);
        power = power - i + 1;
        i = 1;
    }

    int x0, y0, a, power;
    int c, s;
    int i = 1;
    int bx, by;
    int moves = 0, bounces_on_spot = 0;
};

// The four bounce rules for a step whose probes beside the drop met `xp`
// and `yp`: whether it turns, and to which angle (`to`, which may be
// negative). `diagonal()`, what the target pixel meets, is asked only when
// both probes are open; a probe of the third class fires no rule.
template <class Diagonal>
bool bounce_rule(Meets xp, Meets yp, Diagonal&& diagonal, int a, int& to) {
    if (xp == Meets::wall && yp == Meets::open) {
        to = 180 - a;
    } else if (xp == Meets::open && yp == Meets::wall) {
        to = 360 - a;
    } else if ((xp == Meets::wall && yp == Meets::wall) ||
               (xp == Meets::open && yp == Meets::open && diagonal() == Meets::wall)) {
        to = a + 180;
    } else {
        return false;
    }
    return true;
}

namespace detail {
// What a walk from `start` meets at (x, y): the launch pixel is open to it.
// `kStartOpen` says the field shows it open already.
template <bool kStartOpen>
Meets meets_from(const Field& f, Point start, int x, int y) {
    if constexpr (!kStartOpen) {
        if (x == start.x && y == start.y) return Meets::open;
    }
    return f.meets(x, y);
}

// The plain moves `clear` (see fill_clearance) allows from where `leg`
// stands, within its power and the `steps` a walk has left; fewer than
// kLeast come out as none (a walk that hands each step on gains nothing by
// one plain move, one that keeps only legs does). Near walls, where most
// steps are probed, the clearance alone tells.
template <int kLeast = 2>
inline int plain_moves(const std::uint8_t* clear, const FlightLeg& leg, std::size_t steps) {
    if (static_cast<unsigned>(leg.bx) >= unsigned{pc98::kScreenWidth} ||
        static_cast<unsigned>(leg.by) >= unsigned{pc98::kScreenHeight})
        return 0;
    const int k = clear[leg.by * pc98::kScreenWidth + leg.bx] - 1;
    if (k < kLeast) return 0;
    return std::min({k, leg.power - leg.i + 1, static_cast<int>(kMaxSteps - steps)});
}

// The walk itself; `kStartOpen` spares the common case the test for the
// launch pixel at every probe. `clear`, when given, is the clearance of the
// pixels `f` does not show open, and lets plain moves go without probes;
// those moves are handed to `plain`.
template <bool kStartOpen, class Visit, class Plain>
bool walk_flight_from(const Field& f, Point start, int angle, int max_power, Visit& visit, Plain& plain,
                      const std::uint8_t* clear) {
    std::size_t steps = 0;
    auto cls = [&](int x, int y) { return meets_from<kStartOpen>(f, start, x, y); };
    FlightLeg leg(start, angle, max_power);
    while (leg.i <= leg.power) {
        if (clear) {
            const int k = plain_moves(clear, leg, steps);
            if (k >= 2) {
                for (int made = 0; made < k; ++made) {
                    ++steps;
                    const int tx = leg.target_x(), ty = leg.target_y();
                    if (!plain(Step{static_cast<std::int16_t>(tx), static_cast<std::int16_t>(ty),
                                    static_cast<std::int16_t>(leg.moves + 1), false}))
                        return true;
                    leg.move_to(tx, ty);
                }
                continue;
            }
        }
        if (++steps > kMaxSteps) return false;
        const int tx = leg.target_x(), ty = leg.target_y();
        const Meets xp = tx != leg.bx ? cls(tx, leg.by) : Meets::open;
        const Meets yp = ty != leg.by ? cls(leg.bx, ty) : Meets::open;
        int to = 0;
        const bool turned = bounce_rule(
            xp, yp, [&] { return cls(tx, ty); }, leg.a, to);
        if (!visit(Step{static_cast<std::int16_t>(tx), static_cast<std::int16_t>(ty),
                        static_cast<std::int16_t>(leg.moves + 1), turned}))
            return true;
        if (turned) {
            leg.turn_to(to);
            if (leg.bounces_on_spot >= kStuckBounces) return false;
        } else {
            leg.move_to(tx, ty);
        }
    }
    return true;
}
}  // namespace detail

// Follows a flight step by step, handing each step to `visit`, which may stop
// it by returning false. Returns false when the drop turned out walled in or
// the flight ran past any length an open start allows.
template <class Visit>
bool walk_flight(const Field& f, Point start, int angle, int max_power, Visit&& visit) {
    // The drop's own pixel is cleared at launch; it never was a wall to it.
    // (Drops stand on open pixels, so mostly there is nothing to clear.)
    if (f.meets(start.x, start.y) == Meets::open)
        return detail::walk_flight_from<true>(f, start, angle, max_power, visit, visit, nullptr);
    return detail::walk_flight_from<false>(f, start, angle, max_power, visit, visit, nullptr);
}
// The same, with `clear` the clearance (see fill_clearance) of the pixels `f`
// does not show open: plain moves from a pixel of clearance d onwards, up to
// d - 1 of them, go to `plain` instead (they look only at open pixels of the
// field).
template <class Visit, class Plain>
bool walk_flight_cleared(const Field& f, const std::uint8_t* clear, Point start, int angle, int max_power,
                         Visit&& visit, Plain&& plain) {
    if (f.meets(start.x, start.y) == Meets::open)
        return detail::walk_flight_from<true>(f, start, angle, max_power, visit, plain, clear);
    return detail::walk_flight_from<false>(f, start, angle, max_power, visit, plain, clear);
}

// Steps a flight needs to break its first enemy drop (not of colour `own`),
// or -1 when it breaks none within `max_power` steps.
int first_hit_need(const Field& f, Point start, int angle, int own, int max_power = 255);

struct Hit {
    Point at;
    int colour;
    int need;
    bool straight;  // on the first leg, before any bounce
};
// The enemy drops that a flight along `p` breaks, in order. Drops of `own`
// colour are passed over.
std::vector<Hit> hits_along(const Field& f, const Path& p, int own);

// A stretch of a flight between turns: the moves from where the drop stood
// when it last turned, and the step that turned it, if one did. Its step i
// (from 1) targets target(i) and needs need0 + i; a flight is a few of these
// where it is hundreds of steps.
struct Leg {
    std::int16_t x0, y0;
    std::int16_t c, s;  // cos256 and sin256 of its angle
    std::uint16_t need0;
    std::uint16_t moves;
    bool bounce;
    std::uint16_t angle;  // 0-359, whose sine and cosine c and s are
    int steps() const { return moves + (bounce ? 1 : 0); }
    Point target(int i) const { return {x0 + ((i * c) >> 8), y0 - ((i * s) >> 8)}; }
};

// A flight kept as its legs.
struct Flight {
    Point start;
    std::span<const Leg> legs;
    bool stuck = false;
    // Where the drop comes to rest after `power` steps.
    Point landing(int power) const;
    // The need of its last step; 0 when it makes none.
    int last_need() const { return legs.empty() ? 0 : legs.back().need0 + legs.back().steps(); }
};

// The flights from one pixel at every whole degree, one after another.
struct Fan {
    std::vector<Leg> legs;
    std::array<std::uint32_t, 361> begin{};  // angle a's legs are [begin[a], begin[a + 1])
    std::array<bool, 360> stuck{};
    Flight flight(Point start, int angle) const {
        const auto a = static_cast<std::size_t>(angle);
        return {start, std::span<const Leg>(legs).subspan(begin[a], begin[a + 1] - begin[a]), stuck[a]};
    }
};

namespace detail {
// The last step of `leg` up to which all its targets lie inside the field
// (they run one way along each axis); 0 when it starts outside it.
inline int last_inside(const FlightLeg& leg) {
    if (leg.x0 < kFieldLeft || leg.x0 > kFieldRight || leg.y0 < kFieldTop || leg.y0 > kFieldBottom) return 0;
    int last = INT_MAX;
    // x0 + floor(i c / 256) within kFieldLeft..kFieldRight, and y0 - floor(i s / 256) within kFieldTop..kFieldBottom.
    if (leg.c > 0) last = std::min(last, (256 * (kFieldRight - leg.x0 + 1) - 1) / leg.c);
    if (leg.c < 0) last = std::min(last, 256 * (leg.x0 - kFieldLeft) / -leg.c);
    if (leg.s > 0) last = std::min(last, (256 * (leg.y0 - kFieldTop + 1) - 1) / leg.s);
    if (leg.s < 0) last = std::min(last, 256 * (kFieldBottom - leg.y0) / -leg.s);
    return last;
}

template <bool kStartOpen, class Probe>
bool legs_from(const Field& f, const std::uint8_t* clear, Point start, int angle, int max_power, std::vector<Leg>& legs,
               Probe& probe) {
    std::size_t steps = 0;
    auto cls = [&](int x, int y) { return meets_from<kStartOpen>(f, start, x, y); };
    FlightLeg leg(start, angle, max_power);
    int need0 = 0;
    auto close = [&](bool bounce) {
        const int made = leg.i - 1;
        if (made > 0 || bounce)
            legs.push_back({static_cast<std::int16_t>(leg.x0), static_cast<std::int16_t>(leg.y0),
                            static_cast<std::int16_t>(leg.c), static_cast<std::int16_t>(leg.s),
                            static_cast<std::uint16_t>(need0), static_cast<std::uint16_t>(made), bounce,
                            static_cast<std::uint16_t>(leg.a)});
    };
    // Plain moves stay inside the field, however `clear` takes its edge.
    int inside = clear ? last_inside(leg) : 0;
    while (leg.i <= leg.power) {
        if (clear) {
            const int k = std::min(plain_moves<1>(clear, leg, steps), inside - leg.i + 1);
            if (k >= 1) {
                // Plain moves only: nothing to look at, nothing to keep,
                // cheaper than a probe even for one.
                steps += static_cast<std::size_t>(k);
                leg.skip(k);
                continue;
            }
        }
        if (++steps > kMaxSteps) {
            close(false);
            return false;
        }
        const int tx = leg.target_x(), ty = leg.target_y();
        const Meets xp = tx != leg.bx ? cls(tx, leg.by) : Meets::open;
        const Meets yp = ty != leg.by ? cls(leg.bx, ty) : Meets::open;
        int to = 0;
        const bool turned = bounce_rule(
            xp, yp, [&] { return cls(tx, ty); }, leg.a, to);
        probe(Step{static_cast<std::int16_t>(tx), static_cast<std::int16_t>(ty),
                   static_cast<std::int16_t>(leg.moves + 1), turned},
              Point{leg.bx, leg.by});
        if (turned) {
            close(true);
            need0 = leg.moves;
            leg.turn_to(to);
            if (leg.bounces_on_spot >= kStuckBounces) return false;
            if (clear) inside = last_inside(leg);
        } else {
            leg.move_to(tx, ty);
        }
    }
    close(false);
    return true;
}
}  // namespace detail

// The flight walk_flight follows, appended to `legs` as legs. `clear`, when
// given, is as for walk_flight_cleared, or made without the field's edge
// (see fill_clearance); the steps that look at pixels other
// than open ones of the field go to `probe` with where the drop stands
// before them. Returns what walk_flight returns.
template <class Probe>
bool trace_legs(const Field& f, const std::uint8_t* clear, Point start, int angle, int max_power,
                std::vector<Leg>& legs, Probe&& probe) {
    if (f.meets(start.x, start.y) == Meets::open)
        return detail::legs_from<true>(f, clear, start, angle, max_power, legs, probe);
    return detail::legs_from<false>(f, clear, start, angle, max_power, legs, probe);
}

// The flights from `start` at every whole degree over `f` into `fan`.
void trace_fan(const Field& f, Point start, Fan& fan);

// Where the enemy drops of one side are: by pixel of the field, how far it
// is at the least (Chebyshev distance) to the nearest drop or pixel off the
// field: exactly up to kNear, and beyond by 8 x 8 block (the distance in
// blocks d to the nearest block that holds one or is not wholly inside the
// field makes at least 8 (d - 1) + 1). A step moves at most one pixel each
// way, so a flight from a pixel at distance d makes d steps before it can
// stand on a drop.
class NearDrops {
public:
    void fill(const Field& f, int own);
    // The same for the drops at these pixels (index y * 640 + x, inside the
    // field), given as lists: those of one colour each.
    void fill(std::span<const std::vector<std::size_t>* const> drops);
    // The steps a flight's target at `p` and the next ones are sure to miss
    // every drop: 0 when `p` itself has to be looked at.
    int skip(Point p) const {
        const auto fx = static_cast<unsigned>(p.x - kFieldLeft), fy = static_cast<unsigned>(p.y - kFieldTop);
        if (fx >= unsigned{kWidth} || fy >= unsigned{kHeight}) return 0;
        return pixels_[fy * kStride + kPad + fx];
    }

private:
    static constexpr int kAcross = pc98::kScreenWidth / 8, kDown = pc98::kScreenHeight / 8;
    static constexpr int kWidth = kFieldRight - kFieldLeft + 1, kHeight = kFieldBottom - kFieldTop + 1;
    // Beyond this many pixels the blocks tell.
    static constexpr int kNear = 16;
    // Rows of pixels_ padded either side, so that every drop's square is
    // made whole, the same few wide moves.
    static constexpr int kPad = 16, kStride = kWidth + 2 * kPad;
    std::array<std::uint8_t, std::size_t{kAcross} * kDown> d_{};
    std::vector<std::uint8_t> pixels_;
};

// The enemy drops that the flight breaks, in order, as hits_along finds
// them. `near`, when given, tells the stretches that pass none, which are
// not looked at.
void hits_into(const Field& f, const NearDrops* near, const Flight& p, int own, std::vector<Hit>& hits);

}  // namespace bot
