/*
 * Answers questions about a room's seats and puts its peers into words, room_words building on
 * room_peers_words, which joins each peer's name, watching mark and round trip.
 */
#include "host/run/room_view.h"

#include <algorithm>

namespace host {

bool RoomView::plays(std::uint32_t id) const {
    // The peer number counts only in a taken seat; in others it means nothing.
    return std::any_of(seats.begin(), seats.end(),
                       [id](const Seat& s) { return s.who == Seat::taken && s.peer == id; });
}

bool RoomView::has_open_seat() const {
    return std::any_of(seats.begin(), seats.end(), [](const Seat& s) { return s.who == Seat::open; });
}

std::string room_peer_name(const RoomView& room, std::uint32_t id) {
    // Tested first, so the host's own machine reads "you" too.
    if (id == room.me) return "you";
    return id == 1 ? "the host" : "peer " + std::to_string(id);
}

std::string round_trip_words(const RoomView& room, std::uint32_t id) {
    for (const RoomView::Peer& p : room.peers) {
        if (p.id == id && p.round_trip_ms) return std::to_string(*p.round_trip_ms) + " ms";
    }
    return "?";
}

std::string room_peers_words(const RoomView& room) {
    std::string s;
    for (const RoomView::Peer& p : room.peers) {
        // Peer 1 is never marked as watching, even without a seat.
        s += (s.empty() ? "" : ", ") + room_peer_name(room, p.id) + (room.plays(p.id) || p.id == 1 ? "" : " watching") +
             " " + round_trip_words(room, p.id);
    }
    return s;
}

std::string room_words(const RoomView& room) {
    const std::string peers = room_peers_words(room);
    return "room " + room.code + ":" + (peers.empty() ? "" : " " + peers);
}

}  // namespace host
