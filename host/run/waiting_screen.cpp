/*
 * Paints the whole waiting page from a RoomView at each call and keeps nothing between calls, so a
 * change in the room shows at the next draw. From top to bottom come the room's code and the ways
 * to join, the seats in use, the peers without a seat, and what the person here can do. The two
 * lists share one running y, so the second follows directly on the first.
 */
#include "host/run/waiting_screen.h"

#include "host/media/frame_rgba.h"
#include "host/run/host_page.h"

namespace host {

namespace {

constexpr int kLeft = 64, kSeatX = 192;
constexpr int kSeatsTop = 184, kSeatRow = 20;

}  // namespace

void draw_waiting_screen(const RoomView& room, media::ShownPage& page, const media::HostFont& font) {
    start_host_page(page);
    if (!font.usable()) return;
    page_text_centred(page, font, 32, "Gloobix: waiting for players", kPageTitle);
    page_text(page, font, kLeft, 64, "Room " + room.code, kPageChosen);
    page_text(page, font, kLeft, 88, "Join from another machine:", kPageDim);
    page_text(page, font, kLeft + 16, 100, "gloobix --join=" + room.join(), kPageText);
    page_text(page, font, kLeft, 124, "or in the web page:", kPageDim);
    page_text(page, font, kLeft + 16, 136, "index.html?join=" + room.join(), kPageText);

    int y = kSeatsTop;
    for (int s = 0; s < 4; ++s) {
        const RoomView::Seat& seat = room.seats[static_cast<std::size_t>(s)];
        // An absent seat takes no row, as y moves on only at the end of the loop. With just seats
        // 0 and 2 in use, "Player 1" stands at y 184 and "Player 3" at 204: the rows close up but
        // the numbers stay.
        if (seat.who == RoomView::Seat::absent) continue;
        // A seat's label in its player's colour, as the game's panel has it.
        page_text(page, font, kLeft, y, "Player " + std::to_string(s + 1), s + 1);
        switch (seat.who) {
            case RoomView::Seat::open: page_text(page, font, kSeatX, y, "open", kPageDim); break;
            case RoomView::Seat::computer: page_text(page, font, kSeatX, y, "computer", kPageText); break;
            default:
                page_text(page, font, kSeatX, y, room_peer_name(room, seat.peer), kPageText);
                page_text(page, font, kWaitRoundTripX, y, round_trip_words(room, seat.peer), kPageDim);
                break;
        }
        y += kSeatRow;
    }
    for (const RoomView::Peer& p : room.peers) {
        // Peers that hold a seat were listed above with their names, so this keeps them from
        // appearing twice.
        if (room.plays(p.id)) continue;
        // The host plays the computer's seats, if no seat of its own.
        page_text(page, font, kLeft, y, p.id == 1 ? "Host" : "Watching", kPageDim);
        page_text(page, font, kSeatX, y, room_peer_name(room, p.id), kPageText);
        page_text(page, font, kWaitRoundTripX, y, round_trip_words(room, p.id), kPageDim);
        y += kSeatRow;
    }
    // Only the hosting side is offered Enter; the wording depends on whether a seat is still open
    // for the computer to fill.
    if (room.hosting()) {
        page_text_centred(
            page, font, media::kFrameHeight - 44,
            room.has_open_seat() ? "Enter starts now: the computer plays the open seats" : "Enter starts now",
            kPageText);
    } else {
        page_text_centred(page, font, media::kFrameHeight - 44, "The match begins when the host starts it", kPageText);
    }
    page_text_centred(page, font, media::kFrameHeight - 28, "Closing the window leaves the room", kPageDim);
}

}  // namespace host
