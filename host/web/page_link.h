#pragma once
// The page's connection to a relay: a WebSocket of the browser's (through
// emscripten's API). The browser delivers its messages only while the page
// has its turn, so a wait hands the browser its turn (the machine's stack
// put aside, as between slices) until a line comes or the time is up.
#include <memory>

#include "host/net/heard_room.h"
#include "host/net/reach.h"

namespace host::web {

// How the page reaches relays: links only; it cannot listen.
std::unique_ptr<net::Reach> make_page_reach();

// What the run's link has heard of its room, or null outside a shared match.
const net::HeardRoom* page_room();

// Asks the relay to begin the match now, with the seats as they are (the
// computer takes those still offered); only a host's link does, before the
// match. False when there is nothing to start.
bool start_page_room();

}  // namespace host::web
