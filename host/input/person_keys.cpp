#include "host/input/person_keys.h"

#include "host/input/key_feed.h"
#include "machine/keyboard.h"

namespace host::input {

namespace {

// The host key a tap holds, which no front end's keys use.
constexpr HostKey kTapKey = 0xFFFFFFFFu;

bool is_letter(std::uint8_t code, const char* name) { return pc98::key_code_for_name(name) == code; }

}  // namespace

void PersonKeys::down(HostKey host, KeyBinding b) {
    if (b.role == KeyBinding::none || held_.is_down(host) || tapping_.count(host)) return;
    if (b.role == KeyBinding::hold && (is_letter(b.code, "y") || is_letter(b.code, "n")) && prompt_shown_()) {
        if (is_letter(b.code, "n")) {
            b.role = KeyBinding::quit_tap;
        } else {
            b.code = pc98::key::return_;
        }
    }
    if (b.role == KeyBinding::quit_tap) {
        // Its own repeats and its release do nothing.
        tapping_.insert(host);
        tap();
        return;
    }
    if (auto code = held_.press(host, b.code)) send(KeyEvent::down, *code);
}

void PersonKeys::up(HostKey host) {
    if (tapping_.erase(host)) return;
    if (auto code = held_.release(host)) send(KeyEvent::up, *code);
}

void PersonKeys::release_all() {
    tapping_.clear();
    for (std::uint8_t code : held_.release_all()) send(KeyEvent::up, code);
}

void PersonKeys::send(KeyEvent::Kind kind, std::uint8_t code) {
    if (feed_) feed_->send_soon(kind, code);
}

void PersonKeys::tap() {
    // A tap while one is still down, or while keypad 0 itself is held, adds
    // nothing; nor does one before the run has started.
    if (!feed_ || held_.is_down(kTapKey)) return;
    const auto code = held_.press(kTapKey, pc98::key::kp0);
    if (!code) {
        held_.release(kTapKey);
        return;
    }
    const std::uint64_t ms = feed_->send_soon(KeyEvent::down, *code);
    const std::uint64_t tap = ++taps_;
    machine_->clock.schedule((ms + kTapMs) * pc98::kMilli, pc98::EventKind::observer, [this, tap] {
        if (tap != taps_) return;
        if (auto up = held_.release(kTapKey)) send(KeyEvent::up, *up);
    });
}

}  // namespace host::input
