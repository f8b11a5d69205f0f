// What a peer's link makes of its room's lines for showing beside the game,
// and how far it takes the log to reach.
#include "host/net/heard_room.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/input/limits.h"

namespace {

using host::net::HeardRoom;

// One link's traffic and the state expected after it. The two directions are kept apart, so a row
// can't interleave them: its sent lines all go in before the first heard one.
struct Case {
    const char* name;
    std::vector<const char*> sent;
    std::vector<const char*> heard;  // each heard at wall time 1000
    std::string text;
    // Virtual milliseconds the log reaches, which is the largest time told and not the last: 1200,
    // 1500, 1300, 1700 and 1600 give 1700.
    std::uint64_t covered;
};

TEST(NetHeardRoom, SaysWhatTheLinesToldAndHowFarTheLogReaches) {
    const Case cases[] = {
        {"a host's room before anybody joined",
         {"# open 1 o - - 1.0.0 cbf29ce484222325 0000000000000000 7 /P2"},
         {"# room AB12 1 o - - 1.0.0 cbf29ce484222325 0000000000000000 7 /P2"},
         "room AB12\nyou 1\nseat 1 1\nseat 2 open\n",
         0},
        {"a joining peer: its number, the seats as they change, the round trip",
         {},
         {"# room AB12 1 o c - 1.0.0 cbf29ce484222325 0000000000000000 7 /P3", "# you 2", "# seats 1 2 c -", "# begin",
          "# pong 990"},
         "room AB12\nyou 2\nbegun\nseat 1 1\nseat 2 2\nseat 3 computer\nrtt 10\n",
         0},
        {"the log reaches the latest key, hold or lead, whatever their order",
         {},
         {"seed 7", "1200 down kp5", "# held 1500", "1300 up kp5", "# lead 2 1700", "# held 1600"},
         "log 1700\n",
         1700},
        {"a finished log reaches everything",
         {},
         {"# held 5000", "# held 86400000"},
         "log complete\n",
         host::input::kMaxMs},
        {"a pong from before the clock's last turn is no round trip", {}, {"# pong 5000"}, "", 0},
        {"news, and a mismatch named",
         {},
         {"# you 3", "# note peer 2 left", "# mismatch 4000 3"},
         "you 3\nnote this machine differs from the room from virtual second 4\n",
         0},
        {"what is not a line changes nothing", {}, {"# held x", "junk", "\x01"}, "", 0},
    };
    for (const Case& c : cases) {
        // A new object for each row, since the room, the seats and the reach build up from line to
        // line and would carry over.
        HeardRoom v;
        for (const char* line : c.sent) v.sent(line);
        // Pongs are measured against this fixed 1000: "# pong 990" gives rtt 10, while "# pong
        // 5000" lies ahead of it and must add no rtt line.
        for (const char* line : c.heard) v.heard(line, 1000);
        // The whole text is compared, so an extra line or a changed order fails too.
        EXPECT_EQ(v.text(), c.text) << c.name;
        EXPECT_EQ(v.covered_ms(), c.covered) << c.name;
    }
}

}  // namespace
