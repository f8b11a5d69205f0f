#pragma once
// A relay's rooms and connections as plain code: each connection's lines
// read and bounded (size, rate), the first line opening or joining a room,
// every later one handed to its room. The WebSocket server around it only
// moves lines.
#include <cstdint>
#include <map>
#include <random>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "host/net/room.h"

namespace host::net {

// Lines a connection may send: a sustained rate and a burst. A leader
// sends a hold a machine frame (some 57 a second), its keys and a hash a
// second; a computer player's aiming adds a key every few milliseconds.
constexpr double kLinesPerSecond = 400;
// What a peer allows itself, well within the relay's: lines queued while it
// is busy leave together.
constexpr double kPeerLinesPerSecond = 250;
constexpr double kPeerLineBurst = 250;
constexpr double kLineBurst = 800;
constexpr std::size_t kMaxRooms = 4096;
// How long a connection may take to join a room and take a seat (or
// watch): a peer does both at once, so whatever takes longer only holds a
// connection open.
constexpr std::uint64_t kJoinMs = 5000;

class LineRate {
public:
    LineRate(double per_second = kLinesPerSecond, double burst = kLineBurst)
        : per_second_(per_second), burst_(burst), tokens_(burst) {}
    // Whether one more line at `now_ms` keeps within the rate.
    bool allow(std::uint64_t now_ms);

private:
    double per_second_;
    double burst_;
    double tokens_;
    std::uint64_t last_ms_ = 0;
    bool started_ = false;
};

// What the relay is to do, by connection.
struct ConnEffects {
    struct Send {
        std::uint64_t conn;
        SharedLine line;
    };
    struct Close {
        std::uint64_t conn;
        std::string reason;
    };
    std::vector<Send> sends;
    std::vector<Close> closes;
};

class RelayRooms {
public:
    explicit RelayRooms(std::uint64_t code_seed);

    // A new connection: it has kJoinMs to join a room and take its seats.
    void connected(std::uint64_t conn, std::uint64_t now_ms);
    void received(std::uint64_t conn, std::string_view line, std::uint64_t now_ms, ConnEffects& out);
    // The connection is gone, whoever closed it.
    void disconnected(std::uint64_t conn, std::uint64_t now_ms, ConnEffects& out);
    void tick(std::uint64_t now_ms, ConnEffects& out);

    std::size_t rooms() const { return rooms_.size(); }
    const Room* room(const std::string& code) const;

private:
    struct Conn {
        std::string room;
        std::uint32_t peer = 0;
        LineRate rate;
        std::uint64_t since_ms = 0;
        bool seated = false;
    };
    struct Entry {
        Room room;
        // Each peer's connection.
        std::map<std::uint32_t, std::uint64_t> peers;
    };

    void first_line(std::uint64_t conn, Conn& c, const Message& m, ConnEffects& out);
    void refuse(std::uint64_t conn, Conn& c, const std::string& why, std::uint64_t now_ms, ConnEffects& out);
    void carry_out(const std::string& code, const host::net::Effects& fx, ConnEffects& out);
    std::string new_code();

    std::unordered_map<std::uint64_t, Conn> conns_;
    std::map<std::string, Entry> rooms_;
    std::mt19937_64 codes_;
};

}  // namespace host::net
