#include "bot/flight.h"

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

}  // namespace bot
