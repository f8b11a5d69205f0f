#pragma once
// One machine's part in a match shared through a relay, as a key source of
// the run. The leader (the peer whose seat aims now; the host through the
// set-up) lets its own keys in at once and logs them; every other peer
// takes the log's keys and never lets its clock pass the moment the log has
// covered. At a turn change to a seat of another peer the leader passes the
// lead at a stated moment and follows from then on.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "bot/players.h"
#include "host/input/key_feed.h"
#include "host/input/key_source.h"
#include "host/net/link.h"
#include "host/net/protocol.h"
#include "host/net/relay_rooms.h"
#include "host/run/room_view.h"

namespace host {
class Frontend;
}

namespace host::net {

// How long a follower waits for the room to say anything before it gives
// up: longer than the room's grace period for a player who dropped out.
constexpr std::uint64_t kSilenceMs = 120'000;

struct PeerSettings {
    std::uint32_t me = 0;
    bool host = false;  // computer seats, and seats nobody took, are the host's
    SeatMap seats{};
    bool watch = false;
    // What the relay sent after the match began, before the run started.
    std::vector<std::string> backlog;
    // This machine's own scripted keys (--input): they pass as live keys do.
    input::KeyScript script;
    // Whether computer players that take over seats press the closing key
    // (a headless run's do).
    bool press_closing_key = false;
    // Say at the end what went through the link (--report-time).
    bool report = false;
    std::function<void(const std::string&)> notes;
    // The room as this machine sees it, and where it is shown (may be null):
    // the front end also keeps its window live while this peer holds.
    RoomView room;
    Frontend* frontend = nullptr;
};

// The seats and the peers of the room's lines, into what a front end shows.
void fold_seats(RoomView& view, const SeatMap& seats);
void fold_peers(RoomView& view, const std::vector<PeerTrip>& peers);

class NetPeer : public input::KeySource {
public:
    NetPeer(Link& link, PeerSettings settings);
    void attach(const input::SourceHookup& run) override;
    std::string finish() override;

    bool leading() const { return leading_; }
    std::uint64_t round_trip_ms() const { return rtt_ms_.value_or(0); }
    const RoomView& room() const { return settings_.room; }

private:
    void service();
    void handle(const Message& m);
    void frame(pc98::Machine& m);
    void hold();
    void schedule_hold();
    pc98::Nanos hold_point() const;
    void schedule_hash(std::uint64_t second);
    bool gate(input::KeyEvent& ev);
    bool mine(int seat) const;
    void send(const Message& m, bool may_wait);
    [[noreturn]] void lost(const std::string& why);
    void note(const std::string& line) const;
    void show_room();

    Link& link_;
    PeerSettings settings_;
    pc98::Machine* machine_ = nullptr;
    input::KeyFeed* feed_ = nullptr;
    std::function<void()> poll_stop_;
    std::uint16_t seed_ = 0;
    // Computer players that took over the seats of players who dropped out.
    std::vector<std::unique_ptr<bot::ComputerPlayers>> stand_ins_;
    LineRate rate_{kPeerLinesPerSecond, kPeerLineBurst};

    bool leading_ = false;
    int lead_seat_ = 0;
    std::uint64_t lead_from_ = 0;  // ms: the leader's keys come no earlier
    std::uint64_t limit_ = 0;      // ms: every key before it is known here
    std::uint64_t last_sent_ = 0;  // ms of the last timed line this peer sent
    std::uint64_t held_sent_ = 0;
    bool check_turn_ = false;
    bool hold_scheduled_ = false;
    bool complete_ = false;  // the log will have nothing more
    int last_aiming_ = 0;
    std::uint64_t last_heard_wall_ = 0;
    std::uint64_t last_ping_wall_ = 0;
    std::optional<std::uint64_t> rtt_ms_;
    RoomView shown_;  // the room as the front end shows it now
};

}  // namespace host::net
