#pragma once
// Held-key sensing by key group and the thin DOS console layer.
#include <cstdint>

namespace gloobix {

// The keys the game reads: group and bit mask.
constexpr std::uint8_t kGroupReturn = 3, kMaskReturn = 0x10;
constexpr std::uint8_t kGroupKp8 = 8, kMaskKp8 = 0x08;
constexpr std::uint8_t kGroupKp2 = 9, kMaskKp2 = 0x08;
constexpr std::uint8_t kGroupKp4 = 8, kMaskKp4 = 0x40;
constexpr std::uint8_t kGroupKp6 = 9, kMaskKp6 = 0x01;
constexpr std::uint8_t kGroupKp5 = 8, kMaskKp5 = 0x80;
constexpr std::uint8_t kGroupKp0 = 9, kMaskKp0 = 0x40;

std::uint8_t key_sense(std::uint8_t group);
void con_flush();
std::uint8_t con_getch_raw();
void con_puts(const char* text);
std::uint8_t con_poll();
std::uint8_t con_getch();
std::uint8_t con_getche();
void con_putc(std::uint8_t byte);
std::uint8_t con_kbhit();

}  // namespace gloobix
