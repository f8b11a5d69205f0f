#pragma once
// The host keyboard and game pads as the PC-9801's keys. The numeric keypad
// is the machine's own; keyboards without one get aliases that do what their
// keys promise: arrows turn and choose, Space fires, Esc and Backspace ask to
// quit and at the prompt go on (a tap of keypad 0), Enter quits there.
#include <SDL.h>

#include <cstdint>
#include <optional>

#include "host/input/person_keys.h"

namespace host::sdl {

// What a host key does, if anything. Only machine keys that a key script
// can name are given, so that every recording replays.
input::KeyBinding binding_for(SDL_Scancode scancode);

// A pad's buttons: the d-pad turns and chooses, A fires, B is the quit tap,
// Start is RETURN.
input::KeyBinding binding_for(SDL_GameControllerButton button);

// Host key numbers: a keyboard's scan codes as they are, each pad's buttons
// and stick directions apart from them and from each other pad's.
inline input::HostKey host_key(SDL_Scancode s) { return static_cast<input::HostKey>(s); }
inline input::HostKey pad_key(SDL_JoystickID pad, int button) {
    return 0x10000u + (static_cast<input::HostKey>(pad) << 8) + static_cast<input::HostKey>(button);
}

// A stick direction counts as a d-pad button while the stick is pushed past
// the press point, until it comes back inside the release point.
inline constexpr int kStickPress = 16000;
inline constexpr int kStickRelease = 8000;

}  // namespace host::sdl
