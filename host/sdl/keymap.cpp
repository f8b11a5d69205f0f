#include "host/sdl/keymap.h"

#include "machine/keyboard.h"

namespace host::sdl {

std::optional<std::uint8_t> pc98_key_for(SDL_Scancode s) {
    namespace k = pc98::key;
    // Keypad keys by position, so that Num Lock makes no difference.
    switch (s) {
        case SDL_SCANCODE_KP_0: return k::kp0;
        case SDL_SCANCODE_KP_1: return k::kp1;
        case SDL_SCANCODE_KP_2: return k::kp2;
        case SDL_SCANCODE_KP_3: return k::kp3;
        case SDL_SCANCODE_KP_4: return k::kp4;
        case SDL_SCANCODE_KP_5: return k::kp5;
        case SDL_SCANCODE_KP_6: return k::kp6;
        case SDL_SCANCODE_KP_7: return k::kp7;
        case SDL_SCANCODE_KP_8: return k::kp8;
        case SDL_SCANCODE_KP_9: return k::kp9;
        case SDL_SCANCODE_RETURN:
        case SDL_SCANCODE_RETURN2:
        case SDL_SCANCODE_KP_ENTER: return k::return_;
        case SDL_SCANCODE_UP: return k::kp8;
        case SDL_SCANCODE_DOWN: return k::kp2;
        case SDL_SCANCODE_LEFT: return k::kp4;
        case SDL_SCANCODE_RIGHT: return k::kp6;
        case SDL_SCANCODE_SPACE: return k::kp5;
        case SDL_SCANCODE_ESCAPE:
        case SDL_SCANCODE_BACKSPACE: return k::kp0;
        case SDL_SCANCODE_LCTRL:
        case SDL_SCANCODE_RCTRL: return k::ctrl;
        case SDL_SCANCODE_PAUSE: return k::stop;
        case SDL_SCANCODE_PRINTSCREEN: return k::copy;
        default: break;
    }
    if (s >= SDL_SCANCODE_A && s <= SDL_SCANCODE_Z) {
        const char name[2] = {static_cast<char>('a' + (s - SDL_SCANCODE_A)), 0};
        return pc98::key_code_for_name(name);
    }
    return std::nullopt;
}

std::optional<std::uint8_t> HeldKeys::press(SDL_Scancode s) {
    const auto code = pc98_key_for(s);
    if (!code || host_down_[s]) return std::nullopt;  // typematic repeats are the machine's business
    host_down_[s] = true;
    return count_[*code]++ == 0 ? code : std::nullopt;
}

std::optional<std::uint8_t> HeldKeys::release(SDL_Scancode s) {
    const auto code = pc98_key_for(s);
    if (!code || !host_down_[s]) return std::nullopt;
    host_down_[s] = false;
    return --count_[*code] == 0 ? code : std::nullopt;
}

std::vector<std::uint8_t> HeldKeys::release_all() {
    std::vector<std::uint8_t> released;
    host_down_.fill(false);
    for (std::size_t c = 0; c < count_.size(); ++c) {
        if (count_[c] > 0) released.push_back(static_cast<std::uint8_t>(c));
        count_[c] = 0;
    }
    return released;
}

}  // namespace host::sdl
