#pragma once
// A shared match's room as the people at one machine see it: its code and
// join line, who plays which seat, who is connected and their round trips.
// The lobby and the peer make it; a front end shows it (the window's
// waiting screen and title) without knowing the network.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace host {

struct RoomView {
    struct Seat {
        enum Who : std::uint8_t { absent, open, computer, taken };
        Who who = absent;
        std::uint32_t peer = 0;  // for `taken`
        bool operator==(const Seat&) const = default;
    };
    struct Peer {
        std::uint32_t id = 0;
        std::optional<std::uint64_t> round_trip_ms;  // none until it told one
        bool operator==(const Peer&) const = default;
    };

    std::string code;      // the room's code
    std::string address;   // HOST:PORT of the relay
    std::uint32_t me = 0;  // this machine's peer number (the host is 1)
    bool begun = false;    // the match began
    std::array<Seat, 4> seats{};
    std::vector<Peer> peers;  // connected, ascending

    bool hosting() const { return me == 1; }
    // Whether peer `id` plays a seat (a peer that plays none watches).
    bool plays(std::uint32_t id) const;
    bool has_open_seat() const;
    // HOST:PORT/CODE, as --join and the page's ?join= take it.
    std::string join() const { return address + "/" + code; }
    bool operator==(const RoomView&) const = default;
};

// What the person at a waiting room asks for.
enum class WaitMove { wait, start };

// A peer in words: "you", "the host", "peer 3".
std::string room_peer_name(const RoomView& room, std::uint32_t id);
// A peer's round trip in words: "12 ms", or "?" before one was told.
std::string round_trip_words(const RoomView& room, std::uint32_t id);
// Who is connected and their round trips: "you 0 ms, peer 2 12 ms, peer 3
// watching 40 ms".
std::string room_peers_words(const RoomView& room);
// The same, for a title: "room K7QX2M: you 0 ms, peer 2 12 ms,
// peer 3 watching 40 ms".
std::string room_words(const RoomView& room);

}  // namespace host
