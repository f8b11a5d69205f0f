#include "host/web/keymap.h"

#include "machine/keyboard.h"

namespace host::web {

namespace {

struct Entry {
    std::string_view code;
    const char* key;  // the machine key by its key script name; "" for the quit tap
};

constexpr const char* kQuitTap = "";

// By key script name, so that whatever the page sends can be recorded and
// replayed, as the native window's keys are.
constexpr Entry kTable[] = {
    {"Numpad0", "kp0"},      {"Numpad1", "kp1"},      {"Numpad2", "kp2"},
    {"Numpad3", "kp3"},      {"Numpad4", "kp4"},      {"Numpad5", "kp5"},
    {"Numpad6", "kp6"},      {"Numpad7", "kp7"},      {"Numpad8", "kp8"},
    {"Numpad9", "kp9"},      {"Enter", "return"},     {"NumpadEnter", "return"},
    {"ArrowUp", "kp8"},      {"ArrowDown", "kp2"},    {"ArrowLeft", "kp4"},
    {"ArrowRight", "kp6"},   {"Space", "kp5"},        {"Escape", kQuitTap},
    {"Backspace", kQuitTap}, {"ControlLeft", "ctrl"}, {"ControlRight", "ctrl"},
    {"Pause", "stop"},       {"PrintScreen", "copy"}, {"KeyA", "a"},
    {"KeyB", "b"},           {"KeyC", "c"},           {"KeyD", "d"},
    {"KeyE", "e"},           {"KeyF", "f"},           {"KeyG", "g"},
    {"KeyH", "h"},           {"KeyI", "i"},           {"KeyJ", "j"},
    {"KeyK", "k"},           {"KeyL", "l"},           {"KeyM", "m"},
    {"KeyN", "n"},           {"KeyO", "o"},           {"KeyP", "p"},
    {"KeyQ", "q"},           {"KeyR", "r"},           {"KeyS", "s"},
    {"KeyT", "t"},           {"KeyU", "u"},           {"KeyV", "v"},
    {"KeyW", "w"},           {"KeyX", "x"},           {"KeyY", "y"},
    {"KeyZ", "z"},
};
constexpr input::HostKey kTableSize = sizeof kTable / sizeof kTable[0];

}  // namespace

std::optional<input::HostKey> page_key_for(std::string_view dom_code) {
    for (input::HostKey i = 0; i < kTableSize; ++i) {
        if (kTable[i].code == dom_code) return i;
    }
    return std::nullopt;
}

input::KeyBinding binding_of(input::HostKey key) {
    if (key >= kTableSize) return {};
    const std::string_view name = kTable[key].key;
    if (name.empty()) return {input::KeyBinding::quit_tap, pc98::key::kp0};
    return {input::KeyBinding::hold, *pc98::key_code_for_name(name)};
}

}  // namespace host::web
