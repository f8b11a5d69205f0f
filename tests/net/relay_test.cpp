// The relay over WebSocket on loopback: a room opened, joined and played
// in, and a peer that breaks the rules closed with its reason while the
// others go on.
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "host/net/ws_link.h"
#include "host/net/ws_relay.h"

namespace {

using host::net::WsLink;
using host::net::WsRelay;

// Runs a relay on a thread of its own for the length of a test. Clients are declared after it in
// the tests, so they are destroyed first, while the relay still runs.
struct RelayThread {
    WsRelay relay;
    std::thread thread;
    explicit RelayThread(std::size_t per_address = host::net::kMaxPerAddress) {
        // The limit and the listening socket are in place before the thread starts, so a client
        // may connect as soon as the constructor returns. Port 0 lets the system pick a free port,
        // which the tests read from relay.port().
        relay.set_max_per_address(per_address);
        EXPECT_EQ(relay.listen("127.0.0.1", 0), "");
        thread = std::thread([this] { relay.run(); });
    }
    ~RelayThread() {
        // stop() has to come before join(), which waits for run() to return. Without the join,
        // destroying a running std::thread would end the whole test program.
        relay.stop();
        thread.join();
    }
};

// A client that keeps what it was sent.
struct Client {
    WsLink link;
    std::vector<std::string> lines;
    // What the last poll reported. Once false, await and closed_within stop waiting for more.
    bool open = true;

    explicit Client(int port) { EXPECT_EQ(link.connect("127.0.0.1", port, 5000), ""); }
    void send(const std::string& line) {
        link.send(line);
        EXPECT_TRUE(link.flush(5000)) << line;
    }
    // Waits (at most 5 s) for a line starting with `prefix`; returns it or "".
    std::string await(const std::string& prefix) {
        // A hit is removed together with the lines before it, so lines must be awaited in the
        // order they arrive: awaiting "seed" first would throw away a "# room" that came earlier.
        // Counting with seen keeps a line from being looked at twice during one call.
        const std::uint64_t until = link.wall_ms() + 5000;
        std::size_t seen = 0;
        while (link.wall_ms() < until) {
            for (; seen < lines.size(); ++seen) {
                if (lines[seen].rfind(prefix, 0) == 0) {
                    std::string hit = lines[seen];
                    lines.erase(lines.begin(), lines.begin() + static_cast<std::ptrdiff_t>(seen) + 1);
                    return hit;
                }
            }
            // Checked after the lines are searched, so an "# error" that arrived in the same poll
            // as the close is still found.
            if (!open) return "";
            link.wait(20);
            open = link.poll(lines);
        }
        return "";
    }
    bool closed_within_5s() { return closed_within(5000); }
    bool closed_within(std::uint64_t ms) {
        const std::uint64_t until = link.wall_ms() + ms;
        while (open && link.wall_ms() < until) {
            link.wait(20);
            // Lines that arrive while waiting are kept, and a later await can still return them.
            open = link.poll(lines);
        }
        return !open;
    }
};

// Seat 1 is the host's, seat 2 is offered, and 3 and 4 are absent, so a single guest taking seat 2
// is enough to begin the match.
const char* const kOpen = "# open 1 o - - 1.0.0 cbf29ce484222325 0000000000000000 321 /P2";

TEST(Relay, AMatchIsOpenedJoinedAndPlayed) {
    RelayThread r;
    Client host(r.relay.port());
    host.send(kOpen);
    ASSERT_EQ(host.await("# you"), "# you 1");
    const std::string room = host.await("# room");
    ASSERT_FALSE(room.empty());
    // "# room " is 7 characters long, so the code starts at 7 and runs to the next space. In "#
    // room AB12 1 o" that space is at 11, which gives 4 characters.
    const std::string code = room.substr(7, room.find(' ', 7) - 7);

    Client guest(r.relay.port());
    guest.send("# join " + code);
    EXPECT_EQ(guest.await("# room"), room);
    guest.send("# take 2");
    EXPECT_EQ(guest.await("seed"), "seed 321");
    EXPECT_EQ(host.await("seed"), "seed 321");

    host.send("100 down kp5");
    // Passes the lead to seat 2 from 150 on. Without it the guest's key line at 160 would be
    // refused, as a peer that does not lead may not log.
    host.send("# lead 2 150");
    EXPECT_EQ(guest.await("100"), "100 down kp5");
    EXPECT_EQ(guest.await("# lead"), "# lead 2 150");
    guest.send("160 up kp5");
    EXPECT_EQ(host.await("160"), "160 up kp5");

    // The answer names who is in the room, with the round trips they told.
    guest.send("# ping 42 7");
    // The host has never told a round trip, hence the dash. The guest's 7 came with this very ping
    // and already counts in its answer.
    EXPECT_EQ(guest.await("# pong"), "# pong 42 1:- 2:7");
}

TEST(Relay, ABadPeerIsClosedWithItsReasonAndTheRoomGoesOn) {
    struct Case {
        std::string line;
        const char* reason;
    };
    const Case cases[] = {
        {std::string(300, 'x'), "longer than 256 bytes"},
        {"12 down kp5\t", "printable ASCII"},
        {"90 down kp5", "a watcher sends no log lines"},
        {"# frob", "unknown control line"},
    };
    RelayThread r;
    Client host(r.relay.port());
    // Three seats are offered and none is taken, so the match waits for the host's "# start".
    host.send("# open 1 o o o 1.0.0 cbf29ce484222325 0000000000000000 321 /P4");
    const std::string room = host.await("# room");
    const std::string code = room.substr(7, room.find(' ', 7) - 7);
    Client watcher(r.relay.port());
    watcher.send("# join " + code);
    watcher.send("# watch");
    ASSERT_EQ(watcher.await("# you").rfind("# you", 0), 0u);
    host.send("# start");
    ASSERT_EQ(watcher.await("seed"), "seed 321");
    std::uint64_t ms = 1000;
    for (const Case& c : cases) {
        // A new connection for each case, since the one before was closed. The first watcher stays
        // throughout and is the witness that the room goes on.
        Client bad(r.relay.port());
        bad.send("# join " + code);
        bad.send("# watch");
        ASSERT_FALSE(bad.await("# you").empty());
        bad.send(c.line);
        const std::string error = bad.await("# error");
        EXPECT_NE(error.find(c.reason), std::string::npos) << c.reason << " -> " << error;
        EXPECT_TRUE(bad.closed_within_5s());
        host.send("# held " + std::to_string(ms));
        EXPECT_EQ(watcher.await("# held"), "# held " + std::to_string(ms));
        // Log time may not go backwards, so every round holds a second later than the one before.
        ms += 1000;
    }
}

TEST(Relay, AnUnknownRoomIsSaidSo) {
    RelayThread r;
    Client c(r.relay.port());
    // A well-formed code, so the refusal comes from looking up the room and not from reading the
    // line.
    c.send("# join ZZZZZZ");
    EXPECT_EQ(c.await("# error"), "# error no room ZZZZZZ here");
    EXPECT_TRUE(c.closed_within_5s());
    // The reason arrives twice: as an "# error" line and as the reason of the close itself.
    EXPECT_EQ(c.link.closed_reason(), "no room ZZZZZZ here");
}

TEST(Relay, AConnectionThatTakesNoSeatIsClosedAfterFiveSeconds) {
    RelayThread r;
    Client host(r.relay.port());
    host.send(kOpen);
    const std::string room = host.await("# room");
    const std::string code = room.substr(7, room.find(' ', 7) - 7);
    Client silent(r.relay.port());
    Client undecided(r.relay.port());
    undecided.send("# join " + code);
    ASSERT_EQ(undecided.await("# room"), room);
    // Both at once, so the test waits the bound once.
    EXPECT_TRUE(silent.closed_within(8000));
    // This one connected just after the silent one and its five seconds ran alongside, so one more
    // second is enough.
    EXPECT_TRUE(undecided.closed_within(1000));
    EXPECT_EQ(silent.link.closed_reason(), "no room joined within 5 s");
    EXPECT_EQ(undecided.link.closed_reason(), "no seat taken within 5 s");
    // The host, seated from the start, stays; the seat is still offered.
    Client guest(r.relay.port());
    guest.send("# join " + code);
    guest.send("# take 2");
    EXPECT_EQ(guest.await("seed"), "seed 321");
    EXPECT_EQ(host.await("seed"), "seed 321");
}

TEST(Relay, OneAddressHoldsABoundedNumberOfConnections) {
    // None of the three sends a line before the third is refused: a connection counts from the
    // moment it is made, whether or not it joins a room.
    RelayThread r(2);
    Client first(r.relay.port());
    Client second(r.relay.port());
    Client third(r.relay.port());
    EXPECT_EQ(third.await("# error"), "# error more than 2 connections from one address");
    EXPECT_TRUE(third.closed_within_5s());
    // One gone, one more may come.
    second.link.send("# error leaving");
    // The close is awaited before the fourth connects. With two still held, the fourth would be
    // turned away like the third.
    EXPECT_TRUE(second.closed_within_5s());
    Client fourth(r.relay.port());
    fourth.send(kOpen);
    EXPECT_EQ(fourth.await("# you"), "# you 1");
}

}  // namespace
