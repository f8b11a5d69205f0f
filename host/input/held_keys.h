#pragma once
// Several host keys may stand for one machine key (Esc, Backspace and
// keypad 0; a pad's button and a key): the machine key is held while any of
// them is. Host keys are numbers the front end chooses (a window's scan
// codes, a page's key codes, a pad's buttons), so that every front end
// counts them the same way.
#include <array>
#include <cstdint>
#include <optional>
#include <unordered_map>
#include <vector>

namespace host::input {

using HostKey = std::uint32_t;

class HeldKeys {
public:
    // `host` went down standing for machine key `code`. The machine key that
    // goes down, if it does: not when another host key already holds it, nor
    // for a repeat of a host key already down.
    std::optional<std::uint8_t> press(HostKey host, std::uint8_t code);
    // The machine key that goes up, if it does. A host key lets go of the
    // machine key it pressed, whatever it would stand for now.
    std::optional<std::uint8_t> release(HostKey host);
    // Every machine key held, released (the window lost the keyboard).
    std::vector<std::uint8_t> release_all();
    bool is_down(HostKey host) const { return down_.count(host) != 0; }

private:
    std::unordered_map<HostKey, std::uint8_t> down_;  // host key -> the machine key it holds
    std::array<int, 128> count_{};
};

}  // namespace host::input
