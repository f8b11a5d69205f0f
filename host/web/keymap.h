#pragma once
// The page's keyboard as the PC-9801's, key for key as the native window
// maps it. Keys are named by their DOM `code`, which names the key's place
// on the keyboard, so the keypad is the machine's keypad whether Num Lock
// is on or off.
#include <array>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

namespace host::web {

// A page key the machine knows, as an index into the page's key table.
using PageKey = int;

// The page key for a DOM code, if the machine has a key for it.
std::optional<PageKey> page_key_for(std::string_view dom_code);
// The PC-9801 key a page key stands for.
std::uint8_t pc98_key_of(PageKey key);

// Several page keys may stand for one machine key (Esc, Backspace and
// keypad 0): the machine key is held while any of them is.
class HeldKeys {
public:
    // The machine key that changes state, if it does.
    std::optional<std::uint8_t> press(PageKey key);
    std::optional<std::uint8_t> release(PageKey key);
    // Every machine key held, released (the page lost the keyboard).
    std::vector<std::uint8_t> release_all();

private:
    static constexpr int kPageKeys = 64;
    std::array<bool, kPageKeys> page_down_{};
    std::array<int, 128> count_{};
};

}  // namespace host::web
