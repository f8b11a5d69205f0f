#pragma once
// The flight model as a player at the screen learns it: the angle tables,
// the field as a flight meets it, and flights followed pixel by pixel with
// the bounce rules that anyone can watch the drops obey.
#include <cstdint>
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

// Colours a flight bounces off: the walls and the frame.
inline bool is_wall(int c) { return c >= colour::wall_first; }
// Colours of drops: 1-4.
inline bool is_drop(int c) { return c >= 1 && c <= 4; }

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

}  // namespace bot
