#include "host/input/key_feed.h"

#include <algorithm>

#include "machine/machine.h"

namespace host::input {

KeyFeed& key_feed() {
    static KeyFeed feed;
    return feed;
}

bool KeyFeed::start_recording(const std::string& path, std::uint16_t seed) {
    record_.open(path, std::ios::out | std::ios::trunc);
    if (!record_) return false;
    record_ << "# recorded by gloobix\nseed " << seed << "\n";
    record_.flush();
    return true;
}

void KeyFeed::stop_recording() {
    if (record_.is_open()) record_.close();
}

void KeyFeed::apply(const KeyEvent& ev) {
    pc98::Machine& m = pc98::machine();
    // The moment the event was due, not the moment an interrupt handler
    // that held it back let it in: the held-back moment is rarely a whole
    // millisecond, and the replay holds it back again just the same.
    const std::uint64_t ms = ev.ms;
    if (record_.is_open()) {
        record_ << ms
                << (ev.kind == KeyEvent::down ? " down "
                    : ev.kind == KeyEvent::up ? " up "
                                              : " type ")
                << (ev.kind == KeyEvent::type ? std::to_string(ev.value) : key_name(ev.value)) << "\n";
        record_.flush();
    }
    switch (ev.kind) {
        case KeyEvent::down: m.key_down(ev.value); break;
        case KeyEvent::up: m.key_up(ev.value); break;
        case KeyEvent::type: m.type_byte(ev.value); break;
    }
}

void KeyFeed::schedule(const KeyScript& script) {
    pc98::Machine& m = pc98::machine();
    for (const KeyEvent& ev : script.events) {
        last_ms_ = std::max(last_ms_, ev.ms);
        m.clock.schedule(ev.ms * pc98::kMilli, pc98::EventKind::interrupt, [this, ev] { apply(ev); });
    }
}

std::uint64_t KeyFeed::send_soon(KeyEvent::Kind kind, std::uint8_t value) {
    pc98::Machine& m = pc98::machine();
    const std::uint64_t ms = (m.clock.now() + pc98::kMilli - 1) / pc98::kMilli;
    last_ms_ = std::max(last_ms_, ms);
    const KeyEvent ev{ms, kind, value};
    m.clock.schedule(ms * pc98::kMilli, pc98::EventKind::interrupt, [this, ev] { apply(ev); });
    return ms;
}

}  // namespace host::input
