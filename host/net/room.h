#pragma once
// One room of a relay, as plain rules: who may send what, and what the room
// sends on. It knows no sockets and no wall clock; the relay hands it each
// peer's messages and the time, and carries out what it answers.
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "host/net/protocol.h"

namespace host::net {

// How long a room holds for a player who dropped out before a computer
// player takes the seats over.
constexpr std::uint64_t kGraceMs = 30'000;
// The log a room keeps (a day of play is far less).
constexpr std::size_t kMaxLogBytes = 8u * 1024 * 1024;

// A line as the room sends it: written once and shared by every peer it
// goes to, however many.
class SharedLine {
public:
    // Implicit, so a line is written where a room sends it as before.
    SharedLine(std::string text) : text_(std::make_shared<const std::string>(std::move(text))) {}
    SharedLine(const char* text) : SharedLine(std::string(text)) {}
    const std::string& text() const { return *text_; }
    operator const std::string&() const { return *text_; }

private:
    std::shared_ptr<const std::string> text_;
};

struct Effects {
    struct Send {
        std::uint32_t to;
        SharedLine line;
    };
    struct Close {
        std::uint32_t peer;
        std::string reason;
    };
    std::vector<Send> sends;
    std::vector<Close> closes;
};

class Room {
public:
    // The host's peer is number 1; `open` is its first message.
    Room(std::string code, const Message& open);

    // A connection asked to join: its number, and the room's description
    // sent to it. 0 when the room is full.
    std::uint32_t join(Effects& out);
    // A message from a peer of the room; `now_ms` is the relay's wall clock.
    void receive(std::uint32_t peer, const Message& m, std::uint64_t now_ms, Effects& out);
    // The peer's connection is gone (closed by either side).
    void leave(std::uint32_t peer, std::uint64_t now_ms, Effects& out);
    // Lets the grace periods run out.
    void tick(std::uint64_t now_ms, Effects& out);

    const std::string& code() const { return code_; }
    bool begun() const { return begun_; }
    bool empty() const { return peers_.empty(); }
    const SeatMap& seats() const { return seats_; }
    // The log so far, a line each, as a key script.
    const std::vector<SharedLine>& log() const { return log_; }
    // The seat that leads now (0 before any turn) and the peer that may
    // send log lines: the seat's owner when the lead passed to it.
    int lead_seat() const { return lead_seat_; }
    std::uint32_t leader() const { return leader_; }
    // Whether the peer has taken seats or watches (not only asked to join).
    bool seated(std::uint32_t peer) const;

private:
    enum class Role { joining, player, watcher };
    struct Peer {
        Role role = Role::joining;
        bool diverged = false;
        std::uint64_t last_hash_ms = 0;
        bool hashed = false;
        std::optional<std::uint64_t> round_trip_ms;  // as the peer last told it
    };
    struct Hold {
        std::uint32_t peer;
        std::uint64_t until_ms;
    };

    void close(std::uint32_t peer, const std::string& reason, std::uint64_t now_ms, Effects& out);
    void broadcast(const SharedLine& line, Effects& out, std::uint32_t except = 0) const;
    void send_seats(Effects& out) const;
    void begin(Effects& out);
    void append(const Message& m, Effects& out, std::uint32_t from = 0);
    void log_line(std::uint32_t from, const Message& m, std::uint64_t now_ms, Effects& out);
    void take(std::uint32_t from, const Message& m, std::uint64_t now_ms, Effects& out);
    void hash(std::uint32_t from, const Message& m, std::uint64_t now_ms, Effects& out);
    std::uint32_t owner_of(int seat) const;
    std::string room_line() const;
    std::string pong_line(std::uint64_t number) const;

    std::string code_;
    Agreement agreement_;
    SeatMap seats_{};
    std::map<std::uint32_t, Peer> peers_;
    std::uint32_t next_id_ = 2;
    bool begun_ = false;
    int lead_seat_ = 0;  // 0: the host leads (the set-up, before any turn)
    std::uint32_t leader_ = 1;
    // Seats a computer player took over from a player who dropped out.
    std::array<bool, kSeats> reclaimable_{};
    std::uint64_t last_ms_ = 0;
    std::vector<SharedLine> log_;
    std::size_t log_bytes_ = 0;
    bool last_is_held_ = false;
    // The first hash heard for each virtual second.
    std::map<std::uint64_t, std::uint64_t> hashes_;
    std::vector<Hold> holds_;
};

}  // namespace host::net
