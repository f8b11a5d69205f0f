/*
 * Opens outgoing links and runs one relay on a background thread. Listening is set up on the
 * caller's thread, so a failure comes back as text before any thread starts, and stopping signals
 * the relay, waits for its thread and only then destroys it.
 */
#include "host/net/ws_reach.h"

#include <thread>

#include "host/net/ws_link.h"
#include "host/net/ws_relay.h"

namespace host::net {

namespace {

class WsReach : public Reach {
public:
    ~WsReach() override { stop_relay(0); }

    std::unique_ptr<Link> connect(const std::string& host, int port, int timeout_ms, std::string& why) override {
        auto link = std::make_unique<WsLink>();
        why = link->connect(host, port, timeout_ms);
        if (!why.empty()) return nullptr;
        return link;
    }

    bool can_listen() const override { return true; }

    std::string listen(const std::string& address, int port) override {
        relay_ = std::make_unique<WsRelay>();
        if (std::string err = relay_->listen(address, port); !err.empty()) {
            relay_.reset();
            return err;
        }
        WsRelay* relay = relay_.get();
        thread_ = std::thread([relay] { relay->run(); });
        return "";
    }

    int relay_port() const override { return relay_ ? relay_->port() : 0; }
    std::size_t relay_connections() const override { return relay_ ? relay_->connections() : 0; }

    // With 0 the relay's loop ends at its next check, otherwise once no connection is left or the
    // time is up. The join must come before the reset, since the thread runs on a raw pointer to
    // the relay.
    void stop_relay(std::uint64_t ms) override {
        if (!relay_) return;
        if (ms == 0) {
            relay_->stop();
        } else {
            relay_->stop_when_idle(ms);
        }
        thread_.join();
        relay_.reset();
    }

private:
    std::unique_ptr<WsRelay> relay_;
    std::thread thread_;
};

}  // namespace

std::unique_ptr<Reach> make_ws_reach() { return std::make_unique<WsReach>(); }

}  // namespace host::net
