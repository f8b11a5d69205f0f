// The flight of a drop: steps on the digital line, bounces, hits.
#include "src/match/flight.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "machine/machine.h"
#include "src/gfx/planes.h"
#include "src/match/aiming.h"
#include "src/match/match_state.h"
#include "tests/support/match_fixture.h"

namespace {

using gloobix::match;

struct Point {
    int x, y;
};

struct FlightCase {
    const char* name;
    std::vector<Point> blocks;  // wall blocks by top-left pixel
    Point from;
    int angle, power;
    Point lands;
    int final_angle, final_power;
};

void fire(Point from, int angle, int power) {
    testing_support::place_drop(0, 0, from.x, from.y);
    match.current_player = 0;
    match.players[0].selected = 0;
    match.shot_angle = static_cast<std::int16_t>(angle);
    match.shot_power = static_cast<std::int16_t>(power);
    match.step_delay = 5;
    gloobix::fly_drop();
}

TEST(Flight, PathsBouncesAndLandings) {
    const FlightCase cases[] = {
        {"free flight right", {}, {100, 100}, 0, 5, {105, 100}, 0, 5},
        {"free flight up", {}, {100, 100}, 90, 3, {100, 97}, 90, 3},
        {"floor rounding at 45", {}, {100, 100}, 45, 4, {102, 98}, 45, 4},
        {"floor rounding at 225", {}, {100, 100}, 225, 4, {97, 103}, 225, 4},
        {"power 0 stays", {}, {100, 100}, 30, 0, {100, 100}, 30, 0},
        {"power -1 stays", {}, {100, 100}, 30, -1, {100, 100}, 30, -1},
        {"wall block", {{112, 96}}, {107, 100}, 0, 10, {105, 100}, 180, 6},
        {"bounce on step 1 costs nothing", {}, {487, 100}, 0, 20, {467, 100}, 180, 20},
        {"ceiling", {}, {100, 12}, 90, 10, {100, 14}, 270, 6},
        {"corner", {}, {484, 11}, 45, 10, {483, 12}, 225, 5},
        {"corner tip", {{200, 96}}, {195, 108}, 45, 10, {196, 107}, 225, 3},
        // A drop inside a wall, fired along an axis, would bounce on every
        // first step for ever; the flight ends where it stands.
        {"stuck inside a wall", {{112, 96}}, {115, 100}, 0, 10, {115, 100}, 0, 10},
        {"stuck inside a wall, vertical", {{112, 96}}, {115, 100}, 270, 200, {115, 100}, 270, 200},
    };
    for (const FlightCase& c : cases) {
        testing_support::fresh_match(2, 1);
        for (Point b : c.blocks) testing_support::wall_block(b.x, b.y);
        fire(c.from, c.angle, c.power);
        const gloobix::DropSlot& d = match.players[0].drops[0];
        EXPECT_EQ(d.x, c.lands.x) << c.name;
        EXPECT_EQ(d.y, c.lands.y) << c.name;
        EXPECT_EQ(match.shot_angle, c.final_angle) << c.name;
        EXPECT_EQ(match.shot_power, c.final_power) << c.name;
        EXPECT_EQ(gloobix::get_pixel(static_cast<std::int16_t>(d.x), static_cast<std::int16_t>(d.y)), 1) << c.name;
        if (c.lands.x != c.from.x || c.lands.y != c.from.y) {
            EXPECT_EQ(gloobix::get_pixel(static_cast<std::int16_t>(c.from.x), static_cast<std::int16_t>(c.from.y)), 0)
                << c.name << ": the start pixel keeps a trail";
        }
    }
}

// Each rule's reflection, normalised: 180 - 200 = -20 is 340, 200 + 180 = 380
// is 20, 360 - 30 = 330.
TEST(Flight, BounceAnglesAreNormalised) {
    const struct {
        const char* name;
        Point from;
        int angle, power, final_angle;
    } cases[] = {
        {"rule 1 on 200 at the left frame", {8, 200}, 200, 1, 340},
        {"rule 2 on 30 at the top frame", {100, 8}, 30, 2, 330},
        {"rule 3 on 200 in the bottom-left corner", {8, 327}, 200, 1, 20},
    };
    for (const auto& c : cases) {
        testing_support::fresh_match(2, 1);
        fire(c.from, c.angle, c.power);
        EXPECT_EQ(match.shot_angle, c.final_angle) << c.name;
    }
    const std::pair<int, int> norm[] = {{360, 0}, {-1, 359}, {-20, 340}, {380, 20}, {330, 330}, {0, 0}};
    for (auto [in, out] : norm) {
        EXPECT_EQ(gloobix::normalise_angle(in), out) << in;
    }
}

TEST(Flight, HitBreaksTheEnemyAndTheShooterFliesOnOrLands) {
    for (int power : {5, 3}) {
        testing_support::fresh_match(2, 2);
        testing_support::place_drop(1, 0, 103, 100);
        testing_support::place_drop(1, 1, 300, 300);
        fire({100, 100}, 0, power);
        const gloobix::PlayerRecord& enemy = match.players[1];
        EXPECT_EQ(enemy.drops[0].alive, 0) << power;
        EXPECT_EQ(enemy.drops_left, 1) << power;
        EXPECT_EQ(enemy.drops[0].x, 103) << "a broken slot keeps its place";
        const gloobix::DropSlot& me = match.players[0].drops[0];
        if (power == 5) {
            EXPECT_EQ(me.x, 105);
            EXPECT_EQ(gloobix::get_pixel(103, 100), 0);
        } else {
            EXPECT_EQ(me.x, 103);
            EXPECT_EQ(gloobix::get_pixel(103, 100), 1);
        }
    }
}

int count_break_chirps() {
    // The break sound loads c1 then d1 two octaves up: 5585 then 4975.
    const auto& ch = pc98::machine().beeper.changes();
    int n = 0;
    for (std::size_t i = 1; i < ch.size(); ++i) {
        if (ch[i - 1].divisor == 5585 && ch[i].divisor == 4975 && ch[i].sounding) ++n;
    }
    return n;
}

TEST(Flight, TwoEnemiesOnOnePixelBothBreakInOneStep) {
    testing_support::fresh_match(2, 3);
    testing_support::place_drop(1, 0, 103, 100);
    testing_support::place_drop(1, 1, 103, 100);
    testing_support::place_drop(1, 2, 200, 200);
    fire({100, 100}, 0, 5);
    EXPECT_EQ(match.players[1].drops[0].alive, 0);
    EXPECT_EQ(match.players[1].drops[1].alive, 0);
    EXPECT_EQ(match.players[1].drops_left, 1);
    EXPECT_EQ(count_break_chirps(), 2);
}

TEST(Flight, TheLastDropOfAPlayerShowsTheNoDropsMark) {
    testing_support::fresh_match(2, 1);
    testing_support::place_drop(1, 0, 103, 100);
    fire({100, 100}, 0, 5);
    EXPECT_EQ(match.players[1].drops_left, 0);
    // The mark covers byte columns 75-76 of player 2's count line, cell row 20:
    // its second row starts with a colour-0 pixel, then colour 12.
    EXPECT_EQ(gloobix::get_pixel(600, 161), 0);
    EXPECT_EQ(gloobix::get_pixel(601, 161), 12);
    EXPECT_EQ(gloobix::get_pixel(604, 163), 13);
}

TEST(Flight, OwnTeamDropsArePassedWithoutTouchingThem) {
    for (int power : {5, 3}) {
        testing_support::fresh_match(2, 2);
        testing_support::place_drop(0, 1, 103, 100);
        fire({100, 100}, 0, power);
        EXPECT_EQ(match.players[0].drops[1].alive, 1);
        EXPECT_EQ(gloobix::get_pixel(103, 100), 1) << power;
        EXPECT_EQ(match.players[0].drops[0].x, 100 + power);
    }
}

TEST(Flight, EnemyPixelWithoutALivingDropIsPaintedThenCleared) {
    testing_support::fresh_match(2, 1);
    testing_support::place_drop(1, 0, 300, 300);
    gloobix::put_pixel(103, 100, 2);  // a stale enemy pixel: no slot stands there
    fire({100, 100}, 0, 5);
    EXPECT_EQ(match.players[1].drops_left, 1);
    EXPECT_EQ(gloobix::get_pixel(103, 100), 0);
}

// What one step does by the colour it steps onto: enemy colours are drawn
// over and cleared without the step's wait, a broken drop chirps instead;
// the drop's own colour and colours above the player count are left alone.
TEST(Flight, StepsByTargetColourWaitDrawAndClear) {
    const struct {
        const char* name;
        int colour;       // at (103, 100), on step 3 of five
        bool live_drop;   // a living slot of that colour's player stands there
        double extra_ms;  // time against the same flight over open field
        int left_as;
    } cases[] = {
        {"open field", 0, false, 0, 0},
        {"own team's drop", 1, true, 0, 1},
        {"enemy pixel without a drop", 2, false, -5, 0},
        {"enemy drop, broken", 2, true, -5 + 40, 0},
        {"colour above the player count", 3, false, 0, 3},
    };
    pc98::Nanos open_field = 0;
    for (const auto& c : cases) {
        testing_support::fresh_match(2, 2);
        if (c.live_drop) {
            testing_support::place_drop(c.colour - 1, 1, 103, 100);
        } else {
            gloobix::put_pixel(103, 100, static_cast<gloobix::ColourIndex>(c.colour));
        }
        const pc98::Nanos t0 = pc98::machine().clock.now();
        fire({100, 100}, 0, 5);
        const pc98::Nanos took = pc98::machine().clock.now() - t0;
        if (c.colour == 0) open_field = took;
        EXPECT_EQ(match.players[0].drops[0].x, 105) << c.name;
        EXPECT_EQ(gloobix::get_pixel(103, 100), c.left_as) << c.name;
        const double diff_ms = (static_cast<double>(took) - static_cast<double>(open_field)) / 1e6;
        EXPECT_NEAR(diff_ms, c.extra_ms, 0.05) << c.name;
    }
    // The launch chirp (two 10 ms pairs) and five steps of 5 ms, plus the
    // machine's cost of the key checks and beeper writes.
    EXPECT_GE(open_field, 45 * pc98::kMilli);
    EXPECT_LT(open_field, 46 * pc98::kMilli);
}

// Keypad 0 held during a flight opens the prompt between steps; going on
// resumes the same flight.
TEST(Flight, QuitPromptAnsweredGoOnResumesTheFlight) {
    testing_support::fresh_match(2, 1);
    pc98::Machine& m = pc98::machine();
    const pc98::Nanos t0 = m.clock.now();
    m.schedule_key(t0 + 40 * pc98::kMilli, pc98::key::kp0, true);  // seen mid-flight
    m.schedule_key(t0 + 60 * pc98::kMilli, pc98::key::kp0, false);
    m.schedule_key(t0 + 300 * pc98::kMilli, pc98::key::kp0, true);  // answer: go on
    m.schedule_key(t0 + 320 * pc98::kMilli, pc98::key::kp0, false);
    fire({100, 100}, 0, 20);
    EXPECT_EQ(match.players[0].drops[0].x, 120);
    EXPECT_GT(m.clock.now(), t0 + 300 * pc98::kMilli) << "the prompt did not wait for an answer";
}

TEST(Flight, QuitConfirmedMidFlightEndsTheProgramWithStatus1) {
    testing_support::fresh_match(2, 1);
    pc98::Machine& m = pc98::machine();
    const pc98::Nanos t0 = m.clock.now();
    m.schedule_key(t0 + 40 * pc98::kMilli, pc98::key::kp0, true);
    m.schedule_key(t0 + 60 * pc98::kMilli, pc98::key::kp0, false);
    m.schedule_key(t0 + 200 * pc98::kMilli, pc98::key::return_, true);
    try {
        fire({100, 100}, 0, 20);
        FAIL() << "the flight came back";
    } catch (const pc98::ProgramExit& e) {
        EXPECT_EQ(e.status, 1);
    }
    const std::string farewell = "\x82\xC5\x82\xED\x82\xC5\x82\xED\x82\xA8\x8D\x4B\x82\xB9\x82\xC9(^^)\n\r";
    const std::string& out = m.console.output();
    ASSERT_GE(out.size(), farewell.size());
    EXPECT_EQ(out.substr(out.size() - farewell.size()), farewell);
}

}  // namespace
