// The computer player at the keypad, against a stand-in for one turn of the
// game: the aiming and gauge loops as the player meets them (held keys sensed
// about every 5 ms and every gauge step), drawn on the machine's page.
#include "host/cpu_player.h"

#include <gtest/gtest.h>

#include "host/cpu_planner.h"
#include "tests/support/fresh_machine.h"

namespace {

using host::cpu::Point;
using pc98::kMicro;
using pc98::kMilli;

pc98::Machine& m() { return pc98::machine(); }

// Pixels off the screen are dropped before any time is charged. Each one drawn costs 8
// microseconds of machine time, so drawing moves the clock on as well as the waits do.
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

// The caller fills in the drops; play_turn works on the rest in place, so afterwards selected,
// angle and power describe the shot that was fired.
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
    // Each pass draws the marker once and then polls until a key makes it move or fires.
    for (int result = 0; result == 0;) {
        Point d = t.drops[static_cast<std::size_t>(t.selected)];
        if (!lit) {
            // The highlight is drawn once per selected drop; turning the marker leaves it alone,
            // and changing the drop clears the flag.
            lit = true;
            while (!pc98::DisplayStatus::in_vertical_blank(m().clock.now())) m().clock.advance(10 * kMicro);
            put(d.x, d.y, 11);
        }
        const Point off = host::cpu::marker_offset(t.angle);
        const int mx = d.x + off.x, my = d.y + off.y;
        // The marker may stand on a wall or another drop, so the pixel under it is kept and put
        // back before the marker moves or the shot is fired.
        const int saved = get(mx, my);
        put(mx, my, 5);
        for (bool redraw = false; !redraw;) {
            flush();
            // Both groups are read before the wait, so a key pressed during these 5 ms counts on
            // the next pass.
            const int k8 = sense(8), k9 = sense(9);
            wait_ms(5);
            const int n = static_cast<int>(t.drops.size());
            // The order of the branches is the keys' priority: changing the drop beats turning,
            // and turning beats firing.
            if ((k8 & 0x08) || (k9 & 0x08)) {
                put(mx, my, saved);
                put(d.x, d.y, 1);
                lit = false;
                redraw = true;
                // Stepping back adds n - 1 to avoid a negative remainder: with two drops, 0
                // becomes (0 + 1) % 2 = 1.
                t.selected = (t.selected + ((k8 & 0x08) ? n - 1 : 1)) % n;
                wait_ms(50);
            } else if (k8 & 0x40) {
                put(mx, my, saved);
                redraw = true;
                t.angle = host::cpu::normalise_angle(t.angle + 1);
            } else if (k9 & 0x01) {
                put(mx, my, saved);
                redraw = true;
                t.angle = host::cpu::normalise_angle(t.angle - 1);
            } else if (k8 & 0x80) {
                put(mx, my, saved);
                put(d.x, d.y, 1);
                result = 1;
                redraw = true;
                wait_ms(150);
            }
        }
    }
    // The first sweep takes the power from 0 to 255. The turn itself takes one more off without
    // sensing the key, so the way back runs from 254 to -1, and the next sweep starts at 0 again.
    for (int dir = 1;; dir = -dir, t.power += dir) {
        for (int i = 0; i < 255; ++i) {
            // The colour is 6 while the bar grows and 0 while it shrinks, which erases the column.
            for (int y = 360; y <= 367; ++y) put(t.power + 128, y, 3 * dir + 3);
            t.power += dir;
            wait_ms(1);
            flush();
            // The key is sensed after the step, so one already held on entry stops at 1, not 0.
            if (sense(8) & 0x80) return;
        }
    }
}

void frame_and_panel() {
    auto box = [](int l, int tp, int r, int b, int c) {
        for (int y = tp; y <= b; ++y)
            for (int x = l; x <= r; ++x) put(x, y, c);
    };
    // The four boxes leave open columns 8 to 487 and rows 8 to 327.
    box(0, 0, 511, 7, 9);
    box(0, 328, 511, 351, 9);
    box(0, 0, 7, 399, 9);
    box(488, 0, 511, 399, 9);
    // A dot of text colour on the lines of players 1 and 2 lists both as present.
    put(64 * 8 + 2, 16 * 8 + 2, 7);
    put(64 * 8 + 2, 19 * 8 + 2, 7);
}

TEST(CpuPlayer, AimsAndStopsTheGaugeForAShotThatBreaksTheEnemy) {
    // A lower right corner of (-1, 0) makes the wall loops draw nothing. In the last case the wall
    // lies below the first drop, while the second is on the enemy's row.
    const struct {
        const char* what;
        std::vector<Point> own;
        Point enemy;
        Point wall_tl, wall_br;
    } cases[] = {
        {"straight up-right", {{200, 200}}, {260, 150}, {0, 0}, {-1, 0}},
        {"down-left, long", {{300, 100}}, {150, 250}, {0, 0}, {-1, 0}},
        {"short, near the axis", {{100, 100}}, {130, 101}, {0, 0}, {-1, 0}},
        {"the second drop has the line", {{60, 60}, {300, 200}}, {340, 200}, {56, 64}, {487, 71}},
    };
    for (const auto& c : cases) {
        testing_support::fresh_machine();
        host::CpuSettings settings;
        settings.seats.level[0] = host::CpuLevel::full;
        settings.seed = 1234;
        const auto players = host::start_cpu_players(m(), settings);
        frame_and_panel();
        for (int y = c.wall_tl.y; y <= c.wall_br.y; ++y)
            for (int x = c.wall_tl.x; x <= c.wall_br.x; ++x) put(x, y, 8);
        for (const Point p : c.own) put(p.x, p.y, 1);
        put(c.enemy.x, c.enemy.y, 2);
        // Taken before the turn, so that the marker, highlight and gauge drawn by play_turn do not
        // stand in the traced flight's way.
        host::cpu::Field before(host::cpu::Screen::capture(m()));
        Turn t;
        t.drops = c.own;
        play_turn(t);
        const Point from = t.drops[static_cast<std::size_t>(t.selected)];
        const auto path = host::cpu::trace(before, from, t.angle, t.power);
        bool broke = false;
        // Crossing the enemy's pixel is not enough: the power the hit needs must not exceed the
        // power at which the gauge stopped.
        for (const auto& h : host::cpu::hits_along(before, path, 1)) broke |= h.at == c.enemy && h.need <= t.power;
        EXPECT_TRUE(broke) << c.what << ": fired from (" << from.x << ", " << from.y << ") at " << t.angle << " with "
                           << t.power;
    }
}

}  // namespace
