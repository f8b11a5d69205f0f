/*
 * Carries lines to and from a relay over a browser WebSocket, one text message to a line. The
 * socket's callbacks set flags, queue what came in and wake the current wait; connect(), poll()
 * and flush() then look at what they left. A link must therefore give the browser its turn,
 * through a wait, for its state to change. The page's own calls reach the link through one shared
 * pointer, set when a connection is tried and cleared when that link is destroyed.
 */
#include "host/web/page_link.h"

#include <deque>
#include <emscripten/emscripten.h>
#include <emscripten/websocket.h>
#include <string>
#include <vector>

#include "host/net/address.h"
#include "host/net/protocol.h"
#include "host/web/page_calls.h"

namespace host::web {

namespace {

class PageLink;
PageLink* current_link = nullptr;

class PageLink : public net::Link {
public:
    ~PageLink() override {
        // A later link may have taken the pointer over, so a link clears it only when it is the
        // one named; page_room() then does not look into a destroyed link.
        if (current_link == this) current_link = nullptr;
        if (socket_ > 0) {
            emscripten_websocket_close(socket_, 1000, "");
            emscripten_websocket_delete(socket_);
        }
    }

    std::string connect(const std::string& host, int port, int timeout_ms) {
        const std::string where = net::address_text(host, port);
        view_.set_address(where);
        current_link = this;
        const bool secure = EM_ASM_INT({ return location.protocol == 'https:' ? 1 : 0; }) != 0;
        const std::string url = std::string(secure ? "wss://" : "ws://") + where + "/";
        EmscriptenWebSocketCreateAttributes attrs;
        emscripten_websocket_init_create_attributes(&attrs);
        attrs.url = url.c_str();
        attrs.protocols = "gloobix";
        attrs.createOnMainThread = EM_TRUE;
        socket_ = emscripten_websocket_new(&attrs);
        if (socket_ <= 0) return "cannot make a WebSocket to " + url;
        emscripten_websocket_set_onopen_callback(socket_, this, on_open);
        emscripten_websocket_set_onmessage_callback(socket_, this, on_message);
        emscripten_websocket_set_onerror_callback(socket_, this, on_error);
        emscripten_websocket_set_onclose_callback(socket_, this, on_close);
        // A wake can come before the time is up, so each turn waits only for what is left. Should
        // the clock pass `until` between the two looks at it, the difference turns negative as an
        // int and wait() returns at once.
        const std::uint64_t until = wall_ms() + static_cast<std::uint64_t>(timeout_ms);
        while (!open_ && !closed_ && wall_ms() < until) wait(static_cast<int>(until - wall_ms()));
        if (open_) {
            // Lines given to send() before the socket opened go out now, in the order they were
            // given.
            for (const std::string& line : out_) put(line);
            out_.clear();
            return "";
        }
        // A browser tells a page nothing of why a WebSocket failed.
        if (reason_.empty() || reason_ == kGone) reason_ = "no relay answers at " + where;
        // A reason in the relay's own words, from an error line or the close event, comes through
        // unchanged.
        return reason_;
    }

    void send(const std::string& line) override {
        if (closed_) return;
        // The view learns of the line even while it is still held back in out_.
        view_.sent(line);
        if (!open_) {
            out_.push_back(line);
            return;
        }
        put(line);
    }

    bool poll(std::vector<std::string>& in) override {
        // Lines are handed over even when the result is false, so what came in just before the
        // connection ended is not lost. The caller should go through `in` before acting on the
        // end.
        for (std::string& l : in_) in.push_back(std::move(l));
        in_.clear();
        return !closed_;
    }

    // Lines not yet polled do not cut a wait short: a caller waiting for
    // time (a peer keeping to its rate of lines) must get it.
    void wait(int ms) override {
        if (closed_ || ms <= 0) return;
        gx_page_wait(ms);
    }

    std::string closed_reason() const override { return reason_; }

    bool flush(int ms) override {
        const std::uint64_t until = wall_ms() + static_cast<std::uint64_t>(ms);
        for (;;) {
            // The browser has no event for a drained buffer, so its size is looked at about every
            // 10 ms. True means that the browser has passed the bytes on, not that the relay has
            // read them; with `ms` at 0 there is a single look.
            unsigned long long queued = 0;
            if (closed_ || socket_ <= 0 || emscripten_websocket_get_buffered_amount(socket_, &queued) != 0) {
                return false;
            }
            if (queued == 0) return true;
            if (wall_ms() >= until) return false;
            gx_page_wait(10);
        }
    }

    std::uint64_t bytes_sent() const override { return bytes_sent_; }
    std::uint64_t bytes_received() const override { return bytes_received_; }
    std::uint64_t wall_ms() const override { return static_cast<std::uint64_t>(gx_page_now()); }

    const net::HeardRoom& view() const { return view_; }

private:
    static constexpr const char* kGone = "the relay closed the connection";

    void put(const std::string& line) {
        // Only lines the browser accepted are counted, by their own length without the WebSocket
        // framing.
        if (emscripten_websocket_send_utf8_text(socket_, line.c_str()) == EMSCRIPTEN_RESULT_SUCCESS) {
            bytes_sent_ += line.size();
        }
    }

    static EM_BOOL on_open(int, const EmscriptenWebSocketOpenEvent*, void* self) {
        static_cast<PageLink*>(self)->open_ = true;
        gx_page_wake();
        return EM_TRUE;
    }

    static EM_BOOL on_message(int, const EmscriptenWebSocketMessageEvent* e, void* self) {
        auto* link = static_cast<PageLink*>(self);
        // Text only, and no longer than a line may be; the reader says what is wrong with it.
        std::string line;
        // For text, emscripten counts the closing NUL in numBytes, hence the minus one. An
        // overlong line is cut one byte past the limit, so that it still shows as too long.
        if (e->isText && e->numBytes > 0) {
            line.assign(reinterpret_cast<const char*>(e->data),
                        std::min<std::size_t>(e->numBytes - 1, net::kMaxLineBytes + 1));
        } else if (!e->isText) {
            // A binary message is queued as a one-byte line instead of being dropped, so the
            // reader comes upon it in its place.
            line = "\x01";
        }
        link->bytes_received_ += line.size();
        link->view_.heard(line, link->wall_ms());
        // The first reason stays: the relay's words arrive before the close event, which would
        // otherwise put a vaguer one in their place. "# error full" gives "full".
        if (line.rfind("# error ", 0) == 0 && link->reason_.empty()) link->reason_ = line.substr(8);
        // Moved last, as the count, the view and the reason above still read the line.
        link->in_.push_back(std::move(line));
        gx_page_wake();
        return EM_TRUE;
    }

    static EM_BOOL on_error(int, const EmscriptenWebSocketErrorEvent*, void* self) {
        auto* link = static_cast<PageLink*>(self);
        link->closed_ = true;
        if (link->reason_.empty()) link->reason_ = kGone;
        gx_page_wake();
        return EM_TRUE;
    }

    static EM_BOOL on_close(int, const EmscriptenWebSocketCloseEvent* e, void* self) {
        auto* link = static_cast<PageLink*>(self);
        link->closed_ = true;
        if (link->reason_.empty()) link->reason_ = e->reason[0] ? std::string(e->reason) : kGone;
        gx_page_wake();
        return EM_TRUE;
    }

    EMSCRIPTEN_WEBSOCKET_T socket_ = 0;
    bool open_ = false;
    bool closed_ = false;
    std::string reason_;
    std::vector<std::string> in_;
    std::deque<std::string> out_;
    std::uint64_t bytes_sent_ = 0;
    std::uint64_t bytes_received_ = 0;
    net::HeardRoom view_;
};

class PageReach : public net::Reach {
public:
    std::unique_ptr<net::Link> connect(const std::string& host, int port, int timeout_ms, std::string& why) override {
        auto link = std::make_unique<PageLink>();
        why = link->connect(host, port, timeout_ms);
        // A failed link is destroyed on this return, which closes its socket and takes it out of
        // current_link.
        if (!why.empty()) return nullptr;
        return link;
    }
};

}  // namespace

std::unique_ptr<net::Reach> make_page_reach() { return std::make_unique<PageReach>(); }

// The pointer is good only while the link lives, so it should be asked for anew rather than kept.
const net::HeardRoom* page_room() { return current_link ? &current_link->view() : nullptr; }

bool start_page_room() {
    if (!current_link || !current_link->view().hosting() || current_link->view().begun()) return false;
    // True tells that the line was given to send(), not that the relay has agreed to start.
    current_link->send("# start");
    return true;
}

}  // namespace host::web
