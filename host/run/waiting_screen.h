#pragma once
// The window's screen while a shared match waits for its players: the
// room's code, the lines that join it, who has taken which seat and their
// round trips, and what the person here may do. Drawn as the set-up screen
// is, as a page of the machine's size in the game's font and colours.
#include "host/media/host_font.h"
#include "host/media/shown_page.h"
#include "host/run/room_view.h"

namespace host {

void draw_waiting_screen(const RoomView& room, media::ShownPage& page, const media::HostFont& font);

// Where the round trips stand on the seat rows: everything left of it is
// the same whatever the network's timing.
inline constexpr int kWaitRoundTripX = 448;

}  // namespace host
