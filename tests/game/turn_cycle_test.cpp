// The turn cycle: whose turn it is, what a turn draws and clears and when,
// the victory test, the winner screen, and the way out by a quit.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <ostream>
#include <string>
#include <vector>

#include "machine/machine.h"
#include "src/app/lifecycle.h"
#include "src/gfx/font.h"
#include "src/gfx/palette.h"
#include "src/gfx/planes.h"
#include "src/match/match_state.h"
#include "src/match/turns.h"
#include "src/platform/bios.h"
#include "src/platform/delay.h"
#include "src/platform/dos.h"
#include "tests/support/match_fixture.h"

namespace {

using gloobix::match;
using pc98::kMilli;
using pc98::Nanos;

pc98::Machine& m() { return pc98::machine(); }

Nanos ms(double v) { return static_cast<Nanos>(v * 1e6); }

// A font whose glyph for code c has the byte c in every row, so the screen
// can be read back as text: which characters, in which colour, where.
gloobix::FontImage code_font;

void select_code_font() {
    std::memset(&code_font, 0, sizeof code_font);
    code_font.bytes[0] = 8;
    code_font.bytes[1] = 8;
    for (int c = 0; c < 256; ++c) std::memset(code_font.bytes + 2 + 8 * c, c, 8);
    gloobix::select_font(code_font);
}

int pixel(int x, int y) { return gloobix::get_pixel(static_cast<std::int16_t>(x), static_cast<std::int16_t>(y)); }

// The character drawn opaque in `colour` at a cell: '.' for a cell of colour
// 0 only, '?' for anything that is not one glyph of the code font in that
// colour on colour 0.
char cell_char(int col, int row, int colour) {
    int code = -1;
    for (int i = 0; i < 8; ++i) {
        int bits = 0;
        for (int j = 0; j < 8; ++j) {
            const int c = pixel(8 * col + j, 8 * row + i);
            if (c == colour && colour != 0) {
                bits |= 0x80 >> j;
            } else if (c != 0) {
                return '?';
            }
        }
        if (code >= 0 && bits != code) return '?';
        code = bits;
    }
    return code == 0 ? '.' : static_cast<char>(code);
}

std::string text_at(int col, int row, int n, int colour) {
    std::string s;
    for (int k = 0; k < n; ++k) s += cell_char(col + k, row, colour);
    return s;
}

// The status box below the playfield and the turn-marker cells start blank,
// as the board leaves them; the fixture's frame colour stays around them.
void blank_status_box_and_markers() {
    for (int y = 8 * 44; y < 8 * 49; ++y)
        for (int x = 8; x < 8 * 61; ++x)
            gloobix::put_pixel(static_cast<std::int16_t>(x), static_cast<std::int16_t>(y), 0);
    for (int p = 0; p < 4; ++p)
        for (int i = 0; i < 8; ++i)
            for (int j = 0; j < 8; ++j)
                gloobix::put_pixel(static_cast<std::int16_t>(65 * 8 + j),
                                   static_cast<std::int16_t>(8 * (16 + 3 * p) + i), 0);
}

// What the screen shows of the turn cycle at one moment.
struct Look {
    std::array<std::string, 4> marker;  // the character at column 65, row 16 + 3k, in colour 14
    std::string message;  // row 47 from column 2 in colour 7, trailing blank cells dropped; "" when all 40 are 0
    std::string gauge;    // row 45, columns 16-55: "clear", "lit N" (columns from x = 128 in colour 6) or "?"
    std::string winner;   // row 46 from column 17 in colour 15 while row 44 holds the first winner line
};

Look look(int players) {
    Look l;
    for (int p = 0; p < players; ++p) l.marker[p] = std::string(1, cell_char(65, 16 + 3 * p, 14));
    std::string msg = text_at(2, 47, 40, 7);
    if (msg.find('?') != std::string::npos) {
        l.message = "?";
    } else {
        msg.erase(msg.find_last_not_of('.') + 1);
        l.message = msg;
    }
    int lit = 0;
    bool clean = true;
    for (int x = 128; x < 8 * 56; ++x) {
        const bool on = pixel(x, 360) == 6;
        if (on && x == 128 + lit) ++lit;
        for (int y = 360; y < 368; ++y) {
            const int c = pixel(x, y);
            if (!(c == 0 || (c == 6 && x < 128 + lit))) clean = false;
        }
    }
    l.gauge = !clean ? "?" : lit == 0 ? "clear" : "lit " + std::to_string(lit);
    if (text_at(21, 44, 20, 15) == "  CONGRATULATIONS!  ") l.winner = text_at(17, 46, 28, 15);
    return l;
}

// Every change of the screen's turn-cycle places, looked at every `period`
// until the winner is shown. Changes seen in one look are listed markers
// first, then the message row, the gauge row, the winner line and the
// colour of one watched pixel.
struct Trace {
    int players = 0;
    Nanos period = kMilli;
    int watch_x = -1, watch_y = -1;
    int watched = -1;
    Look last;
    std::vector<std::string> changes;
    std::vector<Nanos> times;

    void note(const std::string& what) {
        changes.push_back(what);
        times.push_back(m().clock.now());
    }
    void poll() {
        const Look now = look(players);
        for (int p = 0; p < players; ++p)
            if (now.marker[p] != last.marker[p]) note("marker " + std::to_string(p + 1) + " '" + now.marker[p] + "'");
        if (now.message != last.message) note("message '" + now.message + "'");
        if (now.gauge != last.gauge) note("gauge " + now.gauge);
        if (now.winner != last.winner) note("winner '" + now.winner + "'");
        if (watch_x >= 0 && pixel(watch_x, watch_y) != watched) {
            watched = pixel(watch_x, watch_y);
            note("pixel " + std::to_string(watched));
        }
        last = now;
        if (now.winner.empty())
            m().clock.schedule(m().clock.now() + period, pc98::EventKind::observer, [this] { poll(); });
    }
};

struct Drop {
    int player, x, y;  // player 1-4
};

struct TurnCase {
    const char* name;
    int players;
    std::vector<Drop> drops;  // one slot per player; a player without one has no drops
    int shots;                // keypad 5 pressed for 180 ms at 500 ms, 1500 ms, ...
    std::vector<std::string> changes;
    int winner;
};

// Every shot has power 1 and angle 90: each turn starts at angle 90, and
// keypad 5 is still held when the gauge starts, 150 ms after the fire (the
// fire itself comes 5-28 ms after the press: a key-sense pass, and a pulse
// tick's wait for the blank inside it), but let go before the flight is over.
// A drop on the top row of the playfield (y = 8) bounces off the frame and
// moves down.
TEST(PlayMatch, TurnsMarkersMessagesAndTheVictoryTest) {
    const TurnCase cases[] = {
        {"3 players: 1 breaks 2, 2 is skipped, 3 bounces, 1 breaks 3",
         3,
         {{1, 100, 11}, {2, 100, 10}, {3, 100, 8}},
         3,
         {"marker 1 '@'", "gauge lit 1", "message 'Oh, Player-2's drop has broken !'",
          // Player 2 is skipped: no marker, no pause; the message stays up
          // while player 3 aims and goes when player 3 has fired.
          "marker 1 ' '", "marker 3 '@'", "gauge clear", "message ''", "gauge lit 1", "marker 1 '@'", "marker 3 ' '",
          "gauge clear", "gauge lit 1", "message 'Oh, Player-3's drop has broken !'",
          // Right after the flight that leaves one player: the winner box.
          "marker 1 ' '", "message '?'", "gauge ?", "winner '      Player-1 won !!!      '"},
         1},
        {"4 players, 2 and 3 without drops: 1 bounces, 4 breaks 1",
         4,
         {{1, 100, 8}, {4, 100, 10}},
         2,
         {"marker 1 '@'", "gauge lit 1", "marker 1 ' '", "marker 4 '@'", "gauge clear", "gauge lit 1",
          "message 'Oh, Player-1's drop has broken !'", "marker 4 ' '", "message '?'", "gauge ?",
          "winner '      Player-4 won !!!      '"},
         4},
        {"only player 2 has drops: player 1 is skipped and 2 wins at once",
         2,
         {{2, 200, 200}},
         0,
         {"message '?'", "gauge ?", "winner '      Player-2 won !!!      '"},
         2},
        {"only player 1 has drops: player 1 still takes a turn",
         2,
         {{1, 200, 200}},
         1,
         {"marker 1 '@'", "gauge lit 1", "marker 1 ' '", "message '?'", "gauge ?",
          "winner '      Player-1 won !!!      '"},
         1},
    };
    for (const TurnCase& c : cases) {
        SCOPED_TRACE(c.name);
        testing_support::fresh_match(c.players, 1);
        select_code_font();
        blank_status_box_and_markers();
        for (const Drop& d : c.drops) testing_support::place_drop(d.player - 1, 0, d.x, d.y);
        match.step_delay = 5;
        for (int k = 0; k < c.shots; ++k) {
            m().schedule_key(ms(500 + 1000 * k), pc98::key::kp5, true);
            m().schedule_key(ms(680 + 1000 * k), pc98::key::kp5, false);
        }
        m().schedule_type(ms(5000), 'q');
        m().clock.set_stop_time(ms(60000));  // a cycle that waits for a turn nobody takes
        Trace trace;
        trace.players = c.players;
        trace.last = look(c.players);
        trace.poll();
        std::int16_t result = 0;
        try {
            result = gloobix::play_match();
        } catch (const pc98::MachineStopped&) {
            ADD_FAILURE() << "the match was still running after 60 s";
        }
        EXPECT_EQ(result, 'q');
        EXPECT_EQ(trace.changes, c.changes);
        EXPECT_EQ(match.players[c.winner - 1].drops_left, 1);

        // A turn's marker goes and the next living player's comes in the
        // same moment, whoever is skipped between them.
        std::vector<Nanos> drawn, erased;
        for (std::size_t i = 0; i < trace.changes.size(); ++i) {
            const std::string& ch = trace.changes[i];
            if (ch.rfind("marker", 0) != 0) continue;
            (ch.ends_with("'@'") ? drawn : erased).push_back(trace.times[i]);
        }
        if (!drawn.empty() && !erased.empty()) {
            EXPECT_EQ(std::vector<Nanos>(drawn.begin() + 1, drawn.end()),
                      std::vector<Nanos>(erased.begin(), erased.end() - 1));
        }
    }
}

// The message row is cleared once the shot is fired and aiming has waited
// its 150 ms; the gauge starts in the same moment.
TEST(PlayMatch, TheMessageRowClearsAndTheGaugeStarts150MsAfterTheFire) {
    testing_support::fresh_match(2, 2);
    select_code_font();
    blank_status_box_and_markers();
    testing_support::place_drop(0, 0, 100, 11);
    testing_support::place_drop(1, 0, 100, 10);
    testing_support::place_drop(1, 1, 300, 200);
    match.step_delay = 5;
    for (int k = 0; k < 2; ++k) {
        m().schedule_key(ms(500 + 1000 * k), pc98::key::kp5, true);
        m().schedule_key(ms(680 + 1000 * k), pc98::key::kp5, false);
    }
    m().clock.set_stop_time(ms(1800));
    Trace trace;
    trace.players = 2;
    trace.period = 250 * pc98::kMicro;
    trace.watch_x = 300;  // player 2's drop: colour 11 while it is chosen, 2 once it is fired
    trace.watch_y = 200;
    trace.watched = pixel(300, 200);
    trace.last = look(2);
    // Player 2 aims from the end of player 1's flight, long before 1400 ms.
    m().clock.schedule(ms(1400), pc98::EventKind::observer, [&trace] { trace.poll(); });
    try {
        gloobix::play_match();
        FAIL() << "the match ended";
    } catch (const pc98::MachineStopped&) {
    }
    const auto at = std::find(trace.changes.begin(), trace.changes.end(), "message ''");
    ASSERT_NE(at, trace.changes.end()) << "the message row was never cleared";
    const auto i = static_cast<std::size_t>(at - trace.changes.begin());
    const auto fired = std::find(trace.changes.begin(), trace.changes.end(), "pixel 2");
    ASSERT_NE(fired, trace.changes.end()) << "player 2 never fired";
    ASSERT_GE(fired - trace.changes.begin(), 1);
    EXPECT_EQ(*(fired - 1), "pixel 11") << "the drop was not chosen before it was fired";
    const Nanos fire_at = trace.times[static_cast<std::size_t>(fired - trace.changes.begin())];
    EXPECT_GE(trace.times[i], fire_at + ms(149.7));
    EXPECT_LE(trace.times[i], fire_at + ms(150.3));
    ASSERT_LT(i + 1, trace.changes.size());
    EXPECT_EQ(trace.changes[i + 1], "gauge lit 1");
    EXPECT_EQ(trace.times[i + 1], trace.times[i]);
}

struct Segment {
    double at_ms;  // from the first note
    int divisor;   // 0 while silent
    bool operator==(const Segment&) const = default;
};

std::ostream& operator<<(std::ostream& os, const Segment& s) {
    return os << "(" << s.at_ms << " ms, " << s.divisor << ")";
}

// What the beeper played from `from` on, as runs of one divisor or of
// silence, with their start times rounded to 0.1 ms after the first note.
std::vector<Segment> played_since(Nanos from) {
    std::vector<Segment> out;
    Nanos first = 0;
    int last = -1;
    for (const auto& ch : m().beeper.changes()) {
        if (ch.at < from) continue;
        const int v = ch.sounding ? ch.divisor : 0;
        if (v == last) continue;
        if (out.empty() && v == 0) continue;
        if (out.empty()) first = ch.at;
        last = v;
        out.push_back({std::round(static_cast<double>(ch.at - first) / 1e5) / 10.0, v});
    }
    return out;
}

TEST(ShowWinner, BoxTuneAndTheClosingKey) {
    const struct {
        const char* name;
        int type_at_ms;  // relative to the call; -1 = typed before the call
        double returns_after_ms;
    } cases[] = {
        {"a key typed before the winner is shown", -1, 1920},
        {"a key typed during the tune", 700, 1920},
        {"a key typed after the tune", 3000, 3000},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        testing_support::fresh_match(4, 1);
        select_code_font();
        blank_status_box_and_markers();
        const Nanos t0 = m().clock.now();
        if (c.type_at_ms < 0) {
            m().type_byte('x');
        } else {
            m().schedule_type(t0 + ms(c.type_at_ms), 'x');
        }
        m().clock.set_stop_time(t0 + ms(10000));
        std::int16_t key = 0;
        try {
            key = gloobix::show_winner(3);
        } catch (const pc98::MachineStopped&) {
            ADD_FAILURE() << "the key was never taken";
        }
        EXPECT_EQ(key, 'x');
        const double took = static_cast<double>(m().clock.now() - t0) / 1e6;
        EXPECT_GE(took, c.returns_after_ms);
        EXPECT_LT(took, c.returns_after_ms + 1);

        EXPECT_EQ(text_at(21, 44, 20, 15), "  CONGRATULATIONS!  ");
        EXPECT_EQ(text_at(17, 46, 28, 15), "      Player-3 won !!!      ");
        // The rest of the box, cell rows 44-48 and byte columns 1-60, is
        // covered with one 32 x 8 tile every four columns.
        std::vector<int> tile;
        for (int i = 0; i < 8; ++i)
            for (int j = 0; j < 32; ++j) tile.push_back(pixel(8 + j, 8 * 48 + i));
        EXPECT_GT(std::count(tile.begin(), tile.end(), tile[0]), 0);
        EXPECT_NE(std::count(tile.begin(), tile.end(), tile[0]), static_cast<long>(tile.size())) << "a blank tile";
        for (int row = 44; row <= 48; ++row) {
            for (int col = 1; col <= 57; col += 4) {
                const bool text = (row == 44 && col >= 21 && col <= 37) || (row == 46 && col >= 17 && col <= 41);
                if (text) continue;
                std::vector<int> here;
                for (int i = 0; i < 8; ++i)
                    for (int j = 0; j < 32; ++j) here.push_back(pixel(8 * col + j, 8 * row + i));
                EXPECT_EQ(here, tile) << "tile at column " << col << ", row " << row;
            }
        }

        // D2 C2 F1, rest, F2, rest, F2, rest, twice over, 120 ms a pair; the
        // three notes run into one another.
        const std::vector<Segment> tune = {
            {0, 9398},   {120, 10548},  {240, 15804},  {360, 0},  {480, 7902},  {600, 0},  {720, 7902},  {840, 0},
            {960, 9398}, {1080, 10548}, {1200, 15804}, {1320, 0}, {1440, 7902}, {1560, 0}, {1680, 7902}, {1800, 0},
        };
        EXPECT_EQ(played_since(t0), tune);
    }
}

// A quit stops the highlight pulse and waits out one timer period before the
// fade, so the tick still armed writes entry 11 before the fade, not into it.
TEST(QuitGame, TheLastPulseTickRunsBeforeTheFade) {
    testing_support::fresh_match(2, 1);
    match.current_player = 1;
    gloobix::palette.entries[2] = {15, 15, 10};
    match.pulse_active = 1;
    platform::bios_timer_arm(3, platform::far_address(gloobix::pulse_tick));
    platform::delay(100);
    m().palette.set_logging(true);
    const Nanos quit_at = m().clock.now();
    try {
        gloobix::quit_game("bye");
    } catch (const pc98::ProgramExit& e) {
        EXPECT_EQ(e.status, 1);
    }
    const auto& log = m().palette.log();
    std::size_t fade = 0;
    while (fade < log.size() && log[fade].index != 0) ++fade;
    ASSERT_LT(fade, log.size()) << "no fade";
    // The fade's first write waits for the next vertical blank after the 30 ms.
    EXPECT_GE(log[fade].at, quit_at + 30 * kMilli);
    EXPECT_LT(log[fade].at, quit_at + 30 * kMilli + ms(17.8));
    int ticks_before = 0;
    for (std::size_t k = 0; k < fade; ++k) ticks_before += log[k].index == 11 && log[k].channel == 'g';
    EXPECT_EQ(ticks_before, 1) << "the tick that was armed writes once more, before the fade";
    EXPECT_FALSE(m().timer_armed());
    gloobix::palette.entries[2] = {};
}

}  // namespace
