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
// replayed, as the native window's keys are. The page's touch buttons come
// last, keys of their own beside the keyboard's; Yes is the window's Y,
// RETURN while the quit prompt is up.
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
    {"KeyZ", "z"},           {"TouchUp", "kp8"},      {"TouchDown", "kp2"},
    {"TouchLeft", "kp4"},    {"TouchRight", "kp6"},   {"TouchFire", "kp5"},
    {"TouchQuit", kQuitTap}, {"TouchYes", "y"},
};
constexpr input::HostKey kTableSize = sizeof kTable / sizeof kTable[0];

// Game pads' controls by the browser's standard layout, as the window binds
// a pad's (host/sdl/keymap.cpp): the d-pad and the left stick turn and
// choose, the bottom face button fires, the right one is the quit tap,
// Start is RETURN. Each pad's controls are host keys apart from the rest.
constexpr input::HostKey kPadBase = 0x1000;
constexpr int kPadControls = 32;
constexpr int kPads = 16;
struct PadEntry {
    int control;
    const char* key;
};
constexpr PadEntry kPadTable[] = {
    {12, "kp8"},   {13, "kp2"},       {14, "kp4"},         {15, "kp6"},         {0, "kp5"},           {1, kQuitTap},
    {9, "return"}, {kStickUp, "kp8"}, {kStickDown, "kp2"}, {kStickLeft, "kp4"}, {kStickRight, "kp6"},
};

input::KeyBinding binding_of_name(std::string_view name) {
    if (name.empty()) return {input::KeyBinding::quit_tap, pc98::key::kp0};
    return {input::KeyBinding::hold, *pc98::key_code_for_name(name)};
}

}  // namespace

std::optional<input::HostKey> page_key_for(std::string_view dom_code) {
    for (input::HostKey i = 0; i < kTableSize; ++i) {
        if (kTable[i].code == dom_code) return i;
    }
    return std::nullopt;
}

std::optional<input::HostKey> pad_key_for(int pad, int control) {
    if (pad < 0 || pad >= kPads) return std::nullopt;
    for (const PadEntry& e : kPadTable) {
        if (e.control == control) return kPadBase + static_cast<input::HostKey>(pad * kPadControls + control);
    }
    return std::nullopt;
}

input::KeyBinding binding_of(input::HostKey key) {
    if (key < kTableSize) return binding_of_name(kTable[key].key);
    if (key < kPadBase || key >= kPadBase + kPads * kPadControls) return {};
    const int control = static_cast<int>((key - kPadBase) % kPadControls);
    for (const PadEntry& e : kPadTable) {
        if (e.control == control) return binding_of_name(e.key);
    }
    return {};
}

}  // namespace host::web
