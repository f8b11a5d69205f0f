#pragma once
// The lines peers and relays exchange, one line a WebSocket text message.
// A room's log is itself a key script: the seed, the key events in the key
// script grammar, and control lines written as comments ("# held 1234"), so
// a saved log replays with --input as it is. Every other line is a comment
// too, and a line is at most kMaxLineBytes of printable ASCII.
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "host/input/key_script.h"

namespace host::net {

constexpr std::size_t kMaxLineBytes = 256;
constexpr std::size_t kMaxWordBytes = 40;
constexpr std::size_t kMaxArgs = 16;
constexpr int kSeats = 4;
// The most peers a room takes, watchers included.
constexpr std::size_t kMaxPeers = 16;

// Who owns each seat of a room: not in the match, offered and not taken
// yet, a computer player (on the host's peer), or a peer's number.
struct SeatOwner {
    enum Kind : std::uint8_t { absent, open, computer, peer };
    Kind kind = absent;
    std::uint32_t id = 0;  // for `peer`
    bool operator==(const SeatOwner&) const = default;
};
using SeatMap = std::array<SeatOwner, kSeats>;

// The longest round trip a line tells; a longer one is told as this.
constexpr std::uint64_t kMaxRoundTripMs = 99'999;

// A peer of the room and its latest round trip to the relay, as the peer
// told it; none before it has measured one.
struct PeerTrip {
    std::uint32_t id = 0;
    std::optional<std::uint64_t> round_trip_ms;
    bool operator==(const PeerTrip&) const = default;
};

// What every peer of a room must share to play the same match.
struct Agreement {
    std::string build;        // the program's version
    std::uint64_t font = 0;   // digest of the font's bytes
    std::uint64_t round = 0;  // digest of the round file's bytes, 0 for the built-in round
    std::uint16_t seed = 0;
    std::vector<std::string> args;  // the game's own switches
    bool operator==(const Agreement&) const = default;
};

enum class Kind {
    seed,      // seed N                  (log) the run's seed
    key,       // MS down|up KEY, MS type B  (log) a key event
    held,      // # held MS               (log) every key before MS is in the log
    lead,      // # lead SEAT MS          (log) the lead passes to SEAT's owner at MS
    hash,      // # hash MS HEX           the state hash at the virtual second MS
    open,      // # open SEATS AGREEMENT  a host opens a room
    join,      // # join CODE             a peer asks to join a room
    room,      // # room CODE SEATS AGREEMENT  the relay describes the room
    take,      // # take S[,S...]         a joining peer takes offered seats
    watch,     // # watch                 a joining peer only watches
    you,       // # you ID                the relay names the peer
    seats,     // # seats SEATS           who owns each seat now
    start,     // # start                 the host starts with the seats as they are
    begin,     // # begin                 the match begins; the log follows
    ping,      // # ping N [RTT]          RTT: the sender's latest round trip in ms
    pong,      // # pong N [ID:RTT|ID:-...]  the room's peers and their round trips
    mismatch,  // # mismatch MS ID        peer ID's state differs first at second MS
    error,     // # error TEXT            why the sender is closing the connection
    note,      // # note TEXT             news for the people in the room
};

struct Message {
    Kind kind = Kind::note;
    std::uint64_t ms = 0;                        // key, held, lead, hash, mismatch
    input::KeyEvent key{};                       // key
    int seat = 0;                                // lead: 1-4
    std::uint64_t number = 0;                    // seed, hash value, ping/pong, you, mismatch's peer
    std::string code;                            // join, room
    std::string text;                            // error, note
    SeatMap seats{};                             // open, room, seats
    std::vector<int> taken;                      // take: seats 1-4, ascending
    Agreement agreement;                         // open, room
    std::optional<std::uint64_t> round_trip_ms;  // ping
    std::vector<PeerTrip> peers;                 // pong: ascending, at most kMaxPeers
};

struct ReadResult {
    Message message;
    std::string error;  // why the line is not a message; empty when it is
    bool ok() const { return error.empty(); }
};

// Reads one line (without its line end). Anything that is not exactly one
// of the forms above is an error naming what is wrong.
ReadResult read_line(std::string_view line);

// The line of a message, as read_line reads it back.
std::string write_line(const Message& m);

// Whether a line belongs in a room's log (what the leader sends in turn).
bool is_log_line(Kind k);

// A room code: 4-8 of A-Z and 0-9.
bool valid_room_code(std::string_view code);

// A digest of bytes for the agreement (64-bit FNV-1a).
std::uint64_t digest(std::string_view bytes);

}  // namespace host::net
