#pragma once
// Far accesses to graphics memory by segment and offset. Words and double
// words are stored low byte first, as the CPU stores them.
#include <cstdint>

namespace platform {

std::uint8_t peek_byte(std::uint16_t segment, std::uint16_t offset);
void poke_byte(std::uint16_t segment, std::uint16_t offset, std::uint8_t value);
void poke_word(std::uint16_t segment, std::uint16_t offset, std::uint16_t value);
void poke_dword(std::uint16_t segment, std::uint16_t offset, std::uint32_t value);

}  // namespace platform
