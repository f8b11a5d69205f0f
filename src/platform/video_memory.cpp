/*
 * Forwards far reads and writes to the machine; word and double word writes pass their width in
 * bytes as the last argument.
 */
#include "src/platform/video_memory.h"

#include "machine/machine.h"

namespace platform {

std::uint8_t peek_byte(std::uint16_t segment, std::uint16_t offset) {
    return pc98::machine().read_memory(segment, offset);
}

void poke_byte(std::uint16_t segment, std::uint16_t offset, std::uint8_t value) {
    pc98::machine().write_memory(segment, offset, value);
}

void poke_word(std::uint16_t segment, std::uint16_t offset, std::uint16_t value) {
    pc98::machine().write_memory(segment, offset, value, 2);
}

// Writing 11223344h puts 44h at offset and 11h at offset + 3.
void poke_dword(std::uint16_t segment, std::uint16_t offset, std::uint32_t value) {
    pc98::machine().write_memory(segment, offset, value, 4);
}

}  // namespace platform
