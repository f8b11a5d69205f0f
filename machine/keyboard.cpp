/*
 * Translates key names to codes and codes to characters, and keeps two independent pieces of
 * state: a bit matrix of held keys and a bounded first-in, first-out character queue. Marking a
 * key held queues nothing; the caller translates the code with key_character and pushes the result
 * itself.
 */
#include "machine/keyboard.h"

namespace pc98 {

namespace {
// Letter key codes in alphabetical order.
constexpr std::array<std::uint8_t, 26> kLetterCodes = {0x1D, 0x2D, 0x2B, 0x1F, 0x12, 0x20, 0x21, 0x22, 0x17,
                                                       0x23, 0x24, 0x25, 0x2F, 0x2E, 0x18, 0x19, 0x10, 0x13,
                                                       0x1E, 0x14, 0x16, 0x2C, 0x11, 0x2A, 0x15, 0x29};
// Indexed by digit, because the codes do not run in digit order: kp3 is 0x4C but kp4 is 0x46.
constexpr std::array<std::uint8_t, 10> kKeypadCodes = {key::kp0, key::kp1, key::kp2, key::kp3, key::kp4,
                                                       key::kp5, key::kp6, key::kp7, key::kp8, key::kp9};
}  // namespace

std::optional<std::uint8_t> key_code_for_name(std::string_view name) {
    if (name.size() == 3 && name.substr(0, 2) == "kp" && name[2] >= '0' && name[2] <= '9') {
        return kKeypadCodes[name[2] - '0'];
    }
    if (name.size() == 1 && name[0] >= 'a' && name[0] <= 'z') return kLetterCodes[name[0] - 'a'];
    if (name == "return") return key::return_;
    if (name == "esc") return key::esc;
    if (name == "space") return key::space;
    if (name == "copy") return key::copy;
    if (name == "stop") return key::stop;
    if (name == "ctrl") return key::ctrl;
    return std::nullopt;
}

// Ctrl turns letters into 1 to 26, so Ctrl with c gives 0x03; the other keys ignore it. Keys
// without a character, such as stop, give nullopt.
std::optional<std::uint8_t> key_character(std::uint8_t code, bool ctrl_held) {
    for (int i = 0; i < 26; ++i) {
        if (kLetterCodes[i] == code) {
            return static_cast<std::uint8_t>(ctrl_held ? i + 1 : 'a' + i);
        }
    }
    for (int i = 0; i < 10; ++i) {
        if (kKeypadCodes[i] == code) return static_cast<std::uint8_t>('0' + i);
    }
    if (code == key::return_) return 0x0D;
    if (code == key::esc) return 0x1B;
    if (code == key::space) return 0x20;
    return std::nullopt;
}

void Keyboard::reset() {
    matrix_.fill(0);
    buffer_.clear();
}

void Keyboard::set_held(std::uint8_t code, bool held) {
    // Dropping bit 7 keeps the group within the 16 matrix bytes; ctrl, 0x74, lands in group 14,
    // bit 4.
    code &= 0x7F;
    const auto bit = static_cast<std::uint8_t>(1u << (code & 7));
    auto& g = matrix_[code >> 3];
    g = held ? static_cast<std::uint8_t>(g | bit) : static_cast<std::uint8_t>(g & ~bit);
}

bool Keyboard::held(std::uint8_t code) const {
    code &= 0x7F;
    return (matrix_[code >> 3] >> (code & 7)) & 1;
}

void Keyboard::push_char(std::uint8_t c) {
    if (buffer_.size() < kTypeAheadCapacity) buffer_.push_back(c);
}

std::uint8_t Keyboard::pop_char() {
    // A stored 0 looks the same as an empty buffer; has_char tells them apart.
    if (buffer_.empty()) return 0;
    const std::uint8_t c = buffer_.front();
    buffer_.pop_front();
    return c;
}

}  // namespace pc98
