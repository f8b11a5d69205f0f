#pragma once
// What a person's keys and buttons do to the machine. Most hold a machine
// key as long as they are held. The quit keys (Esc, Backspace, a pad's B)
// tap keypad 0 however long they are held: the game reads keypad 0 still
// down at its prompt as "go on", so a normal press would open the prompt and
// close it again. While the prompt is on the screen its words are kept: Y is
// RETURN (quit) and N a tap of keypad 0 (go on); at any other moment letters
// stay letters. Every machine key goes through the run's key feed, so
// recordings hold and replay what the person did; until the run attaches
// the source, keys are let be.
#include <cstdint>
#include <functional>
#include <unordered_set>

#include "host/input/held_keys.h"
#include "host/input/key_script.h"
#include "host/input/key_source.h"

namespace host::input {

struct KeyBinding {
    enum Role : std::uint8_t { none, hold, quit_tap };
    Role role = none;
    std::uint8_t code = 0;  // the machine key held
};

// How long a tap holds keypad 0, in milliseconds: long enough for every
// loop of the game that watches for it (the aiming loop looks every 5 ms,
// a flight every step), short enough to be let go before the prompt first
// reads the key, 50 ms after the game saw it.
inline constexpr std::uint64_t kTapMs = 30;

class PersonKeys : public KeySource {
public:
    // `prompt_shown` tells whether the quit prompt is on the screen now.
    explicit PersonKeys(std::function<bool()> prompt_shown) : prompt_shown_(std::move(prompt_shown)) {}

    void attach(const SourceHookup& run) override {
        machine_ = &run.machine;
        feed_ = &run.feed;
    }

    void down(HostKey host, KeyBinding binding);
    void up(HostKey host);
    // Everything held is let go (the window lost the keyboard).
    void release_all();

private:
    void tap();
    void send(KeyEvent::Kind kind, std::uint8_t code);

    pc98::Machine* machine_ = nullptr;
    KeyFeed* feed_ = nullptr;
    std::function<bool()> prompt_shown_;
    HeldKeys held_;
    std::unordered_set<HostKey> tapping_;  // quit keys down, each past its tap
    std::uint64_t taps_ = 0;               // taps started; a late release belongs to the last
};

}  // namespace host::input
