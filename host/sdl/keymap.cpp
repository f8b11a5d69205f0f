/*
 * Maps a keyboard scan code or a game pad button to a binding that either holds one machine key or
 * is the quit tap. Both lookups are fixed tables without state, so the same input gives the same
 * binding each time. Several inputs may share a machine key: Up, keypad 8 and the d-pad's up all
 * hold kp8. An input with no entry gets a default-made KeyBinding.
 */
#include "host/sdl/keymap.h"

#include "machine/keyboard.h"

namespace host::sdl {

namespace {

input::KeyBinding hold(std::uint8_t code) { return {input::KeyBinding::hold, code}; }
// A kind of its own rather than a hold of kp0, so that the receiver can tell it from keypad 0
// itself.
constexpr input::KeyBinding kQuitTap{input::KeyBinding::quit_tap, pc98::key::kp0};

}  // namespace

input::KeyBinding binding_for(SDL_Scancode s) {
    namespace k = pc98::key;
    // Keypad keys by position, so that Num Lock makes no difference.
    switch (s) {
        case SDL_SCANCODE_KP_0: return hold(k::kp0);
        case SDL_SCANCODE_KP_1: return hold(k::kp1);
        case SDL_SCANCODE_KP_2: return hold(k::kp2);
        case SDL_SCANCODE_KP_3: return hold(k::kp3);
        case SDL_SCANCODE_KP_4: return hold(k::kp4);
        case SDL_SCANCODE_KP_5: return hold(k::kp5);
        case SDL_SCANCODE_KP_6: return hold(k::kp6);
        case SDL_SCANCODE_KP_7: return hold(k::kp7);
        case SDL_SCANCODE_KP_8: return hold(k::kp8);
        case SDL_SCANCODE_KP_9: return hold(k::kp9);
        case SDL_SCANCODE_RETURN:
        case SDL_SCANCODE_RETURN2:
        case SDL_SCANCODE_KP_ENTER: return hold(k::return_);
        case SDL_SCANCODE_UP: return hold(k::kp8);
        case SDL_SCANCODE_DOWN: return hold(k::kp2);
        case SDL_SCANCODE_LEFT: return hold(k::kp4);
        case SDL_SCANCODE_RIGHT: return hold(k::kp6);
        case SDL_SCANCODE_SPACE: return hold(k::kp5);
        case SDL_SCANCODE_ESCAPE:
        case SDL_SCANCODE_BACKSPACE: return kQuitTap;
        case SDL_SCANCODE_LCTRL:
        case SDL_SCANCODE_RCTRL: return hold(k::ctrl);
        case SDL_SCANCODE_PAUSE: return hold(k::stop);
        case SDL_SCANCODE_PRINTSCREEN: return hold(k::copy);
        default: break;
    }
    // SDL numbers A to Z without gaps, so the distance from A gives the letter: D is 3 past A and
    // makes "d". A letter without a machine key falls through to the empty binding.
    if (s >= SDL_SCANCODE_A && s <= SDL_SCANCODE_Z) {
        const char name[2] = {static_cast<char>('a' + (s - SDL_SCANCODE_A)), 0};
        if (auto code = pc98::key_code_for_name(name)) return hold(*code);
    }
    return {};
}

input::KeyBinding binding_for(SDL_GameControllerButton b) {
    namespace k = pc98::key;
    switch (b) {
        case SDL_CONTROLLER_BUTTON_DPAD_UP: return hold(k::kp8);
        case SDL_CONTROLLER_BUTTON_DPAD_DOWN: return hold(k::kp2);
        case SDL_CONTROLLER_BUTTON_DPAD_LEFT: return hold(k::kp4);
        case SDL_CONTROLLER_BUTTON_DPAD_RIGHT: return hold(k::kp6);
        case SDL_CONTROLLER_BUTTON_A: return hold(k::kp5);
        case SDL_CONTROLLER_BUTTON_B: return kQuitTap;
        case SDL_CONTROLLER_BUTTON_START: return hold(k::return_);
        default: return {};
    }
}

}  // namespace host::sdl
