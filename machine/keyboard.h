#pragma once
// The key matrix as the keyboard BIOS's key-state table keeps it, and the
// type-ahead buffer that key presses feed.
#include <array>
#include <cstdint>
#include <deque>
#include <optional>
#include <string_view>

namespace pc98 {

// PC-9801 key codes (7 bits; group = code >> 3, bit = code & 7).
namespace key {
constexpr std::uint8_t esc = 0x00, return_ = 0x1C, space = 0x34;
constexpr std::uint8_t stop = 0x60, copy = 0x61, ctrl = 0x74;
constexpr std::uint8_t kp0 = 0x4E, kp1 = 0x4A, kp2 = 0x4B, kp3 = 0x4C, kp4 = 0x46;
constexpr std::uint8_t kp5 = 0x47, kp6 = 0x48, kp7 = 0x42, kp8 = 0x43, kp9 = 0x44;
}  // namespace key

// Code for a key name of the key scripts (kp0-kp9, return, esc, space, copy,
// stop, ctrl, a-z).
std::optional<std::uint8_t> key_code_for_name(std::string_view name);
// The character a key puts into the type-ahead buffer, if any.
std::optional<std::uint8_t> key_character(std::uint8_t code, bool ctrl_held);

constexpr std::size_t kTypeAheadCapacity = 16;

class Keyboard {
public:
    void reset();

    void set_held(std::uint8_t code, bool held);
    bool held(std::uint8_t code) const;
    std::uint8_t group_state(std::uint8_t group) const { return group < 16 ? matrix_[group] : 0; }

    // The buffer keeps at most 16 characters; more are lost, as on the machine.
    void push_char(std::uint8_t c);
    bool has_char() const { return !buffer_.empty(); }
    std::uint8_t pop_char();
    void flush() { buffer_.clear(); }
    std::size_t buffered() const { return buffer_.size(); }

private:
    std::array<std::uint8_t, 16> matrix_{};
    std::deque<std::uint8_t> buffer_;
};

}  // namespace pc98
