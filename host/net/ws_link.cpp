/*
 * Runs the client end of one WebSocket connection on the caller's own thread. Sending only queues
 * a line; the socket is worked inside wait, which connect, poll and flush call, and the library
 * then calls back through link_callback into event. There queued lines are written, received ones
 * collected, and the open and closed flags and the reason set for the other methods to read.
 * Between those calls nothing moves, so the owner has to keep polling.
 */
#include "host/net/ws_link.h"

#include <chrono>
#include <cstring>
#include <libwebsockets.h>

#include "host/net/protocol.h"
#include "host/net/websockets_loader.h"

namespace host::net {

namespace {

// The link is found through the context's user pointer, which connect sets. A callback without a
// context or a link gets the library's default handling.
int link_callback(lws* wsi, lws_callback_reasons reason, void* user, void* in, std::size_t len) {
    lws_context* ctx = lws_get_context(wsi);
    auto* link = ctx ? static_cast<WsLink*>(lws_context_user(ctx)) : nullptr;
    if (!link) return lws_callback_http_dummy(wsi, reason, user, in, len);
    return link->event(wsi, static_cast<int>(reason), in, len);
}

const lws_protocols kProtocols[] = {
    {"gloobix", link_callback, 0, kMaxLineBytes + 16, 0, nullptr, 0},
    {nullptr, nullptr, 0, 0, 0, nullptr, 0},
};

// There is no retry table, so a lost connection is not made again. After 5 seconds without a sign
// of life the library pings, and after 15 it hangs up.
const lws_retry_bo_t kIdlePolicy = {nullptr, 0, 0, 5, 15, 0};

// What a relay may send in one line before the link gives up on it.
constexpr std::size_t kMaxInLine = kMaxLineBytes;
// The most service calls one poll makes.
constexpr int kMostServices = 64;

}  // namespace

// The service call's wake-up: it returns when traffic comes or this fires.
struct WsLink::Timer {
    lws_sorted_usec_list_t sul;
    static void fire(lws_sorted_usec_list_t*) {}
};

// The library expects a timer node to be zeroed before it is first scheduled.
WsLink::WsLink() : timer_(std::make_unique<Timer>()) { std::memset(&timer_->sul, 0, sizeof timer_->sul); }

WsLink::~WsLink() {
    // Closing a live connection can still call event; the members it touches exist until this body
    // ends.
    if (context_) lws_context_destroy(context_);
}

std::uint64_t WsLink::wall_ms() const {
    return static_cast<std::uint64_t>(
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
            .count());
}

std::string WsLink::connect(const std::string& host, int port, int timeout_ms) {
    if (std::string err = load_websockets(); !err.empty()) return err;
    // Silences the library's own log output, for the whole process.
    lws_set_log_level(0, nullptr);
    lws_context_creation_info info;
    std::memset(&info, 0, sizeof info);
    info.port = CONTEXT_PORT_NO_LISTEN;
    info.protocols = kProtocols;
    // The context keeps this address, so the link must stay where it is while the context lives.
    info.user = this;
    context_ = lws_create_context(&info);
    if (!context_) return "cannot make a WebSocket client";
    lws_client_connect_info ci;
    std::memset(&ci, 0, sizeof ci);
    ci.context = context_;
    ci.address = host.c_str();
    ci.port = port;
    ci.path = "/";
    ci.host = host.c_str();
    ci.origin = host.c_str();
    ci.protocol = "gloobix";
    ci.retry_and_idle_policy = &kIdlePolicy;
    wsi_ = lws_client_connect_via_info(&ci);
    if (!wsi_) return "cannot connect to " + host + ":" + std::to_string(port);
    // Waits in slices of at most 50 ms, so a timeout is noticed about one slice late at worst, and
    // a refusal ends the wait early.
    const std::uint64_t until = wall_ms() + static_cast<std::uint64_t>(timeout_ms);
    while (!open_ && !closed_ && wall_ms() < until) wait(50);
    if (open_) return "";
    if (reason_.empty()) reason_ = "no answer from " + host + ":" + std::to_string(port);
    return reason_;
}

void WsLink::send(const std::string& line) {
    if (closed_) return;
    out_.push_back(line);
    // The library wants writes made from its writeable callback, so this only asks for one. Lines
    // queued before the connection opens are asked for once it is established.
    if (wsi_ && open_) lws_callback_on_writable(wsi_);
}

int WsLink::socket_fd() const { return wsi_ && !closed_ ? lws_get_socket_fd(wsi_) : -1; }

bool WsLink::poll(std::vector<std::string>& in) {
    // A service writes one line; a frame may have queued several (a key, a
    // hold, a ping), and one a frame would let them fall ever further
    // behind. As many go as the connection takes now, within a bound.
    for (int i = 0; i < kMostServices; ++i) {
        // A shorter queue means a line went out and another may fit: three lines go 3, 2, 1, 0. An
        // unchanged count leaves the rest for the next poll.
        const std::size_t queued = out_.size();
        wait(0);
        if (out_.empty() || out_.size() >= queued || closed_) break;
    }
    // Handed over even when the connection has closed, so the last lines before the close are not
    // lost.
    for (std::string& l : in_) in.push_back(std::move(l));
    in_.clear();
    return !closed_;
}

// True means every line was handed to the library, not that the relay has received it.
bool WsLink::flush(int ms) {
    const std::uint64_t until = wall_ms() + static_cast<std::uint64_t>(ms);
    while (!out_.empty() && !closed_ && wall_ms() < until) wait(10);
    return out_.empty();
}

void WsLink::wait(int ms) {
    if (!context_) return;
    if (ms <= 0) {
        // A negative timeout: whatever is there, without waiting.
        lws_service(context_, -1);
        return;
    }
    lws_sul_schedule(context_, 0, &timer_->sul, Timer::fire, static_cast<lws_usec_t>(ms) * LWS_US_PER_MS);
    lws_service(context_, 0);
    // Traffic may have ended the service first; a timer left armed would wake a later call for
    // nothing.
    lws_sul_cancel(&timer_->sul);
}

// Returning 0 keeps the connection; a nonzero value has the library close it.
int WsLink::event(lws* wsi, int reason, void* in, std::size_t len) {
    switch (static_cast<lws_callback_reasons>(reason)) {
        case LWS_CALLBACK_CLIENT_ESTABLISHED:
            open_ = true;
            if (!out_.empty()) lws_callback_on_writable(wsi);
            return 0;
        case LWS_CALLBACK_CLIENT_CONNECTION_ERROR:
            closed_ = true;
            wsi_ = nullptr;
            if (reason_.empty()) {
                reason_ = "cannot connect";
                if (in && len)
                    reason_ += ": " + std::string(static_cast<const char*>(in), std::min<std::size_t>(len, 80));
            }
            return 0;
        case LWS_CALLBACK_CLIENT_RECEIVE: {
            if (partial_.size() <= kMaxInLine) {
                // Keeps at most one byte over the limit, so an overlong line stays recognisably
                // too long while memory is bounded. With a limit of 100, two pieces of 60 bytes
                // leave 60 + 41 = 101, and later pieces are dropped.
                partial_.append(static_cast<const char*>(in), std::min(len, kMaxInLine + 1 - partial_.size()));
            }
            // A message can span several frames and a frame several reads, so both must be
            // finished.
            if (!lws_is_final_fragment(wsi) || lws_remaining_packet_payload(wsi) != 0) return 0;
            std::string line = std::move(partial_);
            partial_.clear();
            bytes_received_ += line.size();
            // The relay's reason for closing us is the last thing it says.
            if (line.rfind("# error ", 0) == 0 && reason_.empty()) reason_ = line.substr(8);
            in_.push_back(std::move(line));
            return 0;
        }
        case LWS_CALLBACK_CLIENT_WRITEABLE: {
            if (out_.empty()) return 0;
            const std::string& line = out_.front();
            // The library writes the frame header into the LWS_PRE bytes before the payload, so
            // they must belong to the buffer.
            std::vector<unsigned char> buf(LWS_PRE + line.size());
            std::memcpy(buf.data() + LWS_PRE, line.data(), line.size());
            if (lws_write(wsi, buf.data() + LWS_PRE, line.size(), LWS_WRITE_TEXT) < static_cast<int>(line.size())) {
                return -1;
            }
            bytes_sent_ += line.size();
            // Removed only after the write, since `line` refers to this element.
            out_.pop_front();
            if (!out_.empty()) lws_callback_on_writable(wsi);
            return 0;
        }
        case LWS_CALLBACK_CLIENT_CLOSED:
            closed_ = true;
            wsi_ = nullptr;
            if (reason_.empty()) reason_ = "the relay closed the connection";
            return 0;
        default: return lws_callback_http_dummy(wsi, static_cast<lws_callback_reasons>(reason), nullptr, in, len);
    }
}

}  // namespace host::net
