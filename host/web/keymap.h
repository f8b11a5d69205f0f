#pragma once
// The page's keyboard as the PC-9801's, key for key as the native window
// binds it (host/sdl/keymap.cpp). Keys are named by their DOM `code`, which
// names the key's place on the keyboard, so the keypad is the machine's
// keypad whether Num Lock is on or off.
#include <optional>
#include <string_view>

#include "host/input/person_keys.h"

namespace host::web {

// The host key number of a DOM code the machine has a key for: its place
// in the page's table, the same for every press of it.
std::optional<input::HostKey> page_key_for(std::string_view dom_code);
// The host key number of a game pad's control: a button of the browser's
// standard layout (0-16) or a direction of its left stick (kStick...), for
// the pads 0-15; none for a control that does nothing.
inline constexpr int kStickUp = 17, kStickDown = 18, kStickLeft = 19, kStickRight = 20;
std::optional<input::HostKey> pad_key_for(int pad, int control);
// What the key does.
input::KeyBinding binding_of(input::HostKey key);

}  // namespace host::web
