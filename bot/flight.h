#pragma once
// The flight model as a player at the screen learns it: the angle tables,
// the field as a flight meets it, and flights followed pixel by pixel with
// the bounce rules that anyone can watch the drops obey.
#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "bot/vision.h"

namespace bot {

inline int normalise_angle(int a) {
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
// Where the aiming marker stands relative to the drop at this angle.
Point marker_offset(int deg);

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
    int at(int x, int y) const {
        return (x < 0 || x >= pc98::kScreenWidth || y < 0 || y >= pc98::kScreenHeight) ? 0
                                                                                       : c_[y * pc98::kScreenWidth + x];
    }
    void set(int x, int y, int c);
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

// A flight's steps kept elsewhere (a Path, or a fan of paths kept between
// plans).
struct PathView {
    Point start;
    std::span<const Step> steps;
    bool stuck = false;
    // Where the drop comes to rest after `power` steps.
    Point landing(int power) const;
};

struct Path {
    Point start;
    std::vector<Step> steps;
    bool stuck = false;  // bounces on the spot; its real end is not foreseeable
    // Where the drop comes to rest after `power` steps.
    Point landing(int power) const { return view().landing(power); }
    PathView view() const { return {start, steps, stuck}; }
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
// d - 1 steps are plain moves.
void fill_clearance(const std::vector<std::uint8_t>& blocked, std::vector<std::uint8_t>& clear);

namespace detail {
// The walk itself; `kStartOpen` spares the common case the test for the
// launch pixel at every probe. `clear`, when given, is the clearance of the
// pixels `f` does not show open, and lets plain moves go without probes;
// those moves are handed to `plain`.
template <bool kStartOpen, class Visit, class Plain>
bool walk_flight_from(const Field& f, Point start, int angle, int max_power, Visit& visit, Plain& plain,
                      const std::uint8_t* clear) {
    int x0 = start.x, y0 = start.y, a = normalise_angle(angle), power = max_power;
    int moves = 0, bounces_on_spot = 0;
    std::size_t steps = 0;
    auto cls = [&](int x, int y) {
        if constexpr (!kStartOpen) {
            if (x == start.x && y == start.y) return Meets::open;
        }
        return f.meets(x, y);
    };
    int c = cos256(a), s = sin256(a);
    // Where the drop stands before step i: x0 + ((i - 1) c >> 8), which is
    // the last step's target, or the spot it turned on.
    int bx = x0, by = y0;
    for (int i = 1; i <= power;) {
        if (clear && static_cast<unsigned>(bx) < unsigned{pc98::kScreenWidth} &&
            static_cast<unsigned>(by) < unsigned{pc98::kScreenHeight}) {
            int k = clear[by * pc98::kScreenWidth + bx] - 1;
            k = std::min(k, power - i + 1);
            k = std::min(k, static_cast<int>(kMaxSteps - steps));
            if (k >= 2) {
                for (const int end = i + k; i < end; ++i) {
                    ++steps;
                    const int tx = x0 + ((i * c) >> 8), ty = y0 - ((i * s) >> 8);
                    if (!plain(Step{static_cast<std::int16_t>(tx), static_cast<std::int16_t>(ty),
                                    static_cast<std::int16_t>(moves + 1), false}))
                        return true;
                    ++moves;
                    bx = tx;
                    by = ty;
                }
                bounces_on_spot = 0;
                continue;
            }
        }
        if (++steps > kMaxSteps) return false;
        const int tx = x0 + ((i * c) >> 8), ty = y0 - ((i * s) >> 8);
        const Meets xp = tx != bx ? cls(tx, by) : Meets::open;
        const Meets yp = ty != by ? cls(bx, ty) : Meets::open;
        // The four bounce rules; a probe of the third class fires none.
        bool turned = true;
        int to = 0;  // 180 - a may well be negative
        if (xp == Meets::wall && yp == Meets::open) {
            to = 180 - a;
        } else if (xp == Meets::open && yp == Meets::wall) {
            to = 360 - a;
        } else if ((xp == Meets::wall && yp == Meets::wall) ||
                   (xp == Meets::open && yp == Meets::open && cls(tx, ty) == Meets::wall)) {
            to = a + 180;
        } else {
            turned = false;
        }
        if (!visit(Step{static_cast<std::int16_t>(tx), static_cast<std::int16_t>(ty),
                        static_cast<std::int16_t>(moves + 1), turned}))
            return true;
        if (turned) {
            bounces_on_spot = i == 1 ? bounces_on_spot + 1 : 0;
            if (bounces_on_spot >= kStuckBounces) return false;
            x0 = bx;
            y0 = by;
            a = normalise_angle(to);
            c = cos256(a);
            s = sin256(a);
            power = power - i + 1;
            i = 1;
        } else {
            bounces_on_spot = 0;
            ++moves;
            ++i;
            bx = tx;
            by = ty;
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
// The same into `hits`, reusing its storage.
void hits_into(const Field& f, const PathView& p, int own, std::vector<Hit>& hits);
inline void hits_into(const Field& f, const Path& p, int own, std::vector<Hit>& hits) {
    hits_into(f, p.view(), own, hits);
}

}  // namespace bot
