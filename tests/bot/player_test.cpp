// The computer player at the keypad, against a stand-in for one turn of the
// game: the aiming and gauge loops as the player meets them (held keys sensed
// about every 5 ms and every gauge step), drawn on the machine's page.
#include <gtest/gtest.h>

#include "bot/planner.h"
#include "bot/players.h"
#include "src/match/aiming.h"
#include "src/match/match_state.h"
#include "src/match/power_gauge.h"
#include "tests/support/fresh_machine.h"
#include "tests/support/match_fixture.h"

namespace {

using bot::Point;
using pc98::kMicro;
using pc98::kMilli;

pc98::Machine& m() { return pc98::machine(); }

// Paints one pixel by setting or clearing its bit in all four planes, so whatever colour was there
// is fully replaced. A row is 80 bytes and the leftmost pixel is the top bit: (523, 131) is byte
// 131 * 80 + 65 = 10545, bit 0x10. Each pixel on the screen costs 8 microseconds of machine time;
// one off the screen is dropped before the clock moves.
void put(int x, int y, int c) {
    if (x < 0 || x >= 640 || y < 0 || y >= 400) return;
    m().clock.advance(8 * kMicro);
    const int off = y * 80 + x / 8;
    const auto bit = static_cast<std::uint8_t>(0x80 >> (x % 8));
    for (int i = 0; i < 4; ++i) {
        auto& b = m().gvram.plane(0, i)[static_cast<std::size_t>(off)];
        b = static_cast<std::uint8_t>(((c >> i) & 1) ? (b | bit) : (b & ~bit));
    }
}
int get(int x, int y) { return m().gvram.pixel(0, x, y); }
int sense(int group) {
    m().clock.advance(10 * kMicro);
    return m().keyboard.group_state(static_cast<std::uint8_t>(group));
}
void flush() {
    m().clock.advance(20 * kMicro);
    m().keyboard.flush();
}
void wait_ms(int ms) { m().clock.advance(static_cast<pc98::Nanos>(ms) * kMilli); }

// What the aiming and gauge loops share. `selected` indexes `drops`, which must hold at least one
// point, as play_turn reads an entry at once and takes remainders by the size.
struct Turn {
    std::vector<Point> drops;  // the player's drops, in slot order
    int selected = 0;
    int angle = 90;
    int power = 0;
};

// One turn of player 1, from the lit marker to the stopped gauge.
void play_turn(Turn& t) {
    put(65 * 8 + 3, 16 * 8 + 3, 14);
    bool lit = false;
    for (int result = 0; result == 0;) {
        Point d = t.drops[static_cast<std::size_t>(t.selected)];
        // The drop is lit only after a change of selection; a turn by a degree comes round again
        // with `lit` still true and skips the wait for the blank.
        if (!lit) {
            lit = true;
            while (!pc98::DisplayStatus::in_vertical_blank(m().clock.now())) m().clock.advance(10 * kMicro);
            put(d.x, d.y, 11);
        }
        const Point off = bot::marker_offset(t.angle);
        const int mx = d.x + off.x, my = d.y + off.y;
        // The pixel under the marker is kept so that each key branch can put it back before the
        // marker moves or the turn ends.
        const int saved = get(mx, my);
        put(mx, my, 5);
        for (bool redraw = false; !redraw;) {
            // A pass with no key down costs 20 + 10 + 10 + 5000 microseconds. It acts on one key
            // at most, in the order of the tests: selecting goes before turning, and turning
            // before firing.
            flush();
            const int k8 = sense(8), k9 = sense(9);
            wait_ms(5);
            const int n = static_cast<int>(t.drops.size());
            if ((k8 & 0x08) || (k9 & 0x08)) {
                put(mx, my, saved);
                put(d.x, d.y, 1);
                lit = false;
                redraw = true;
                // Adding n - 1 steps back without going negative: from slot 0 of 3, (0 + 2) % 3 is
                // slot 2.
                t.selected = (t.selected + ((k8 & 0x08) ? n - 1 : 1)) % n;
                wait_ms(50);
            } else if (k8 & 0x40) {
                put(mx, my, saved);
                redraw = true;
                t.angle = bot::normalise_angle(t.angle + 1);
            } else if (k9 & 0x01) {
                put(mx, my, saved);
                redraw = true;
                t.angle = bot::normalise_angle(t.angle - 1);
            } else if (k8 & 0x80) {
                put(mx, my, saved);
                put(d.x, d.y, 1);
                result = 1;
                redraw = true;
                // The gauge stops on this same key bit, so a press still sensed after the wait
                // would end the first sweep at power 1.
                wait_ms(150);
            }
        }
    }
    // Each sweep takes 255 steps, up first. The further step at the turn brings 255 to 254, so the
    // way down begins on the last column drawn and covers the same columns, 128 to 382.
    for (int dir = 1;; dir = -dir, t.power += dir) {
        for (int i = 0; i < 255; ++i) {
            // Colour 6 while rising and 0 while falling, so the bar is filled and then wiped. The
            // column is painted before the power moves on.
            for (int y = 360; y <= 367; ++y) put(t.power + 128, y, 3 * dir + 3);
            t.power += dir;
            wait_ms(1);
            flush();
            if (sense(8) & 0x80) return;
        }
    }
}

// Box corners are inclusive. The four bars overlap at their ends and leave x 8 to 487 and y 8 to
// 327 open for the drops and the wall.
void frame_and_panel() {
    auto box = [](int l, int tp, int r, int b, int c) {
        for (int y = tp; y <= b; ++y)
            for (int x = l; x <= r; ++x) put(x, y, c);
    };
    box(0, 0, 511, 7, 9);
    box(0, 328, 511, 351, 9);
    box(0, 0, 7, 399, 9);
    box(488, 0, 511, 399, 9);
    put(64 * 8 + 2, 16 * 8 + 2, 7);
    put(64 * 8 + 2, 19 * 8 + 2, 7);
}

TEST(CpuPlayer, AimsAndStopsTheGaugeForAShotThatBreaksTheEnemy) {
    const struct {
        const char* what;
        std::vector<Point> own;
        Point enemy;
        // A right edge of -1 gives the painting loop no columns, so those cases have no wall.
        Point wall_tl, wall_br;
    } cases[] = {
        {"straight up-right", {{200, 200}}, {260, 150}, {0, 0}, {-1, 0}},
        {"down-left, long", {{300, 100}}, {150, 250}, {0, 0}, {-1, 0}},
        {"short, near the axis", {{100, 100}}, {130, 101}, {0, 0}, {-1, 0}},
        {"the second drop has the line", {{60, 60}, {300, 200}}, {340, 200}, {56, 64}, {487, 71}},
    };
    for (const auto& c : cases) {
        testing_support::fresh_machine();
        host::input::KeyFeed feed(m());
        bot::Settings settings;
        settings.seats.level[0] = bot::Level::full;
        settings.seed = 1234;
        // play_turn presses no keys and has no time limit: without a fire press from the player it
        // would loop for good. The feed and the players therefore stay in scope until it returns.
        const auto players = bot::start_computer_players(m(), feed, settings);
        frame_and_panel();
        for (int y = c.wall_tl.y; y <= c.wall_br.y; ++y)
            for (int x = c.wall_tl.x; x <= c.wall_br.x; ++x) put(x, y, 8);
        for (const Point p : c.own) put(p.x, p.y, 1);
        put(c.enemy.x, c.enemy.y, 2);
        // Captured before play_turn paints the turn marker, the aiming marker and the lit drop, so
        // the shot is traced over the plain scene.
        bot::Field before(bot::Screen::capture(m()));
        Turn t;
        t.drops = c.own;
        play_turn(t);
        const Point from = t.drops[static_cast<std::size_t>(t.selected)];
        const auto path = bot::trace(before, from, t.angle, t.power);
        bool broke = false;
        // Reaching the enemy is not enough: the hit must also come within the power at which the
        // gauge stopped.
        for (const auto& h : bot::hits_along(before, path, 1)) broke |= h.at == c.enemy && h.need <= t.power;
        EXPECT_TRUE(broke) << c.what << ": fired from (" << from.x << ", " << from.y << ") at " << t.angle << " with "
                           << t.power;
    }
}

// Against the game's own aiming loop and gauge, whose pulse holds the loop up
// every second frame: the degree and the power read back from the match, for
// enemies that a shot a degree off misses.
TEST(CpuPlayer, TheRealLoopsFireOnTheDegreeThatBreaks) {
    const struct {
        const char* what;
        Point drop;
        int angle, need;
        bool sharp;  // a degree off misses
    } cases[] = {
        {"inside the run 4-7 of one marker pixel", {60, 200}, 5, 230, true},
        {"the other end of that run", {60, 200}, 7, 230, true},
        {"next to straight up", {240, 250}, 88, 200, true},
        {"down-left", {400, 60}, 226, 220, true},
        {"off the ceiling, the marker off the screen", {200, 10}, 100, 120, true},
        {"off the left frame, the marker off the screen", {10, 160}, 150, 160, true},
        // Short shots are stopped after the bar has turned at its far end.
        {"short, on a late sweep of the gauge", {200, 200}, 300, 12, false},
        {"short", {200, 200}, 30, 33, false},
        {"shortish", {200, 200}, 200, 45, false},
    };
    for (const auto& c : cases) {
        testing_support::fresh_match(2, 1);
        testing_support::place_drop(0, 0, c.drop.x, c.drop.y);
        const bot::Field bare(bot::Screen::capture(m()));
        // The enemy's place is derived: the shot is traced over a field with the drop alone, and
        // the enemy goes on its last step. The assertion catches a path that ends before `need`
        // steps, which would put the enemy somewhere else.
        const bot::Path line = bot::trace(bare, c.drop, c.angle, c.need);
        ASSERT_EQ(line.steps.back().need, c.need) << c.what;
        const Point enemy{line.steps.back().x, line.steps.back().y};
        testing_support::place_drop(1, 0, enemy.x, enemy.y);
        const bot::Field before(bot::Screen::capture(m()));
        std::vector<int> need(360, -1);  // by angle: steps to break the enemy
        // Taken from the second capture, with the enemy in place, so that any degree the player
        // picks can be judged, not just the one in the table.
        for (int a = 0; a < 360; ++a) need[static_cast<std::size_t>(a)] = bot::first_hit_need(before, c.drop, a, 1);
        auto breaks = [&](int a, int power) {
            const int n = need[static_cast<std::size_t>(bot::normalise_angle(a))];
            // An entry that is not positive counts as a miss at every power.
            return n > 0 && n <= power;
        };
        ASSERT_TRUE(breaks(c.angle, 255)) << c.what;
        if (c.sharp) {
            // Checked at the full 255, so the neighbouring degrees miss altogether and do not
            // merely need more power.
            ASSERT_FALSE(breaks(c.angle - 1, 255) || breaks(c.angle + 1, 255)) << c.what;
        }

        host::input::KeyFeed feed(m());
        bot::Settings settings;
        settings.seats.level[0] = bot::Level::full;
        settings.seed = 99;
        const auto players = bot::start_computer_players(m(), feed, settings);
        put(65 * 8 + 3, 16 * 8 + 3, 14);  // player 1's turn marker
        // The same start as a fresh Turn: straight up, with an empty gauge.
        gloobix::match.shot_angle = 90;
        gloobix::match.shot_power = 0;
        ASSERT_EQ(gloobix::aim_shot(), gloobix::kAimFire) << c.what;
        gloobix::run_power_gauge();
        EXPECT_TRUE(breaks(gloobix::match.shot_angle, gloobix::match.shot_power))
            << c.what << ": fired at " << gloobix::match.shot_angle << " with " << gloobix::match.shot_power;
        // A few steps past the hit, more for the short ones, and no further.
        const int planned = need[static_cast<std::size_t>(c.angle)];
        // The limit comes from the table's degree even if another was fired. A need of 12 allows
        // up to 20 and one of 230 up to 234; 255 is the end of the gauge.
        EXPECT_LE(gloobix::match.shot_power, std::min(255, planned + (planned < 48 ? 8 : 4))) << c.what;
    }
}

}  // namespace
