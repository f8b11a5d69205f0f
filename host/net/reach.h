#pragma once
// How a driver reaches relays: a connection to one, and, where the driver
// can listen (a process can, a page cannot), a relay of its own in the
// process for --host.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "host/net/link.h"

namespace host::net {

class Reach {
public:
    virtual ~Reach() = default;
    // A link to the relay at `host`:`port`, open within `timeout_ms`; null
    // with `why` set when it could not be made.
    virtual std::unique_ptr<Link> connect(const std::string& host, int port, int timeout_ms, std::string& why) = 0;
    // Whether listen() can start a relay here; otherwise --host opens its
    // room on the relay it names.
    virtual bool can_listen() const { return false; }
    // Starts a relay in this process on `address` and `port` (0: any free
    // one); empty, or why not.
    virtual std::string listen(const std::string& /*address*/, int /*port*/) { return "cannot listen here"; }
    // The port the relay of listen() took.
    virtual int relay_port() const { return 0; }
    // The connections the relay of listen() holds now.
    virtual std::size_t relay_connections() const { return 0; }
    // Stops the relay of listen() once nobody is left, `ms` at the latest.
    virtual void stop_relay(std::uint64_t /*ms*/) {}
};

}  // namespace host::net
