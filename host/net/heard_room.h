#pragma once
// What a peer's connection has heard of its room, for showing beside the
// game: the room's code and where it is, this peer's number, who holds each
// seat, the round trip to the relay and the last news; and how far the log
// reaches, so a follower far behind it may catch up at full speed.
#include <cstdint>
#include <string>
#include <string_view>

#include "host/net/protocol.h"

namespace host::net {

class HeardRoom {
public:
    void set_address(std::string address) { address_ = std::move(address); }
    // A line from the relay, heard at `wall_ms` of the link's clock (the
    // clock a peer's pings carry).
    void heard(std::string_view line, std::uint64_t wall_ms);
    // A line this peer sent: a host's opening makes it peer 1.
    void sent(std::string_view line);
    // The latest moment before which the log's keys are known: 0 before the
    // match, input::kMaxMs once the log is complete (the match played to
    // its end, which a follower may then reach at full speed).
    std::uint64_t covered_ms() const { return covered_ms_; }
    bool begun() const { return begun_; }
    // Whether this peer opened the room (peer 1).
    bool hosting() const { return me_ == 1; }
    // One fact a line: "room CODE", "at HOST:PORT", "you ID", "begun",
    // "seat S OWNER" (OWNER a peer's number, "computer", "open"), "rtt MS",
    // "log MS" (covered_ms) or "log complete", "note TEXT"; only what is
    // known.
    std::string text() const;

private:
    std::string address_;
    std::string code_;
    std::uint64_t me_ = 0;
    SeatMap seats_{};
    bool seats_known_ = false;
    bool begun_ = false;
    std::uint64_t covered_ms_ = 0;
    std::int64_t rtt_ms_ = -1;
    std::string note_;
};

}  // namespace host::net
