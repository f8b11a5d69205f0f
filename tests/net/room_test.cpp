// A relay's room: who may send what, what everyone is sent, and how the
// room holds and goes on when a player drops out.
#include "host/net/room.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "host/net/protocol.h"

namespace {

using host::net::Effects;
using host::net::read_line;
using host::net::Room;

// A room whose host plays seat 1 and offers seats 2 and 3, with a player
// on each offered seat and the match begun: peers 1 (host), 2 and 3.
struct RoomFixture {
    // The room is made from a line that went through the real reader. The host is peer 1 from the
    // start and never joins.
    Room room{"ROOM", read_line("# open 1 o o - 1.0.0 cbf29ce484222325 0000000000000000 77 /P3").message};
    // The room takes the time as an argument, so a test moves this clock by hand and waits for
    // nothing.
    std::uint64_t now = 0;
    // What the room wants sent and closed piles up here over the calls. Tests set it to {} to see
    // the effects of the next step alone.
    Effects fx;

    void send(std::uint32_t peer, const std::string& line) {
        const auto r = read_line(line);
        // An assertion in a helper leaves the helper, not the test: the line is then not delivered
        // and the test runs on, marked as failed.
        ASSERT_TRUE(r.ok()) << line;
        room.receive(peer, r.message, now, fx);
    }
    std::uint32_t join_and_take(const std::string& take) {
        const std::uint32_t id = room.join(fx);
        send(id, take);
        return id;
    }
    // Peer ids follow the order of joining, so peer 2 gets seat 2 and peer 3 gets seat 3. Tests
    // rely on ids and seats being equal here. The effects of the setup are dropped at the end.
    void begin() {
        join_and_take("# take 2");
        EXPECT_FALSE(room.begun());
        join_and_take("# take 3");
        ASSERT_TRUE(room.begun());
        fx = {};
    }
    std::vector<std::string> sent_to(std::uint32_t peer) const {
        std::vector<std::string> lines;
        for (const auto& s : fx.sends) {
            if (s.to == peer) lines.push_back(s.line);
        }
        return lines;
    }
    // The reason the peer was closed with, or "" when it was not closed, so an empty result also
    // serves as proof that a peer is still in.
    std::string closed(std::uint32_t peer) const {
        for (const auto& c : fx.closes) {
            if (c.peer == peer) return c.reason;
        }
        return "";
    }
};

// The fixture is a plain struct apart from the gtest class, so a test can also create further
// rooms of its own as local variables.
struct RoomTest : ::testing::Test, RoomFixture {};

TEST_F(RoomTest, TheMatchBeginsWhenTheOfferedSeatsAreTaken) {
    const std::uint32_t two = room.join(fx);
    EXPECT_EQ(sent_to(two),
              (std::vector<std::string>{"# room ROOM 1 o o - 1.0.0 cbf29ce484222325 0000000000000000 77 /P3"}));
    fx = {};
    send(two, "# take 2");
    join_and_take("# take 3");
    const auto lines = sent_to(two);
    // The lines are counted from the end because others came before them. The size has to be known
    // first, or the indexing below would run off the front.
    ASSERT_GE(lines.size(), 3u);
    EXPECT_EQ(lines[lines.size() - 3], "# seats 1 2 3 -");
    EXPECT_EQ(lines[lines.size() - 2], "# begin");
    EXPECT_EQ(lines.back(), "seed 77");
    EXPECT_EQ(sent_to(1).back(), "seed 77");
    // The seats and begin lines are sent but not logged; the log starts with the seed.
    ASSERT_EQ(room.log().size(), 1u);
    EXPECT_EQ(room.log()[0].text(), "seed 77");
}

TEST_F(RoomTest, AStartedRoomGivesTheOpenSeatsToComputers) {
    join_and_take("# take 2");
    send(1, "# start");
    EXPECT_TRUE(room.begun());
    // Index 2 is seat 3, the one nobody took.
    EXPECT_EQ(room.seats()[2].kind, host::net::SeatOwner::computer);
}

// Who is in the room comes with the answer to each ping: players and
// watchers with the round trip each told last, not a peer still joining,
// not one that left.
TEST_F(RoomTest, APongNamesThePeersInTheRoomWithTheirRoundTrips) {
    const std::uint32_t two = join_and_take("# take 2");
    const std::uint32_t watcher = room.join(fx);
    send(watcher, "# watch");
    const std::uint32_t joining = room.join(fx);
    send(two, "# ping 5 12");
    send(watcher, "# ping 6 40");
    // No round trip this time, so the 40 from the ping before must stay. With peer 2 on seat 2 and
    // the watcher as peer 3, the host's answer reads "# pong 8 1:0 2:12 3:40".
    send(watcher, "# ping 7");
    fx = {};
    send(1, "# ping 8 0");
    const std::string w = std::to_string(watcher);
    EXPECT_EQ(sent_to(1), (std::vector<std::string>{"# pong 8 1:0 2:12 " + w + ":40"}))
        << "a ping without a round trip leaves the last one told; peer " << joining << " is still joining";
    room.leave(two, now, fx);
    fx = {};
    send(watcher, "# ping 9");
    EXPECT_EQ(sent_to(watcher), (std::vector<std::string>{"# pong 9 1:0 " + w + ":40"}));
}

TEST_F(RoomTest, TheLeaderLogsAndTheLeadPasses) {
    begin();
    send(1, "# held 100");
    send(1, "150 down kp5");
    // The host leads from the beginning and hands over at 200. From then on the room takes log
    // lines from peer 2, and peer 3 sees one unbroken log from both.
    send(1, "# lead 2 200");
    send(2, "# held 210");
    send(2, "220 up kp5");
    EXPECT_EQ(fx.closes.size(), 0u);
    EXPECT_EQ(sent_to(3),
              (std::vector<std::string>{"# held 100", "150 down kp5", "# lead 2 200", "# held 210", "220 up kp5"}));
    EXPECT_EQ(room.leader(), 2u);
    // The log keeps the latest hold between two other lines only.
    send(2, "# held 230");
    send(2, "# held 240");
    EXPECT_EQ(room.log().back().text(), "# held 240");
    EXPECT_EQ(room.log()[room.log().size() - 2].text(), "220 up kp5");
}

TEST_F(RoomTest, APeerThatBreaksTheRulesIsClosedAndTheRoomGoesOn) {
    struct Case {
        std::uint32_t peer;
        std::vector<std::string> lines;
        const char* reason;
    };
    // The last line of a case is the one that breaks a rule; a line before it sets the scene. "#
    // held 300" is fine, and it is what makes the key at 200 go backwards. Seat 4 is absent in
    // this room, so the lead cannot pass to it.
    const Case cases[] = {
        {2, {"100 down kp5"}, "does not lead"},
        {1, {"# held 300", "200 down kp5"}, "time goes backwards"},
        {1, {"seed 5"}, "the seed is the room's"},
        {1, {"# lead 4 100"}, "which does not play"},
        {2, {"# note hello"}, "notes come from the relay"},
        {3, {"# begin"}, "does not take"},
        {2, {"# hash 2000 0000000000000001", "# hash 1000 0000000000000001"}, "time order"},
        {2, {"# start"}, "only the host"},
    };
    for (const Case& c : cases) {
        // A fresh room for each case, because a closed peer changes who is left and, if it was the
        // host, whether the room lives on.
        RoomFixture t;
        t.begin();
        for (const std::string& line : c.lines) t.send(c.peer, line);
        EXPECT_NE(t.closed(c.peer).find(c.reason), std::string::npos) << c.lines.back() << " -> " << t.closed(c.peer);
        // The others play on: a held line of the host reaches whoever is left.
        t.fx = {};
        // Skipped when the host itself was closed, as the line that tests the others has to come
        // from it.
        if (c.peer != 1) {
            t.send(1, "# held 5000");
            EXPECT_EQ(t.fx.closes.size(), 0u);
            EXPECT_EQ(t.sent_to(c.peer == 2 ? 3 : 2), (std::vector<std::string>{"# held 5000"}));
        }
    }
}

TEST_F(RoomTest, JoinersMayOnlyTakeOfferedSeatsOrWatch) {
    const std::uint32_t id = room.join(fx);
    send(id, "# take 1");
    EXPECT_NE(closed(id).find("seat 1 is not offered"), std::string::npos);
    // A refused joiner is closed, so the next rule needs a new one.
    const std::uint32_t other = room.join(fx);
    send(other, "100 down kp5");
    EXPECT_NE(closed(other).find("expected '# take S' or '# watch'"), std::string::npos);
    const std::uint32_t watcher = room.join(fx);
    send(watcher, "# watch");
    send(watcher, "# held 10");
    EXPECT_NE(closed(watcher).find("a watcher sends no log lines"), std::string::npos);
}

TEST_F(RoomTest, AWatcherJoiningLateGetsTheLogSoFar) {
    begin();
    send(1, "150 down kp5");
    send(1, "# held 300");
    const std::uint32_t watcher = room.join(fx);
    // Clears the "# room" line that joining sent, leaving what "# watch" brings.
    fx = {};
    send(watcher, "# watch");
    // The log is replayed in its own order after "# begin", and the seats as they stand now follow
    // it.
    EXPECT_EQ(sent_to(watcher), (std::vector<std::string>{"# you " + std::to_string(watcher), "# begin", "seed 77",
                                                          "150 down kp5", "# held 300", "# seats 1 2 3 -"}));
}

TEST_F(RoomTest, TheFirstSecondThatDiffersIsNamedAndItsPeerClosed) {
    begin();
    send(1, "# hash 1000 00000000000000aa");
    send(2, "# hash 1000 00000000000000aa");
    // Peers 1 and 2 agree on second 1 and peer 3 does not, so peer 3 is the one named. The
    // mismatch line gives the time in milliseconds, the close reason in seconds.
    send(3, "# hash 1000 00000000000000bb");
    EXPECT_EQ(sent_to(2), (std::vector<std::string>{
                              "# mismatch 1000 3",
                              "# note peer 3 left; the match holds for 30 s, then a computer player takes over"}));
    EXPECT_EQ(closed(3), "its match differs from the room's from virtual second 1");
    send(2, "# hash 2000 00000000000000cc");
    // Nobody else has told a hash for 2000, so there is nothing to differ from. The one close is
    // still that of peer 3, as the effects were not cleared.
    EXPECT_TRUE(fx.closes.size() == 1);
}

TEST_F(RoomTest, ADroppedLeaderIsHeldForThenAComputerPlaysOnAndTheSeatComesBack) {
    begin();
    send(1, "# lead 2 200");
    send(2, "# held 400");
    now = 1000;
    room.leave(2, now, fx);
    fx = {};
    // One millisecond before the grace ends nothing may happen; the next tick, exactly at its end,
    // hands the seat over.
    room.tick(now + host::net::kGraceMs - 1, fx);
    EXPECT_TRUE(fx.sends.empty());
    room.tick(now + host::net::kGraceMs, fx);
    // The new lead starts at 400, the last time the lost leader held, so the log has neither a gap
    // nor a step back.
    EXPECT_EQ(sent_to(3), (std::vector<std::string>{
                              "# seats 1 c 3 -", "# note a computer player takes over from peer 2", "# lead 2 400"}));
    // Seat 2 leads, but the peer allowed to log for it is the host, which runs the computer
    // player. That is why the host's "# held 900" is accepted.
    EXPECT_EQ(room.leader(), 1u);
    send(1, "# held 900");
    EXPECT_TRUE(fx.closes.empty());
    // The person comes back as a fresh run and takes the seat again.
    fx = {};
    const std::uint32_t back = room.join(fx);
    send(back, "# take 2");
    EXPECT_TRUE(closed(back).empty());
    // The seat now carries the new id given by join, not the old 2.
    EXPECT_EQ(room.seats()[1].id, back);
    const auto lines = sent_to(back);
    EXPECT_EQ(lines.back(), "# note peer " + std::to_string(back) + " plays seat 2");
    // The host's computer player goes on leading until the lead passes.
    EXPECT_EQ(room.leader(), 1u);
}

TEST_F(RoomTest, ALeaderBackWithinTheGraceLeadsAgain) {
    begin();
    send(1, "# lead 3 200");
    send(3, "# held 300");
    room.leave(3, now, fx);
    fx = {};
    const std::uint32_t back = room.join(fx);
    send(back, "# take 3");
    // No computer had taken over yet, so the returning peer leads at once. The others are told the
    // lead again, from 300, the last time held.
    EXPECT_EQ(room.leader(), back);
    const auto lines = sent_to(2);
    EXPECT_NE(std::find(lines.begin(), lines.end(), "# lead 3 300"), lines.end());
    // The grace counted from the drop runs out here. Coming back has ended the hold, so the seat
    // must not go to a computer.
    room.tick(now + host::net::kGraceMs, fx);
    EXPECT_EQ(room.seats()[2].id, back);
}

TEST_F(RoomTest, TheHostLeavingClosesTheRoomUnlessItsLogIsWhole) {
    begin();
    room.leave(1, now, fx);
    EXPECT_EQ(closed(2), "the host left the room");
    EXPECT_EQ(closed(3), "the host left the room");
    EXPECT_TRUE(room.empty());

    RoomFixture done;
    done.begin();
    // 86400000 ms is the latest time a line may carry. Once the log is held that far the host has
    // nothing more to add, and its leaving closes nobody.
    done.send(1, "# held 86400000");
    done.room.leave(1, done.now, done.fx);
    EXPECT_TRUE(done.fx.closes.empty());
    done.room.leave(2, done.now, done.fx);
    done.room.leave(3, done.now, done.fx);
    // The room is empty only now that the last two players have gone as well.
    EXPECT_TRUE(done.room.empty());
}

}  // namespace
