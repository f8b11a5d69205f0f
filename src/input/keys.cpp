/*
 * Forwards held-key sensing to the BIOS and console bytes to DOS. The two are separate paths, so
 * loops that poll key_sense also call con_flush to drop the keystrokes held keys leave behind.
 */
#include "src/input/keys.h"

#include "src/platform/bios.h"
#include "src/platform/dos.h"

namespace gloobix {

std::uint8_t key_sense(std::uint8_t group) { return platform::bios_key_sense(group); }
void con_flush() { platform::dos_flush_input(); }
std::uint8_t con_getch_raw() { return platform::dos_getch_raw(); }
std::uint8_t con_poll() { return platform::dos_direct_in(); }
std::uint8_t con_getch() { return platform::dos_getch(); }
std::uint8_t con_getche() { return platform::dos_getche(); }
void con_putc(std::uint8_t byte) { platform::dos_direct_out(byte); }
std::uint8_t con_kbhit() { return platform::dos_input_status(); }

// Sends bytes up to the terminating zero and adds no line end. Two-byte Shift_JIS characters go
// out as two separate bytes.
void con_puts(const char* text) {
    for (const char* p = text; *p != '\0'; ++p) platform::dos_direct_out(static_cast<std::uint8_t>(*p));
}

}  // namespace gloobix
