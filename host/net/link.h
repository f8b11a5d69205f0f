#pragma once
// A peer's connection to its relay: lines out, lines in. The native one is
// a WebSocket client; the page has its own.
#include <cstdint>
#include <string>
#include <vector>

namespace host::net {

class Link {
public:
    virtual ~Link() = default;
    virtual void send(const std::string& line) = 0;
    // Moves the lines that came in to `in`; false once the connection is
    // closed (closed_reason says why).
    virtual bool poll(std::vector<std::string>& in) = 0;
    // Waits up to `ms` for anything to come in or for the connection to go.
    virtual void wait(int ms) = 0;
    virtual std::string closed_reason() const = 0;
    // Waits up to `ms` for what was sent to be on its way; false if it is not.
    virtual bool flush(int ms) = 0;
    // Bytes of the lines sent and received so far.
    virtual std::uint64_t bytes_sent() const = 0;
    virtual std::uint64_t bytes_received() const = 0;
    // Milliseconds of wall time since some fixed moment, for round trips
    // and grace periods.
    virtual std::uint64_t wall_ms() const = 0;
};

}  // namespace host::net
