#include "host/input/key_feed.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

#include "files/stream_output.h"

namespace host::input {

std::string KeyFeed::start_recording(const std::string& path, std::uint16_t seed) {
    stop_recording();
    files::StreamOutput out = files::open_stream_output(path);
    if (out.fd < 0) return out.reason;
    record_fd_ = out.fd;
    record_failure_.clear();
    recorded_bytes_ = 0;
    record("# recorded by gloobix\nseed " + std::to_string(seed) + "\n");
    if (!record_failure_.empty()) {
        std::string why = record_failure_;
        stop_recording();
        return why;
    }
    return "";
}

void KeyFeed::record(const std::string& line) {
    if (record_fd_ < 0 || !record_failure_.empty()) return;
    // One write a line, straight to the system: nothing waits in a buffer
    // of ours when the process is killed.
    std::size_t at = 0;
    while (at < line.size()) {
        const ssize_t n = ::write(record_fd_, line.data() + at, line.size() - at);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            record_failure_ = std::strerror(n == 0 ? EIO : errno);
            // A line cut short (a full disk, the file size limit) would make
            // the whole recording unreadable; what was whole before it stays.
            if (at > 0) (void)::ftruncate(record_fd_, static_cast<off_t>(recorded_bytes_));
            return;
        }
        at += static_cast<std::size_t>(n);
    }
    recorded_bytes_ += line.size();
}

std::string KeyFeed::stop_recording() {
    if (record_fd_ < 0) return "";
    if (::close(record_fd_) != 0 && errno != EINTR && record_failure_.empty()) record_failure_ = std::strerror(errno);
    record_fd_ = -1;
    return record_failure_;
}

void KeyFeed::apply(const KeyEvent& ev) {
    pc98::Machine& m = machine_;
    // The moment the event was due, not the moment an interrupt handler
    // that held it back let it in: the held-back moment is rarely a whole
    // millisecond, and the replay holds it back again just the same.
    const std::uint64_t ms = ev.ms;
    if (record_fd_ >= 0) {
        record(std::to_string(ms) +
               (ev.kind == KeyEvent::down ? " down "
                : ev.kind == KeyEvent::up ? " up "
                                          : " type ") +
               (ev.kind == KeyEvent::type ? std::to_string(ev.value) : key_name(ev.value)) + "\n");
    }
    switch (ev.kind) {
        case KeyEvent::down: m.key_down(ev.value); break;
        case KeyEvent::up: m.key_up(ev.value); break;
        case KeyEvent::type: m.type_byte(ev.value); break;
    }
}

void KeyFeed::schedule(const KeyScript& script) {
    pc98::Machine& m = machine_;
    if (gate_) {
        // Each event passes the gate when it is due, as a live key would.
        for (const KeyEvent& ev : script.events) {
            const pc98::Nanos before = ev.ms == 0 ? 0 : ev.ms * pc98::kMilli - 1;
            m.clock.schedule(before, pc98::EventKind::observer, [this, ev] { send_soon(ev.kind, ev.value); });
        }
        return;
    }
    for (const KeyEvent& ev : script.events) {
        last_ms_ = std::max(last_ms_, ev.ms);
        m.clock.schedule(ev.ms * pc98::kMilli, pc98::EventKind::host_input, [this, ev] { apply(ev); });
    }
}

std::uint64_t KeyFeed::send_soon(KeyEvent::Kind kind, std::uint8_t value) {
    pc98::Machine& m = machine_;
    const std::uint64_t ms = (m.clock.now() + pc98::kMilli - 1) / pc98::kMilli;
    KeyEvent ev{ms, kind, value};
    if (gate_ && !gate_(ev)) return ms;
    deliver(ev);
    return ev.ms;
}

void KeyFeed::deliver(const KeyEvent& ev) {
    last_ms_ = std::max(last_ms_, ev.ms);
    machine_.clock.schedule(ev.ms * pc98::kMilli, pc98::EventKind::host_input, [this, ev] { apply(ev); });
}

}  // namespace host::input
