#pragma once
// Shots worked out the way a player at the screen can: every flight is
// followed pixel by pixel over a copy of the picture (see flight.h), and the
// shot that breaks the most, or failing that moves nearest to a break next
// turn, is taken.
#include <functional>
#include <optional>
#include <unordered_set>
#include <utility>
#include <vector>

#include "bot/flight.h"
#include "bot/generator.h"
#include "bot/lookahead.h"
#include "bot/reach.h"
#include "bot/threat.h"

namespace bot {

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

// A shot that breaks nothing, kept small: a plan keeps thousands and reads
// them all again once they are made.
struct QuietShot {
    std::int16_t x, y;    // where it lands
    std::uint32_t drop;   // which of the plan's drops
    std::uint16_t angle;  // 0-359
    std::uint16_t power;
};

// What a player keeps from one plan to the next, so that planning again
// costs little and allocates nothing per flight.
struct PlanMemory {
    ThreatKeeper threats;
    Fan fan;         // the flights of a drop the threat counts did not fly
    NearDrops near;  // where the enemy drops are
    std::vector<std::vector<Hit>> hits = std::vector<std::vector<Hit>>(360);
    LookField look;               // the field as the look-ahead's flights meet it
    RoadMemory roads;             // the road to the enemy drops, for the quiet shots' order
    std::vector<RoadSpot> spots;  // the quiet shots' landings, to be put in order
    std::vector<Point> spot_at;   // the same, and their danger, as read
    std::vector<std::uint32_t> spot_danger;
    std::vector<std::pair<long, std::uint32_t>> order;  // quiet shots, best first
    std::vector<long> steps;                            // by the best in order, the road's steps to its landing
    std::vector<QuietShot> quiet;                       // the plan's shots that break nothing, one a spot
    std::vector<Shot> breaking;                         // the plan's shots that break something, in turn
    std::vector<std::uint32_t> unweighed;               // the same not yet weighed with their danger
    // A bit a pixel, set where a quiet shot of this plan lands (a bit, so
    // that the marks stay near at hand); off the screen, the spots.
    std::vector<std::uint64_t> landed;
    std::unordered_set<std::uint64_t> landed_off;
};

struct PlanOptions {
    int power_margin = 3;       // steps past the last hit, for the gauge's spread
    int lookahead_spots = 40;   // landing spots whose next-turn shots are counted when nothing breaks now
    std::optional<Point> only;  // plan for this drop alone
    // Called now and then while planning: a way for the run to be stopped
    // (by throwing) without waiting for the plan.
    std::function<void()> poll;
    PlanMemory* memory = nullptr;  // kept between plans; none: a plan of its own
};

// The drops of `own` colour on the field, and the best shot for one of them.
// `f` must show the field as a flight will meet it (marker and highlight
// taken off).
PlanResult plan_shot(const Field& f, int own, XorShift& rng, const PlanOptions& opt = {});

}  // namespace bot
