// The lines of play across machines: what reads, what it reads as, and the
// reasons for what does not.
#include "host/net/protocol.h"

#include <gtest/gtest.h>

#include <string>

#include "host/input/key_script.h"

namespace {

using host::net::Kind;
using host::net::read_line;
using host::net::write_line;

// Compares the written line byte for byte, so each entry has to be in the one spelling the writer
// uses: lower-case hexadecimal padded to 16 digits, seats in order, one space between words. A
// form spelled differently would read fine and still fail here. In the pong line, 1:0 is a round
// trip of zero and 9:- is a peer that has told none; the two must stay distinct.
TEST(NetLines, EveryFormReadsBackAsWritten) {
    const char* lines[] = {
        "seed 4711",
        "120000 down kp5",
        "120300 up return",
        "125000 type 13",
        "# held 86400000",
        "# lead 3 99000",
        "# hash 3000 00ff00ff00ff00ff",
        "# open 1 o c - 1.0.0 cbf29ce484222325 0000000000000000 4711 /P3 /D4",
        "# join AB12",
        "# room AB12CD34 1 2 c - 1.0.0-7 cbf29ce484222325 0123456789abcdef 0",
        "# take 2,4",
        "# watch",
        "# you 7",
        "# seats 1 o - 12",
        "# start",
        "# begin",
        "# ping 17",
        "# ping 17 35",
        "# pong 17",
        "# pong 17 1:0 2:35 9:-",
        "# mismatch 5000 2",
        "# error time goes backwards",
        "# note peer 2 left",
    };
    for (const char* line : lines) {
        // A failed read stops the test here, because the message of such a result means nothing to
        // write back.
        const auto r = read_line(line);
        ASSERT_TRUE(r.ok()) << line << ": " << r.error;
        EXPECT_EQ(write_line(r.message), line);
    }
}

// Pins the fields themselves. The round trip above would still pass if reader and writer swapped
// two fields in the same way.
TEST(NetLines, WhatTheLinesSay) {
    auto key = read_line("125000 type 13").message;
    EXPECT_EQ(key.kind, Kind::key);
    EXPECT_EQ(key.key.ms, 125000u);
    EXPECT_EQ(key.key.kind, host::input::KeyEvent::type);
    EXPECT_EQ(key.key.value, 13);

    // The seat comes before the time on this line, unlike the key lines, which start with the
    // time.
    auto lead = read_line("# lead 3 99000").message;
    EXPECT_EQ(lead.kind, Kind::lead);
    EXPECT_EQ(lead.seat, 3);
    EXPECT_EQ(lead.ms, 99000u);

    // Seats are numbered from 1 on the line but indexed from 0 here, so seats[0] is seat 1. A
    // number names the peer that plays, o is open, c a computer and - a seat not in play.
    auto open = read_line("# open 1 o c - 1.0.0 cbf29ce484222325 0000000000000000 4711 /P3 /D4").message;
    EXPECT_EQ(open.seats[0].kind, host::net::SeatOwner::peer);
    EXPECT_EQ(open.seats[1].kind, host::net::SeatOwner::open);
    EXPECT_EQ(open.seats[2].kind, host::net::SeatOwner::computer);
    EXPECT_EQ(open.seats[3].kind, host::net::SeatOwner::absent);
    EXPECT_EQ(open.agreement.font, 0xcbf29ce484222325u);
    EXPECT_EQ(open.agreement.seed, 4711);
    EXPECT_EQ(open.agreement.args, (std::vector<std::string>{"/P3", "/D4"}));
}

// The reason is a fragment searched for in the error, so the wording around it may change but the
// fragment itself must survive.
TEST(NetLines, MalformedLinesSayWhy) {
    struct Case {
        std::string line;
        const char* reason;
    };
    // Several cases sit one step past a limit: 257 bytes against 256, 86400001 ms against the
    // 86400000 read above, 65536 against 65535, 17 peers against 16. The line of 257 ones also
    // shows that length is judged before content, as its complaint is about length.
    const Case cases[] = {
        {"", "empty"},
        {std::string(257, '1'), "longer than 256"},
        {"12 down kp5\x01", "printable"},
        {"12 down kp\xc3\xa9", "printable"},
        {"86400001 down kp5", "time in milliseconds"},
        {"12 press kp5", "unknown event"},
        {"12 down f1", "unknown key"},
        {"12 type 256", "from 0 to 255"},
        {"seed 65536", "0 to 65535"},
        {"# held", "expected: # held MS"},
        {"# held -3", "milliseconds"},
        {"# lead 5 100", "1 to 4"},
        {"# lead 0 100", "1 to 4"},
        {"# hash 1500 00ff00ff00ff00ff", "whole virtual second"},
        {"# hash 1000 00ff", "16 hexadecimal"},
        {"# hash 1000 00FF00FF00FF00FF", "16 hexadecimal"},
        {"# join ab12", "room code"},
        {"# join ABC", "room code"},
        {"# take 2,2", "ascending"},
        {"# take 3,1", "ascending"},
        {"# take 5", "1 to 4"},
        {"# take 1,", "1 to 4"},
        {"# you 0", "from 1"},
        {"# seats 1 o x -", "a seat must be"},
        {"# open 1 o c", "expected: # open"},
        {"# ping 17 100000", "at most 99999"},
        {"# ping 17 3 4", "expected: # ping N [RTT]"},
        {"# pong 17 2", "ID:RTT or ID:-"},
        {"# pong 17 0:5", "ID:RTT or ID:-"},
        {"# pong 17 2:x", "ID:RTT or ID:-"},
        {"# pong 17 2:5 2:6", "ascending"},
        {"# pong 1 1:1 2:1 3:1 4:1 5:1 6:1 7:1 8:1 9:1 10:1 11:1 12:1 13:1 14:1 15:1 16:1 17:1", "more than 16"},
        {"# error", "without words"},
        {"# frob 1", "unknown control line 'frob'"},
        {"#", "without a word"},
    };
    for (const Case& c : cases) {
        const auto r = read_line(c.line);
        // These are expectations, not assertions, so one wrong case does not hide the ones after
        // it.
        EXPECT_FALSE(r.ok()) << c.line;
        EXPECT_NE(r.error.find(c.reason), std::string::npos) << c.line << " -> " << r.error;
    }
}

// The longest answer to a ping, sixteen peers with the largest numbers and
// round trips, is still a line.
TEST(NetLines, APongOfAFullRoomFitsALine) {
    host::net::Message m;
    m.kind = Kind::pong;
    m.number = 86400000;
    // Sixteen ids of six digits, ascending as the reader demands. With round trips of five digits,
    // as in 99999, a peer takes 13 characters, such as " 999984:99999". That makes 208, plus 15
    // for "# pong 86400000", so 223 of the 256 bytes.
    for (std::uint32_t id = 999984; id <= 999999; ++id) m.peers.push_back({id, 1'000'000});
    const std::string line = write_line(m);
    EXPECT_LE(line.size(), host::net::kMaxLineBytes);
    const auto r = read_line(line);
    ASSERT_TRUE(r.ok()) << r.error;
    EXPECT_EQ(r.message.peers.size(), 16u);
    // The million put in above comes back as the limit: too long a round trip is lowered, not
    // refused.
    EXPECT_EQ(r.message.peers.back().round_trip_ms, host::net::kMaxRoundTripMs) << "told as the longest";
}

TEST(NetLines, TextIsCutToALineOfPrintableWords) {
    host::net::Message m;
    m.kind = Kind::note;
    // Tab and newline each become a space. A newline left in would split the note into two lines,
    // and the 400 x's push the text well past the limit, so it also has to be cut.
    m.text = "a\tb\n" + std::string(400, 'x');
    const std::string line = write_line(m);
    EXPECT_LE(line.size(), host::net::kMaxLineBytes);
    // rfind with position 0 can match at the start alone, so this is a prefix test.
    EXPECT_EQ(line.rfind("# note a b xxx", 0), 0u) << line;
    EXPECT_TRUE(read_line(line).ok());
}

// A room's log is a key script as it stands: the control lines are comments.
TEST(NetLines, ALogIsAKeyScript) {
    // Seven lines give one seed and two events. The held, lead and hash lines start with # and are
    // passed over, which is why a control line has to keep that first character.
    const auto r = host::input::parse_key_script(
        "seed 9\n# held 10\n10 down kp5\n# lead 2 20\n30 up kp5\n# hash 1000 "
        "00ff00ff00ff00ff\n");
    ASSERT_EQ(r.error, "");
    EXPECT_EQ(r.script.seed, 9);
    EXPECT_EQ(r.script.events.size(), 2u);
}

}  // namespace
