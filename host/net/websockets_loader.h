#pragma once
// libwebsockets, and libev for the relay's loop, are loaded only when a link
// connects or a relay listens: the program does not link to them, and a run
// on one machine never maps them or the TLS libraries they pull in. Every
// function the links use is defined here as a stand-in that calls the
// library's own, found by name once it is loaded.
#include <string>

namespace host::net {

// Loads libwebsockets if it is not loaded yet; an empty string, or why it cannot be.
std::string load_websockets();
// Loads libev if it is not loaded yet; false when it cannot be.
bool load_event_loop();

}  // namespace host::net
