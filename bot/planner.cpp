#include "bot/planner.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <optional>

namespace bot {

namespace {

std::array<int, 360> make_sin_table() {
    std::array<int, 360> t{};
    const double pi = std::acos(-1.0);
    for (int d = 0; d < 360; ++d) {
        double v = 256.0 * std::sin(d * pi / 180.0);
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
Class class_of(int c) { return c <= 4 ? open : c <= 7 ? neither : wall; }

// Bounces on the spot, one after another, that mean the drop is walled in.
constexpr int kStuckBounces = 3;
// No flight from an open pixel comes near this many steps.
constexpr std::size_t kMaxSteps = 4096;

}  // namespace

int sin256(int deg) { return sin_table()[static_cast<std::size_t>(normalise_angle(deg))]; }
int cos256(int deg) { return sin256(deg + 90); }

Point marker_offset(int deg) { return {(cos256(deg) * 16) >> 8, -((sin256(deg) * 16) >> 8)}; }

int normalise_angle(int a) {
    a %= 360;
    return a < 0 ? a + 360 : a;
}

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

Point Path::landing(int power) const {
    Point p = start;
    for (const Step& s : steps) {
        if (s.need > power) break;
        if (!s.bounce) p = {s.x, s.y};
    }
    return p;
}

namespace {

// Follows a flight step by step, handing each step to `visit`, which may stop
// it by returning false. Returns false when the drop turned out walled in or
// the flight ran past any length an open start allows.
template <class Visit>
bool walk(const Field& f, Point start, int angle, int max_power, Visit&& visit) {
    int x0 = start.x, y0 = start.y, a = normalise_angle(angle), power = max_power;
    int moves = 0, bounces_on_spot = 0;
    std::size_t steps = 0;
    // The drop's own pixel is cleared at launch; it never was a wall to it.
    auto cls = [&](int x, int y) { return (x == start.x && y == start.y) ? open : class_of(f.at(x, y)); };
    int c = cos256(a), s = sin256(a);
    for (int i = 1; i <= power;) {
        if (++steps > kMaxSteps) return false;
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
        if (!visit(Step{static_cast<std::int16_t>(tx), static_cast<std::int16_t>(ty),
                        static_cast<std::int16_t>(moves + 1), turned.has_value()}))
            return true;
        if (turned) {
            bounces_on_spot = i == 1 ? bounces_on_spot + 1 : 0;
            if (bounces_on_spot >= kStuckBounces) return false;
            x0 = bx;
            y0 = by;
            a = normalise_angle(*turned);
            c = cos256(a);
            s = sin256(a);
            power = power - i + 1;
            i = 1;
        } else {
            bounces_on_spot = 0;
            ++moves;
            ++i;
        }
    }
    return true;
}

}  // namespace

Path trace(const Field& f, Point start, int angle, int max_power) {
    Path path;
    path.start = start;
    path.steps.reserve(static_cast<std::size_t>(std::max(max_power, 0)) + 8);
    path.stuck = !walk(f, start, angle, max_power, [&](const Step& s) {
        path.steps.push_back(s);
        return true;
    });
    return path;
}

int first_hit_need(const Field& f, Point start, int angle, int own, int max_power) {
    int need = -1;
    walk(f, start, angle, max_power, [&](const Step& s) {
        const int g = f.at(s.x, s.y);
        if (g >= 1 && g <= 4 && g != own && !(s.x == start.x && s.y == start.y)) {
            need = s.need;
            return false;
        }
        return true;
    });
    return need;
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

// Quiet shots are tried at every this many steps of power.
constexpr int kQuietPowerStep = 8;

// The gauge misses by more at small powers, where it is stopped on a later
// sweep from a pace measured over fewer steps.
int power_margin(const PlanOptions& opt, int need) { return need < 48 ? opt.power_margin + 4 : opt.power_margin; }
bool is_enemy(int c, int own) { return c >= 1 && c <= 4 && c != own; }

std::size_t index_of(Point p) { return static_cast<std::size_t>(p.y * pc98::kScreenWidth + p.x); }
bool on_screen_field(Point p) { return p.x >= 0 && p.x < pc98::kScreenWidth && p.y >= 0 && p.y < pc98::kScreenHeight; }

}  // namespace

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
                if (stamp[i] == path_no) continue;
                stamp[i] = path_no;
                if (threat[i] < 0xFFFF) ++threat[i];
            }
        }
    }
    return threat;
}

std::vector<int> road_distance(const Field& f, int own) {
    const int w = pc98::kScreenWidth, h = pc98::kScreenHeight;
    std::vector<int> dist(static_cast<std::size_t>(w * h), -1);
    std::vector<Point> queue = drops_in(f, is_enemy, own);
    for (const Point p : queue) dist[index_of(p)] = 0;
    for (std::size_t head = 0; head < queue.size(); ++head) {
        const Point p = queue[head];
        const int d = dist[index_of(p)];
        for (const Point n : {Point{p.x + 1, p.y}, Point{p.x - 1, p.y}, Point{p.x, p.y + 1}, Point{p.x, p.y - 1}}) {
            if (n.x < kFieldLeft || n.x > kFieldRight || n.y < kFieldTop || n.y > kFieldBottom) continue;
            if (class_of(f.at(n.x, n.y)) == wall || dist[index_of(n)] >= 0) continue;
            dist[index_of(n)] = d + 1;
            queue.push_back(n);
        }
    }
    return dist;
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
            lines[static_cast<std::size_t>(a)].path = trace(f, d, a);
            lines[static_cast<std::size_t>(a)].hits = hits_along(f, lines[static_cast<std::size_t>(a)].path, own);
        }
        for (int a = 0; a < 360; ++a) {
            const Line& l = lines[static_cast<std::size_t>(a)];
            const int last_need = l.path.steps.empty() ? 0 : l.path.steps.back().need;
            for (const Hit& h : l.hits) {
                if (h.straight) result.straight_free = true;
                const int margin = power_margin(opt, h.need);
                const int power = std::min(255, h.need + margin);
                if (l.path.stuck && power > last_need) continue;
                Shot s;
                s.drop = d;
                s.angle = a;
                s.power = power;
                s.hits = hits_within(l, power);
                s.landing = l.path.landing(power);
                s.score = 1000L * s.hits - 4 * danger(s.landing) - h.need / 4;
                if (s.hits >= enemies) s.score += 1000000;
                // A short gauge is the likelier miss: keep the full margin where it fits.
                if (power - h.need < margin) s.score -= 300L * (margin - (power - h.need));
                s.score += rng.below(30);
                offer(s);
            }
            if (!l.hits.empty()) continue;
            for (int power = kQuietPowerStep; power <= 255 - kQuietPowerStep / 2; power += kQuietPowerStep) {
                if (l.path.stuck && power > last_need) break;
                Shot s;
                s.drop = d;
                s.angle = a;
                s.power = power;
                s.landing = l.path.landing(power);
                // Lines run both ways, near enough: where enemy lines run is
                // where lines to the enemy start.
                s.score = danger(s.landing);
                quiet.push_back(s);
            }
        }
    }
    if (!have && !quiet.empty()) {
        // Nothing breaks anything now: go where the most shots will break
        // something next turn, counted exactly for the likeliest spots; where
        // no enemy line runs, the spots nearest the enemy by the open road.
        const std::vector<int> road = road_distance(f, own);
        auto far = [&](Point p) {
            const int d = on_screen_field(p) ? road[index_of(p)] : -1;
            return d < 0 ? 100000L : static_cast<long>(d);
        };
        for (Shot& q : quiet) q.score = q.score * 4096 - far(q.landing);
        std::stable_sort(quiet.begin(), quiet.end(), [](const Shot& x, const Shot& y) { return x.score > y.score; });
        std::vector<Point> looked;
        Field moved = f;
        for (const Shot& q : quiet) {
            if (looked.size() >= static_cast<std::size_t>(opt.lookahead_spots)) break;
            if (std::find(looked.begin(), looked.end(), q.landing) != looked.end()) continue;
            looked.push_back(q.landing);
            moved.set(q.drop.x, q.drop.y, 0);
            moved.set(q.landing.x, q.landing.y, own);
            int openings = 0;
            for (int a = 0; a < 360; ++a) {
                const int need = first_hit_need(moved, q.landing, a, own, 255);
                openings += need > 0 && need + power_margin(opt, need) <= 255;
            }
            moved.set(q.landing.x, q.landing.y, f.at(q.landing.x, q.landing.y));
            moved.set(q.drop.x, q.drop.y, own);
            Shot s = q;
            // Where nothing opens either, keep closing in on the enemy lines.
            s.score = openings > 0 ? 100000000L + 1000L * openings - danger(s.landing)
                                   : 4 * danger(s.landing) - 8 * far(s.landing);
            s.score += rng.below(30);
            s.hits = 0;
            offer(s);
        }
        result.openings_looked = static_cast<int>(looked.size());
    }
    if (!have) {
        best.drop = mine.front();
        best.power = 1;
        best.landing = mine.front();
    }
    result.shot = best;
    return result;
}

}  // namespace bot
