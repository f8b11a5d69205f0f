#include "host/net/ws_relay.h"

#include <cerrno>
#include <chrono>
#include <cstring>
#include <deque>
#include <ev.h>
#include <libwebsockets.h>
#include <random>
#include <sys/socket.h>

#include "host/net/line_queue.h"
#include "host/net/websockets_loader.h"

namespace host::net {

namespace {

// What a connection may have waiting to be sent before it counts as not
// reading: the whole log of a long match, and then some.
constexpr std::size_t kMaxQueuedBytes = 16u * 1024 * 1024;

std::uint64_t steady_ms() {
    return static_cast<std::uint64_t>(
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
            .count());
}

int relay_callback(lws* wsi, lws_callback_reasons reason, void* user, void* in, std::size_t len) {
    lws_context* ctx = lws_get_context(wsi);
    auto* relay = ctx ? static_cast<WsRelay*>(lws_context_user(ctx)) : nullptr;
    if (!relay) return lws_callback_http_dummy(wsi, reason, user, in, len);
    return relay->event(wsi, static_cast<int>(reason), user, in, len);
}

const lws_protocols kProtocols[] = {
    {"gloobix", relay_callback, sizeof(std::uint64_t), kMaxLineBytes + 16, 0, nullptr, 0},
    {nullptr, nullptr, 0, 0, 0, nullptr, 0},
};

// A connection silent this long gets a ping; one that stays silent is hung up.
const lws_retry_bo_t kIdlePolicy = {nullptr, 0, 0, 5, 15, 0};

// What one write may carry: the lines waiting for a connection leave
// together, a long log in pieces of this size.
constexpr std::size_t kMaxWriteBytes = 64 * 1024;

// A line as a WebSocket text message from a server (unmasked, final).
void append_frame(std::vector<unsigned char>& out, const std::string& line) {
    out.push_back(0x81);
    if (line.size() < 126) {
        out.push_back(static_cast<unsigned char>(line.size()));
    } else {
        out.push_back(126);
        out.push_back(static_cast<unsigned char>(line.size() >> 8));
        out.push_back(static_cast<unsigned char>(line.size() & 0xff));
    }
    out.insert(out.end(), line.begin(), line.end());
}

}  // namespace

struct WsRelay::Conn {
    lws* wsi = nullptr;
    std::string address;
    std::string in;
    LineQueue out{kMaxQueuedBytes};
    bool ready = false;  // in ready_
    bool closing = false;
    std::string reason;
};

// Wakes the service loop now and then, so grace periods run out in a
// quiet room too.
struct WsRelay::Timer {
    lws_sorted_usec_list_t sul;
    lws_context* context = nullptr;
    static void fire(lws_sorted_usec_list_t* sul) {
        auto* t = lws_container_of(sul, Timer, sul);
        lws_sul_schedule(t->context, 0, &t->sul, fire, 250 * LWS_US_PER_MS);
    }
};

WsRelay::WsRelay() : rooms_(std::random_device{}() ^ steady_ms()) {}

WsRelay::~WsRelay() {
    if (context_) lws_context_destroy(context_);
    if (loop_) ev_loop_destroy(loop_);
}

std::string WsRelay::listen(const std::string& address, int port) {
    if (std::string err = load_websockets(); !err.empty()) return err;
    lws_set_log_level(0, nullptr);
    lws_context_creation_info info;
    std::memset(&info, 0, sizeof info);
    info.port = port;
    info.iface = address.c_str();
    info.protocols = kProtocols;
    info.user = this;
    info.retry_and_idle_policy = &kIdlePolicy;
    info.options = LWS_SERVER_OPTION_VALIDATE_UTF8;
    // epoll through libev: a wake-up then costs the same with ten
    // connections or ten thousand. Where the library's plugin for it is
    // missing, its own poll serves.
    loop_ = load_event_loop() ? ev_loop_new(EVBACKEND_EPOLL) : nullptr;
    if (loop_) {
        void* loops[] = {loop_};
        info.foreign_loops = loops;
        info.options |= LWS_SERVER_OPTION_LIBEV;
        context_ = lws_create_context(&info);
        info.foreign_loops = nullptr;
        info.options &= ~static_cast<std::uint64_t>(LWS_SERVER_OPTION_LIBEV);
        if (!context_) {
            ev_loop_destroy(loop_);
            loop_ = nullptr;
        }
    }
    if (!context_) context_ = lws_create_context(&info);
    if (!context_) return "cannot listen on " + address + ":" + std::to_string(port);
    lws_vhost* vhost = lws_get_vhost_by_name(context_, "default");
    port_ = vhost ? lws_get_vhost_listen_port(vhost) : port;
    timer_ = std::make_unique<Timer>();
    std::memset(&timer_->sul, 0, sizeof timer_->sul);
    timer_->context = context_;
    lws_sul_schedule(context_, 0, &timer_->sul, Timer::fire, 250 * LWS_US_PER_MS);
    return "";
}

void WsRelay::run() {
    last_tick_ms_ = steady_ms();
    while (!stopping_.load()) {
        // Wakes for traffic, for stop() and at least every second for the
        // rooms' grace periods.
        if (loop_) {
            ev_run(loop_, EVRUN_ONCE);
        } else {
            lws_service(context_, 0);
        }
        write_now();
        tick();
        write_now();
        const std::uint64_t idle_stop = idle_stop_at_.load();
        if (idle_stop && (conns_.empty() || steady_ms() >= idle_stop)) break;
    }
}

void WsRelay::stop_when_idle(std::uint64_t ms) {
    idle_stop_at_.store(steady_ms() + ms);
    if (context_) lws_cancel_service(context_);
}

void WsRelay::stop() {
    stopping_.store(true);
    if (context_) lws_cancel_service(context_);
}

void WsRelay::tick() {
    const std::uint64_t now = steady_ms();
    if (now < last_tick_ms_ + 250) return;
    last_tick_ms_ = now;
    ConnEffects fx;
    rooms_.tick(now, fx);
    carry_out(fx);
}

void WsRelay::queue(std::uint64_t id, Conn& c, const SharedLine& line) {
    if (!c.out.push(line)) {
        // It does not read; no reason can reach it either.
        c.out.clear();
        c.closing = true;
        c.reason = "too slow to read";
        lws_callback_on_writable(c.wsi);
        return;
    }
    if (!c.ready) {
        c.ready = true;
        ready_.push_back(id);
    }
}

void WsRelay::frame_queued(Conn& c) {
    scratch_.assign(LWS_PRE, 0);
    while (!c.out.empty() && scratch_.size() < LWS_PRE + kMaxWriteBytes) {
        append_frame(scratch_, c.out.front().text());
        c.out.pop();
    }
}

int WsRelay::write_queued(lws* wsi, Conn& c) {
    frame_queued(c);
    const std::size_t n = scratch_.size() - LWS_PRE;
    // Whole frames, written as they are; what the socket does not take now
    // the library keeps and sends before anything else.
    if (lws_write(wsi, scratch_.data() + LWS_PRE, n, LWS_WRITE_HTTP) < static_cast<int>(n)) return -1;
    if (!c.out.empty() || c.closing) lws_callback_on_writable(wsi);
    return 0;
}

// What the turn of the loop queued, written at once where the socket is
// free: asking the library to wait for writability would cost two changes
// of the connection's poll interest and a turn of the loop for each line.
// Whatever the socket does not take goes to the library, which sends it
// before anything of its own; while it holds some, lines wait for its call.
void WsRelay::write_now() {
    std::vector<std::uint64_t> ready;
    ready.swap(ready_);
    for (std::uint64_t id : ready) {
        auto it = conns_.find(id);
        if (it == conns_.end()) continue;
        Conn& c = *it->second;
        c.ready = false;
        if (c.out.empty()) continue;
        const int fd = lws_get_socket_fd(c.wsi);
        if (c.closing || fd < 0 || lws_partial_buffered(c.wsi)) {
            lws_callback_on_writable(c.wsi);
            continue;
        }
        frame_queued(c);
        const std::size_t n = scratch_.size() - LWS_PRE;
        const ssize_t sent = ::send(fd, scratch_.data() + LWS_PRE, n, MSG_NOSIGNAL | MSG_DONTWAIT);
        if (sent < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR) {
            lws_set_timeout(c.wsi, PENDING_TIMEOUT_USER_OK, LWS_TO_KILL_ASYNC);
            continue;
        }
        const std::size_t done = sent < 0 ? 0 : static_cast<std::size_t>(sent);
        if (done < n &&
            lws_write(c.wsi, scratch_.data() + LWS_PRE + done, n - done, LWS_WRITE_HTTP) < static_cast<int>(n - done)) {
            lws_set_timeout(c.wsi, PENDING_TIMEOUT_USER_OK, LWS_TO_KILL_ASYNC);
            continue;
        }
        if (!c.out.empty()) lws_callback_on_writable(c.wsi);
    }
}

void WsRelay::carry_out(const ConnEffects& fx) {
    for (const auto& s : fx.sends) {
        auto it = conns_.find(s.conn);
        if (it == conns_.end() || it->second->closing) continue;
        queue(s.conn, *it->second, s.line);
    }
    for (const auto& cl : fx.closes) {
        auto it = conns_.find(cl.conn);
        if (it == conns_.end()) continue;
        Conn& c = *it->second;
        // The reason is the last thing it gets, past the bound too.
        const SharedLine error = "# error " + cl.reason;
        if (!c.out.push(error)) {
            c.out.clear();
            c.out.push(error);
        }
        c.closing = true;
        c.reason = cl.reason;
        lws_callback_on_writable(c.wsi);
    }
}

int WsRelay::event(lws* wsi, int reason, void* user, void* in, std::size_t len) {
    auto* id = static_cast<std::uint64_t*>(user);
    switch (static_cast<lws_callback_reasons>(reason)) {
        case LWS_CALLBACK_ESTABLISHED: {
            *id = next_conn_++;
            auto c = std::make_unique<Conn>();
            c->wsi = wsi;
            char address[64] = {};
            lws_get_peer_simple(wsi, address, sizeof address);
            c->address = address;
            const std::size_t from_there = ++per_address_[c->address];
            Conn& conn = *c;
            conns_[*id] = std::move(c);
            connections_.store(conns_.size());
            if (max_per_address_ && from_there > max_per_address_) {
                // Said and closed before it is anybody's peer.
                conn.out.push("# error more than " + std::to_string(max_per_address_) +
                              " connections from one address");
                conn.closing = true;
                conn.reason = "too many connections";
                lws_callback_on_writable(wsi);
                return 0;
            }
            rooms_.connected(*id, steady_ms());
            return 0;
        }
        case LWS_CALLBACK_RECEIVE: {
            auto it = conns_.find(*id);
            if (it == conns_.end()) return -1;
            Conn& c = *it->second;
            if (c.closing) return 0;
            // Kept only up to what shows the line is too long.
            const std::size_t room = kMaxLineBytes + 1 - std::min(c.in.size(), kMaxLineBytes + 1);
            c.in.append(static_cast<const char*>(in), std::min(len, room));
            if (!lws_is_final_fragment(wsi) || lws_remaining_packet_payload(wsi) != 0) return 0;
            ConnEffects fx;
            rooms_.received(*id, c.in, steady_ms(), fx);
            c.in.clear();
            carry_out(fx);
            return 0;
        }
        case LWS_CALLBACK_SERVER_WRITEABLE: {
            auto it = conns_.find(*id);
            if (it == conns_.end()) return -1;
            Conn& c = *it->second;
            if (c.out.empty()) {
                if (!c.closing) return 0;
                lws_close_reason(wsi, LWS_CLOSE_STATUS_POLICY_VIOLATION,
                                 reinterpret_cast<unsigned char*>(c.reason.data()),
                                 std::min<std::size_t>(c.reason.size(), 120));
                return -1;
            }
            return write_queued(wsi, c);
        }
        case LWS_CALLBACK_CLOSED: {
            auto it = conns_.find(*id);
            if (it == conns_.end()) return 0;
            auto from = per_address_.find(it->second->address);
            if (from != per_address_.end() && --from->second == 0) per_address_.erase(from);
            conns_.erase(it);
            connections_.store(conns_.size());
            ConnEffects fx;
            rooms_.disconnected(*id, steady_ms(), fx);
            carry_out(fx);
            return 0;
        }
        default: return lws_callback_http_dummy(wsi, static_cast<lws_callback_reasons>(reason), user, in, len);
    }
}

}  // namespace host::net
