#pragma once
// The host keyboard as the PC-9801's. The numeric keypad is the machine's
// own; keyboards without one get aliases that do what their keys promise:
// arrows turn and choose, Space fires, Esc and Backspace ask to quit and at
// the prompt go on, Enter quits there.
#include <SDL.h>

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

namespace host::sdl {

// The PC-9801 key a host key stands for, if any. Only keys that a key
// script can name are given, so that every recording replays.
std::optional<std::uint8_t> pc98_key_for(SDL_Scancode scancode);

// Several host keys may stand for one machine key (Esc, Backspace and
// keypad 0): the machine key is held while any of them is.
class HeldKeys {
public:
    // The machine key that changes state, if it does.
    std::optional<std::uint8_t> press(SDL_Scancode s);
    std::optional<std::uint8_t> release(SDL_Scancode s);
    // Every machine key held, released (the window lost the keyboard).
    std::vector<std::uint8_t> release_all();

private:
    std::array<bool, SDL_NUM_SCANCODES> host_down_{};
    std::array<int, 128> count_{};
};

}  // namespace host::sdl
