// Aiming: the marker, the keys in priority, the highlight; the power gauge.
#include <gtest/gtest.h>

#include "machine/machine.h"
#include "src/gfx/palette.h"
#include "src/gfx/planes.h"
#include "src/match/aiming.h"
#include "src/match/match_state.h"
#include "src/match/power_gauge.h"
#include "tests/support/match_fixture.h"

namespace {

using gloobix::match;
using pc98::kMilli;

pc98::Machine& m() { return pc98::machine(); }

// The time counts from this call, not from the start of aiming; the event comes due while the code
// under test lets machine time pass.
void key_at(int ms, std::uint8_t code, bool down) {
    m().schedule_key(m().clock.now() + static_cast<pc98::Nanos>(ms) * kMilli, code, down);
}

// Looks at the screen at a moment while aiming runs.
template <typename F>
void look_at(int ms, F f) {
    // The callers' lambdas hold references to their locals, so the moment chosen must come before
    // the key that ends aiming.
    m().clock.schedule(m().clock.now() + static_cast<pc98::Nanos>(ms) * kMilli, pc98::EventKind::observer, f);
}

TEST(Aiming, MarkerOffsetsByAngle) {
    // The offsets are 16 times the cosine and sine, each rounded down, with the sine then negated
    // because y grows downwards. At 135 degrees the cosine gives -11.3, hence -12, and the sine
    // 11.3, hence 11 and dy = -11; at 225 both give -12, hence dy = 12.
    const struct {
        int angle, dx, dy;
    } cases[] = {{0, 16, 0},    {1, 15, 0},     {45, 11, -11}, {90, 0, -16},  {91, -1, -15}, {135, -12, -11},
                 {180, -16, 0}, {225, -12, 12}, {270, 0, 16},  {315, 11, 12}, {359, 15, 1}};
    for (const auto& c : cases) {
        testing_support::fresh_match(2, 1);
        testing_support::place_drop(0, 0, 200, 200);
        match.shot_angle = static_cast<std::int16_t>(c.angle);
        int seen = -1;
        int marker_pixels = 0;
        look_at(40, [&] {
            seen = gloobix::get_pixel(static_cast<std::int16_t>(200 + c.dx), static_cast<std::int16_t>(200 + c.dy));
            // The square covers every offset up to 16 pixels each way, so a stray or unerased
            // marker pixel would be counted too.
            for (int y = 180; y <= 220; ++y)
                for (int x = 180; x <= 220; ++x)
                    marker_pixels +=
                        gloobix::get_pixel(static_cast<std::int16_t>(x), static_cast<std::int16_t>(y)) == 5;
        });
        // Fired 20 ms after the look, so the marker is still standing when it is read.
        key_at(60, pc98::key::kp5, true);
        EXPECT_EQ(gloobix::aim_shot(), gloobix::kAimFire);
        EXPECT_EQ(seen, 5) << c.angle;
        EXPECT_EQ(marker_pixels, 1) << c.angle;
        // After firing the marker's pixel has its colour back and the drop its own.
        EXPECT_EQ(gloobix::get_pixel(static_cast<std::int16_t>(200 + c.dx), static_cast<std::int16_t>(200 + c.dy)), 0);
        EXPECT_EQ(gloobix::get_pixel(200, 200), 1);
        EXPECT_EQ(match.pulse_active, 0);
    }
}

TEST(Aiming, TurningWrapsAndHigherPriorityKeysWin) {
    const struct {
        const char* name;
        int start_angle;
        std::vector<std::uint8_t> held;
        int angle_after_one_pass;
    } cases[] = {
        {"kp4 at 359", 359, {pc98::key::kp4}, 0},
        {"kp6 at 0", 0, {pc98::key::kp6}, 359},
        {"kp4 with kp5 turns, no fire", 90, {pc98::key::kp4, pc98::key::kp5}, 91},
        {"kp6 with kp5 turns, no fire", 90, {pc98::key::kp6, pc98::key::kp5}, 89},
    };
    for (const auto& c : cases) {
        testing_support::fresh_match(2, 1);
        testing_support::place_drop(0, 0, 200, 200);
        match.shot_angle = static_cast<std::int16_t>(c.start_angle);
        for (auto k : c.held) m().key_down(k);
        // One pass takes a little over 5 ms; let go after the first.
        for (auto k : c.held) key_at(3, k, false);
        // In the cases that hold kp5 as well, it was let go with the turning key, so a fresh press
        // is needed to end aiming. Had the first one fired, the angle would still be 90.
        key_at(30, pc98::key::kp5, true);
        EXPECT_EQ(gloobix::aim_shot(), gloobix::kAimFire) << c.name;
        EXPECT_EQ(match.shot_angle, c.angle_after_one_pass) << c.name;
    }
}

TEST(Aiming, StepsThroughLivingDropsOnly) {
    testing_support::fresh_match(2, 4);
    testing_support::place_drop(0, 0, 100, 100);
    testing_support::place_drop(0, 1, 120, 100);
    testing_support::place_drop(0, 3, 160, 100);  // slot 2 is broken
    // The walk is 2 (broken) to 3, kp2 round to 0, kp8 back to 3, and kp8 again past the gap to 1.
    // Had kp2 won the last press, the result would be 0.
    match.players[0].selected = 2;                // broken since the last turn
    int highlighted = -1;
    look_at(20, [&] { highlighted = gloobix::get_pixel(160, 100); });
    // A key still down on a later pass steps again, so each press lasts just 6 ms.
    key_at(30, pc98::key::kp2, true);  // next: from 3 round to 0
    key_at(36, pc98::key::kp2, false);
    key_at(150, pc98::key::kp8, true);  // previous: from 0 to 3, passing 2
    key_at(156, pc98::key::kp8, false);
    key_at(300, pc98::key::kp8, true);  // and kp8 over kp2 when both are held
    key_at(300, pc98::key::kp2, true);
    key_at(306, pc98::key::kp8, false);
    key_at(306, pc98::key::kp2, false);
    key_at(450, pc98::key::kp5, true);
    EXPECT_EQ(gloobix::aim_shot(), gloobix::kAimFire);
    EXPECT_EQ(highlighted, 11) << "aiming starts on the next living slot";
    EXPECT_EQ(match.players[0].selected, 1);
    // Every drop that was highlighted on the way has its own colour back.
    for (int x : {100, 120, 160}) EXPECT_EQ(gloobix::get_pixel(static_cast<std::int16_t>(x), 100), 1);
}

TEST(Aiming, HighlightPulsesInThePlayersColourAndStopsOnFire) {
    testing_support::fresh_match(2, 1);
    // The highlight, colour 11, takes its shades from this entry. Its green is 15, so the
    // sixteenths round down to a different value at each level: 15 x 15 / 16 = 14, 15 x 14 / 16 =
    // 13.
    gloobix::palette.entries[1] = gloobix::PaletteEntry{15, 0, 10};
    testing_support::place_drop(0, 0, 200, 200);
    m().palette.set_logging(true);
    key_at(500, pc98::key::kp5, true);
    EXPECT_EQ(gloobix::aim_shot(), gloobix::kAimFire);
    std::vector<int> greens;
    for (const auto& w : m().palette.log()) {
        // The log has one entry per channel written; following green alone gives one value for
        // each level.
        if (w.index == 11 && w.channel == 'g') greens.push_back(w.value);
    }
    // Full colour first, then 15 x level / 16 for levels 15, 14, ...
    ASSERT_GE(greens.size(), 10u);
    const std::vector<int> expected = {15, 14, 13, 12, 11, 10, 9, 8, 7, 6};
    EXPECT_EQ(std::vector<int>(greens.begin(), greens.begin() + 10), expected);
    // A tick still pending at the shot would come due within this time and arm the timer again.
    m().clock.advance(100 * kMilli);
    EXPECT_FALSE(m().timer_armed()) << "the pulse went on after firing";
}

TEST(Aiming, TheHighlightArmsThePulseForThirtyMilliseconds) {
    testing_support::fresh_match(2, 1);
    testing_support::place_drop(0, 0, 200, 200);
    m().palette.set_logging(true);
    // The highlight starts within a frame (it waits for the vertical blank);
    // its tick is due 30 ms after the full colour is written.
    pc98::Nanos due = 0;
    // By 20 ms the highlight has begun, and its first tick, 30 ms after that, has not yet replaced
    // the due time.
    look_at(20, [&] { due = m().timer_due(); });
    key_at(100, pc98::key::kp5, true);
    EXPECT_EQ(gloobix::aim_shot(), gloobix::kAimFire);
    const auto& log = m().palette.log();
    ASSERT_FALSE(log.empty());
    EXPECT_EQ(log.front().index, 11);
    EXPECT_GE(due, log.front().at + 30 * kMilli);
    // The 100 microseconds allow for the time that passes between the first palette write and
    // arming the timer.
    EXPECT_LT(due, log.front().at + 30 * kMilli + 100 * pc98::kMicro);
}

TEST(Aiming, QuitAnswerIsReportedAndGoOnKeepsAiming) {
    testing_support::fresh_match(2, 1);
    testing_support::place_drop(0, 0, 200, 200);
    // kp0 brings up the question and a second kp0 answers it with go on; the third asks again, and
    // return then quits.
    key_at(20, pc98::key::kp0, true);
    key_at(30, pc98::key::kp0, false);
    key_at(200, pc98::key::kp0, true);  // go on
    key_at(210, pc98::key::kp0, false);
    key_at(400, pc98::key::kp0, true);
    key_at(410, pc98::key::kp0, false);
    key_at(600, pc98::key::return_, true);  // quit
    EXPECT_EQ(gloobix::aim_shot(), gloobix::kAimQuit);
    // Had the first answer ended aiming, the clock would have stopped well short of this.
    EXPECT_GT(m().clock.now(), 600 * kMilli);
    EXPECT_EQ(match.pulse_active, 1) << "nothing is restored on quit";
    EXPECT_EQ(gloobix::get_pixel(200, 200), 11);
}

// Counts along the bar's top row. The range goes past the longest bar, 255 columns from 128 to
// 382, so an overrun would show.
int lit_columns() {
    int n = 0;
    for (int x = 128; x < 400; ++x) n += gloobix::get_pixel(static_cast<std::int16_t>(x), 360) == 6;
    return n;
}

// Each gauge step costs 1 ms of delay, a DOS flush and a BIOS key sense:
// step n senses the key 1.030 ms x n after the gauge starts.
TEST(PowerGauge, StopValues) {
    const struct {
        const char* name;
        // The halves put a press midway between two senses: 254.5 is first seen at step 255.
        double press_at_step;  // press between two senses; 0 = held on entry
        // While the bar grows, lit equals the power. While it shrinks, the column erased is that
        // of the power before the step, so lit is one more: step 256 starts at 254, erases that
        // column and leaves power 253 with columns 0 to 253 lit.
        int power, lit;
    } cases[] = {
        {"held on entry", 0, 1, 1},
        {"last step of the first sweep", 254.5, 255, 255},
        {"first step of the shrinking sweep", 255.5, 253, 254},
        {"last step of the shrinking sweep", 509.5, -1, 0},
        {"first step of the second growth", 510.5, 1, 1},
    };
    for (const auto& c : cases) {
        testing_support::fresh_match(2, 1);
        match.shot_power = 0;
        const pc98::Nanos t0 = m().clock.now();
        if (c.press_at_step == 0) {
            m().key_down(pc98::key::kp5);
        } else {
            // 1030 microseconds per step, turned into the clock's nanoseconds.
            m().schedule_key(t0 + static_cast<pc98::Nanos>(c.press_at_step * 1030.0 * 1000.0), pc98::key::kp5, true);
        }
        gloobix::run_power_gauge();
        EXPECT_EQ(match.shot_power, c.power) << c.name;
        EXPECT_EQ(lit_columns(), c.lit) << c.name;
        // With one column lit, its top and bottom pixels show that the bar spans rows 360 to 367.
        if (c.lit == 1) {
            EXPECT_EQ(gloobix::get_pixel(128, 360), 6);
            EXPECT_EQ(gloobix::get_pixel(128, 367), 6);
        }
    }
}

TEST(PowerGauge, VerticalLineWritesExactlyItsPixels) {
    testing_support::fresh_match(2, 1);
    gloobix::draw_vline(131, 360, 367, 6);
    // Column 131 is the fourth pixel of its byte, so writing whole bytes would light its
    // neighbours and raise the count above 8.
    gloobix::draw_vline(200, 10, 9, 6);  // bottom above top: nothing
    int n = 0;
    for (int y = 350; y < 380; ++y)
        for (int x = 120; x < 220; ++x)
            n += gloobix::get_pixel(static_cast<std::int16_t>(x), static_cast<std::int16_t>(y)) == 6;
    EXPECT_EQ(n, 8);
    for (int y = 360; y <= 367; ++y) EXPECT_EQ(gloobix::get_pixel(131, static_cast<std::int16_t>(y)), 6);
}

}  // namespace
