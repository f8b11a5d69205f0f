// The machine's port wait against the literal poll loop it stands for: the
// same scenario run both ways must leave the same trace of moments, the same
// palette and beeper logs and the same key state.
#include <gtest/gtest.h>

#include <string>
#include <tuple>
#include <vector>

#include "machine/machine.h"
#include "tests/support/fresh_machine.h"

using pc98::kMicro;
using pc98::kMilli;
using pc98::Nanos;

namespace {

pc98::Machine& m() { return pc98::machine(); }

constexpr std::uint16_t kText = 0x60;
constexpr std::uint16_t kGraphics = 0xA0;
constexpr std::uint8_t kRetrace = 0x20;
constexpr std::uint8_t kBusy = 0x08;

bool g_literal = true;
int g_rearms = 0;
std::vector<std::pair<std::string, Nanos>> g_trace;

void note(const std::string& what) { g_trace.emplace_back(what, m().clock.now()); }

void wait(std::uint16_t port, std::uint8_t mask, std::uint8_t want) {
    if (g_literal) {
        while ((m().in(port)&mask) != want) {
        }
    } else {
        m().wait_port(port, mask, want);
    }
}

void arm_timer(std::uint16_t count);

// Like the game's pulse: waits for the retrace inside the handler, writes a
// palette entry, sounds the beeper and arms itself again.
void on_timer() {
    note("timer");
    wait(kText, kRetrace, kRetrace);
    m().out(0xA8, 11);
    m().out(0xAA, static_cast<std::uint8_t>(m().clock.now() / kMicro));
    m().out(0x3FDB, 0x34);
    m().out(0x3FDB, 0x12);
    m().out(0x37, 0x06);
    note("timer done");
    if (g_rearms-- > 0) arm_timer(1);
}

// The STOP key's handler waits too, for the end of the blank.
void on_stop() {
    note("stop");
    wait(kText, kRetrace, 0);
    m().out(0x37, 0x07);
    note("stop done");
}

void arm_timer(std::uint16_t count) {
    const pc98::FarPtr p = m().vectors.address_of(on_timer);
    pc98::Regs r;
    r.ax = 0x0200;
    r.cx = count;
    r.bx = p.offset;
    r.es = p.segment;
    m().int1c(r);
}

struct Scenario {
    Nanos start;        // when the first wait begins
    Nanos timer_after;  // the timer falls due this long after the start
    Nanos key_after;    // STOP goes down this long after the start
    Nanos pace_every;   // 0: no pacer
    Nanos stop_after;   // 0: no stop time
};

struct Outcome {
    std::vector<std::pair<std::string, Nanos>> trace;
    std::vector<std::tuple<Nanos, int, char, int>> palette;
    std::vector<std::tuple<Nanos, int, bool>> beeper;
    bool stop_held = false;
    int rearms_left = 0;
};

Outcome play(const Scenario& s, bool literal) {
    testing_support::fresh_machine();
    g_literal = literal;
    g_rearms = 2;
    g_trace.clear();
    testing_support::choose_16_colours();
    m().palette.set_logging(true);
    m().vectors.set(0x06, m().vectors.address_of(on_stop));

    // The timer is armed in 10 ms steps, so arm it early enough and let the
    // clock run up to the start.
    const Nanos armed_at = s.start + s.timer_after >= 10 * kMilli ? s.start + s.timer_after - 10 * kMilli : 0;
    m().clock.advance(armed_at);
    arm_timer(1);
    m().clock.advance(s.start - armed_at);
    m().schedule_key(s.start + s.key_after, pc98::key::stop, true);
    m().schedule_key(s.start + s.key_after + 3 * kMilli, pc98::key::stop, false);
    m().clock.schedule(s.start + s.key_after / 2, pc98::EventKind::observer, [] { note("observer"); });
    if (s.pace_every) m().clock.set_pacer([](Nanos) { note("pace"); }, s.pace_every);
    if (s.stop_after) m().clock.set_stop_time(s.start + s.stop_after);
    m().display.set_busy_until(s.start + 2 * kMilli + 333);

    try {
        note("begin");
        wait(kText, kRetrace, kRetrace);
        note("retrace");
        wait(kText, kRetrace, 0);
        note("shown");
        wait(kGraphics, kBusy, 0);
        note("idle");
        m().out(0xA8, 2);
        m().out(0xAC, 5);
        wait(kGraphics, kRetrace, kRetrace);
        note("retrace again");
        m().clock.advance(40 * kMilli);  // every event still pending runs
        note("end");
    } catch (const pc98::MachineStopped& e) {
        note("stopped");
    }

    Outcome o;
    o.trace = g_trace;
    for (const auto& w : m().palette.log()) o.palette.emplace_back(w.at, w.index, w.channel, w.value);
    for (const auto& c : m().beeper.changes()) o.beeper.emplace_back(c.at, c.divisor, c.sounding);
    o.stop_held = m().keyboard.held(pc98::key::stop);
    o.rearms_left = g_rearms;
    return o;
}

TEST(PortWait, EndsWhereThePollLoopEndsWithTheSameEventsOnTheWay) {
    // Frame phases around both edges of the blank and inside each part.
    const Nanos phases[] = {0,
                            1,
                            999,
                            kMicro,
                            pc98::kBlankTime - kMicro,
                            pc98::kBlankTime - 1,
                            pc98::kBlankTime,
                            pc98::kBlankTime + 1,
                            5 * kMilli + 123,
                            pc98::kFrameTime - kMicro,
                            pc98::kFrameTime - 1};
    // Events during the wait, just after it starts, at read boundaries and between them.
    const Nanos delays[] = {0, 1, kMicro, kMicro + 1, 250 * kMicro + 7, 3 * kMilli};
    int timer_inside_a_wait = 0;
    for (const Nanos phase : phases) {
        for (const Nanos d : delays) {
            const Scenario scenarios[] = {
                {3 * pc98::kFrameTime + phase, d, 2 * d + 17, 0, 0},
                {7 * pc98::kFrameTime + phase, 3 * kMilli - d, d, kMilli, 0},
                {11 * pc98::kFrameTime + phase, d, d + 1, 777 * kMicro + 3, 0},
                {20 * pc98::kFrameTime + phase, d, d, kMilli, 4 * kMilli + d},
            };
            for (const Scenario& s : scenarios) {
                SCOPED_TRACE(testing::Message()
                             << "start " << s.start << " timer +" << s.timer_after << " key +" << s.key_after
                             << " pace " << s.pace_every << " stop +" << s.stop_after);
                const Outcome literal = play(s, true);
                const Outcome service = play(s, false);
                ASSERT_EQ(service.trace, literal.trace);
                ASSERT_EQ(service.palette, literal.palette);
                ASSERT_EQ(service.beeper, literal.beeper);
                ASSERT_EQ(service.stop_held, literal.stop_held);
                ASSERT_EQ(service.rearms_left, literal.rearms_left);
                // The fixture must put the timer inside a wait, not only before or after.
                bool waiting = false;
                for (const auto& [what, at] : literal.trace) {
                    if (what == "begin") waiting = true;
                    if (what == "retrace again") break;
                    if (what == "timer" && waiting) {
                        ++timer_inside_a_wait;
                        break;
                    }
                }
            }
        }
    }
    EXPECT_GT(timer_inside_a_wait, 100);
}

// A wait for a bit that never comes ends only at the stop time, an hour on,
// without a read for every microsecond of it.
TEST(PortWait, AWaitThatNeverEndsReachesTheStopTime) {
    testing_support::fresh_machine();
    m().clock.set_stop_time(3600 * 1000 * kMilli);
    EXPECT_THROW(m().wait_port(kGraphics, kBusy, kBusy), pc98::MachineStopped);
    EXPECT_EQ(m().clock.now(), 3600 * 1000 * kMilli);
}

}  // namespace
