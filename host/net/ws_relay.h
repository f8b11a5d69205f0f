#pragma once
// The relay on WebSocket: every connection's text messages are lines for
// the rooms (relay_rooms), and what the rooms answer is sent back. One
// thread runs it; stop() may come from another.
#include <atomic>
#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "host/net/relay_rooms.h"

struct lws;
struct lws_context;
struct ev_loop;

namespace host::net {

// Connections from one address: rooms for a household behind one router,
// not for one machine that opens connections until the relay runs out.
constexpr std::size_t kMaxPerAddress = 64;

class WsRelay {
public:
    WsRelay();
    ~WsRelay();
    WsRelay(const WsRelay&) = delete;
    WsRelay& operator=(const WsRelay&) = delete;

    // Listens on `address` ("127.0.0.1", "::1", "0.0.0.0", ...) and `port`
    // (0: any free one); empty, or why not.
    std::string listen(const std::string& address, int port);
    int port() const { return port_; }
    // Serves until stop().
    void run();
    void stop();
    // The connections open now; may be asked from any thread.
    std::size_t connections() const { return connections_.load(); }
    // Stops once no connection is left, or after `ms` at the latest.
    void stop_when_idle(std::uint64_t ms);
    // The most connections one address may hold open (0: no bound); set
    // before run().
    void set_max_per_address(std::size_t n) { max_per_address_ = n; }

    // For the callbacks of the WebSocket library.
    int event(lws* wsi, int reason, void* user, void* in, std::size_t len);

private:
    struct Conn;
    struct Timer;
    void carry_out(const ConnEffects& fx);
    void queue(std::uint64_t id, Conn& c, const SharedLine& line);
    void frame_queued(Conn& c);
    int write_queued(lws* wsi, Conn& c);
    void write_now();
    void tick();

    lws_context* context_ = nullptr;
    // The event loop when the library's epoll one could be had; else its
    // own poll, whose cost grows with every connection open.
    ev_loop* loop_ = nullptr;
    int port_ = 0;
    std::atomic<bool> stopping_{false};
    std::atomic<std::uint64_t> idle_stop_at_{0};
    std::atomic<std::size_t> connections_{0};
    std::uint64_t next_conn_ = 1;
    std::unordered_map<std::uint64_t, std::unique_ptr<Conn>> conns_;
    RelayRooms rooms_;
    std::vector<unsigned char> scratch_;
    // Connections with lines queued since the last turn of the loop.
    std::vector<std::uint64_t> ready_;
    std::size_t max_per_address_ = kMaxPerAddress;
    std::unordered_map<std::string, std::size_t> per_address_;
    std::uint64_t last_tick_ms_ = 0;
    std::unique_ptr<Timer> timer_;
};

}  // namespace host::net
