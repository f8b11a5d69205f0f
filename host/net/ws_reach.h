#pragma once
// The process's reach: WebSocket links over libwebsockets, and a relay on a
// thread of its own for --host.
#include <memory>

#include "host/net/reach.h"

namespace host::net {

std::unique_ptr<Reach> make_ws_reach();

}  // namespace host::net
