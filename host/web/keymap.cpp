#include "host/web/keymap.h"

#include "machine/keyboard.h"

namespace host::web {

namespace {

struct Entry {
    std::string_view code;
    const char* key;  // the machine key by its key script name
};

// By key script name, so that whatever the page sends can be recorded and
// replayed, as the native window does.
constexpr Entry kTable[] = {
    {"Numpad0", "kp0"},    {"Numpad1", "kp1"},      {"Numpad2", "kp2"},
    {"Numpad3", "kp3"},    {"Numpad4", "kp4"},      {"Numpad5", "kp5"},
    {"Numpad6", "kp6"},    {"Numpad7", "kp7"},      {"Numpad8", "kp8"},
    {"Numpad9", "kp9"},    {"Enter", "return"},     {"NumpadEnter", "return"},
    {"ArrowUp", "kp8"},    {"ArrowDown", "kp2"},    {"ArrowLeft", "kp4"},
    {"ArrowRight", "kp6"}, {"Space", "kp5"},        {"Escape", "kp0"},
    {"Backspace", "kp0"},  {"ControlLeft", "ctrl"}, {"ControlRight", "ctrl"},
    {"Pause", "stop"},     {"PrintScreen", "copy"}, {"KeyA", "a"},
    {"KeyB", "b"},         {"KeyC", "c"},           {"KeyD", "d"},
    {"KeyE", "e"},         {"KeyF", "f"},           {"KeyG", "g"},
    {"KeyH", "h"},         {"KeyI", "i"},           {"KeyJ", "j"},
    {"KeyK", "k"},         {"KeyL", "l"},           {"KeyM", "m"},
    {"KeyN", "n"},         {"KeyO", "o"},           {"KeyP", "p"},
    {"KeyQ", "q"},         {"KeyR", "r"},           {"KeyS", "s"},
    {"KeyT", "t"},         {"KeyU", "u"},           {"KeyV", "v"},
    {"KeyW", "w"},         {"KeyX", "x"},           {"KeyY", "y"},
    {"KeyZ", "z"},
};
constexpr int kTableSize = static_cast<int>(sizeof kTable / sizeof kTable[0]);

bool valid(PageKey k) { return k >= 0 && k < kTableSize; }

}  // namespace

std::optional<PageKey> page_key_for(std::string_view dom_code) {
    for (int i = 0; i < kTableSize; ++i) {
        if (kTable[i].code == dom_code) return i;
    }
    return std::nullopt;
}

std::uint8_t pc98_key_of(PageKey key) { return *pc98::key_code_for_name(kTable[key].key); }

std::optional<std::uint8_t> HeldKeys::press(PageKey key) {
    if (!valid(key) || page_down_[key]) return std::nullopt;  // typematic repeats are the machine's business
    page_down_[key] = true;
    const std::uint8_t code = pc98_key_of(key);
    return count_[code]++ == 0 ? std::optional<std::uint8_t>(code) : std::nullopt;
}

std::optional<std::uint8_t> HeldKeys::release(PageKey key) {
    if (!valid(key) || !page_down_[key]) return std::nullopt;
    page_down_[key] = false;
    const std::uint8_t code = pc98_key_of(key);
    return --count_[code] == 0 ? std::optional<std::uint8_t>(code) : std::nullopt;
}

std::vector<std::uint8_t> HeldKeys::release_all() {
    std::vector<std::uint8_t> released;
    page_down_.fill(false);
    for (std::size_t c = 0; c < count_.size(); ++c) {
        if (count_[c] > 0) released.push_back(static_cast<std::uint8_t>(c));
        count_[c] = 0;
    }
    return released;
}

}  // namespace host::web
