// The levels a person can beat: their slips stay within the bounds the
// manual gives, full and random make none and draw nothing, and against the
// game's own aiming loop and gauge a slipping seat fires off the shot it
// planned by no more than its bounds.
#include "bot/slips.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "bot/planner.h"
#include "bot/players.h"
#include "src/match/aiming.h"
#include "src/match/match_state.h"
#include "src/match/power_gauge.h"
#include "tests/support/fresh_machine.h"
#include "tests/support/match_fixture.h"

namespace {

using bot::Level;
using bot::Point;

void put(int x, int y, int c) {
    pc98::Machine& m = pc98::machine();
    m.clock.advance(8 * pc98::kMicro);
    const int off = y * 80 + x / 8;
    const auto bit = static_cast<std::uint8_t>(0x80 >> (x % 8));
    for (int i = 0; i < 4; ++i) {
        auto& b = m.gvram.plane(0, i)[static_cast<std::size_t>(off)];
        b = static_cast<std::uint8_t>(((c >> i) & 1) ? (b | bit) : (b & ~bit));
    }
}

TEST(CpuSlips, StayWithinTheLevelsBoundsAndFullAndRandomMakeNone) {
    const struct {
        Level level;
        int aim, gauge, think_ms;  // the bounds the manual gives
    } cases[] = {
        {Level::full, 0, 0, 0},
        {Level::random, 0, 0, 0},
        {Level::normal, 2, 6, 400},
        {Level::easy, 8, 24, 1200},
    };
    for (const auto& c : cases) {
        const bot::SlipBounds b = bot::slip_bounds(c.level);
        EXPECT_EQ(b.aim_degrees, c.aim) << bot::level_name(c.level);
        EXPECT_EQ(b.gauge_steps, c.gauge) << bot::level_name(c.level);
        EXPECT_EQ(b.think_ms, c.think_ms) << bot::level_name(c.level);
        bot::XorShift rng = bot::slip_generator(7, 2);
        int aim_lo = 0, aim_hi = 0, gauge_lo = 0, gauge_hi = 0, none = 0;
        pc98::Nanos think_hi = 0;
        for (int i = 0; i < 4000; ++i) {
            const bot::Slip s = bot::draw_slip(c.level, rng);
            aim_lo = std::min(aim_lo, s.aim);
            aim_hi = std::max(aim_hi, s.aim);
            gauge_lo = std::min(gauge_lo, s.gauge);
            gauge_hi = std::max(gauge_hi, s.gauge);
            think_hi = std::max(think_hi, s.think);
            EXPECT_GE(s.think, 0);
            none += s.aim == 0;
        }
        // Every slip the bounds allow comes up, and none beyond them.
        EXPECT_EQ(aim_lo, -c.aim) << bot::level_name(c.level);
        EXPECT_EQ(aim_hi, c.aim) << bot::level_name(c.level);
        EXPECT_EQ(gauge_lo, -c.gauge) << bot::level_name(c.level);
        EXPECT_EQ(gauge_hi, c.gauge) << bot::level_name(c.level);
        EXPECT_LE(think_hi, c.think_ms * pc98::kMilli) << bot::level_name(c.level);
        EXPECT_GE(think_hi, c.think_ms * pc98::kMilli * 9 / 10) << bot::level_name(c.level);
        // A hand's slips: none is likelier than any other single size.
        if (c.aim > 0) {
            EXPECT_GT(none, 4000 / (2 * c.aim + 1)) << bot::level_name(c.level);
        } else {
            // The levels without slips leave the generator as it was.
            EXPECT_EQ(rng.state, bot::slip_generator(7, 2).state) << bot::level_name(c.level);
        }
    }
}

TEST(CpuSlips, APressTooLateOrTooEarlyMeetsTheBarTurnedBack) {
    const struct {
        int power, late, stops;
    } cases[] = {
        {100, 0, 100}, {100, 6, 106}, {100, -6, 94}, {250, 10, 250}, {255, 1, 254}, {5, -10, 1}, {1, -1, 1},
    };
    for (const auto& c : cases) EXPECT_EQ(bot::slipped_power(c.power, c.late), c.stops) << c.power << " " << c.late;
}

// One turn of player 1 at `level` against the real loops; the degree and
// power the match took.
struct Fired {
    int angle, power;
};
Fired play_one_turn(Level level, std::uint16_t seed, Point drop, Point enemy) {
    testing_support::fresh_match(2, 1);
    testing_support::place_drop(0, 0, drop.x, drop.y);
    testing_support::place_drop(1, 0, enemy.x, enemy.y);
    host::input::KeyFeed feed(pc98::machine());
    bot::Settings settings;
    settings.seats.level[0] = level;
    settings.seed = seed;
    const auto players = bot::start_computer_players(pc98::machine(), feed, settings);
    put(65 * 8 + 3, 16 * 8 + 3, 14);  // player 1's turn marker
    gloobix::match.shot_angle = 90;
    gloobix::match.shot_power = 0;
    EXPECT_EQ(gloobix::aim_shot(), gloobix::kAimFire);
    gloobix::run_power_gauge();
    return {gloobix::match.shot_angle, gloobix::match.shot_power};
}

TEST(CpuSlips, TheRealLoopsFireWithinTheLevelsSlipsOfTheOneShotThatBreaks) {
    // An enemy that a shot a degree off misses, straight along 226 degrees.
    const Point drop{400, 60};
    constexpr int kAngle = 226, kNeed = 220;
    testing_support::fresh_match(2, 1);
    testing_support::place_drop(0, 0, drop.x, drop.y);
    const bot::Field bare(bot::Screen::capture(pc98::machine()));
    const bot::Path line = bot::trace(bare, drop, kAngle, kNeed);
    ASSERT_EQ(line.steps.back().need, kNeed);
    const Point enemy{line.steps.back().x, line.steps.back().y};

    for (const Level level : {Level::full, Level::normal, Level::easy}) {
        const bot::SlipBounds b = bot::slip_bounds(level);
        int off_aim = 0, off_gauge = 0;
        for (std::uint16_t seed = 1; seed <= 6; ++seed) {
            const Fired f = play_one_turn(level, seed, drop, enemy);
            int by = bot::normalise_angle(f.angle - kAngle);
            if (by > 180) by -= 360;
            EXPECT_LE(std::abs(by), b.aim_degrees) << bot::level_name(level) << " seed " << seed;
            // The plan is a few steps past the hit; the slip is on top of that.
            EXPECT_GE(f.power, kNeed - b.gauge_steps - 1) << bot::level_name(level) << " seed " << seed;
            EXPECT_LE(f.power, std::min(255, kNeed + 4 + b.gauge_steps + 1))
                << bot::level_name(level) << " seed " << seed;
            off_aim += by != 0;
            off_gauge += f.power < kNeed;
        }
        if (level == Level::full) {
            EXPECT_EQ(off_aim + off_gauge, 0);
        } else {
            // Six turns of a slipping hand do not all hit the plan.
            EXPECT_GT(off_aim, 0) << bot::level_name(level);
        }
    }
}

}  // namespace
