#pragma once
// Key scripts: a seed and timed key events, one a line.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace host::input {

struct KeyEvent {
    enum Kind { down, up, type };
    std::uint64_t ms;
    Kind kind;
    std::uint8_t value;  // key code for down/up, the byte for type
};

struct KeyScript {
    std::optional<std::uint16_t> seed;
    std::vector<KeyEvent> events;
};

struct KeyScriptResult {
    KeyScript script;
    std::string error;  // "line N: ..." when malformed
};

KeyScriptResult parse_key_script(const std::string& text);

// The name a key script uses for a key code ("kp5", "return", ...).
std::string key_name(std::uint8_t code);

}  // namespace host::input
