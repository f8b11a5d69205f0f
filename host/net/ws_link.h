#pragma once
// A peer's native connection to its relay: a WebSocket client.
#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "host/net/link.h"

struct lws;
struct lws_context;

namespace host::net {

class WsLink : public Link {
public:
    WsLink();
    ~WsLink() override;
    WsLink(const WsLink&) = delete;
    WsLink& operator=(const WsLink&) = delete;

    // Connects to the relay at `host`:`port` within `timeout_ms` of wall
    // time; empty, or why not.
    std::string connect(const std::string& host, int port, int timeout_ms);

    void send(const std::string& line) override;
    bool poll(std::vector<std::string>& in) override;
    void wait(int ms) override;
    std::string closed_reason() const override { return reason_; }
    bool flush(int ms) override;
    std::uint64_t wall_ms() const override;
    std::uint64_t bytes_sent() const override { return bytes_sent_; }
    std::uint64_t bytes_received() const override { return bytes_received_; }

    // The connection's socket, for a caller that waits on many links at
    // once (-1 when closed).
    int socket_fd() const;

    int event(lws* wsi, int reason, void* in, std::size_t len);

private:
    struct Timer;

    lws_context* context_ = nullptr;
    lws* wsi_ = nullptr;
    bool open_ = false;
    bool closed_ = false;
    std::string reason_;
    std::string partial_;
    std::vector<std::string> in_;
    std::deque<std::string> out_;
    std::unique_ptr<Timer> timer_;
    std::uint64_t bytes_sent_ = 0;
    std::uint64_t bytes_received_ = 0;
};

// Splits "HOST:PORT" ("[::1]:7000" for an IPv6 address); false when
// malformed.
bool split_address(const std::string& text, std::string& host, int& port);

}  // namespace host::net
