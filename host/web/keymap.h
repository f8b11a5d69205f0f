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
// What the key does.
input::KeyBinding binding_of(input::HostKey key);

}  // namespace host::web
