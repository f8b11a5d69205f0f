#pragma once
// Shots worked out the way a player at the screen can: every flight is
// followed pixel by pixel over a copy of the picture with the bounce rules
// that anyone can watch the drops obey.
#include <cstdint>
#include <optional>
#include <vector>

#include "bot/vision.h"

namespace bot {

// 256-scaled sine and cosine by whole degree (0-359), made by the same rule as
// the game's own tables: 256 sin(d) moved 0.01 away from zero and truncated.
int sin256(int deg);
int cos256(int deg);
// Where the aiming marker stands relative to the drop at this angle.
Point marker_offset(int deg);
int normalise_angle(int a);

// A small generator of the player's own, so that the game's sequence is
// never touched.
struct XorShift {
    std::uint32_t state;
    explicit XorShift(std::uint32_t seed) : state(seed ? seed : 0x9E3779B9u) {}
    std::uint32_t next();
    int below(int n) { return static_cast<int>(next() % static_cast<std::uint32_t>(n)); }
};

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

struct Shot {
    Point drop;
    int angle = 90;
    int power = 0;
    int hits = 0;
    Point landing;
    long score = 0;
};

struct PlanResult {
    Shot shot;
    bool straight_free = false;  // some drop of ours sees an enemy drop along an open line
    int candidates = 0;
    int openings_looked = 0;  // landing spots whose next-turn shots were counted
};

struct PlanOptions {
    int power_margin = 3;       // steps past the last hit, for the gauge's spread
    int lookahead_spots = 40;   // landing spots whose next-turn shots are counted when nothing breaks now
    std::optional<Point> only;  // plan for this drop alone
};

// The drops of `own` colour on the field, and the best shot for one of them.
// `f` must show the field as a flight will meet it (marker and highlight
// taken off).
PlanResult plan_shot(const Field& f, int own, XorShift& rng, const PlanOptions& opt = {});

// Steps along open pixels (four ways) from each pixel to the nearest enemy
// drop; -1 where none leads.
std::vector<int> road_distance(const Field& f, int own);

// How many (enemy drop, angle) flights pass over each pixel: the danger of
// standing there.
std::vector<std::uint16_t> threat_map(const Field& f, int own);

}  // namespace bot
