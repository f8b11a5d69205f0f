/*
 * Chooses a computer player's shot by simulating flights at each whole degree over a copy of the
 * screen, with sines held as integers scaled by 256. A flight is traced once at the greatest power
 * and its steps note the power they need, so hits and landings at lesser powers are read from the
 * same path. Flights from enemy drops build a threat map, which prices the pixel where a shot
 * would land. Random draws advance the caller's generator, so their order affects later shots.
 */
#include "host/cpu_planner.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <optional>

namespace host::cpu {

namespace {

std::array<int, 360> make_sin_table() {
    std::array<int, 360> t{};
    const double pi = std::acos(-1.0);
    for (int d = 0; d < 360; ++d) {
        double v = 256.0 * std::sin(d * pi / 180.0);
        // The nudge away from zero undoes rounding error before the truncation: 256 times the sine
        // of 30 degrees can come out just under 128 and would be cut to 127.
        if (v > 0) v += 0.01;
        if (v < 0) v -= 0.01;
        t[d] = static_cast<int>(std::trunc(v));
    }
    return t;
}

const std::array<int, 360>& sin_table() {
    static const std::array<int, 360> t = make_sin_table();
    return t;
}

// Classes of a colour as a flight tells them apart.
enum Class { open, neither, wall };
// Drops, colours 1 to 4, count as open, so a flight passes through them; 5 to 7 neither turn it
// nor count as open, and 8 upward is wall.
Class class_of(int c) { return c <= 4 ? open : c <= 7 ? neither : wall; }

// Bounces on the spot, one after another, that mean the drop is walled in.
constexpr int kStuckBounces = 3;
// No flight from an open pixel comes near this many steps.
constexpr std::size_t kMaxSteps = 4096;

}  // namespace

int sin256(int deg) { return sin_table()[static_cast<std::size_t>(normalise_angle(deg))]; }
int cos256(int deg) { return sin256(deg + 90); }

// The sine is negated because y grows downward. The shift rounds toward minus infinity, so
// mirrored angles can differ by a pixel: 89 degrees gives x 0, 91 gives -1.
Point marker_offset(int deg) { return {(cos256(deg) * 16) >> 8, -((sin256(deg) * 16) >> 8)}; }

int normalise_angle(int a) {
    // The remainder keeps the sign of a: -20 stays -20 and needs the 360 added to become 340.
    a %= 360;
    return a < 0 ? a + 360 : a;
}

// A state of zero would stay zero through all three shifts, so the seed must not be zero.
std::uint32_t XorShift::next() {
    state ^= state << 13;
    state ^= state >> 17;
    state ^= state << 5;
    return state;
}

Field::Field() : c_(static_cast<std::size_t>(pc98::kScreenWidth * pc98::kScreenHeight), 0) {}

Field::Field(const Screen& s) : Field() {
    for (int y = 0; y < pc98::kScreenHeight; ++y) {
        for (int x = 0; x < pc98::kScreenWidth; ++x) {
            c_[static_cast<std::size_t>(y * pc98::kScreenWidth + x)] = static_cast<std::uint8_t>(s.at(x, y));
        }
    }
}

void Field::set(int x, int y, int c) {
    if (x < 0 || x >= pc98::kScreenWidth || y < 0 || y >= pc98::kScreenHeight) return;
    c_[static_cast<std::size_t>(y * pc98::kScreenWidth + x)] = static_cast<std::uint8_t>(c);
}

// Relies on need never falling along the path, so the first step out of reach ends the walk. A
// bounce step holds the probed pixel, which the drop does not enter, so the position stays.
Point Path::landing(int power) const {
    Point p = start;
    for (const Step& s : steps) {
        if (s.need > power) break;
        if (!s.bounce) p = {s.x, s.y};
    }
    return p;
}

Path trace(const Field& f, Point start, int angle, int max_power) {
    Path path;
    path.start = start;
    int x0 = start.x, y0 = start.y, a = normalise_angle(angle), power = max_power;
    int moves = 0, bounces_on_spot = 0;
    // The drop's own pixel is cleared at launch; it never was a wall to it.
    auto cls = [&](int x, int y) { return (x == start.x && y == start.y) ? open : class_of(f.at(x, y)); };
    for (int i = 1; i <= power;) {
        if (path.steps.size() >= kMaxSteps) {
            path.stuck = true;
            break;
        }
        const int c = cos256(a), s = sin256(a);
        const int bx = x0 + (((i - 1) * c) >> 8), by = y0 - (((i - 1) * s) >> 8);
        const int tx = x0 + ((i * c) >> 8), ty = y0 - ((i * s) >> 8);
        const Class xp = tx != bx ? cls(tx, by) : open;
        const Class yp = ty != by ? cls(bx, ty) : open;
        const Class g = cls(tx, ty);
        // The four bounce rules; a probe of the third class fires none.
        std::optional<int> turned;  // 180 - a may well be negative
        if (xp == wall && yp == open) {
            turned = 180 - a;
        } else if (xp == open && yp == wall) {
            turned = 360 - a;
        } else if ((xp == wall && yp == wall) || (xp == open && yp == open && g == wall)) {
            turned = a + 180;
        }
        path.steps.push_back({static_cast<std::int16_t>(tx), static_cast<std::int16_t>(ty),
                              static_cast<std::int16_t>(moves + 1), turned.has_value()});
        if (turned) {
            // At i = 1 the drop has not moved since its launch or last turn; a bounce after some
            // movement starts the count over.
            bounces_on_spot = i == 1 ? bounces_on_spot + 1 : 0;
            if (bounces_on_spot >= kStuckBounces) {
                path.stuck = true;
                break;
            }
            x0 = bx;
            y0 = by;
            a = normalise_angle(*turned);
            // Carries over the unspent power, since a bounce costs none: with power 10 and a
            // bounce at i = 4, three moves are done and 7 remain, counted from the new origin.
            power = power - i + 1;
            i = 1;
        } else {
            bounces_on_spot = 0;
            ++moves;
            ++i;
        }
    }
    return path;
}

std::vector<Hit> hits_along(const Field& f, const Path& p, int own) {
    std::vector<Hit> hits;
    std::vector<Point> cleared;
    bool straight = true;
    for (const Step& s : p.steps) {
        const Point at{s.x, s.y};
        const int g = f.at(at.x, at.y);
        if (g >= 1 && g <= 4 && g != own && std::find(cleared.begin(), cleared.end(), at) == cleared.end()) {
            hits.push_back({at, g, s.need, straight});
            cleared.push_back(at);
        }
        // Cleared after the hit test, so a drop on the very pixel that causes the first bounce
        // still counts as a straight hit.
        if (s.bounce) straight = false;
    }
    return hits;
}

namespace {

std::vector<Point> drops_in(const Field& f, bool (*pick)(int, int), int own) {
    std::vector<Point> out;
    for (int y = kFieldTop; y <= kFieldBottom; ++y) {
        for (int x = kFieldLeft; x <= kFieldRight; ++x) {
            if (pick(f.at(x, y), own)) out.push_back({x, y});
        }
    }
    return out;
}

bool is_own(int c, int own) { return c == own; }
bool is_enemy(int c, int own) { return c >= 1 && c <= 4 && c != own; }

std::size_t index_of(Point p) { return static_cast<std::size_t>(p.y * pc98::kScreenWidth + p.x); }

}  // namespace

// Counts for each pixel the enemy flights that cross it, over 360 angles per drop: 40 angles of
// one drop and 5 of another make 45.
std::vector<std::uint16_t> threat_map(const Field& f, int own) {
    std::vector<std::uint16_t> threat(static_cast<std::size_t>(pc98::kScreenWidth * pc98::kScreenHeight), 0);
    std::vector<std::uint32_t> stamp(threat.size(), 0);
    std::uint32_t path_no = 0;
    for (const Point e : drops_in(f, is_enemy, own)) {
        for (int a = 0; a < 360; ++a) {
            ++path_no;
            for (const Step& s : trace(f, e, a).steps) {
                if (s.x < 0 || s.x >= pc98::kScreenWidth || s.y < 0 || s.y >= pc98::kScreenHeight) continue;
                const std::size_t i = index_of({s.x, s.y});
                // The stamp stops a flight that returns to a pixel from counting twice, without
                // clearing the array per flight. Path numbers start at 1 because 0 means
                // untouched.
                if (stamp[i] == path_no) continue;
                stamp[i] = path_no;
                if (threat[i] < 0xFFFF) ++threat[i];
            }
        }
    }
    return threat;
}

PlanResult plan_shot(const Field& f, int own, XorShift& rng, const PlanOptions& opt) {
    PlanResult result;
    std::vector<Point> mine = drops_in(f, is_own, own);
    if (opt.only) mine.assign(1, *opt.only);
    if (mine.empty()) return result;
    const int enemies = static_cast<int>(drops_in(f, is_enemy, own).size());
    const std::vector<std::uint16_t> threat = threat_map(f, own);
    auto danger = [&](Point p) {
        const bool shown = p.x >= 0 && p.x < pc98::kScreenWidth && p.y >= 0 && p.y < pc98::kScreenHeight;
        return shown ? static_cast<long>(threat[index_of(p)]) : 0L;
    };

    bool have = false;
    Shot best;
    auto offer = [&](const Shot& s) {
        ++result.candidates;
        if (!have || s.score > best.score) {
            best = s;
            have = true;
        }
    };

    struct Line {
        Path path;
        std::vector<Hit> hits;
    };
    std::vector<Line> lines(360);
    auto hits_within = [](const Line& l, int power) {
        int n = 0;
        for (const Hit& h : l.hits) n += h.need <= power;
        return n;
    };
    std::vector<Shot> quiet;  // shots that break nothing, in case nothing breaks anything
    for (const Point d : mine) {
        for (int a = 0; a < 360; ++a) {
            // All 360 lines are filled before scoring, because an angle is also judged by its
            // neighbours, with 359 next to 0.
            lines[static_cast<std::size_t>(a)].path = trace(f, d, a);
            lines[static_cast<std::size_t>(a)].hits = hits_along(f, lines[static_cast<std::size_t>(a)].path, own);
        }
        for (int a = 0; a < 360; ++a) {
            const Line& l = lines[static_cast<std::size_t>(a)];
            const int last_need = l.path.steps.empty() ? 0 : l.path.steps.back().need;
            for (const Hit& h : l.hits) {
                if (h.straight) result.straight_free = true;
                const int power = std::min(255, h.need + opt.power_margin);
                // The trace of a stuck drop ends at last_need, so it cannot tell where a stronger
                // shot would go.
                if (l.path.stuck && power > last_need) continue;
                Shot s;
                s.drop = d;
                s.angle = a;
                s.power = power;
                s.hits = hits_within(l, power);
                s.landing = l.path.landing(power);
                // One hit with need 100 and a threat of 50 at the landing scores 1000 - 200 - 25 =
                // 775 before the extras. The million for breaking every enemy outweighs the
                // largest danger charge, 4 * 65535.
                s.score = 1000L * s.hits - 4 * danger(s.landing) - h.need / 4;
                if (s.hits >= enemies) s.score += 1000000;
                // An aim one degree off still breaks something.
                for (int side : {-1, 1}) {
                    if (hits_within(lines[static_cast<std::size_t>(normalise_angle(a + side))], power) > 0)
                        s.score += 150;
                }
                // The cap at 255 can eat into the margin: need 250 with a margin of 10 leaves 5
                // spare, so the shot loses 300 * 5 = 1500.
                if (power - h.need < opt.power_margin) s.score -= 300L * (opt.power_margin - (power - h.need));
                s.score += rng.below(30);
                offer(s);
            }
            if (!l.hits.empty()) continue;
            // Ten fixed powers are tried on a line without hits. Each draws from the generator
            // even if the quiet shots are later discarded.
            for (int power = 24; power <= 240; power += 24) {
                if (l.path.stuck && power > last_need) break;
                Shot s;
                s.drop = d;
                s.angle = a;
                s.power = power;
                s.landing = l.path.landing(power);
                // Nothing breaks: go where enemy lines run, since lines run
                // both ways and standing off never ends a match.
                s.score = 2 * danger(s.landing) + rng.below(30);
                quiet.push_back(s);
            }
        }
    }
    if (!have) {
        for (const Shot& s : quiet) offer(s);
    }
    // Reached when no shot was offered, for instance when each line gets stuck before need 24; the
    // first drop is then fired at power 1.
    if (!have) {
        best.drop = mine.front();
        best.power = 1;
        best.landing = mine.front();
    }
    result.shot = best;
    return result;
}

}  // namespace host::cpu
